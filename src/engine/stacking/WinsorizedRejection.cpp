#include "engine/stacking/WinsorizedRejection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

namespace engine {
namespace {

/// Huber's constant: values beyond this many sigmas are winsorized.
constexpr double huberBound = 1.5;
/// Brings the standard deviation of values winsorized at 1.5 sigma back to the sigma of a
/// normal distribution.
constexpr double winsorizedCorrection = 1.134;
constexpr double correctionSquared = winsorizedCorrection * winsorizedCorrection;
/// Huber's iteration stops when the deviation moves by no more than this fraction, or after
/// maxRounds rounds.
constexpr double tolerance = 5e-4;
constexpr int maxRounds = 50;

/// Pixels iterated side by side, two to a vector: a pixel's iteration is a chain of
/// divisions and square roots, each waiting on the one before; independent pixels next to
/// each other keep the processor busy meanwhile.
constexpr int lanes = 8;
constexpr int pairs = lanes / 2;
using Pair = cv::v_float64x2;

/// The sample standard deviation of n values from the sums of the values and of their squares.
double deviationOf(double sum, double squares, double n) {
    return std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1)));
}

/// The tests that settle a range without iterating compare deviations squared (no square
/// roots in their loops) and widen their levels by this margin, which holds the comparisons'
/// rounding many times over.
constexpr double margin = 1.0 + 1e-6;

double varianceOf(double sum, double squares, double n) {
    return (squares - sum * sum / n) / (n - 1);
}

/// The smallest deviation, widened by the margin, that keeps a range's lowest and highest
/// differences from its centre within their kappas.
double keepingLevel(double lowest, double highest, double lowKappa, double highKappa) {
    return margin * std::max(-lowest / lowKappa, highest / highKappa);
}

/// The same on two lanes: the same operations, so the same bits.
Pair deviationOf(const Pair &sum, const Pair &squares, const Pair &n) {
    const Pair zero = cv::v_setzero_f64();
    const Pair variance = (squares - sum * sum / n) / (n - cv::v_setall_f64(1.0));
    return cv::v_sqrt(cv::v_select(zero < variance, variance, zero));
}

/// Which pixels keep every value, told without iterating, for all the pixels at once (the
/// loops run across pixels, side by side in vectors): on a night's stack, most pixels.
/// Only for pixels that all hold the same number of values (no blanks): nearly every chunk
/// of a night, and the loops need no per-pixel counts. Empty when the chunk's pixels differ
/// in count or the kappas rule the test out.
///
/// Widening the bound never narrows the winsorized deviation (clamping harder is a
/// contraction), so a step of the iteration is monotone: if the deviation starts at or above
/// a level s and one step from s stays at or above s, so does every later step. At the
/// smallest s that keeps both ends of the range within their kappas (with a margin far
/// beyond rounding), nothing is dropped whatever the iteration's last step.
std::vector<unsigned char> keepingEverything(const float *sorted, std::size_t stride, const int *counts,
                                             std::size_t pixels, double lowKappa, double highKappa) {
    const int n = pixels == 0 ? 0 : counts[0];
    if (n < 3 || !(lowKappa > 0.0 && highKappa > 0.0) ||
        std::any_of(counts, counts + pixels, [n](int count) { return count != n; }))
        return {};
    std::vector<unsigned char> keeps(pixels, 0);
    const auto row = [&](int i) { return sorted + static_cast<std::size_t>(i) * stride; };
    std::vector<double> centre(pixels), level(pixels), bound(pixels);
    const float *lowMiddle = row((n - 1) / 2), *highMiddle = row(n / 2), *lowest = row(0), *highest = row(n - 1);
    for (std::size_t p = 0; p < pixels; ++p) {
        centre[p] = 0.5 * (static_cast<double>(lowMiddle[p]) + highMiddle[p]);
        level[p] = keepingLevel(lowest[p] - centre[p], highest[p] - centre[p], lowKappa, highKappa);
        bound[p] = huberBound * level[p];
    }
    // In one pass over the values: the sums of their differences from the centre and of
    // those pulled in to the bound at the level (one step of the iteration from it). The
    // test's margin holds any order of adding them.
    std::vector<double> sum(pixels, 0.0), squares(pixels, 0.0), clampedSum(pixels, 0.0), clampedSquares(pixels, 0.0);
    for (int i = 0; i < n; ++i) {
        const float *values = row(i);
        for (std::size_t p = 0; p < pixels; ++p) {
            const double d = values[p] - centre[p];
            const double clamped = std::min(std::max(d, -bound[p]), bound[p]);
            sum[p] += d;
            squares[p] += d * d;
            clampedSum[p] += clamped;
            clampedSquares[p] += clamped * clamped;
        }
    }
    for (std::size_t p = 0; p < pixels; ++p) {
        const double least = margin * margin * level[p] * level[p];
        keeps[p] = level[p] > 0.0 && varianceOf(sum[p], squares[p], n) >= least &&
                   correctionSquared * varianceOf(clampedSum[p], clampedSquares[p], n) >= least;
    }
    return keeps;
}

