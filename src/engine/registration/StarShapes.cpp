#include "engine/registration/StarShapes.h"

#include "engine/registration/StarDetection.h"

#include "engine/core/Image.h"
#include "engine/core/PixelStatistics.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The widest reach of the moments and the sky ring beyond it, in pixels: a star of FWHM 8 px
// (sigma 3.4) lies inside the reach to 4 sigma and its light is gone at the ring.
constexpr int kMaxReach = 15;
constexpr int kRingInner = 17, kRingOuter = 21;
constexpr double kSigmaToFwhm = 2.354820045;
constexpr double kMinVariance = 0.2 * 0.2; // sharper: a hot pixel, not a star
constexpr double kMaxVariance = 6.0 * 6.0; // wider: a galaxy or a blend, not a star
constexpr int kIterations = 40;
constexpr std::size_t kMinRing = 60; // sky pixels the ring needs for a steady median

/// A symmetric 2 x 2 matrix: a star's or a window's covariance, in square pixels.
struct Covariance {
    double xx = 0, xy = 0, yy = 0;

    double determinant() const { return xx * yy - xy * xy; }
    bool positive() const { return xx > 0 && determinant() > 0; }
    Covariance inverse() const {
        const double d = determinant();
        return {yy / d, -xy / d, xx / d};
    }
    /// The principal variances, larger first.
    std::pair<double, double> axes() const {
        const double mean = (xx + yy) / 2, spread = std::hypot((xx - yy) / 2, xy);
        return {mean + spread, mean - spread};
    }
};

struct Shape {
    double fwhm = 0.0, roundness = 0.0;
};

/// The star's pixels above its sky, relative to the pixel nearest the centre.
struct Patch {
    std::vector<int> dx, dy;
    std::vector<double> value;
    /// Where each row's pixels start, from dy = -kMaxReach on, and where the last one ends.
    std::vector<std::size_t> rowStart;

    /// Calls use(i) for the pixels within reach of the centre in both axes, in the patch's order.
    template <class Use>
    void eachWithin(int reach, Use &&use) const {
        for (int row = kMaxReach - reach; row <= kMaxReach + reach; ++row) {
            const auto first = dx.begin() + static_cast<std::ptrdiff_t>(rowStart[row]);
            const auto last = dx.begin() + static_cast<std::ptrdiff_t>(rowStart[row + 1]);
            for (auto at = std::lower_bound(first, last, -reach); at != last && *at <= reach; ++at)
                use(static_cast<std::size_t>(at - dx.begin()));
        }
    }
};

bool flatTopped(const Image &image, int cx, int cy, double sky) {
    // A saturated core is a plateau: its width says nothing of the seeing. A star centred on
    // a pixel corner has four equal pixels, so a plateau is more than four.
    double peak = 0;
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            peak = std::max(peak, image.at(x, y) - sky);
    int level = 0;
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            level += image.at(x, y) - sky >= 0.995 * peak;
    return level > 4;
}

/// Adaptive second moments (a Gaussian window matched to the star, iterated until window and
/// star agree): for a Gaussian star of covariance S under a window of covariance W the
/// weighted covariance is M = (S^-1 + W^-1)^-1, so S = (M^-1 - W^-1)^-1, exact whatever the
/// window, and the window then becomes S. The matched window also weights the pixels as a
/// fit would, so the noise of the wings does not widen the star.
bool adaptiveMoments(const Patch &patch, double startX, double startY, Covariance &star, double &centreX,
                     double &centreY) {
    Covariance window{2.0 * 2.0, 0.0, 2.0 * 2.0};
    double mx = startX, my = startY;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const Covariance inverse = window.inverse();
        const int reach = std::clamp(static_cast<int>(std::ceil(3.5 * std::sqrt(window.axes().first))), 3, kMaxReach);
        double s0 = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
        patch.eachWithin(reach, [&](std::size_t i) {
            const double u = patch.dx[i] - mx, v = patch.dy[i] - my;
            const double w = std::exp(-0.5 * (inverse.xx * u * u + 2 * inverse.xy * u * v + inverse.yy * v * v)) *
                             patch.value[i];
            s0 += w;
            sx += w * u;
            sy += w * v;
            sxx += w * u * u;
            sxy += w * u * v;
            syy += w * v * v;
        });
        if (!(s0 > 0))
            return false;
        const double ox = sx / s0, oy = sy / s0;
        const Covariance moments{sxx / s0 - ox * ox, sxy / s0 - ox * oy, syy / s0 - oy * oy};
        mx += ox;
        my += oy;
        if (std::hypot(mx - startX, my - startY) > 2.0 || !moments.positive())
            return false;
        const Covariance m = moments.inverse();
        const Covariance difference{m.xx - inverse.xx, m.xy - inverse.xy, m.yy - inverse.yy};
        // Noise can leave the window narrower than the moments allow; a window twice the
        // moments then walks towards the star instead.
        const Covariance next = difference.positive()
                                    ? difference.inverse()
                                    : Covariance{2 * moments.xx, 2 * moments.xy, 2 * moments.yy};
        const auto [major, minor] = next.axes();
        if (!(minor > kMinVariance) || !(major < kMaxVariance))
            return false;
        const double change = std::abs(next.xx - window.xx) + std::abs(next.yy - window.yy) +
                              2 * std::abs(next.xy - window.xy);
        window = next;
        if (change < 1e-6 * (next.xx + next.yy) && std::hypot(ox, oy) < 1e-4) {
            star = window;
            centreX = mx;
            centreY = my;
            return true;
        }
    }
    return false;
}

