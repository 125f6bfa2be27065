/*
 * Implements the inverse, composition and scale of the affine map, plus a weighted least-squares
 * similarity fit and its RMS residual. fitSimilarity centres both point sets on their weighted
 * means, then solves the rotation-scale pair in closed form from two cross sums. A mirrored fit
 * negates y before fitting and folds the sign back into the matrix.
 */
#include "engine/registration/SimilarityTransform.h"

#include <cmath>

namespace engine {

// Inverts the 2x2 part by its adjugate over the determinant; the new translation is minus that
// inverse applied to the old one, so inverse().apply(apply(p)) returns p.
AffineTransform AffineTransform::inverse() const {
    const double det = a11 * a22 - a12 * a21;
    AffineTransform r;
    r.a11 = a22 / det;
    r.a12 = -a12 / det;
    r.a21 = -a21 / det;
    r.a22 = a11 / det;
    r.tx = -(r.a11 * tx + r.a12 * ty);
    r.ty = -(r.a21 * tx + r.a22 * ty);
    return r;
}

// Example: translation(1, 0).after(translation(0, 2)) has identity matrix and shift (1, 2).
AffineTransform AffineTransform::after(const AffineTransform &first) const {
    AffineTransform r;
    r.a11 = a11 * first.a11 + a12 * first.a21;
    r.a12 = a11 * first.a12 + a12 * first.a22;
    r.a21 = a21 * first.a11 + a22 * first.a21;
    r.a22 = a21 * first.a12 + a22 * first.a22;
    r.tx = a11 * first.tx + a12 * first.ty + tx;
    r.ty = a21 * first.tx + a22 * first.ty + ty;
    return r;
}

double AffineTransform::scale() const { return std::sqrt(std::abs(a11 * a22 - a12 * a21)); }

std::optional<AffineTransform> fitSimilarity(const std::vector<Point2> &from, const std::vector<Point2> &to,
                                             bool mirrored, const std::vector<double> &weights) {
    const std::size_t n = from.size();
    if (n < 2 || to.size() != n || (!weights.empty() && weights.size() != n))
        return std::nullopt;
    const auto weight = [&](std::size_t i) { return weights.empty() ? 1.0 : weights[i]; };
    // Centred coordinates; a mirrored fit is a proper one of the points with y negated.
    const double sign = mirrored ? -1.0 : 1.0;
    double fx = 0, fy = 0, gx = 0, gy = 0, total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = weight(i);
        fx += w * from[i].x;
        fy += w * sign * from[i].y;
        gx += w * to[i].x;
        gy += w * to[i].y;
        total += w;
    }
    // The negated test also refuses NaN totals, not only zero.
    if (!(total > 0))
        return std::nullopt;
    fx /= total, fy /= total, gx /= total, gy /= total;
    double sxx = 0, sab = 0, sba = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = weight(i);
        const double px = from[i].x - fx, py = sign * from[i].y - fy;
        const double qx = to[i].x - gx, qy = to[i].y - gy;
        sxx += w * (px * px + py * py);
        sab += w * (px * qx + py * qy); // -> a (cosine part)
        sba += w * (px * qy - py * qx); // -> b (sine part)
    }
    // All source points at their mean (e.g. two equal points) leave the scale undefined.
    if (!(sxx > 1e-12 * total))
        return std::nullopt;
    // a = s cos(angle), b = s sin(angle); e.g. p = (1, 0), q = (0, 1) gives sab = 0, sba = 1, so a
    // = 0, b = 1, a quarter turn.
    const double a = sab / sxx, b = sba / sxx;
    // q = [a -b; b a] p' with p' = (x, sign*y): fold the sign back into the second column.
    AffineTransform t;
    t.a11 = a;
    t.a12 = -b * sign;
    t.a21 = b;
    t.a22 = a * sign;
    // Maps the weighted source mean, already sign-flipped in fy, onto the target mean.
    t.tx = gx - (a * fx - b * fy);
    t.ty = gy - (b * fx + a * fy);
    return t;
}

double residualRms(const AffineTransform &transform, const std::vector<Point2> &from, const std::vector<Point2> &to) {
    if (from.empty())
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const Point2 p = transform.apply(from[i]);
        sum += (p.x - to[i].x) * (p.x - to[i].x) + (p.y - to[i].y) * (p.y - to[i].y);
    }
    return std::sqrt(sum / static_cast<double>(from.size()));
}

} // namespace engine
