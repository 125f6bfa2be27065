#pragma once

#include <optional>
#include <vector>

namespace engine {

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

/// An affine map of pixel coordinates (x = column, y = row, both from 0):
/// x' = a11 x + a12 y + tx, y' = a21 x + a22 y + ty.
struct AffineTransform {
    double a11 = 1.0, a12 = 0.0, tx = 0.0;
    double a21 = 0.0, a22 = 1.0, ty = 0.0;

    static AffineTransform translation(double dx, double dy) { return {1.0, 0.0, dx, 0.0, 1.0, dy}; }

    Point2 apply(Point2 p) const { return {a11 * p.x + a12 * p.y + tx, a21 * p.x + a22 * p.y + ty}; }
    /// The map back; the matrix must not be singular.
    AffineTransform inverse() const;
    /// This map after `first`: p -> this(first(p)).
    AffineTransform after(const AffineTransform &first) const;
    /// The linear part's scale (square root of the absolute determinant).
    double scale() const;
    bool mirrored() const { return a11 * a22 - a12 * a21 < 0.0; }
};

/// The similarity (rotation, uniform scale, translation; with `mirrored` also a reflection)
/// that maps `from` onto `to` with the least squared error, each pair weighted by `weights`
/// (empty: equally). Needs two or more distinct points; nullopt otherwise.
std::optional<AffineTransform> fitSimilarity(const std::vector<Point2> &from, const std::vector<Point2> &to,
                                             bool mirrored, const std::vector<double> &weights = {});

/// The RMS distance between transform(from[i]) and to[i].
double residualRms(const AffineTransform &transform, const std::vector<Point2> &from, const std::vector<Point2> &to);

} // namespace engine
