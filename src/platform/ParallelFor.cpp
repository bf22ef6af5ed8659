#include "platform/ParallelFor.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace corvat {

void parallelFor(int parts, const std::function<void(int part, int parts)>& work) {
    if (parts < 1) parts = 1;
    std::vector<std::jthread> helpers;
    helpers.reserve(std::size_t(parts - 1));
    for (int part = 1; part < parts; ++part) helpers.emplace_back([&work, part, parts] { work(part, parts); });
    work(0, parts);
}  // the helpers join here

int partsFor(std::size_t count, std::size_t perPart) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::clamp<std::size_t>(std::min(count / perPart, cores), 1, 8));
}

void parallelForRanges(int parts, std::size_t count,
                       const std::function<void(std::size_t from, std::size_t to, int part)>& work) {
    parallelFor(parts, [&](int part, int n) {
        work(count * std::size_t(part) / std::size_t(n), count * std::size_t(part + 1) / std::size_t(n), part);
    });
}

}  // namespace corvat
