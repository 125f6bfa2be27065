/*
 * Combines same-sized FITS frames pixel by pixel into their median or mean, leaving blank (NaN)
 * pixels out. combineFrames first builds the header from all the frames. For a scaled combine it
 * then gains each frame so that its median above an offset image matches the mean of those
 * medians. It then reads the same band of rows from every frame in parallel into fixed buffers and
 * hands each band to combineBlock, so memory stays near blockBytes whatever the frame count. The
 * mean of the result is measured last.
 */
#include "FrameCombiner.h"

#include "ErrorNumbers.h"
#include "FitsFile.h"
#include "FrameKeywords.h"
#include "ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

/// Rows of every frame held at once: about this many bytes in all, whatever the frame count.
constexpr std::size_t blockBytes = std::size_t{32} << 20;

/// Rows read from each flat to estimate its median; enough for a stable level, cheap to read.
constexpr int medianSampleRows = 256;

/// The mean of the pixels that are not blank (NaN).
double meanOf(const Image &image) {
    // Summed in double; the OpenMP reduction merges each thread's partial sum and count, and an
    // all-blank image gives 0.
    double sum = 0.0;
    std::ptrdiff_t used = 0;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(image.pixels.size());
#pragma omp parallel for reduction(+ : sum, used) schedule(static)
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const float v = image.pixels[static_cast<std::size_t>(i)];
        if (!std::isnan(v)) {
            sum += v;
            ++used;
        }
    }
    return used > 0 ? sum / static_cast<double>(used) : 0.0;
}

/// The frame's median above the offset, from evenly spread rows.
double sampledMedian(const FitsImageReader &frame, const Image *offset) {
    const int width = frame.width();
    const int height = frame.height();
    const int sampleRows = std::min(height, medianSampleRows);
    std::vector<float> row(static_cast<std::size_t>(width));
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(sampleRows) * static_cast<std::size_t>(width));
    for (int j = 0; j < sampleRows; ++j) {
        // Takes the middle row of each of sampleRows equal bands, in 64-bit so that the product
        // cannot overflow: a height of 1000 with 256 samples gives rows 1, 5, ... 998, and a
        // height below 256 reads every row once.
        const int y = static_cast<int>((2LL * j + 1) * height / (2LL * sampleRows));
        frame.readRows(y, 1, row.data());
        const float *below = offset ? offset->row(y) : nullptr;
        for (int x = 0; x < width; ++x) {
            // A NaN in the frame or in the offset drops the pixel.
            const float v = row[static_cast<std::size_t>(x)] - (below ? below[x] : 0.0f);
            if (!std::isnan(v))
                values.push_back(v);
        }
    }
    return values.empty() ? 0.0 : medianInPlace(values.data(), values.size());
}

/// Gains that bring every flat's median (above the bias) to the mean of those medians.
std::vector<float> commonMedianGains(const std::vector<FitsImageReader> &frames,
                                     const std::vector<std::string> &paths, const CombineRequest &request) {
    std::vector<double> medians(frames.size());
    parallelFor(static_cast<std::ptrdiff_t>(frames.size()), [&](std::ptrdiff_t i) {
        medians[static_cast<std::size_t>(i)] = sampledMedian(frames[static_cast<std::size_t>(i)], request.levelOffset);
    });
    double level = 0.0;
    for (std::size_t i = 0; i < medians.size(); ++i) {
        // The negated test also rejects a NaN median.
        if (!(medians[i] > 0.0))
            throw AutomationError(err::Calibration,
                                  "The " + request.kindName + " frame " + paths[i] +
                                      " has no signal above the bias (its median level is not positive).");
        level += medians[i];
    }
    // Medians 1000 and 3000 give a level of 2000 and gains of 2 and about 0.667.
    level /= static_cast<double>(medians.size());
    std::vector<float> gains(medians.size());
    for (std::size_t i = 0; i < medians.size(); ++i)
        gains[i] = static_cast<float>(level / medians[i]);
    return gains;
}

/// NCOMBINE, EXPTIME and CCD-TEMP of the combination, on the first frame's header.
void describeCombination(CombinedFrame &result, const std::vector<FitsImageReader> &frames) {
    int count = 0;
    double exposureSum = 0.0, temperatureSum = 0.0;
    int exposures = 0, temperatures = 0;
    for (const FitsImageReader &frame : frames) {
        // The count adds up each frame's combinedCountOf, and exposure and temperature are
        // averaged only over the frames that carry them.
        count += combinedCountOf(frame.header());
        if (const auto t = exposureOf(frame.header())) {
            exposureSum += *t;
            ++exposures;
        }
        if (const auto t = temperatureOf(frame.header())) {
            temperatureSum += *t;
            ++temperatures;
        }
    }
    result.header = frames.front().header();
    result.header.set("NCOMBINE", static_cast<double>(count));
    if (exposures > 0) {
        result.exposure = exposureSum / exposures;
        result.header.set("EXPTIME", *result.exposure);
        // EXPOSURE and TEMPERAT are rewritten only when the first frame's header already has them,
        // so no new keyword is added.
        if (!isEmpty(result.header.get("EXPOSURE")))
            result.header.set("EXPOSURE", *result.exposure);
    }
    if (temperatures > 0) {
        result.temperature = temperatureSum / temperatures;
        result.header.set("CCD-TEMP", *result.temperature);
        if (!isEmpty(result.header.get("TEMPERAT")))
            result.header.set("TEMPERAT", *result.temperature);
    }
}

} // namespace

