#pragma once

#include <cstddef>
#include <vector>

namespace engine {

/// How one pixel's outlying values are found among its frames.
enum class RejectionMethod {
    /// Iterative: values farther than kappa standard deviations (of the kept values) from
    /// their median are dropped, until none is.
    Sigma,
    /// As Sigma, with the standard deviation taken after the values beyond 1.5 sigma of the
    /// median are pulled in to that bound (Huber's winsorizing, iterated to convergence):
    /// one wild value no longer widens the bounds that should reject it.
    Winsorized,
    /// The sorted values fitted by a line against their rank; values farther than kappa mean
    /// absolute deviations from the line are dropped, iteratively. For large stacks: on a
    /// few frames it drops a little more than the others.
    LinearFit,
    /// Generalised extreme Studentized deviate test (Rosner): up to `low` (a fraction) of
    /// the values are tested one by one, the most extreme first, at significance `high`.
    Gesd,
};

struct RejectionParameters {
    RejectionMethod method = RejectionMethod::Winsorized;
    double low = 3.0;  // kappa below the centre; GESD: the largest fraction of outliers
    double high = 3.0; // kappa above the centre; GESD: the significance
};

/// The values kept: positions [first, last) of the sorted values. Everything below first
/// was rejected low, everything from last on high. first == last: every value rejected.
struct KeptRange {
    int first = 0;
    int last = 0;
};

/// Finds the outliers of one pixel's sorted values. Outliers of sorted values lie at the
/// ends, so rejection trims the range from either side and never moves a value.
class PixelRejector {
public:
    /// maxCount: the most values a pixel will have (the frame count); GESD's critical values
    /// are computed once for every count up to it.
    PixelRejector(const RejectionParameters &parameters, int maxCount);

    /// sorted: count finite values in ascending order.
    KeptRange reject(const float *sorted, int count) const;
    /// The same for many pixels, laid out as a sorting network leaves them: pixel p's i-th
    /// value at sorted[i * stride + p], counts[p] of them; kept[p] receives its range.
    void rejectChunk(const float *sorted, std::size_t stride, const int *counts, std::size_t pixels,
                     KeptRange *kept) const;

private:
    KeptRange sigma(const float *v, int count) const;
    KeptRange linearFit(const float *v, int count) const;
    KeptRange gesd(const float *v, int count) const;

    RejectionParameters parameters_;
    int maxCount_;
    /// GESD: critical value of the i-th test (from 0) among count values, at
    /// count * maxCount_ + i; the number of tests at count.
    std::vector<double> gesdCritical_;
    std::vector<int> gesdTests_;
};

} // namespace engine
