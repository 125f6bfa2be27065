#include "engine/registration/StarMatching.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr std::size_t triangleStars = 30;  // brightest stars of each frame forming triangles
constexpr std::size_t checkStars = 300;    // brightest stars used to verify and fit
constexpr double invariantTolerance = 0.008;
constexpr double ambiguousSides = 0.02;    // relative difference below which two sides are "equal"
constexpr double minSide = 12.0;           // pixels: smaller triangles have unsteady ratios
constexpr double minScale = 0.8, maxScale = 1.25;
constexpr double matchRadius = 2.0;        // pixels, for verifying a candidate
constexpr int minMatches = 6;
constexpr std::size_t quickMatches = 4;
constexpr double clipFactor = 3.0;          // times the median normalised offset (about 3.5 sigma)
constexpr int maxClipRounds = 20;           // refits with outliers left out, until the pairs kept settle

struct Triangle {
    double u, v;                      // shortest / longest, middle / longest side
    std::array<std::size_t, 3> stars; // opposite the shortest, middle and longest side
    bool clockwise;
};

std::vector<Triangle> trianglesOf(const std::vector<Point2> &points) {
    const std::size_t n = std::min(points.size(), triangleStars);
    std::vector<Triangle> triangles;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k) {
                const std::array<std::size_t, 3> v = {i, j, k};
                // side s is opposite vertex s
                std::array<std::pair<double, std::size_t>, 3> sides;
                for (int s = 0; s < 3; ++s) {
                    const Point2 &a = points[v[(s + 1) % 3]], &b = points[v[(s + 2) % 3]];
                    sides[s] = {std::hypot(a.x - b.x, a.y - b.y), v[s]};
                }
                std::sort(sides.begin(), sides.end());
                const double a = sides[0].first, b = sides[1].first, c = sides[2].first;
                if (a < minSide || (b - a) < ambiguousSides * c || (c - b) < ambiguousSides * c)
                    continue;
                const Point2 &p0 = points[sides[0].second], &p1 = points[sides[1].second],
                             &p2 = points[sides[2].second];
                const double cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
                triangles.push_back({a / c, b / c, {sides[0].second, sides[1].second, sides[2].second}, cross < 0});
            }
    std::sort(triangles.begin(), triangles.end(), [](const Triangle &l, const Triangle &r) { return l.u < r.u; });
    return triangles;
}

/// The reference's stars in a dense grid of cells over their bounding box, for nearest-star
/// look-ups.
class StarGrid {
public:
    explicit StarGrid(const std::vector<Point2> &points) : points_(points) {
        if (points.empty())
            return;
        minX_ = maxX_ = points.front().x;
        minY_ = maxY_ = points.front().y;
        for (const Point2 &p : points) {
            minX_ = std::min(minX_, p.x), maxX_ = std::max(maxX_, p.x);
            minY_ = std::min(minY_, p.y), maxY_ = std::max(maxY_, p.y);
        }
        columns_ = static_cast<long>((maxX_ - minX_) / cellSize) + 1;
        rows_ = static_cast<long>((maxY_ - minY_) / cellSize) + 1;
        cells_.resize(static_cast<std::size_t>(columns_ * rows_));
        for (std::size_t i = 0; i < points.size(); ++i)
            cells_[static_cast<std::size_t>(row(points[i].y) * columns_ + column(points[i].x))].push_back(i);
    }

