/*
 * Repairs vertical bloom trails in each plane of a document. RemoveBlooms checks the arguments
 * and, before touching any pixel, that the saturation level lies above every plane's sky level;
 * only then are planes repaired one by one. For each bloom, trailRanges turns its runs into
 * per-row column ranges, merged by addRange, and each range is overwritten by the sky line fitted
 * across it, except NaN pixels and pixels inside any bloom's core.
 */
#include "engine/plugins/RemoveBloomingPlugin.h"

#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/SkyLevel.h"
#include "engine/fits/FitsValue.h"
#include "engine/plugins/BloomDetection.h"
#include "engine/plugins/ColumnInterpolation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace engine {
namespace {

/// Column ranges to repair, per row; a row's ranges ordered and not touching.
using RowRanges = std::map<int, std::vector<std::pair<int, int>>>;

// Keeps a row's ranges sorted and merged, touching ones included: with (3,5) present, adding (6,9)
// yields the single range (3,9), since 6 <= 5 + 1, so no column is repaired twice.
void addRange(RowRanges &rows, int y, int first, int last) {
    auto &ranges = rows[y];
    ranges.emplace_back(first, last);
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    ranges = std::move(merged);
}

/// The trail around each run: `width` columns either side, and `width` rows past an end
/// that lies outside the core.
RowRanges trailRanges(const Bloom &bloom, int width, const Image &image) {
    RowRanges rows;
    for (const VerticalRun &run : bloom.runs) {
        // An end inside the core stays where it is; an end outside it is extended by width rows,
        // clamped to the image.
        const int top = bloom.core.contains(run.x, run.top) ? run.top : std::max(0, run.top - width);
        const int bottom =
            bloom.core.contains(run.x, run.bottom) ? run.bottom : std::min(image.height - 1, run.bottom + width);
        for (int y = top; y <= bottom; ++y)
            addRange(rows, y, std::max(0, run.x - width), std::min(image.width - 1, run.x + width));
    }
    return rows;
}

void checkSaturation(double saturation, double background) {
    if (!(saturation > background))
        throw standardError(err::InvalidCall, "RemoveBlooms saturation " + toText(saturation) +
                                                  " is not above the image's background " + toText(background));
}

/// Repairs the blooms of one plane; returns how many there were.
std::size_t removeBlooms(Image &image, double saturation, int length, int width) {
    const SkyLevel sky = measureSky(image);
    // The clamp keeps a saturation beyond float range from turning into infinity when narrowed.
    const float level = static_cast<float>(std::min<double>(saturation, std::numeric_limits<float>::max()));
    const std::vector<Bloom> blooms = findBlooms(image, level, length);
    // A trail is a few thousand pixels: threads would cost more than they save.
    for (const Bloom &bloom : blooms)
        for (const auto &[y, ranges] : trailRanges(bloom, width, image)) {
            float *row = image.row(y);
            for (const auto &[first, last] : ranges) {
                const SkyLine line = skyLineAcross(image, y, first, last, level, sky.noise);
                // Where no sky line is found the range keeps its values.
                if (!line.found)
                    continue;
                // Cores of all blooms are excluded, not just this one's, so a trail crossing a
                // neighbouring star leaves that star's core intact.
                for (int x = first; x <= last; ++x)
                    if (!std::isnan(row[x]) && !inAnyCore(blooms, x, y))
                        row[x] = static_cast<float>(line.at(x));
            }
        }
    return blooms.size();
}

} // namespace

bool RemoveBloomingPlugin::RemoveBlooms(double saturation, int length, int width, int &flag, Document &document) {
    if (length < 1)
        throw standardError(err::InvalidCall, "RemoveBlooms length must be at least 1, not " + std::to_string(length));
    if (width < 1)
        throw standardError(err::InvalidCall, "RemoveBlooms width must be at least 1, not " + std::to_string(width));
    if (document.image().empty())
        throw standardError(err::ObjectNotSet, "the document holds no image for RemoveBlooms");
    // Every plane's background is checked before any plane changes.
    for (int plane = 0; plane < document.planeCount(); ++plane)
        checkSaturation(saturation, measureSky(document.plane(plane)).level);
    std::size_t repaired = 0;
    for (int plane = 0; plane < document.planeCount(); ++plane)
        repaired = std::max(repaired, removeBlooms(document.plane(plane), saturation, length, width));
    // The count is capped at SHRT_MAX: 40000 blooms give a flag of 32767; the return value still
    // uses the uncapped count.
    flag = static_cast<int>(std::min<std::size_t>(repaired, SHRT_MAX));
    return repaired > 0;
}

} // namespace engine