/// Least-squares fit of an elliptical Gaussian on a residual level (Levenberg-Marquardt),
/// started from the adaptive moments. Moments of a sampled star depend on where its centre
/// falls within a pixel once the star is only a pixel or two wide; a fit to the samples does
/// not. Parameters: level, amplitude, centre, and the inverse covariance.
bool fitGaussian(const Patch &patch, double &centreX, double &centreY, Covariance &star) {
    using Vector = cv::Vec<double, 7>;
    using Matrix = cv::Matx<double, 7, 7>;
    const Covariance inverse = star.inverse();
    Vector p(0.0, 0.0, centreX, centreY, inverse.xx, inverse.xy, inverse.yy);
    const int reach = std::clamp(static_cast<int>(std::ceil(3.5 * std::sqrt(star.axes().first))), 3, kMaxReach);
    std::vector<std::size_t> used;
    double peak = 0;
    patch.eachWithin(reach, [&](std::size_t i) {
        used.push_back(i);
        if (std::abs(patch.dx[i] - centreX) < 1 && std::abs(patch.dy[i] - centreY) < 1)
            peak = std::max(peak, patch.value[i]);
    });
    p[1] = peak;
    // The Gaussian's value at each pixel for some parameters: those of the cost last taken are
    // kept, and the normal equations at the same parameters use them again.
    std::vector<double> shape(used.size()), trialShape(used.size());
    const auto cost = [&](const Vector &q, std::vector<double> &e) {
        double sum = 0;
        for (std::size_t k = 0; k < used.size(); ++k) {
            const std::size_t i = used[k];
            const double u = patch.dx[i] - q[2], v = patch.dy[i] - q[3];
            e[k] = std::exp(-0.5 * (q[4] * u * u + 2 * q[5] * u * v + q[6] * v * v));
            const double r = patch.value[i] - (q[0] + q[1] * e[k]);
            sum += r * r;
        }
        return sum;
    };
    const auto normalEquations = [&](const Vector &q, Matrix &normal, Vector &gradient) {
        for (std::size_t k = 0; k < used.size(); ++k) {
            const std::size_t i = used[k];
            const double u = patch.dx[i] - q[2], v = patch.dy[i] - q[3];
            const double e = shape[k], r = patch.value[i] - (q[0] + q[1] * e), ae = q[1] * e;
            const Vector j(1.0, e, ae * (q[4] * u + q[5] * v), ae * (q[5] * u + q[6] * v), -0.5 * ae * u * u,
                           -ae * u * v, -0.5 * ae * v * v);
            // j j^T is symmetric: each product once, the same number in both halves.
            for (int a = 0; a < 7; ++a)
                for (int b = a; b < 7; ++b)
                    normal(a, b) += j[a] * j[b];
            gradient += r * j;
        }
        for (int a = 0; a < 7; ++a)
            for (int b = 0; b < a; ++b)
                normal(a, b) = normal(b, a);
    };
    double lambda = 1e-3;
    double residual = cost(p, shape);
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        Matrix normal = Matrix::zeros();
        Vector gradient = Vector::all(0.0);
        normalEquations(p, normal, gradient);
        bool improved = false;
        while (!improved && lambda < 1e8) {
            Matrix damped = normal;
            for (int k = 0; k < 7; ++k)
                damped(k, k) *= 1 + lambda;
            Vector step;
            if (!cv::solve(damped, gradient, step, cv::DECOMP_CHOLESKY)) {
                lambda *= 10;
                continue;
            }
            const Vector trial = p + step;
            const double trialCost = Covariance{trial[4], trial[5], trial[6]}.positive()
                                         ? cost(trial, trialShape)
                                         : std::numeric_limits<double>::infinity();
            if (trialCost < residual) {
                const bool settled = residual - trialCost < 1e-10 * residual;
                p = trial;
                residual = trialCost;
                shape.swap(trialShape);
                lambda = std::max(lambda / 10, 1e-7);
                improved = true;
                if (settled)
                    iteration = kIterations;
            } else {
                lambda *= 10;
            }
        }
        if (!improved)
            break;
    }
    const Covariance fitted{p[4], p[5], p[6]};
    if (!(p[1] > 0) || !fitted.positive() || std::hypot(p[2] - centreX, p[3] - centreY) > 1.0)
        return false;
    star = fitted.inverse();
    centreX = p[2];
    centreY = p[3];
    return true;
}

