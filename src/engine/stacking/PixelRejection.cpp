/*
 * Per-pixel outlier rejection on one pixel's finite values, already sorted ascending: each method
 * returns the kept window [first, last) and trims only from the ends. Sigma and linear fit
 * re-estimate a centre and a spread on the kept values and trim again, until a pass drops nothing
 * or fewer than three values remain. GESD reads critical values that the constructor computes for
 * every count up to maxCount. rejectChunk pulls each pixel out of the strided chunk layout, except
 * for winsorized, which takes the whole chunk.
 */
#include "engine/stacking/PixelRejection.h"

#include "engine/stacking/StudentT.h"
#include "engine/stacking/WinsorizedRejection.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The two middle values, averaged; for an odd length they are the same value. With first 0 and
// last 4 it averages v[1] and v[2], with last 5 it takes v[2] twice; the callers here pass at
// least three values.
double medianOfSorted(const float *v, int first, int last) {
    const int n = last - first;
    return 0.5 * (static_cast<double>(v[first + (n - 1) / 2]) + v[first + n / 2]);
}

struct Moments {
    double mean = 0.0;
    double deviation = 0.0; // sample standard deviation
};

// Two passes, first the mean and then the squared deviations from it; a single value gets
// deviation 0 instead of a division by zero.
Moments momentsOf(const float *v, int first, int last) {
    const int n = last - first;
    double sum = 0.0;
    for (int i = first; i < last; ++i)
        sum += v[i];
    const double mean = sum / n;
    double squares = 0.0;
    for (int i = first; i < last; ++i)
        squares += (v[i] - mean) * (v[i] - mean);
    return {mean, n > 1 ? std::sqrt(squares / (n - 1)) : 0.0};
}

/// Drops values below centre - low or above centre + high from the range's ends. True when
/// the range shrank.
bool trim(const float *v, int &first, int &last, double centre, double low, double high) {
    const int before = last - first;
    // The comparisons are strict, so a value exactly on a bound is kept; when every value equals
    // the centre, nothing is trimmed and the caller's loop ends.
    while (first < last && centre - v[first] > low)
        ++first;
    while (last > first && v[last - 1] - centre > high)
        --last;
    return last - first != before;
}

} // namespace

PixelRejector::PixelRejector(const RejectionParameters &parameters, int maxCount)
    : parameters_(parameters), maxCount_(maxCount) {
    if (parameters.method != RejectionMethod::Gesd)
        return;
    // Each count 0..maxCount gets a row of maxCount slots. A row holds at most n - 3 tests, which
    // is always below maxCount, and counts under 3 keep zero tests.
    gesdTests_.assign(static_cast<std::size_t>(maxCount) + 1, 0);
    gesdCritical_.assign(static_cast<std::size_t>(maxCount + 1) * maxCount, 0.0);
    for (int n = 3; n <= maxCount; ++n) {
        // A test needs at least three values left to estimate a deviation from.
        const int tests = std::min(static_cast<int>(std::floor(parameters.low * n)), n - 3);
        // With low 0.25 and 12 values, floor(3) and 9 give 3 tests; a negative result is clamped
        // to none.
        gesdTests_[n] = std::max(tests, 0);
        for (int i = 0; i < gesdTests_[n]; ++i) {
            const int left = n - i; // values before the (i + 1)-th removal
            // Rosner's critical value for this test: t is the Student t quantile at 1 - alpha / (2
            // * left) with left - 2 degrees of freedom, scaled by (left - 1) / sqrt((left - 2 +
            // t^2) * left).
            const double p = 1.0 - parameters.high / (2.0 * left);
            const double t = studentTQuantile(p, left - 2);
            gesdCritical_[static_cast<std::size_t>(n) * maxCount + i] =
                (left - 1) * t / std::sqrt((left - 2 + t * t) * left);
        }
    }
}

KeptRange PixelRejector::reject(const float *sorted, int count) const {
    switch (parameters_.method) {
    case RejectionMethod::Sigma: return sigma(sorted, count);
    case RejectionMethod::Winsorized: {
        KeptRange kept;
        winsorizedRejection(sorted, 1, &count, 1, parameters_.low, parameters_.high, &kept);
        return kept;
    }
    case RejectionMethod::LinearFit: return linearFit(sorted, count);
    case RejectionMethod::Gesd: return gesd(sorted, count);
    }
    return {0, count};
}

