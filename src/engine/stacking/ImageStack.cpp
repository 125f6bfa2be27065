#include "engine/stacking/ImageStack.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/core/ParallelFor.h"
#include "engine/core/SkyLevel.h"
#include "engine/fits/BayerPattern.h"
#include "engine/fits/FrameKeywords.h"
#include "engine/registration/FrameWarp.h"
#include "engine/stacking/FrameCombiner.h"
#include "engine/stacking/FrameRules.h"
#include "engine/stacking/FrameStore.h"
#include "engine/stacking/FrameNormalisation.h"
#include "engine/stacking/RejectionCombiner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>

namespace engine {
namespace {

/// Rows of every frame mapped at once while combining: about this many bytes in all.
constexpr std::size_t blockBytes = std::size_t{32} << 20;
constexpr std::size_t historyText = 72; // characters after "HISTORY "
constexpr int bandRows = 128;             // rows resampled and parked at a time

const char *alignName(AlignMethod align) {
    switch (align) {
    case AlignMethod::PhaseCorrelation: return "auto correlation (translation)";
    case AlignMethod::StarMatching: return "star matching (similarity transform)";
    case AlignMethod::None: return "none";
    }
    return "";
}

const char *methodName(StackMethod method) {
    switch (method) {
    case StackMethod::Sum: return "sum";
    case StackMethod::Average: return "average";
    case StackMethod::Median: return "median";
    case StackMethod::SigmaClip: return "sigma clipping";
    case StackMethod::Winsorized: return "winsorized sigma clipping";
    case StackMethod::LinearFit: return "linear fit clipping";
    case StackMethod::Gesd: return "generalised extreme Studentized deviate";
    }
    return "";
}

void addHistory(FitsHeader &header, const std::string &text) {
    for (std::size_t first = 0; first < text.size(); first += historyText)
        header.appendCard("HISTORY " + text.substr(first, historyText));
}

/// One decimal, whatever the locale: header cards are read everywhere.
std::string oneDecimal(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

std::string shortNumber(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string normalisationHistory(Normalisation normalisation) {
    switch (normalisation) {
    case Normalisation::None: return "";
    case Normalisation::Additive: return ", sky levels matched by offset";
    case Normalisation::Multiplicative: return ", sky levels matched by scale";
    case Normalisation::AdditiveScale: return ", sky levels matched by offset and noise by scale";
    }
    return "";
}

std::string rejectionHistory(const CombineOptions &options, const StackReport &report) {
    const std::string parameters =
        options.method == StackMethod::Gesd
            ? "largest outlier fraction " + shortNumber(options.low) + ", significance " + shortNumber(options.high)
            : "kappa " + shortNumber(options.low) + " / " + shortNumber(options.high);
    return "Rejected " + oneDecimal(report.rejectedLowPercent) + " % low, " + oneDecimal(report.rejectedHighPercent) +
           " % high (" + parameters + ")";
}

RejectionParameters rejectionOf(const CombineOptions &options) {
    static constexpr RejectionMethod methods[] = {RejectionMethod::Sigma, RejectionMethod::Winsorized,
                                                  RejectionMethod::LinearFit, RejectionMethod::Gesd};
    return {methods[static_cast<int>(options.method) - static_cast<int>(StackMethod::SigmaClip)], options.low,
            options.high};
}

void checkOptions(const CombineOptions &options, std::size_t frameCount) {
    if (options.method == StackMethod::Gesd) {
        if (!(options.low > 0.0 && options.low <= 0.5))
            throw standardError(err::InvalidCall, "GESD largest outlier fraction " + shortNumber(options.low) +
                                                      " (more than 0, at most 0.5)");
        if (!(options.high > 0.0 && options.high <= 0.5))
            throw standardError(err::InvalidCall, "GESD significance " + shortNumber(options.high) +
                                                      " (more than 0, at most 0.5)");
    } else if (rejects(options.method) && !(options.low > 0.0 && options.high > 0.0 && std::isfinite(options.low) &&
                                            std::isfinite(options.high))) {
        throw standardError(err::InvalidCall, "kappa " + shortNumber(options.low) + " / " + shortNumber(options.high) +
                                                  " (each more than 0)");
    }
    if (options.weights.empty())
        return;
    if (options.weights.size() != frameCount)
        throw standardError(err::InvalidCall, std::to_string(options.weights.size()) + " weights for " +
                                                  std::to_string(frameCount) + " frames");
    for (const double w : options.weights)
        if (!(w > 0.0 && std::isfinite(w)))
            throw standardError(err::InvalidCall, "frame weight " + shortNumber(w) + " (a positive number)");
}

bool isIdentity(const AffineTransform &t) {
    return t.a11 == 1.0 && t.a12 == 0.0 && t.tx == 0.0 && t.a21 == 0.0 && t.a22 == 1.0 && t.ty == 0.0;
}

void checkSizes(const std::vector<StackFrame> &frames) {
    const StackFrame &reference = frames.front();
    for (const StackFrame &frame : frames) {
        if (frame.colour() != reference.colour())
            throw AutomationError(err::FrameSizeMismatch, "Frames to combine mix colour and monochrome: " + frame.name +
                                                              " is " + (frame.colour() ? "colour" : "monochrome") +
                                                              ", the reference " + reference.name + " is " +
                                                              (reference.colour() ? "colour" : "monochrome"));
        if (frame.width != reference.width || frame.height != reference.height)
            throw AutomationError(err::FrameSizeMismatch,
                                  "Frames to combine differ in size: " + frame.name + " is " + std::to_string(frame.width) +
                                      " x " + std::to_string(frame.height) + ", the reference " + reference.name +
                                      " is " + std::to_string(reference.width) + " x " +
                                      std::to_string(reference.height));
    }
}

/// A frame's planes as read: one, or red, green and blue.
std::vector<Image> loadPlanes(const StackFrame &frame) {
    if (frame.colour())
        return frame.loadColour();
    std::vector<Image> planes;
    planes.push_back(frame.load());
    return planes;
}

/// What a colour frame is measured and aligned on: the mean of its planes (a NaN in any
/// plane makes the pixel NaN).
Image luminanceOf(const std::vector<Image> &planes) {
    Image luminance(planes.front().width, planes.front().height);
    const std::size_t n = luminance.pixels.size();
    const float *r = planes[0].pixels.data(), *g = planes[1].pixels.data(), *b = planes[2].pixels.data();
    for (std::size_t p = 0; p < n; ++p)
        luminance.pixels[p] = (r[p] + g[p] + b[p]) * (1.0f / 3.0f);
    return luminance;
}

/// The reference's skies: its luminance's (a monochrome frame's own) and each plane's.
struct ReferenceSky {
    SkyLevel luminance;
    std::vector<SkyLevel> planes; // colour frames only
};

/// Resamples one plane (or leaves it where it is), levels it and parks it in a slot, a band
/// of rows at a time: no second full-size copy of the plane. The frames are prepared on
/// every core at once, so the band is written here, not beside the next band's resampling:
/// a thread per band only took turns with them, and cost its start.
/// finite: the plane has no NaN or infinite pixel (as its frame's measuring found).
void parkPlane(Image &image, const AffineTransform &transform, LinearLevel level, bool finite, FrameStore &store,
               std::size_t slot) {
    const float scale = static_cast<float>(level.scale);
    const float offset = static_cast<float>(level.offset);
    std::optional<FrameWarper> warper;
    if (!isIdentity(transform))
        warper.emplace(image, transform, finite);
    std::vector<float> band(warper ? static_cast<std::size_t>(bandRows) * image.width : 0);
    for (int firstRow = 0; firstRow < image.height; firstRow += bandRows) {
        const int rows = std::min(bandRows, image.height - firstRow);
        float *pixels = image.row(firstRow);
        if (warper) {
            warper->warpRows(firstRow, rows, band.data());
            pixels = band.data();
        }
        const std::size_t n = static_cast<std::size_t>(rows) * image.width;
        if (scale != 1.0f)
            for (std::size_t p = 0; p < n; ++p)
                pixels[p] = pixels[p] * scale + offset; // NaN stays NaN
        else if (offset != 0.0f)
            for (std::size_t p = 0; p < n; ++p)
                pixels[p] += offset;
        store.putRows(slot, firstRow, rows, pixels);
    }
}

/// A frame as read and measured: its planes, and what it is measured and aligned on (the
/// mean of its planes for colour, else its one plane) with what measureFrame found there.
struct ReadFrame {
    std::vector<Image> planes;
    Image luminance; // colour frames only
    MeasuredFrame measured;

    const Image &measuredImage() const { return planes.size() == 1 ? planes.front() : luminance; }
};

ReadFrame readFrame(const StackFrame &frame) {
    ReadFrame read;
    read.planes = loadPlanes(frame);
    for (const Image &image : read.planes)
        if (image.width != frame.width || image.height != frame.height)
            throw AutomationError(err::FrameSizeMismatch, "Frame " + frame.name + " changed size while being combined");
    if (read.planes.size() > 1)
        read.luminance = luminanceOf(read.planes);
    read.measured = measureFrame(read.measuredImage(), FrameAligner::maxStars);
    return read;
}

/// Aligns, resamples and levels one frame read and measured, then parks its planes in the
/// frame's slots.
void prepareFrame(ReadFrame read, std::size_t index, const FrameAligner &aligner, bool isReference,
                  const ReferenceSky &referenceSky, Normalisation normalisation, FrameStore &store,
                  FrameOutcome &outcome) {
    std::vector<Image> &planes = read.planes;
    outcome.measures = read.measured.measures;
    outcome.alignment = isReference ? aligner.reference() : aligner.align(read.measuredImage(), &read.measured.stars);
    read.luminance = Image(); // held only while the frame is measured and aligned
    if (!outcome.alignment.aligned) {
        outcome.reason = outcome.alignment.failure;
        return;
    }
    // The sky is measured on the frame as read: resampling moves pixels, not the sky's level.
    const SkyLevel sky =
        isReference ? referenceSky.luminance : SkyLevel{outcome.measures.background, outcome.measures.noise};
    outcome.skyLevel = sky.level;
    outcome.skyNoise = sky.noise;
    const LinearLevel level = isReference ? LinearLevel{} : levelOnto(sky, referenceSky.luminance, normalisation);
    outcome.skyScale = level.scale;
    outcome.skyOffset = level.offset;
    for (std::size_t plane = 0; plane < planes.size(); ++plane) {
        // Each colour onto the reference's own: a frame's sky changes colour through a night.
        const LinearLevel planeLevel =
            planes.size() == 1 || isReference
                ? level
                : levelOnto(measureSky(planes[plane]), referenceSky.planes[plane], normalisation);
        // A finite luminance means finite planes: a NaN or infinity would have reached it.
        parkPlane(planes[plane], outcome.alignment.transform, planeLevel, read.measured.allFinite, store,
                  index * planes.size() + plane);
        planes[plane] = Image(); // parked: its memory is free for the next plane's resampling
    }
    outcome.included = true;
}

/// What combineStored makes besides the image.
struct StoredCombine {
    Image image;
    Image rejectedLow, rejectedHigh;
    RejectionTally tally;
};

/// Combines the parked frames of the given slots, row block by row block. Weights: one per
/// slot, or empty.
StoredCombine combineStored(const FrameStore &store, const std::vector<std::size_t> &slots, int width, int height,
                            const CombineOptions &options, const std::vector<float> &weights, Progress *progress) {
    ProgressScope rowsCombined(progress, Progress::Activity::CombiningRows, height);
    StoredCombine result;
    result.image = Image::unfilled(width, height); // every block is combined into it
    if (options.rejectionMaps && rejects(options.method)) {
        result.rejectedLow = Image::unfilled(width, height);
        result.rejectedHigh = Image::unfilled(width, height);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(float) * slots.size();
    const int blockRows = static_cast<int>(std::clamp<std::size_t>(blockBytes / rowBytes, 1, height));
    const StackMethod method = options.method;
    std::optional<PixelRejector> rejector;
    if (rejects(method))
        rejector.emplace(rejectionOf(options), static_cast<int>(slots.size()));
    // The plain methods keep their own combiner (and its results to the bit); weights or
    // rejection need the pixels' values sorted with their frames known.
    const bool plain = !rejector && (weights.empty() || method == StackMethod::Median);
    const CombineMethod combine = method == StackMethod::Median ? CombineMethod::Median : CombineMethod::Average;
    const RejectingCombine rejecting{rejector ? &*rejector : nullptr, weights};
    const float count = static_cast<float>(slots.size());
    for (int firstRow = 0; firstRow < height; firstRow += blockRows) {
        const int rows = std::min(blockRows, height - firstRow);
        std::vector<FrameStore::MappedRows> blocks;
        std::vector<const float *> starts;
        blocks.reserve(slots.size());
        for (std::size_t slot : slots)
            starts.push_back(blocks.emplace_back(store.mapRows(slot, firstRow, rows)).rows());
        const std::size_t pixels = static_cast<std::size_t>(rows) * width;
        float *out = result.image.row(firstRow);
        if (plain)
            combineBlock(starts, pixels, combine, {}, nullptr, out);
        else
            combineRejectingBlock(starts, pixels, rejecting, out,
                                  result.rejectedLow.empty() ? nullptr : result.rejectedLow.row(firstRow),
                                  result.rejectedHigh.empty() ? nullptr : result.rejectedHigh.row(firstRow),
                                  result.tally);
        if (method == StackMethod::Sum)
            for (std::size_t p = 0; p < pixels; ++p)
                out[p] *= count; // the covering frames' mean, as if every frame covered the pixel
        rowsCombined.advance(rows);
    }
    return result;
}

/// A plane's rejection map added to the maps so far (the first one taken as it is).
void addRejected(Image &total, Image &plane) {
    if (total.empty()) {
        total = std::move(plane);
        return;
    }
    for (std::size_t p = 0; p < total.pixels.size(); ++p)
        total.pixels[p] += plane.pixels[p];
}

FitsHeader describeStack(const PreparedStack &prepared, const StackReport &report, const CombineOptions &options) {
    const StackMethod method = options.method;
    const int combined = report.combined;
    FitsHeader header = prepared.headers.front();
    if (prepared.planes == 3) {
        // The stack is red, green and blue, whatever its frames were read from.
        removeBayerPattern(header);
        addHistory(header, "Colour frames aligned on their luminance (the mean of red, green and blue), "
                           "each plane stacked on its own");
    }
    header.set("NCOMBINE", static_cast<double>(combined));
    if (method == StackMethod::Sum) {
        double exposure = 0.0;
        bool stated = false;
        for (std::size_t i = 0; i < prepared.headers.size(); ++i)
            if (report.frames[i].included)
                if (const auto t = exposureOf(prepared.headers[i])) {
                    exposure += *t;
                    stated = true;
                }
        if (stated) {
            header.set("EXPTIME", exposure);
            if (!isEmpty(header.get("EXPOSURE")))
                header.set("EXPOSURE", exposure);
        }
    }
    addHistory(header, std::string("Combined ") + std::to_string(combined) + " of " +
                           std::to_string(report.frames.size()) + " frames: " + methodName(method) + ", aligned by " +
                           alignName(prepared.align) + normalisationHistory(prepared.normalisation) +
                           ", reference " + report.frames.front().name);
    if (rejects(method))
        addHistory(header, rejectionHistory(options, report));
    if (!options.weights.empty() || options.weighting != FrameWeighting::None)
        addHistory(header, std::string("Frames weighted") +
                               (options.weighting == FrameWeighting::Noise ? " by 1 / noise squared" : "") +
                               (options.weights.empty() ? "" : " by the given weights"));
    for (const FrameOutcome &outcome : report.frames)
        if (!outcome.included)
            addHistory(header, "Left out " + outcome.name + ": " + outcome.reason);
    return header;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

PreparedStack::PreparedStack() = default;
PreparedStack::PreparedStack(PreparedStack &&) noexcept = default;
PreparedStack::~PreparedStack() = default;

PreparedStack prepareStack(const std::vector<StackFrame> &frames, AlignMethod align, Normalisation normalisation,
                           Progress *progress) {
    if (frames.empty())
        throw standardError(err::InvalidCall, "no frames to combine");
    checkSizes(frames);
    const auto start = std::chrono::steady_clock::now();
    PreparedStack prepared;
    prepared.align = align;
    prepared.normalisation = normalisation;
    prepared.width = frames.front().width;
    prepared.height = frames.front().height;
    prepared.planes = frames.front().colour() ? 3 : 1;
    for (const StackFrame &frame : frames)
        prepared.headers.push_back(frame.header);
    prepared.store = std::make_unique<FrameStore>(frames.size() * static_cast<std::size_t>(prepared.planes),
                                                  prepared.width, prepared.height);
    StackReport &report = prepared.report;
    report.frames.resize(frames.size());

    std::unique_ptr<FrameAligner> aligner;
    ReferenceSky referenceSky;
    ProgressScope framesPrepared(progress, Progress::Activity::AligningFrames, static_cast<int>(frames.size()));
    // Every frame is read and measured on whichever core is free, the reference too; the others
    // wait for the reference's stars and sky (not for its parking) only to be aligned.
    std::promise<void> referenceMeasured;
    const std::shared_future<void> referenceReady = referenceMeasured.get_future().share();
    parallelFor(static_cast<std::ptrdiff_t>(frames.size()), [&](std::ptrdiff_t i) {
        const auto slot = static_cast<std::size_t>(i);
        report.frames[slot].name = frames[slot].name;
        if (slot > 0) {
            ReadFrame read = readFrame(frames[slot]);
            referenceReady.get(); // the reference's failure, if any, is this frame's too
            prepareFrame(std::move(read), slot, *aligner, false, referenceSky, normalisation, *prepared.store,
                         report.frames[slot]);
            framesPrepared.advance();
            return;
        }
        ReadFrame reference;
        try {
            reference = readFrame(frames.front());
            aligner = std::make_unique<FrameAligner>(align, reference.measuredImage(), &reference.measured.stars);
            // measureFrame's sky is measureSky of the same pixels.
            referenceSky.luminance = {reference.measured.measures.background, reference.measured.measures.noise};
            if (reference.planes.size() > 1)
                for (const Image &plane : reference.planes)
                    referenceSky.planes.push_back(measureSky(plane));
        } catch (...) {
            referenceMeasured.set_exception(std::current_exception());
            throw;
        }
        referenceMeasured.set_value();
        prepareFrame(std::move(reference), 0, *aligner, true, referenceSky, normalisation, *prepared.store,
                     report.frames.front());
        framesPrepared.advance();
    });

    std::string leftOut;
    for (const FrameOutcome &outcome : report.frames)
        if (outcome.included)
            ++report.combined;
        else
            leftOut += (leftOut.empty() ? "" : "; ") + outcome.name + " (" + outcome.reason + ")";
    if (report.combined < std::min<int>(2, static_cast<int>(frames.size())) || !report.frames.front().included)
        throw AutomationError(err::NoAlignment, "Alignment failed: fewer than two frames can be combined; left out: " +
                                                    leftOut);
    report.prepareSeconds = secondsSince(start);
    return prepared;
}

StackResult combinePrepared(const PreparedStack &prepared, const CombineOptions &options, Progress *progress) {
    checkOptions(options, prepared.report.frames.size());
    const auto start = std::chrono::steady_clock::now();
    StackResult result;
    result.report = prepared.report;
    const std::vector<float> weights = frameWeights(result.report.frames, options);
    RejectionTally tally;
    const auto planes = static_cast<std::size_t>(prepared.planes);
    for (std::size_t plane = 0; plane < planes; ++plane) {
        std::vector<std::size_t> slots;
        for (std::size_t i = 0; i < prepared.report.frames.size(); ++i)
            if (prepared.report.frames[i].included)
                slots.push_back(i * planes + plane);
        StoredCombine combined =
            combineStored(*prepared.store, slots, prepared.width, prepared.height, options, weights, progress);
        (plane == 0 ? result.image : result.colourPlanes.emplace_back()) = std::move(combined.image);
        addRejected(result.rejectedLow, combined.rejectedLow);
        addRejected(result.rejectedHigh, combined.rejectedHigh);
        tally.low += combined.tally.low;
        tally.high += combined.tally.high;
        tally.values += combined.tally.values;
    }
    if (tally.values > 0) {
        const double values = static_cast<double>(tally.values);
        result.report.rejectedLowPercent = 100.0 * static_cast<double>(tally.low) / values;
        result.report.rejectedHighPercent = 100.0 * static_cast<double>(tally.high) / values;
    }
    result.header = describeStack(prepared, result.report, options);
    result.report.combineSeconds = secondsSince(start);
    return result;
}

StackResult stackFrames(const std::vector<StackFrame> &frames, AlignMethod align, Normalisation normalisation,
                        const CombineOptions &options, Progress *progress) {
    return combinePrepared(prepareStack(frames, align, normalisation, progress), options, progress);
}

StackResult stackFrames(const std::vector<StackFrame> &frames, AlignMethod align, StackMethod method, bool normalize,
                        Progress *progress) {
    return stackFrames(frames, align, normalize ? Normalisation::Additive : Normalisation::None, method, progress);
}

std::vector<FrameRow> frameTableOf(const StackReport &report, AlignMethod align) {
    std::vector<FrameRow> rows;
    for (std::size_t i = 0; i < report.frames.size(); ++i) {
        const FrameOutcome &outcome = report.frames[i];
        FrameRow row;
        row.file = outcome.name;
        row.stars = outcome.measures.stars;
        row.fwhm = outcome.measures.fwhm;
        row.roundness = outcome.measures.roundness;
        row.background = outcome.measures.background;
        row.noise = outcome.measures.noise;
        // The reference is matched with nothing: it is what the others are matched with.
        if (align == AlignMethod::StarMatching && i > 0 && outcome.alignment.aligned) {
            row.matched = outcome.alignment.stars;
            row.rms = outcome.alignment.rmsPixels;
        }
        row.weight = outcome.included ? outcome.weight : 0.0;
        row.used = outcome.included;
        row.reason = outcome.reason;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace engine
