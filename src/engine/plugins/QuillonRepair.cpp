#include "engine/plugins/QuillonRepair.h"

#include "engine/plugins/BloomDetection.h"
#include "engine/plugins/ColumnInterpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace engine {
namespace {

/// The columns of one trail row: where the bloom's runs are, and how far the repair reaches.
struct TrailRow {
    int runFirst = std::numeric_limits<int>::max();
    int runLast = -1;
    int first = 0;
    int last = -1;

    bool used() const { return runLast >= 0; }
};

/// One bloom's trail as Quillon repairs it.
class QuillonTrail {
public:
    QuillonTrail(Image &image, const Bloom &bloom, const QuillonRepair &settings)
        : image_(image), bloom_(bloom), settings_(settings) {
        measureStar();
        findRows();
    }

    /// Scans out from each trail row's ends, over at most reach pixels, while the pixels
    /// stay above the star limit. Rows through the star are left to the band. Returns
    /// whether any row grew.
    bool widen(int reach) {
        bool grew = false;
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
            TrailRow &row = rows_[static_cast<std::size_t>(i)];
            const int y = top_ + i;
            if (!row.used() || inStarRows(y))
                continue;
            const float *pixels = image_.row(y);
            for (int step = 0; step < reach && row.first > 0 && pixels[row.first - 1] > settings_.starLimit;
                 ++step, grew = true)
                --row.first;
            for (int step = 0;
                 step < reach && row.last + 1 < image_.width && pixels[row.last + 1] > settings_.starLimit;
                 ++step, grew = true)
                ++row.last;
        }
        updateBand();
        return grew;
    }

    /// Fills every trail row: the sky line across it (with noise, and blended into its
    /// surroundings, when fuzzy); in the rows through a star, pixels brightened to the
    /// star's own profile when rounding, and no blending. Cores and NaN pixels are kept.
    void fill(const std::vector<Bloom> &blooms, int pass, std::size_t bloomIndex) {
        const int fringe = settings_.fuzzy ? settings_.fuzzyDistance : 0;
        const std::vector<float> starValues = starProfileValues();
        // One generator per bloom and pass, rows in order: the same seed gives the same fill.
        std::seed_seq seeds{settings_.seed, static_cast<std::uint32_t>(pass), static_cast<std::uint32_t>(bloomIndex)};
        std::mt19937 random(seeds);
        const bool noisy = settings_.fuzzy && settings_.noiseSigma > 0.0;
        std::normal_distribution<double> noise(0.0, noisy ? settings_.noiseSigma : 1.0);
        for (int y = top_; y < top_ + static_cast<int>(rows_.size()); ++y) {
            int first = 0, last = 0;
            if (!span(y, first, last))
                continue;
            const int from = std::max(0, first - fringe), to = std::min(image_.width - 1, last + fringe);
            const SkyLine sky = skyLineAcross(image_, y, from, to, settings_.bloomLimit, settings_.skySigma);
            if (!sky.found)
                continue;
            float *pixels = image_.row(y);
            for (int x = from; x <= to; ++x) {
                double value = sky.at(x) + (noisy ? noise(random) : 0.0);
                if (std::isnan(pixels[x]) || inAnyCore(blooms, x, y))
                    continue;
                const int outside = x < first ? first - x : x > last ? x - last : 0;
                if (outside > 0) {
                    if (inStar(y))
                        continue;
                    const double weight = 1.0 - static_cast<double>(outside) / (fringe + 1);
                    pixels[x] = static_cast<float>(pixels[x] + weight * (value - pixels[x]));
                    continue;
                }
                if (settings_.rounding && inStar(y)) {
                    const float star = starValues[starIndex(x, y)];
                    if (!std::isnan(star))
                        value = std::max<double>(value, star);
                }
                pixels[x] = static_cast<float>(value);
            }
        }
    }

private:
    bool inStarRows(int y) const { return std::abs(y - bloom_.core.y) <= starRadius_; }

    /// Rows through a star: the band there is the star's own light, not the trail's edge,
    /// so it is neither blended nor filled flat where the star can be read.
    bool inStar(int y) const { return isStar_ && inStarRows(y); }

