#include "engine/stacking/FrameCombiner.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/core/ParallelRows.h"
#include "engine/core/PixelStatistics.h"
#include "engine/fits/FitsFile.h"
#include "engine/fits/FrameKeywords.h"
#include "engine/stacking/SortingNetwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace engine {
namespace {

/// A band of rows of every frame, read and combined by one thread: about this many bytes in
/// all, whatever the frame count, so that the rows are still in its cache when combined.
constexpr std::size_t bandBytes = std::size_t{1} << 20;

/// Rows read from each flat to estimate its median; enough for a stable level, cheap to read.
constexpr int medianSampleRows = 256;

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
    parallelRows(static_cast<int>(frames.size()), [&](int i) {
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
            blank = copyNoticingNaN(source, length, target) || blank; // copied whatever blank already is
        } else {
            const float gain = gains[i];
            for (std::size_t p = 0; p < length; ++p) {
                const float base = offset ? offset[first + p] : 0.0f;
                target[p] = base + (source[p] - base) * gain;
            }
            blank = blank || anyNaN(target, length);
        }
        std::fill(target + length, target + chunkPixels, 0.0f);
    }
    return blank;
}

/// The median of every pixel of a chunk without blanks, by the network.
void medianOfChunk(const std::vector<Comparator> &network, std::size_t frameCount, float *scratch,
                   std::size_t length, float *out) {
    applyNetwork(network, scratch);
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
        applyNetwork(sorting, scratch);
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

/// The sorting network for a frame count and the part of it that selects the median; empty
/// for an average.
struct CombineNetworks {
    CombineNetworks(std::size_t frameCount, CombineMethod method)
        : sorting(method == CombineMethod::Median ? sortingNetwork(frameCount) : std::vector<Comparator>{}),
          median(method == CombineMethod::Median ? medianSteps(sorting, frameCount) : std::vector<Comparator>{}) {}
    std::vector<Comparator> sorting;
    std::vector<Comparator> median;
};

/// Combines pixels chunk by chunk in scratch space of its own: one for each thread.
class ChunkCombiner {
public:
    ChunkCombiner(const CombineNetworks &networks, std::size_t frameCount, CombineMethod method)
        : networks_(networks), frameCount_(frameCount), method_(method), scratch_(frameCount * chunkPixels),
          sums_(chunkPixels) {}

    /// Pixels [first, first + length) of the frames (length at most chunkPixels) into out.
    void combineChunk(const std::vector<const float *> &frames, const std::vector<float> &gains, const float *offset,
                      std::size_t first, std::size_t length, float *out) {
        const bool blank = gatherChunk(frames, gains, offset, first, length, scratch_.data());
        if (blank) {
            combineChunkWithBlanks(networks_.sorting, frameCount_, method_, scratch_.data(), length, out);
        } else if (method_ == CombineMethod::Median) {
            medianOfChunk(networks_.median, frameCount_, scratch_.data(), length, out);
        } else {
            std::fill(sums_.begin(), sums_.end(), 0.0);
            for (std::size_t i = 0; i < frameCount_; ++i) {
                const float *values = scratch_.data() + i * chunkPixels;
                for (std::size_t p = 0; p < chunkPixels; ++p)
                    sums_[p] += values[p];
            }
            for (std::size_t p = 0; p < length; ++p)
                out[p] = static_cast<float>(sums_[p] / static_cast<double>(frameCount_));
        }
    }

    /// Every chunk of pixelCount pixels, one after the other.
    void combine(const std::vector<const float *> &frames, std::size_t pixelCount, const std::vector<float> &gains,
                 const float *offset, float *out) {
        for (std::size_t first = 0; first < pixelCount; first += chunkPixels)
            combineChunk(frames, gains, offset, first, std::min(chunkPixels, pixelCount - first), out + first);
    }

private:
    const CombineNetworks &networks_;
    std::size_t frameCount_;
    CombineMethod method_;
    // The chunk's values, frame by frame: row i holds frame i's pixels of the chunk.
    std::vector<float> scratch_;
    std::vector<double> sums_;
};

} // namespace

void combineBlock(const std::vector<const float *> &frames, std::size_t pixelCount, CombineMethod method,
                  const std::vector<float> &gains, const float *offset, float *out) {
    const std::ptrdiff_t chunks = static_cast<std::ptrdiff_t>((pixelCount + chunkPixels - 1) / chunkPixels);
    const CombineNetworks networks(frames.size(), method);
#pragma omp parallel
    {
        ChunkCombiner combiner(networks, frames.size(), method);
#pragma omp for schedule(static)
        for (std::ptrdiff_t chunk = 0; chunk < chunks; ++chunk) {
            const std::size_t first = static_cast<std::size_t>(chunk) * chunkPixels;
            combiner.combineChunk(frames, gains, offset, first, std::min(chunkPixels, pixelCount - first), out + first);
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
        return result;
    }

    const std::vector<float> gains =
        request.scaleToCommonMedian ? commonMedianGains(frames, paths, request) : std::vector<float>{};
    const Image *offset = request.scaleToCommonMedian ? request.levelOffset : nullptr;

    result.image = Image::unfilled(width, height); // every band is combined into it
    const std::size_t rowPixels = static_cast<std::size_t>(width);
    const std::size_t rowBytes = rowPixels * sizeof(float) * frames.size();
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(bandBytes / rowBytes, 1, height));
    const CombineNetworks networks(frames.size(), request.method);
    ProgressScope rowsCombined(request.progress, request.activity, height);
    // On OpenCV's pool, not OpenMP's: its threads would spin on through the serial work
    // between masters.
    parallelRows((height + bandRows - 1) / bandRows, [&](int band) {
        const int firstRow = band * bandRows;
        const int rows = std::min(bandRows, height - firstRow);
        const std::size_t bandPixels = static_cast<std::size_t>(rows) * rowPixels;
        const std::unique_ptr<float[]> pixels(new float[bandPixels * frames.size()]); // every value is read into
        std::vector<const float *> starts;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            float *start = pixels.get() + i * bandPixels;
            frames[i].readRows(firstRow, rows, start);
            starts.push_back(start);
        }
        ChunkCombiner(networks, frames.size(), request.method)
            .combine(starts, bandPixels, gains, offset ? offset->row(firstRow) : nullptr, result.image.row(firstRow));
        rowsCombined.advance(rows);
    });
    return result;
}

} // namespace engine
