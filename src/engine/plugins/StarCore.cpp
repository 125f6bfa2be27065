/*
 * Measures, in every row the runs cover, the span of pixels at or above level around each run's
 * column. The widest span becomes the core: its middle is the centre, and half its width is the
 * radius.
 */
#include "engine/plugins/StarCore.h"

#include <algorithm>

namespace engine {

StarCore findStarCore(const Image &image, float level, const std::vector<VerticalRun> &runs) {
    // With no runs, top stays at image.height and bottom at -1, so no row is scanned and a default
    // core comes back.
    int top = image.height, bottom = -1;
    for (const VerticalRun &run : runs) {
        top = std::min(top, run.top);
        bottom = std::max(bottom, run.bottom);
    }
    int widest = 0;
    std::vector<int> widestRows;
    std::vector<double> widestCentres;
    for (int y = top; y <= bottom; ++y) {
        const float *row = image.row(y);
        int spanEnd = -1; // the last column of the span measured so far in this row
        for (const VerticalRun &run : runs) {
            // Runs come ordered by column, so a run at or left of spanEnd lies inside the span
            // just measured and would add that row twice.
            if (y < run.top || y > run.bottom || run.x <= spanEnd)
                continue;
            int first = run.x, last = run.x;
            while (first > 0 && row[first - 1] >= level)
                --first;
            while (last + 1 < image.width && row[last + 1] >= level)
                ++last;
            spanEnd = last;
            const int width = last - first + 1;
            if (width > widest) {
                widest = width;
                widestRows.clear();
                widestCentres.clear();
            }
            if (width == widest) {
                widestRows.push_back(y);
                widestCentres.push_back((first + last) / 2.0);
            }
        }
    }
    if (widestRows.empty())
        return {};
    // Three equally wide rows 10, 11 and 12 give index 1, so the centre is row 11.
    const std::size_t middle = widestRows.size() / 2;
    return {widestCentres[middle], static_cast<double>(widestRows[middle]), widest / 2.0};
}

} // namespace engine
