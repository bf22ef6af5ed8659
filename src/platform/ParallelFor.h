#pragma once

#include <functional>

namespace corvat {

// Fork and join: calls work(part, parts) once for every part in [0, parts), each on a thread of
// its own, part 0 on the calling thread, and returns when every call has returned. Fewer than one
// part counts as one.
void parallelFor(int parts, const std::function<void(int part, int parts)>& work);

}  // namespace corvat
