#include "engine/plugins/ScrubberPlugin.h"

#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/PixelStatistics.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

/// A pixel must stand this many noise sigmas above its 3x3 median to be an outlier. High
/// enough that pure Gaussian noise never gets there even in a 4096 x 4096 frame.
constexpr double sigmaThreshold = 7.0;

/// Groups of touching bright pixels larger than this are structure (a hot column, a bright
/// patch), not a hit.
constexpr std::size_t largestGroup = 25;

/// At most this many pixels go into the noise estimate.
constexpr std::size_t noiseSamples = std::size_t{1} << 20;

/// MAD-based sigma of pixel minus local median, from an even sample of the image.
double residualSigma(const Image &image, const cv::Mat &localMedian) {
    const std::size_t count = image.pixels.size();
    const std::size_t step = std::max<std::size_t>(1, count / noiseSamples);
    const float *median = localMedian.ptr<float>();
    std::vector<float> residuals;
    residuals.reserve(count / step + 1);
    for (std::size_t i = 0; i < count; i += step) {
        const float r = image.pixels[i] - median[i];
        if (!std::isnan(r))
            residuals.push_back(r);
    }
    if (residuals.empty())
        return 0.0;
    const float centre = medianInPlace(residuals.data(), residuals.size());
    for (float &r : residuals)
        r = std::abs(r - centre);
    return 1.4826 * medianInPlace(residuals.data(), residuals.size());
}

/// The typical level of each row or column (its median), or of the whole image.
std::vector<float> lineLevels(const Image &image, bool columns) {
    const int lines = columns ? image.width : image.height;
    const int length = columns ? image.height : image.width;
    std::vector<float> levels(static_cast<std::size_t>(lines));
#pragma omp parallel
    {
        std::vector<float> values(static_cast<std::size_t>(length));
#pragma omp for schedule(static)
        for (int line = 0; line < lines; ++line) {
            std::size_t n = 0;
            for (int i = 0; i < length; ++i) {
                const float v = columns ? image.at(line, i) : image.at(i, line);
                if (!std::isnan(v))
                    values[n++] = v;
            }
            levels[static_cast<std::size_t>(line)] = n > 0 ? medianInPlace(values.data(), n) : 0.0f;
        }
    }
    return levels;
}

float imageLevel(const Image &image) {
    const std::size_t step = std::max<std::size_t>(1, image.pixels.size() / noiseSamples);
    std::vector<float> values;
    for (std::size_t i = 0; i < image.pixels.size(); i += step)
        if (!std::isnan(image.pixels[i]))
            values.push_back(image.pixels[i]);
    return values.empty() ? 0.0f : medianInPlace(values.data(), values.size());
}

/// One scrub of one image: flags the pixels that stand out from their 3x3 median, then
/// replaces each small group of them.
class Scrub {
public:
    Scrub(Image &image, std::vector<float> levels, double levelShare, bool byColumns)
        : image_(image), pixels_(image.height, image.width, CV_32F, image.pixels.data()),
          levels_(std::move(levels)), levelShare_(levelShare), byColumns_(byColumns),
          state_(image.pixels.size(), 0) {
        cv::medianBlur(pixels_, localMedian_, 3);
        sigmaMargin_ = sigmaThreshold * residualSigma(image, localMedian_);
    }

    void run() {
        std::vector<std::size_t> candidates;
        for (int y = 0; y < image_.height; ++y) {
            const float *row = image_.row(y);
            const float *median = localMedian_.ptr<float>(y);
            for (int x = 0; x < image_.width; ++x)
                if (row[x] - median[x] > marginAt(x, y)) {
                    state_[indexOf(x, y)] |= Flagged;
                    candidates.push_back(indexOf(x, y));
                }
        }
        std::vector<std::size_t> group;
        std::vector<float> replacements;
        for (const std::size_t seed : candidates) {
            if (state_[seed] & Grouped)
                continue;
            collectGroup(seed, group);
            if (group.size() > largestGroup)
                continue;
            replacements.clear();
            for (const std::size_t index : group)
                replacements.push_back(replacementFor(index));
            for (std::size_t i = 0; i < group.size(); ++i)
                image_.pixels[group[i]] = replacements[i];
        }
    }

private:
    enum : unsigned char { Flagged = 1, Grouped = 2 };