    /// The nearest star within radius (at most cellSize) of p, or -1.
    long nearest(Point2 p, double radius) const {
        if (points_.empty() || !(p.x > minX_ - radius && p.x < maxX_ + radius && p.y > minY_ - radius && p.y < maxY_ + radius))
            return -1;
        long best = -1;
        double bestDistance = radius * radius;
        const long cx = column(p.x), cy = row(p.y);
        for (long y = std::max(0L, cy - 1); y <= std::min(rows_ - 1, cy + 1); ++y)
            for (long x = std::max(0L, cx - 1); x <= std::min(columns_ - 1, cx + 1); ++x)
                for (std::size_t i : cells_[static_cast<std::size_t>(y * columns_ + x)]) {
                    const double dx = points_[i].x - p.x, dy = points_[i].y - p.y;
                    const double d = dx * dx + dy * dy;
                    if (d <= bestDistance) {
                        bestDistance = d;
                        best = static_cast<long>(i);
                    }
                }
        return best;
    }

private:
    static constexpr double cellSize = 8.0;
    long column(double x) const { return static_cast<long>(std::floor((x - minX_) / cellSize)); }
    long row(double y) const { return static_cast<long>(std::floor((y - minY_) / cellSize)); }
    const std::vector<Point2> &points_;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    long columns_ = 0, rows_ = 0;
    std::vector<std::vector<std::size_t>> cells_;
};

struct Pairs {
    std::vector<Point2> from, to;
    std::vector<double> weights; // inverse variance of each pair's offset
};

/// The brightest stars' positions and centring errors.
struct StarList {
    std::vector<Point2> points;
    std::vector<double> uncertainties;

    explicit StarList(const std::vector<Star> &stars) {
        for (std::size_t i = 0; i < std::min(checkStars, stars.size()); ++i) {
            points.push_back(stars[i].position);
            uncertainties.push_back(stars[i].uncertainty);
        }
    }
};

/// How many frame stars land within radius of a reference star, each reference star used once.
std::size_t countPairs(const AffineTransform &t, const std::vector<Point2> &frame, const StarGrid &grid, double radius,
                       std::vector<char> &used) {
    std::fill(used.begin(), used.end(), 0);
    std::size_t count = 0;
    for (const Point2 &p : frame) {
        const long j = grid.nearest(t.apply(p), radius);
        if (j >= 0 && !used[static_cast<std::size_t>(j)]) {
            used[static_cast<std::size_t>(j)] = 1;
            ++count;
        }
    }
    return count;
}

/// The pairs countPairs counts, with their weights.
Pairs pairUp(const AffineTransform &t, const StarList &frame, const StarList &reference, const StarGrid &grid,
             double radius) {
    Pairs pairs;
    std::vector<char> used(reference.points.size(), 0);
    for (std::size_t i = 0; i < frame.points.size(); ++i) {
        const long j = grid.nearest(t.apply(frame.points[i]), radius);
        if (j < 0 || used[static_cast<std::size_t>(j)])
            continue;
        const std::size_t r = static_cast<std::size_t>(j);
        used[r] = 1;
        pairs.from.push_back(frame.points[i]);
        pairs.to.push_back(reference.points[r]);
        const double scale = t.scale();
        const double variance = scale * scale * frame.uncertainties[i] * frame.uncertainties[i] +
                                reference.uncertainties[r] * reference.uncertainties[r];
        pairs.weights.push_back(1.0 / std::max(variance, 1e-8));
    }
    return pairs;
}

/// Which pairs to keep: those whose offset, in units of its expected error, is within
/// clipFactor times the median of those of the pairs kept so far (with true errors the offsets
/// are Rayleigh-distributed, so about 3.5 sigma). Pairs left out earlier may come back.
std::vector<char> inliers(const AffineTransform &t, const Pairs &pairs, const std::vector<char> &kept) {
    std::vector<double> normalised(pairs.from.size()), keptValues;
    for (std::size_t i = 0; i < pairs.from.size(); ++i) {
        const Point2 p = t.apply(pairs.from[i]);
        normalised[i] = std::hypot(p.x - pairs.to[i].x, p.y - pairs.to[i].y) * std::sqrt(pairs.weights[i]);
        if (kept[i])
            keptValues.push_back(normalised[i]);
    }
    std::nth_element(keptValues.begin(), keptValues.begin() + keptValues.size() / 2, keptValues.end());
    const double limit = clipFactor * keptValues[keptValues.size() / 2];
    std::vector<char> inside(pairs.from.size());
    for (std::size_t i = 0; i < pairs.from.size(); ++i)
        inside[i] = normalised[i] <= limit;
    return inside;
}

