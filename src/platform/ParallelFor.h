#pragma once

#include <cstddef>
#include <functional>

namespace corvat {

// Fork and join: calls work(part, parts) once for every part in [0, parts), each on a thread of
// its own, part 0 on the calling thread, and returns when every call has returned. Fewer than one
// part counts as one.
void parallelFor(int parts, const std::function<void(int part, int parts)>& work);

// How many parts a walk over count items takes: one per perPart items, at least one, at most the
// machine's cores and eight.
int partsFor(std::size_t count, std::size_t perPart);

// parallelFor over count items split in parts of nearly equal size: work(from, to, part) for the
// items [from, to) of each part.
void parallelForRanges(int parts, std::size_t count,
                       const std::function<void(std::size_t from, std::size_t to, int part)>& work);

}  // namespace corvat