/// The pixels of a chunk flow through the lanes: when a lane's pixel is done, the next
/// pixel takes its place, so no lane idles while others still iterate.
///
/// Per pixel: while at least three values are kept, their median is the centre, the
/// deviation of the values winsorized at 1.5 deviations is iterated to convergence (Huber),
/// and the values beyond kappa deviations of the centre are dropped from the ends; it stops
/// when nothing more is dropped.
class Lanes {
public:
    Lanes(const float *sorted, std::size_t stride, const int *counts, std::size_t pixels, double lowKappa,
          double highKappa, KeptRange *kept)
        : sorted_(sorted), stride_(stride), counts_(counts), pixels_(pixels), lowKappa_(lowKappa),
          highKappa_(highKappa), kept_(kept) {
        const int most = pixels == 0 ? 0 : *std::max_element(counts, counts + pixels);
        ends_ = static_cast<std::size_t>(most / 2 + 1);
        fromLow_.assign(ends_ * lanes, 0.0);
        fromHigh_.assign(ends_ * lanes, 0.0);
        keepsEverything_ = keepingEverything(sorted, stride, counts, pixels, lowKappa, highKappa);
    }

    void run() {
        for (int l = 0; l < lanes; ++l)
            fill(l);
        while (std::find(iterating_.begin(), iterating_.end(), 1.0) != iterating_.end()) {
            round();
            for (int l = 0; l < lanes; ++l)
                if (stopped_[l]) {
                    stopped_[l] = false;
                    if (!(trim(l) && startPass(l))) {
                        finish(l);
                        fill(l);
                    }
                }
        }
    }

private:
    double valueAt(int l, int i) const {
        return sorted_[static_cast<std::size_t>(i) * stride_ + pixel_[l]];
    }

    /// Puts the next pixel that needs iterating into lane l (or leaves it idle); the
    /// pixels passed over on the way are finished.
    void fill(int l) {
        while (next_ < pixels_) {
            pixel_[l] = next_++;
            first_[l] = 0;
            last_[l] = counts_[pixel_[l]];
            // A pixel the chunk's test could not settle is not tested again here.
            const bool tested = !keepsEverything_.empty();
            if (last_[l] >= 3 && !(tested && keepsEverything_[pixel_[l]]) && startPass(l, tested))
                return;
            finish(l);
        }
        iterating_[l] = 0.0;
    }

    void finish(int l) { kept_[pixel_[l]] = {first_[l], last_[l]}; }