/// The pairs marked in keep.
Pairs selected(const Pairs &pairs, const std::vector<char> &keep) {
    Pairs kept;
    for (std::size_t i = 0; i < pairs.from.size(); ++i)
        if (keep[i]) {
            kept.from.push_back(pairs.from[i]);
            kept.to.push_back(pairs.to[i]);
            kept.weights.push_back(pairs.weights[i]);
        }
    return kept;
}

} // namespace

std::optional<StarMatch> matchStars(const std::vector<Star> &frameStars, const std::vector<Star> &referenceStars) {
    const StarList frameList(frameStars), referenceList(referenceStars);
    const std::vector<Point2> &frame = frameList.points, &reference = referenceList.points;
    const std::vector<Triangle> frameTriangles = trianglesOf(frame);
    const std::vector<Triangle> referenceTriangles = trianglesOf(reference);
    const StarGrid grid(reference);
    std::vector<char> used(reference.size());
    const std::vector<Point2> triangleFrame(frame.begin(), frame.begin() + std::min(frame.size(), triangleStars));
    // Most stars that both frames can hold: a candidate pairing half of them is the answer.
    const std::size_t convincing =
        std::max<std::size_t>(minMatches + 4, std::min(frame.size(), reference.size()) / 2);

    std::optional<AffineTransform> best;
    std::size_t bestCount = 0;
    bool bestMirrored = false;
    for (const Triangle &f : frameTriangles) {
        auto r = std::lower_bound(referenceTriangles.begin(), referenceTriangles.end(), f.u - invariantTolerance,
                                  [](const Triangle &t, double u) { return t.u < u; });
        for (; r != referenceTriangles.end() && r->u <= f.u + invariantTolerance; ++r) {
            if (std::abs(r->v - f.v) > invariantTolerance)
                continue;
            const bool mirrored = r->clockwise != f.clockwise;
            std::vector<Point2> from, to;
            for (int s = 0; s < 3; ++s) {
                from.push_back(frame[f.stars[s]]);
                to.push_back(reference[r->stars[s]]);
            }
            const auto t = fitSimilarity(from, to, mirrored);
            if (!t || t->scale() < minScale || t->scale() > maxScale)
                continue;
            // The triangle stars first: a wrong candidate rarely brings four of them home.
            if (countPairs(*t, triangleFrame, grid, matchRadius, used) < quickMatches)
                continue;
            const std::size_t count = countPairs(*t, frame, grid, matchRadius, used);
            if (count > bestCount) {
                bestCount = count;
                best = t;
                bestMirrored = mirrored;
            }
        }
        if (bestCount >= convincing)
            break;
    }
    if (!best || bestCount < static_cast<std::size_t>(minMatches))
        return std::nullopt;

    // Refit over every pair, weighting each by its stars' centring errors; then leave out pairs
    // far off for their errors (blends, a star paired with a neighbour) and fit again, until
    // the pairs kept settle.
    AffineTransform transform = *best;
    Pairs pairs;
    for (double radius : {matchRadius, 1.0}) {
        pairs = pairUp(transform, frameList, referenceList, grid, radius);
        if (pairs.from.size() < static_cast<std::size_t>(minMatches))
            return std::nullopt;
        transform = *fitSimilarity(pairs.from, pairs.to, bestMirrored, pairs.weights);
    }
    std::vector<char> keep(pairs.from.size(), 1);
    Pairs kept = pairs;
    for (int round = 0; round < maxClipRounds; ++round) {
        std::vector<char> next = inliers(transform, pairs, keep);
        if (next == keep)
            break;
        keep = std::move(next);
        kept = selected(pairs, keep);
        if (kept.from.size() < static_cast<std::size_t>(minMatches))
            return std::nullopt;
        transform = *fitSimilarity(kept.from, kept.to, bestMirrored, kept.weights);
    }
    return StarMatch{transform, static_cast<int>(kept.from.size()), residualRms(transform, kept.from, kept.to)};
}

} // namespace engine