    /// The repaired columns of row y: its own for a trail row, the band through the star.
    bool span(int y, int &first, int &last) const {
        if (y < top_ || y >= top_ + static_cast<int>(rows_.size()))
            return false;
        const TrailRow &row = rows_[static_cast<std::size_t>(y - top_)];
        if (!row.used())
            return false;
        if (inStarRows(y)) {
            first = bandFirst_;
            last = bandLast_;
        } else {
            adjusted(row, first, last);
        }
        return first <= last;
    }

    /// A row's columns with the left and right adjustments, never inside the runs.
    void adjusted(const TrailRow &row, int &first, int &last) const {
        first = std::clamp(row.first - settings_.leftAdjustment, 0, row.runFirst);
        last = std::clamp(row.last + settings_.rightAdjustment, row.runLast, image_.width - 1);
    }

    /// The star around the core: out along the core's row while pixels stay above the star
    /// limit (a bloom runs up and down, so this row shows the star undisturbed), within the
    /// scan length, widened by the star factor. A core narrower than the minimum star size
    /// is no star unless every core is to be treated as one.
    void measureStar() {
        const StarCore &core = bloom_.core;
        starRadius_ = core.radius;
        isStar_ = settings_.roundEveryCore || 2.0 * core.radius >= settings_.minStarSize;
        if (!isStar_)
            return;
        const float *pixels = image_.row(static_cast<int>(std::lround(core.y)));
        const int centre = static_cast<int>(std::lround(core.x));
        const int reach = static_cast<int>(std::ceil(core.radius + settings_.scanLength));
        int right = centre, left = centre;
        while (right + 1 < image_.width && right - centre < reach && pixels[right + 1] > settings_.starLimit)
            ++right;
        while (left > 0 && centre - left < reach && pixels[left - 1] > settings_.starLimit)
            --left;
        const double extent = (right - left) / 2.0;
        starRadius_ = std::max(core.radius, extent * (1.0 + settings_.starFactor / 100.0));
    }

    /// The rows of the runs and of their fading ends: from a run end outside the core, on
    /// while the run's column stays above the star limit, within the scan length.
    void findRows() {
        const int reach = static_cast<int>(std::ceil(settings_.scanLength));
        std::vector<VerticalRun> extended;
        top_ = image_.height;
        int bottom = -1;
        for (VerticalRun run : bloom_.runs) {
            const auto above = [&](int y) { return image_.at(run.x, y) > settings_.starLimit; };
            if (!bloom_.core.contains(run.x, run.top))
                for (int step = 0; step < reach && run.top > 0 && above(run.top - 1); ++step)
                    --run.top;
            if (!bloom_.core.contains(run.x, run.bottom))
                for (int step = 0; step < reach && run.bottom + 1 < image_.height && above(run.bottom + 1); ++step)
                    ++run.bottom;
            extended.push_back(run);
            top_ = std::min(top_, run.top);
            bottom = std::max(bottom, run.bottom);
        }
        rows_.assign(static_cast<std::size_t>(bottom - top_ + 1), TrailRow{});
        for (const VerticalRun &run : extended)
            for (int y = run.top; y <= run.bottom; ++y) {
                TrailRow &row = rows_[static_cast<std::size_t>(y - top_)];
                row.runFirst = std::min(row.runFirst, run.x);
                row.runLast = std::max(row.runLast, run.x);
                row.first = row.runFirst;
                row.last = row.runLast;
            }
        updateBand();
    }