    /// Centres lane l's range on its median and sets its iteration going. False when the
    /// pixel is done: its range keeps every value (told without iterating unless `tested`
    /// says the test already failed), or its deviation is 0 and nothing is beyond it.
    bool startPass(int l, bool tested = false) {
        for (;; tested = false) {
            const int count = last_[l] - first_[l];
            const double centre =
                0.5 * (valueAt(l, first_[l] + (count - 1) / 2) + valueAt(l, first_[l] + count / 2));
            double sum = 0.0, squares = 0.0;
            for (int k = 0; k < count; ++k) {
                const double d = valueAt(l, first_[l] + k) - centre;
                sum += d;
                squares += d * d;
            }
            // The value at count / 2 from either end lies on the median's other side: within
            // every bound. The ends are copied up to it, then padded with values beyond no
            // bound, so that a scan going on for other lanes never takes anything in here.
            const std::size_t copied = std::min(static_cast<std::size_t>(count / 2 + 1), ends_);
            for (std::size_t k = 0; k < copied; ++k) {
                fromLow_[k * lanes + l] = valueAt(l, first_[l] + static_cast<int>(k)) - centre;
                fromHigh_[k * lanes + l] = valueAt(l, last_[l] - 1 - static_cast<int>(k)) - centre;
            }
            for (std::size_t k = copied; k < ends_; ++k) {
                fromLow_[k * lanes + l] = std::numeric_limits<double>::infinity();
                fromHigh_[k * lanes + l] = -std::numeric_limits<double>::infinity();
            }
            centre_[l] = centre;
            n_[l] = count;
            sum_[l] = sum;
            squares_[l] = squares;
            rounds_[l] = 0;
            s_[l] = deviationOf(sum, squares, count);
            iterating_[l] = 0.0;
            if (s_[l] > 0.0) {
                if (!tested && keepsWholeRange(l))
                    return false;
                iterating_[l] = 1.0;
                return true;
            }
            if (!trim(l))
                return false;
        }
    }

    /// keepingEverything's test for lane l's range alone, just centred: most ranges left
    /// after a trim, and pixels with blanks.
    bool keepsWholeRange(int l) const {
        if (!(lowKappa_ > 0.0 && highKappa_ > 0.0))
            return false;
        const double n = n_[l];
        const double level = keepingLevel(fromLow_[l], fromHigh_[l], lowKappa_, highKappa_);
        if (!(level > 0.0) || varianceOf(sum_[l], squares_[l], n) < margin * margin * level * level)
            return false;
        // One step from the level: the values beyond it pulled in (only the ends can lie
        // beyond; the margin holds any order of adding them).
        const double bound = huberBound * level;
        const int half = static_cast<int>(n) / 2;
        double sum = sum_[l], squares = squares_[l];
        for (int k = 0; k < half && -fromLow_[static_cast<std::size_t>(k) * lanes + l] > bound; ++k) {
            const double d = fromLow_[static_cast<std::size_t>(k) * lanes + l];
            sum += -bound - d;
            squares += bound * bound - d * d;
        }
        for (int k = 0; k < half && fromHigh_[static_cast<std::size_t>(k) * lanes + l] > bound; ++k) {
            const double d = fromHigh_[static_cast<std::size_t>(k) * lanes + l];
            sum += bound - d;
            squares += bound * bound - d * d;
        }
        return correctionSquared * varianceOf(sum, squares, n) >= margin * margin * level * level;
    }

    /// Drops lane l's values beyond kappa deviations of the centre from the range's ends.
    /// True when the range shrank and still holds three values.
    bool trim(int l) {
        const int before = last_[l] - first_[l];
        const double low = lowKappa_ * s_[l], high = highKappa_ * s_[l];
        while (first_[l] < last_[l] && centre_[l] - valueAt(l, first_[l]) > low)
            ++first_[l];
        while (last_[l] > first_[l] && valueAt(l, last_[l] - 1) - centre_[l] > high)
            --last_[l];
        return last_[l] - first_[l] != before && last_[l] - first_[l] >= 3;
    }