float medianInPlace(float *values, std::size_t count) {
    // Needs a count above 0, and reorders the values. For {4, 1, 3, 2}, middle is index 2;
    // nth_element puts 3 there with {1, 2} before it, and the result is 2 + (3 - 2) * 0.5 = 2.5.
    float *middle = values + count / 2;
    std::nth_element(values, middle, values + count);
    if (count % 2 == 1)
        return *middle;
    // The lower middle value is the largest of the half that nth_element left below.
    const float lower = *std::max_element(values, middle);
    return lower + (*middle - lower) * 0.5f;
}

void combineBlock(const std::vector<const float *> &frames, std::size_t pixelCount, CombineMethod method,
                  const std::vector<float> &gains, const float *offset, float *out) {
    const std::size_t frameCount = frames.size();
    const bool scaled = !gains.empty();
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(pixelCount);
#pragma omp parallel
    {
        // Each thread keeps its own buffer, so the parallel loop shares no scratch space.
        std::vector<float> values(frameCount);
#pragma omp for schedule(static)
        for (std::ptrdiff_t p = 0; p < count; ++p) {
            const float base = offset ? offset[p] : 0.0f;
            // Blank (NaN) pixels of float frames take no part: selection needs a strict order.
            std::size_t n = 0;
            for (std::size_t i = 0; i < frameCount; ++i) {
                const float v = frames[i][p];
                if (!std::isnan(v))
                    values[n++] = scaled ? base + (v - base) * gains[i] : v;
            }
            if (n == 0) {
                // A pixel that is blank in every frame stays blank.
                out[p] = std::numeric_limits<float>::quiet_NaN();
            } else if (method == CombineMethod::Median) {
                out[p] = medianInPlace(values.data(), n);
            } else {
                double sum = 0.0;
                for (std::size_t i = 0; i < n; ++i)
                    sum += values[i];
                out[p] = static_cast<float>(sum / static_cast<double>(n));
            }
        }
    }
}

CombinedFrame combineFrames(const std::vector<FitsImageReader> &frames, const std::vector<std::string> &paths,
                            const CombineRequest &request) {
    CombinedFrame result;
    result.paths = paths;
    // describeCombination and front() need at least one frame.
    describeCombination(result, frames);
    const int width = frames.front().width();
    const int height = frames.front().height();

    // A single frame is read whole and returned without gains.
    if (frames.size() == 1) {
        result.image = frames.front().readImage();
        result.mean = meanOf(result.image);
        return result;
    }

    const std::vector<float> gains =
        request.scaleToCommonMedian ? commonMedianGains(frames, paths, request) : std::vector<float>{};
    // The offset is used only when scaling, so a plain combine ignores request.levelOffset.
    const Image *offset = request.scaleToCommonMedian ? request.levelOffset : nullptr;

    result.image = Image(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(float) * frames.size();
    // Width 4096 and 20 frames make 327680 bytes per row across all frames, so 32 MiB holds 102
    // rows; at least one row is read even when a single row exceeds the budget, and never more
    // rows than the height.
    const int blockRows = static_cast<int>(std::clamp<std::size_t>(blockBytes / rowBytes, 1, height));
    std::vector<std::vector<float>> blocks(frames.size(),
                                           std::vector<float>(static_cast<std::size_t>(blockRows) * width));
    std::vector<const float *> blockStarts;
    for (const auto &block : blocks)
        blockStarts.push_back(block.data());

    for (int firstRow = 0; firstRow < height; firstRow += blockRows) {
        // The last band may be shorter; the offset and result rows start at the same firstRow as
        // the frames' buffers.
        const int rows = std::min(blockRows, height - firstRow);
        parallelFor(static_cast<std::ptrdiff_t>(frames.size()), [&](std::ptrdiff_t i) {
            frames[static_cast<std::size_t>(i)].readRows(firstRow, rows, blocks[static_cast<std::size_t>(i)].data());
        });
        combineBlock(blockStarts, static_cast<std::size_t>(rows) * width, request.method, gains,
                     offset ? offset->row(firstRow) : nullptr, result.image.row(firstRow));
    }
    result.mean = meanOf(result.image);
    return result;
}

} // namespace engine
