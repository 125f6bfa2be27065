#include "engine/stacking/StudentT.h"

#include <cmath>
#include <initializer_list>

namespace engine {
namespace {

/// The continued fraction of the regularised incomplete beta function (modified Lentz).
double betaFraction(double a, double b, double x) {
    constexpr double tiny = 1e-300;
    double c = 1.0;
    double d = 1.0 - (a + b) * x / (a + 1.0);
    d = 1.0 / (std::abs(d) < tiny ? tiny : d);
    double h = d;
    for (int m = 1; m <= 300; ++m) {
        const double m2 = 2.0 * m;
        for (const double step : {m * (b - m) * x / ((a + m2 - 1.0) * (a + m2)),
                                  -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0))}) {
            d = 1.0 + step * d;
            d = 1.0 / (std::abs(d) < tiny ? tiny : d);
            c = 1.0 + step / c;
            c = std::abs(c) < tiny ? tiny : c;
            h *= d * c;
        }
        if (std::abs(d * c - 1.0) < 1e-15)
            break;
    }
    return h;
}

/// The regularised incomplete beta function I_x(a, b).
double incompleteBeta(double a, double b, double x) {
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The fraction converges fast on one side of the mean; the symmetry covers the other.
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * betaFraction(a, b, x) / a;
    return 1.0 - front * betaFraction(b, a, 1.0 - x) / b;
}

/// P(T <= t) for t >= 0.
double studentTDistribution(double t, int degrees) {
    const double v = degrees;
    return 1.0 - 0.5 * incompleteBeta(v / 2.0, 0.5, v / (v + t * t));
}

} // namespace

double studentTQuantile(double p, int degrees) {
    double low = 0.0, high = 1.0;
    while (studentTDistribution(high, degrees) < p && high < 1e12)
        high *= 2.0;
    // Bisection: the distribution is monotonic and the quantile is computed a few times per combine.
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double middle = 0.5 * (low + high);
        (studentTDistribution(middle, degrees) < p ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

} // namespace engine