    /// The columns repaired through the star: all that the trail's rows outside it reach
    /// (the trail passes behind the star as wide as it is above and below), or, with no
    /// such row, all that any row reaches.
    void updateBand() {
        bandFirst_ = image_.width;
        bandLast_ = -1;
        for (const bool outsideOnly : {true, false}) {
            for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
                const TrailRow &row = rows_[static_cast<std::size_t>(i)];
                if (!row.used() || (outsideOnly && inStarRows(top_ + i)))
                    continue;
                int first = 0, last = 0;
                adjusted(row, first, last);
                bandFirst_ = std::min(bandFirst_, first);
                bandLast_ = std::max(bandLast_, last);
            }
            if (bandLast_ >= 0)
                return;
        }
    }

    /// Index of a star pixel of the band in starProfileValues.
    std::size_t starIndex(int x, int y) const {
        const int starTop = static_cast<int>(std::floor(bloom_.core.y - starRadius_));
        return static_cast<std::size_t>(y - starTop) * static_cast<std::size_t>(bandLast_ - bandFirst_ + 1) +
               static_cast<std::size_t>(x - bandFirst_);
    }

    /// What each band pixel in the rows through the star would be on a round star, read
    /// from outside the band (which fuzzy blending leaves alone in these rows) before
    /// anything is written: the pixel a quarter turn away about the core's centre (by
    /// rotation), or the mean of the core row's pixels at the same distance either side
    /// (by profile). NaN where nothing usable is found.
    std::vector<float> starProfileValues() const {
        if (!settings_.rounding || !isStar_ || bandLast_ < bandFirst_)
            return {};
        const int starTop = static_cast<int>(std::floor(bloom_.core.y - starRadius_));
        const int starBottom = static_cast<int>(std::ceil(bloom_.core.y + starRadius_));
        std::vector<float> values(static_cast<std::size_t>(starBottom - starTop + 1) *
                                      static_cast<std::size_t>(bandLast_ - bandFirst_ + 1),
                                  std::numeric_limits<float>::quiet_NaN());
        const auto usable = [&](int x, int y, double &sum, int &count) {
            if (x < 0 || y < 0 || x >= image_.width || y >= image_.height)
                return;
            if (x >= bandFirst_ && x <= bandLast_)
                return;
            const float v = image_.at(x, y);
            if (!std::isnan(v)) {
                sum += v;
                ++count;
            }
        };
        const double cx = bloom_.core.x, cy = bloom_.core.y;
        for (int y = std::max(0, starTop); y <= std::min(image_.height - 1, starBottom); ++y)
            for (int x = bandFirst_; x <= bandLast_; ++x) {
                double sum = 0.0;
                int count = 0;
                const double dx = x - cx, dy = y - cy;
                if (settings_.byRotation) {
                    usable(static_cast<int>(std::lround(cx + dy)), static_cast<int>(std::lround(cy - dx)), sum, count);
                    if (count == 0)
                        usable(static_cast<int>(std::lround(cx - dy)), static_cast<int>(std::lround(cy + dx)), sum,
                               count);
                } else {
                    const double distance = std::hypot(dx, dy);
                    const int row = static_cast<int>(std::lround(cy));
                    for (const double position : {cx - distance, cx + distance}) {
                        // Between the two columns either side of the position, by distance.
                        const int left = static_cast<int>(std::floor(position));
                        const double share = position - left;
                        double pairSum = 0.0;
                        int pairCount = 0;
                        usable(left, row, pairSum, pairCount);
                        usable(left + 1, row, pairSum, pairCount);
                        if (pairCount == 2) {
                            sum += image_.at(left, row) * (1.0 - share) + image_.at(left + 1, row) * share;
                            ++count;
                        }
                    }
                }
                if (count > 0)
                    values[starIndex(x, y)] = static_cast<float>(sum / count);
            }
        return values;
    }

    Image &image_;
    const Bloom &bloom_;
    const QuillonRepair &settings_;
    double starRadius_ = 0.0;
    bool isStar_ = false;
    int top_ = 0;
    std::vector<TrailRow> rows_;  // rows top_ .. top_ + size - 1
    int bandFirst_ = 0;
    int bandLast_ = -1;
};

} // namespace

int QuillonRepair::apply(Image &image) const {
    const std::vector<Bloom> blooms = findBlooms(image, bloomLimit, 1);
    const int widest = std::max(image.width, image.height);
    for (std::size_t b = 0; b < blooms.size(); ++b) {
        QuillonTrail trail(image, blooms[b], *this);
        double reach = scanLength;
        for (int pass = 0; pass < passes; ++pass) {
            const int pixels = static_cast<int>(std::min<double>(std::ceil(reach), widest));
            if (!trail.widen(pixels) && pass > 0)
                break;
            trail.fill(blooms, pass, b);
            reach *= 1.0 + increment / 100.0;
        }
    }
    return static_cast<int>(blooms.size());
}

} // namespace engine