    /// One round of Huber's iteration on every iterating lane: the deviation of the values
    /// pulled in to 1.5 deviations of the centre. Those beyond lie at the range's ends
    /// (sorted): only the ends are visited, lowest first at the low end, highest first at
    /// the high end, as a pixel alone would add them.
    void round() {
        std::array<Pair, pairs> active, low, high, clampedSum, clampedSquares;
        std::array<int, pairs> going; // bit l % 2: lane l iterates on
        const Pair infinity = cv::v_setall_f64(std::numeric_limits<double>::infinity());
        for (int j = 0; j < pairs; ++j) {
            const Pair s = cv::v_load(s_.data() + 2 * j);
            active[j] = cv::v_load(iterating_.data() + 2 * j) > cv::v_setzero_f64();
            // A lane that does not iterate has nothing beyond its bounds.
            low[j] = cv::v_select(active[j], cv::v_setall_f64(-huberBound) * s, cv::v_setzero_f64() - infinity);
            high[j] = cv::v_select(active[j], cv::v_setall_f64(huberBound) * s, infinity);
            clampedSum[j] = cv::v_load(sum_.data() + 2 * j);
            clampedSquares[j] = cv::v_load(squares_.data() + 2 * j);
        }
        // Each lane's values beyond the bound come first (sorted); the scan ends where no
        // lane has any more.
        const auto scan = [&](const std::vector<double> &ends, const std::array<Pair, pairs> &bound, bool below) {
            std::array<Pair, pairs> boundSquared;
            for (int j = 0; j < pairs; ++j)
                boundSquared[j] = bound[j] * bound[j];
            for (std::size_t k = 0; k < ends_; ++k) {
                Pair any = cv::v_setzero_f64();
                for (int j = 0; j < pairs; ++j) {
                    const Pair d = cv::v_load(ends.data() + k * lanes + 2 * j);
                    const Pair beyond = below ? d < bound[j] : d > bound[j];
                    // Adding +0 for a value within the bound changes nothing: these sums,
                    // begun at +0, are never -0.
                    clampedSum[j] = clampedSum[j] + (beyond & (bound[j] - d));
                    clampedSquares[j] = clampedSquares[j] + (beyond & (boundSquared[j] - d * d));
                    any = any | beyond;
                }
                if (!cv::v_check_any(any))
                    return;
            }
        };
        scan(fromLow_, low, true);
        scan(fromHigh_, high, false);
        for (int j = 0; j < pairs; ++j) {
            const Pair s = cv::v_load(s_.data() + 2 * j);
            const Pair next =
                cv::v_setall_f64(winsorizedCorrection) * deviationOf(clampedSum[j], clampedSquares[j],
                                                                     cv::v_load(n_.data() + 2 * j));
            const Pair converged = cv::v_abs(next - s) <= cv::v_setall_f64(tolerance) * s;
            cv::v_store(s_.data() + 2 * j, cv::v_select(active[j], next, s));
            going[j] = cv::v_signmask(~converged & (next > cv::v_setzero_f64()));
        }
        for (int l = 0; l < lanes; ++l)
            if (iterating_[l] > 0.0 && (!(going[l / 2] >> (l % 2) & 1) || ++rounds_[l] == maxRounds)) {
                iterating_[l] = 0.0;
                stopped_[l] = true;
            }
    }

    const float *sorted_;
    std::size_t stride_;
    const int *counts_;
    std::size_t pixels_;
    double lowKappa_, highKappa_;
    KeptRange *kept_;
    std::size_t ends_ = 0; // values kept of each end: one more than half the most values
    std::size_t next_ = 0; // the next pixel to take into a lane
    std::vector<unsigned char> keepsEverything_; // per pixel: settled without iterating (empty: not tested)

    // Lane by lane: the pixel, its range, centre, count, sums of the values' differences
    // from the centre, deviation and rounds so far; 1.0 in iterating_ while it iterates.
    std::array<std::size_t, lanes> pixel_{};
    std::array<int, lanes> first_{}, last_{}, rounds_{};
    std::array<bool, lanes> stopped_{};
    alignas(16) std::array<double, lanes> centre_{}, n_{}, sum_{}, squares_{}, s_{}, iterating_{};
    // The differences from the centre of each lane's range, from its low end up and from its
    // high end down: fromLow_[k * lanes + l] is lane l's k-th lowest.
    std::vector<double> fromLow_, fromHigh_;
};

} // namespace

void winsorizedRejection(const float *sorted, std::size_t stride, const int *counts, std::size_t pixels,
                         double lowKappa, double highKappa, KeptRange *kept) {
    Lanes(sorted, stride, counts, pixels, lowKappa, highKappa, kept).run();
}

} // namespace engine
