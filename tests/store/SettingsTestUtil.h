#pragma once

namespace corvat::test {

// Clears the program's settings: every key of the suite, and the program's own keys of the
// standard defaults (a process-wide object, so its keys are cleared rather than its file).
void clearSettings();

}  // namespace corvat::test