    std::size_t indexOf(int x, int y) const { return static_cast<std::size_t>(y) * image_.width + x; }

    /// How far above its local median a pixel must stand to be an outlier.
    double marginAt(int x, int y) const {
        if (levels_.empty())
            return sigmaMargin_;
        const float level = levels_.size() == 1 ? levels_.front() : levels_[static_cast<std::size_t>(byColumns_ ? x : y)];
        return std::max(sigmaMargin_, levelShare_ * std::abs(level));
    }

    /// The touching pixels that stand as high above the seed's surroundings as an outlier
    /// must: all of a bright structure, so that the corner of a patch is not taken for a hit.
    void collectGroup(std::size_t seed, std::vector<std::size_t> &group) {
        const int seedX = static_cast<int>(seed % image_.width);
        const int seedY = static_cast<int>(seed / image_.width);
        const double threshold = localMedian_.at<float>(seedY, seedX) + marginAt(seedX, seedY);
        group.assign(1, seed);
        state_[seed] |= Grouped;
        for (std::size_t next = 0; next < group.size(); ++next) {
            const int x = static_cast<int>(group[next] % image_.width);
            const int y = static_cast<int>(group[next] / image_.width);
            for (int v = std::max(0, y - 1); v <= std::min(image_.height - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(image_.width - 1, x + 1); ++u) {
                    const std::size_t index = indexOf(u, v);
                    if (!(state_[index] & Grouped) && image_.pixels[index] > threshold) {
                        state_[index] |= Grouped;
                        group.push_back(index);
                    }
                }
        }
    }

    /// The median of the nearest neighbours that are neither outliers nor part of a group.
    float replacementFor(std::size_t index) const {
        const int x = static_cast<int>(index % image_.width);
        const int y = static_cast<int>(index / image_.width);
        std::vector<float> values;
        for (int radius = 1; radius <= 2 && values.empty(); ++radius)
            for (int v = std::max(0, y - radius); v <= std::min(image_.height - 1, y + radius); ++v)
                for (int u = std::max(0, x - radius); u <= std::min(image_.width - 1, x + radius); ++u)
                    if (state_[indexOf(u, v)] == 0)
                        values.push_back(image_.at(u, v));
        return values.empty() ? localMedian_.at<float>(y, x) : medianInPlace(values.data(), values.size());
    }

    Image &image_;
    cv::Mat pixels_;
    cv::Mat localMedian_;
    std::vector<float> levels_;
    double levelShare_;
    bool byColumns_;
    double sigmaMargin_ = 0.0;
    std::vector<unsigned char> state_;
};

} // namespace

void ScrubberPlugin::scrub(Document &document) {
    const bool byColumns = RowsOrColumns == "C" || RowsOrColumns == "c";
    if (DoRowAverage && !byColumns && RowsOrColumns != "R" && RowsOrColumns != "r")
        throw standardError(err::InvalidCall, "RowsOrColumns must be \"R\" or \"C\", not \"" + RowsOrColumns + "\"");
    if (ImageAvgIntensity < 0)
        throw standardError(err::InvalidCall, "ImageAvgIntensity must not be negative");
    if (document.image().empty())
        throw standardError(err::ObjectNotSet, "the document holds no image to scrub");

    // A colour document's planes are scrubbed one by one, each against its own levels.
    for (int plane = 0; plane < document.planeCount(); ++plane) {
        Image &image = document.plane(plane);
        // The margin is a share of a typical level: per row or column, of the whole image, or none.
        std::vector<float> levels;
        if (DoRowAverage)
            levels = lineLevels(image, byColumns);
        else if (DoImageAverage)
            levels.assign(1, imageLevel(image));
        Scrub(image, std::move(levels), ImageAvgIntensity / 100.0, byColumns).run();
    }
}

} // namespace engine
