#include "engine/stacking/FrameCombiner.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/core/ParallelFor.h"
#include "engine/core/PixelStatistics.h"
#include "engine/fits/FitsFile.h"
#include "engine/fits/FrameKeywords.h"
#include "engine/stacking/SortingNetwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace engine {
namespace {

/// Rows of every frame held at once: about this many bytes in all, whatever the frame count.
constexpr std::size_t blockBytes = std::size_t{32} << 20;

/// Rows read from each flat to estimate its median; enough for a stable level, cheap to read.
constexpr int medianSampleRows = 256;

/// The mean of the pixels that are not blank (NaN).
double meanOf(const Image &image) {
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
        const int y = static_cast<int>((2LL * j + 1) * height / (2LL * sampleRows));
        frame.readRows(y, 1, row.data());
        const float *below = offset ? offset->row(y) : nullptr;
        for (int x = 0; x < width; ++x) {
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
        if (!(medians[i] > 0.0))
            throw AutomationError(err::Calibration,
                                  "The " + request.kindName + " frame " + paths[i] +
                                      " has no signal above the bias (its median level is not positive)");
        level += medians[i];
    }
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

/// Pixels combined together: their values across the frames fit in the first-level cache,
/// and every step runs over the chunk's pixels with SIMD.
constexpr std::size_t chunkPixels = 256;

/// The steps of a sorting network on which the middle position(s) depend: they select the
/// median of every pixel.
std::vector<Comparator> medianSteps(const std::vector<Comparator> &sorting, std::size_t count) {
    std::vector<bool> needed(count, false);
    needed[count / 2] = true;
    needed[(count - 1) / 2] = true;
    std::vector<Comparator> pruned;
    for (auto step = sorting.rbegin(); step != sorting.rend(); ++step)
        if (needed[step->first] || needed[step->second]) {
            needed[step->first] = needed[step->second] = true;
            pruned.push_back(*step);
        }
    std::reverse(pruned.begin(), pruned.end());
    return pruned;
}

/// Copies the chunk's pixels of every frame into scratch (chunkPixels a frame, the tail
/// padded with zeros), applying the gains. True when a value is blank (NaN).
bool gatherChunk(const std::vector<const float *> &frames, const std::vector<float> &gains, const float *offset,
                 std::size_t first, std::size_t length, float *scratch) {
    bool blank = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const float *source = frames[i] + first;
        float *target = scratch + i * chunkPixels;
        if (gains.empty()) {
            std::copy(source, source + length, target);
        } else {
            const float gain = gains[i];
            for (std::size_t p = 0; p < length; ++p) {
                const float base = offset ? offset[first + p] : 0.0f;
                target[p] = base + (source[p] - base) * gain;
            }
        }
        std::fill(target + length, target + chunkPixels, 0.0f);
        blank = blank || anyNaN(target, length);
    }
    return blank;
}

/// The median of every pixel of a chunk without blanks, by the network.
void medianOfChunk(const std::vector<Comparator> &network, std::size_t frameCount, float *scratch,
                   std::size_t length, float *out) {
    applyNetwork<chunkPixels>(network, scratch);
    const float *upper = scratch + (frameCount / 2) * chunkPixels;
    const float *lower = scratch + ((frameCount - 1) / 2) * chunkPixels;
    for (std::size_t p = 0; p < length; ++p)
        out[p] = lower[p] + (upper[p] - lower[p]) * 0.5f;
}

/// A chunk holding blanks: every pixel's blanks are left out by counting its finite values
/// and putting the blanks where they take no part (last in sorted order; 0 in a sum), so
/// that the whole chunk still runs lane-wise. A pixel blank in every frame stays blank.
void combineChunkWithBlanks(const std::vector<Comparator> &sorting, std::size_t frameCount, CombineMethod method,
                            float *scratch, std::size_t length, float *out) {
    const float standIn = method == CombineMethod::Median ? std::numeric_limits<float>::infinity() : 0.0f;
    std::array<int, chunkPixels> counts{};
    for (std::size_t i = 0; i < frameCount; ++i) {
        float *values = scratch + i * chunkPixels;
        for (std::size_t p = 0; p < chunkPixels; ++p) {
            const bool present = values[p] == values[p];
            counts[p] += present;
            values[p] = present ? values[p] : standIn;
        }
    }
    const float blank = std::numeric_limits<float>::quiet_NaN();
    if (method == CombineMethod::Median) {
        applyNetwork<chunkPixels>(sorting, scratch);
        for (std::size_t p = 0; p < length; ++p) {
            const auto n = static_cast<std::size_t>(counts[p]);
            if (n == 0) {
                out[p] = blank;
                continue;
            }
            const float lower = scratch[((n - 1) / 2) * chunkPixels + p], upper = scratch[(n / 2) * chunkPixels + p];
            out[p] = lower + (upper - lower) * 0.5f;
        }
        return;
    }
    std::array<double, chunkPixels> sums{};
    for (std::size_t i = 0; i < frameCount; ++i) {
        const float *values = scratch + i * chunkPixels;
        for (std::size_t p = 0; p < chunkPixels; ++p)
            sums[p] += values[p];
    }
    for (std::size_t p = 0; p < length; ++p)
        out[p] = counts[p] == 0 ? blank : static_cast<float>(sums[p] / counts[p]);
}

} // namespace

