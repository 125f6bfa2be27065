/*
 * Finds vertical runs at or above a level, scanning column strips in parallel. A union-find over
 * run indices then joins runs of adjacent columns whose rows overlap. groupTouchingRuns relies on
 * the column-then-row order that findVerticalRuns returns.
 */
#include "engine/plugins/VerticalRuns.h"

#include "engine/core/ParallelFor.h"

#include <algorithm>
#include <numeric>

namespace engine {
namespace {

/// Columns per task: a strip is scanned row by row, so each thread reads whole cache lines.
constexpr int stripWidth = 256;

/// Union-find over run indices.
class RunSets {
public:
    explicit RunSets(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }

    // Path halving points each visited node at its grandparent, which keeps later lookups short.
    std::size_t root(std::size_t i) {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        // The smaller root wins, so a set's root stays its lowest index.
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::size_t> parent_;
};

} // namespace

std::vector<VerticalRun> findVerticalRuns(const Image &image, float level, int minLength) {
    // This rounds up: a width of 600 gives 3 strips, and the last one is 88 columns wide.
    const int strips = (image.width + stripWidth - 1) / stripWidth;
    std::vector<std::vector<VerticalRun>> found(static_cast<std::size_t>(strips));
    parallelFor(strips, [&](std::ptrdiff_t strip) {
        const int first = static_cast<int>(strip) * stripWidth;
        const int last = std::min(image.width, first + stripWidth);
        // For each column of the strip, start holds the row where the open run began, or -1 when
        // no run is open.
        std::vector<int> start(static_cast<std::size_t>(last - first), -1);
        std::vector<VerticalRun> &runs = found[static_cast<std::size_t>(strip)];
        const auto close = [&](int x, int end) {
            int &top = start[static_cast<std::size_t>(x - first)];
            // end is one past the run's last row, so end - top is the run's length. Every close
            // resets the column, whether or not a run is kept.
            if (top >= 0 && end - top >= minLength)
                runs.push_back({x, top, end - 1});
            top = -1;
        };
        for (int y = 0; y < image.height; ++y) {
            const float *row = image.row(y);
            for (int x = first; x < last; ++x) {
                if (row[x] >= level) {
                    int &top = start[static_cast<std::size_t>(x - first)];
                    if (top < 0)
                        top = y;
                } else {
                    close(x, y);
                }
            }
        }
        // Runs still open at the bottom edge end at the last row.
        for (int x = first; x < last; ++x)
            close(x, image.height);
        // Runs are pushed as they close, not by column, so each strip is sorted here. Strips cover
        // ascending columns, so appending them in order keeps the whole list sorted.
        std::sort(runs.begin(), runs.end(),
                  [](const VerticalRun &a, const VerticalRun &b) { return a.x != b.x ? a.x < b.x : a.top < b.top; });
    });
    std::vector<VerticalRun> runs;
    for (const auto &strip : found)
        runs.insert(runs.end(), strip.begin(), strip.end());
    return runs;
}

std::vector<std::vector<VerticalRun>> groupTouchingRuns(const std::vector<VerticalRun> &runs) {
    RunSets sets(runs.size());
    // Runs are ordered by column: walk each column's runs against the next column's.
    std::size_t next = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        while (next < runs.size() && runs[next].x <= runs[i].x)
            ++next;
        // Runs of column x+1 are ordered by top, so once one starts below run i's bottom, no later
        // one can overlap. The bottom check then confirms that the rows touch.
        for (std::size_t j = next; j < runs.size() && runs[j].x == runs[i].x + 1 && runs[j].top <= runs[i].bottom; ++j)
            if (runs[j].bottom >= runs[i].top)
                sets.join(i, j);
    }
    std::vector<std::vector<VerticalRun>> groups;
    // runs.size() marks a root with no group yet, so groups are numbered in the order their first
    // run is met.
    std::vector<std::size_t> groupOfRoot(runs.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::size_t &group = groupOfRoot[sets.root(i)];
        if (group == runs.size()) {
            group = groups.size();
            groups.emplace_back();
        }
        groups[group].push_back(runs[i]);
    }
    return groups;
}

} // namespace engine