void PixelRejector::rejectChunk(const float *sorted, std::size_t stride, const int *counts, std::size_t pixels,
                                KeptRange *kept) const {
    if (parameters_.method == RejectionMethod::Winsorized) {
        winsorizedRejection(sorted, stride, counts, pixels, parameters_.low, parameters_.high, kept);
        return;
    }
    std::vector<float> column;
    for (std::size_t p = 0; p < pixels; ++p) {
        column.resize(static_cast<std::size_t>(counts[p]));
        for (std::size_t i = 0; i < column.size(); ++i)
            column[i] = sorted[i * stride + p];
        kept[p] = reject(column.data(), counts[p]);
    }
}

KeptRange PixelRejector::sigma(const float *v, int count) const {
    int first = 0, last = count;
    // A deviation needs three values; below that nothing more can be told apart.
    while (last - first >= 3) {
        // Median and deviation are recomputed on the survivors each pass, so the bounds tighten as
        // outliers leave; with low 3 and s 2, a value more than 6 below the median goes.
        const double centre = medianOfSorted(v, first, last);
        const double s = momentsOf(v, first, last).deviation;
        if (!trim(v, first, last, centre, parameters_.low * s, parameters_.high * s))
            break;
    }
    return {first, last};
}

KeptRange PixelRejector::linearFit(const float *v, int count) const {
    int first = 0, last = count;
    while (last - first >= 3) {
        // The line through (rank, value), ranks centred so that slope and level separate.
        const int n = last - first;
        // Centred ranks sum to zero, so level is the plain mean and slope is sum(r v) / sum(r^2).
        // For three values r is -1, 0, 1 and sum(r^2) is 2, never zero.
        const double centreRank = first + (n - 1) / 2.0;
        double level = 0.0, rankValue = 0.0, rankSquares = 0.0;
        for (int i = first; i < last; ++i) {
            const double r = i - centreRank;
            level += v[i];
            rankValue += r * v[i];
            rankSquares += r * r;
        }
        level /= n;
        const double slope = rankValue / rankSquares;
        // Spread is the mean absolute residual, and each end is tested against the line's value at
        // its own rank, not against one centre.
        double spread = 0.0;
        for (int i = first; i < last; ++i)
            spread += std::abs(v[i] - (level + slope * (i - centreRank)));
        spread /= n;
        const int before = n;
        while (first < last && (level + slope * (first - centreRank)) - v[first] > parameters_.low * spread)
            ++first;
        while (last > first && v[last - 1] - (level + slope * (last - 1 - centreRank)) > parameters_.high * spread)
            --last;
        if (last - first == before)
            break;
    }
    return {first, last};
}

KeptRange PixelRejector::gesd(const float *v, int count) const {
    // Counts beyond the table get no tests and keep every value.
    const int tests = count <= maxCount_ ? gesdTests_[static_cast<std::size_t>(count)] : 0;
    // Running sums let each removal update the mean and deviation in constant time.
    double total = 0.0, totalSquares = 0.0;
    for (int i = 0; i < count; ++i) {
        total += v[i];
        totalSquares += static_cast<double>(v[i]) * v[i];
    }
    // Each test removes the value farthest from the mean (an end of the sorted range) and
    // gives its statistic; the outliers are the values removed up to the last test that
    // passes its critical value. The removals are replayed to that test, so no list of them
    // is kept.
    const auto removeUpTo = [&](int steps, int &first, int &last) {
        double sum = total, squares = totalSquares;
        int outliers = 0;
        for (int i = 0; i < steps; ++i) {
            const int n = last - first;
            const double mean = sum / n;
            // Variance from the running sums, clamped at zero against rounding; a zero deviation
            // ends the tests.
            const double s = std::sqrt(std::max(0.0, (squares - sum * mean) / (n - 1)));
            if (!(s > 0.0))
                break;
            const double below = mean - v[first], above = v[last - 1] - mean;
            const double removed = above >= below ? v[--last] : v[first++];
            sum -= removed;
            squares -= removed * removed;
            // Records the latest test that passes, so earlier removals count as outliers even
            // where their own tests failed.
            if (std::max(above, below) / s > gesdCritical_[static_cast<std::size_t>(count) * maxCount_ + i])
                outliers = i + 1;
        }
        return outliers;
    };
    int first = 0, last = count;
    // The first pass finds how many values to remove. The second starts again from the full range
    // and replays exactly that many removals, which take the same ends.
    const int outliers = removeUpTo(tests, first, last);
    first = 0;
    last = count;
    removeUpTo(outliers, first, last);
    return {first, last};
}

} // namespace engine