void combineBlock(const std::vector<const float *> &frames, std::size_t pixelCount, CombineMethod method,
                  const std::vector<float> &gains, const float *offset, float *out) {
    const std::size_t frameCount = frames.size();
    const std::vector<Comparator> sorting =
        method == CombineMethod::Median ? sortingNetwork(frameCount) : std::vector<Comparator>{};
    const std::vector<Comparator> network =
        method == CombineMethod::Median ? medianSteps(sorting, frameCount) : std::vector<Comparator>{};
    const std::ptrdiff_t chunks = static_cast<std::ptrdiff_t>((pixelCount + chunkPixels - 1) / chunkPixels);
#pragma omp parallel
    {
        // The chunk's values, frame by frame: row i holds frame i's pixels of the chunk.
        std::vector<float> scratch(frameCount * chunkPixels);
        std::vector<double> sums(chunkPixels);
#pragma omp for schedule(static)
        for (std::ptrdiff_t chunk = 0; chunk < chunks; ++chunk) {
            const std::size_t first = static_cast<std::size_t>(chunk) * chunkPixels;
            const std::size_t length = std::min(chunkPixels, pixelCount - first);
            const bool blank = gatherChunk(frames, gains, offset, first, length, scratch.data());
            float *result = out + first;
            if (blank) {
                combineChunkWithBlanks(sorting, frameCount, method, scratch.data(), length, result);
            } else if (method == CombineMethod::Median) {
                medianOfChunk(network, frameCount, scratch.data(), length, result);
            } else {
                std::fill(sums.begin(), sums.end(), 0.0);
                for (std::size_t i = 0; i < frameCount; ++i) {
                    const float *values = scratch.data() + i * chunkPixels;
                    for (std::size_t p = 0; p < chunkPixels; ++p)
                        sums[p] += values[p];
                }
                for (std::size_t p = 0; p < length; ++p)
                    result[p] = static_cast<float>(sums[p] / static_cast<double>(frameCount));
            }
        }
    }
}

CombinedFrame combineFrames(const std::vector<FitsImageReader> &frames, const std::vector<std::string> &paths,
                            const CombineRequest &request) {
    CombinedFrame result;
    result.paths = paths;
    describeCombination(result, frames);
    const int width = frames.front().width();
    const int height = frames.front().height();

    if (frames.size() == 1) {
        result.image = frames.front().readImage();
        result.mean = meanOf(result.image);
        return result;
    }

    const std::vector<float> gains =
        request.scaleToCommonMedian ? commonMedianGains(frames, paths, request) : std::vector<float>{};
    const Image *offset = request.scaleToCommonMedian ? request.levelOffset : nullptr;

    result.image = Image(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(float) * frames.size();
    const int blockRows = static_cast<int>(std::clamp<std::size_t>(blockBytes / rowBytes, 1, height));
    std::vector<std::vector<float>> blocks(frames.size(),
                                           std::vector<float>(static_cast<std::size_t>(blockRows) * width));
    std::vector<const float *> blockStarts;
    for (const auto &block : blocks)
        blockStarts.push_back(block.data());

    ProgressScope rowsCombined(request.progress, request.activity, height);
    for (int firstRow = 0; firstRow < height; firstRow += blockRows) {
        const int rows = std::min(blockRows, height - firstRow);
        parallelFor(static_cast<std::ptrdiff_t>(frames.size()), [&](std::ptrdiff_t i) {
            frames[static_cast<std::size_t>(i)].readRows(firstRow, rows, blocks[static_cast<std::size_t>(i)].data());
        });
        combineBlock(blockStarts, static_cast<std::size_t>(rows) * width, request.method, gains,
                     offset ? offset->row(firstRow) : nullptr, result.image.row(firstRow));
        rowsCombined.advance(rows);
    }
    result.mean = meanOf(result.image);
    return result;
}

} // namespace engine
