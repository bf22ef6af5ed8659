#include "platform/ParallelFor.h"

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

}  // namespace corvat
