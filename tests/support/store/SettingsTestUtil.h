#pragma once

namespace corvat::test {

// Clears the program's settings: every key of the suite and of the standard defaults (a
// process-wide object, so its keys are cleared rather than its file). Each test program has a
// home of its own, so nothing of another program's is touched.
void clearSettings();

}  // namespace corvat::test
