/*
 * Finds bloomed stars in three steps: vertical runs at or above the level are grouped by touching
 * columns, each group gets its star core, and only the runs reaching minimumOverhang rows beyond
 * that core are kept as trail.
 */
#include "engine/plugins/BloomDetection.h"

#include "engine/core/ParallelFor.h"

#include <algorithm>

namespace engine {
namespace {

int rowsOutside(const VerticalRun &run, const StarCore &core) {
    int outside = 0;
    for (int y = run.top; y <= run.bottom; ++y)
        outside += core.contains(run.x, y) ? 0 : 1;
    return outside;
}

} // namespace

bool inAnyCore(const std::vector<Bloom> &blooms, int x, int y) {
    return std::any_of(blooms.begin(), blooms.end(), [&](const Bloom &bloom) { return bloom.core.contains(x, y); });
}

std::vector<Bloom> findBlooms(const Image &image, float level, int minLength) {
    const auto groups = groupTouchingRuns(findVerticalRuns(image, level, minLength));
    std::vector<Bloom> candidates(groups.size());
    // Each group writes only its own slot of candidates, so the groups share no output; empty ones
    // are dropped afterwards, keeping group order.
    parallelFor(static_cast<std::ptrdiff_t>(groups.size()), [&](std::ptrdiff_t i) {
        Bloom &bloom = candidates[static_cast<std::size_t>(i)];
        bloom.core = findStarCore(image, level, groups[static_cast<std::size_t>(i)]);
        for (const VerticalRun &run : groups[static_cast<std::size_t>(i)])
            if (rowsOutside(run, bloom.core) >= minimumOverhang)
                bloom.runs.push_back(run);
    });
    std::vector<Bloom> blooms;
    for (Bloom &bloom : candidates)
        if (!bloom.runs.empty())
            blooms.push_back(std::move(bloom));
    return blooms;
}

} // namespace engine