bool measure(const Image &image, const StarCentre &centre, Shape &shape) {
    const int cx = static_cast<int>(std::lround(centre.x)), cy = static_cast<int>(std::lround(centre.y));
    if (cx - kMaxReach < 0 || cy - kMaxReach < 0 || cx + kMaxReach >= image.width || cy + kMaxReach >= image.height)
        return false;
    // Near an edge the part of the ring inside the frame gives the sky.
    std::vector<float> ring;
    const auto take = [&](const float *row, int first, int last) {
        for (int x = std::max(first, 0); x <= std::min(last, image.width - 1); ++x)
            if (!std::isnan(row[x]))
                ring.push_back(row[x]);
    };
    // Row by row, the ring's pixels lie |dx| from inner to outer from the centre's column.
    for (int y = std::max(0, cy - kRingOuter); y <= std::min(image.height - 1, cy + kRingOuter); ++y) {
        const int dy2 = (y - cy) * (y - cy);
        int outer = 0, inner = 0;
        while ((outer + 1) * (outer + 1) + dy2 <= kRingOuter * kRingOuter)
            ++outer;
        while (inner * inner + dy2 < kRingInner * kRingInner)
            ++inner;
        if (inner == 0) {
            take(image.row(y), cx - outer, cx + outer);
        } else {
            take(image.row(y), cx - outer, cx - inner);
            take(image.row(y), cx + inner, cx + outer);
        }
    }
    if (ring.size() < kMinRing)
        return false;
    const double sky = medianInPlace(ring.data(), ring.size());
    if (flatTopped(image, cx, cy, sky))
        return false;
    Patch patch;
    const std::size_t square = (2 * kMaxReach + 1) * (2 * kMaxReach + 1);
    patch.dx.reserve(square), patch.dy.reserve(square), patch.value.reserve(square);
    for (int y = cy - kMaxReach; y <= cy + kMaxReach; ++y) {
        patch.rowStart.push_back(patch.dx.size());
        for (int x = cx - kMaxReach; x <= cx + kMaxReach; ++x)
            if (const float v = image.at(x, y); !std::isnan(v)) {
                patch.dx.push_back(x - cx);
                patch.dy.push_back(y - cy);
                patch.value.push_back(v - sky);
            }
    }
    patch.rowStart.push_back(patch.dx.size());
    Covariance star;
    double x = centre.x - cx, y = centre.y - cy;
    if (!adaptiveMoments(patch, x, y, star, x, y) || !fitGaussian(patch, x, y, star))
        return false;
    const auto [major, minor] = star.axes();
    if (!(minor > kMinVariance) || !(major < kMaxVariance))
        return false;
    shape.fwhm = kSigmaToFwhm * std::sqrt((major + minor) / 2);
    shape.roundness = std::sqrt(minor / major);
    return true;
}

} // namespace

StarFigures measureStarShapes(const Image &image, const std::vector<StarCentre> &centres) {
    std::vector<float> fwhms, roundnesses;
    for (const StarCentre &centre : centres) {
        Shape shape;
        if (measure(image, centre, shape)) {
            fwhms.push_back(static_cast<float>(shape.fwhm));
            roundnesses.push_back(static_cast<float>(shape.roundness));
        }
    }
    StarFigures figures;
    figures.count = fwhms.size();
    if (figures.count > 0) {
        figures.medianFwhm = medianInPlace(fwhms.data(), fwhms.size());
        figures.roundness = medianInPlace(roundnesses.data(), roundnesses.size());
    }
    return figures;
}

StarFigures measureStars(const Image &image) {
    std::vector<StarCentre> centres;
    for (const Star &star : detectStars(image, 200))
        centres.push_back({star.position.x, star.position.y});
    return measureStarShapes(image, centres);
}

} // namespace engine
