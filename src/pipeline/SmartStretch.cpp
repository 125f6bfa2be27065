/*
 * Prepares a combined stack for display and 16-bit saving. stretchTo16Bits finds the brightest
 * pixel and has the engine stretch the image only when that value exceeds 65535. setStretchLimits
 * builds one histogram of rounded pixel values over every plane. It sets the document's limits
 * where the cumulative fraction crosses minStretch and maxStretch. Each function scans every
 * pixel.
 */
#include "pipeline/SmartStretch.h"

#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "state/EngineCall.h"
#include "state/Program.h"
#include "state/StatusLog.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace smartstretch {
namespace {

// Whole-number rounding with halves to the even neighbour (the default rounding mode).
double roundHalfEven(double value) {
    return std::nearbyint(value);
}

QString wholeNumberText(double value) {
    return QString::number(value, 'f', 0);
}

// Image sides are held as 16-bit signed numbers.
constexpr int kLargestSide = 32767;

// One double a slot; 65,537 slots serve a 16-bit image. A brightest value beyond this
// limit (2^26 slots, 512 MiB) is refused rather than left to exhaust memory.
constexpr double kMostHistogramSlots = 67108864.0;

std::string imageName(const engine::Document &document) {
    const std::string name = document.DisplayName();
    return name.empty() ? std::string("the image") : "image " + name;
}

} // namespace

double brightestPixel(const engine::Document &document) {
    // Starting at 0 means negative pixels never raise the result, and an all-negative image gives
    // 0; NaN pixels fail every comparison and are passed over.
    float brightest = 0.0f;
    for (int plane = 0; plane < document.planeCount(); ++plane)
        for (float value : document.plane(plane).pixels)
            if (value > brightest)
                brightest = value;
    return brightest;
}

void stretchTo16Bits(Program &program, engine::Document &document) {
    program.state.currentStep = QStringLiteral("Stretching to 16 bits");
    statuslog::append(program, kCrLf + QStringLiteral("Finding brightest pixel..."));
    yieldToEvents();
    // Rounded before the test, so 65535.4 counts as 65535 and is not stretched, while 65535.5
    // rounds to 65536 and is.
    const double brightest = roundHalfEven(brightestPixel(document));
    if (brightest > 65535.0) {
        statuslog::append(program, QStringLiteral("value is ") + wholeNumberText(brightest) +
                                       QStringLiteral("; stretching..."));
        yieldToEvents();
        engineCall(program, [&] { document.Stretch(0, 1, 2, 0); });
    } else {
        statuslog::append(program, QStringLiteral("value is ") + wholeNumberText(brightest) +
                                       QStringLiteral("; no stretch..."));
        yieldToEvents();
    }
}

void setStretchLimits(engine::Document &document, double minStretch, double maxStretch) {
    const int width = document.XSize();
    const int height = document.YSize();
    if (width > kLargestSide || height > kLargestSide)
        throw engine::standardError(engine::err::Overflow,
                                    imageName(document) + " is " + std::to_string(width) + " x " +
                                        std::to_string(height) + " pixels; SmartStretch handles at most " +
                                        std::to_string(kLargestSide) + " pixels a side");
    const engine::Image &image = document.imageArray();
    // The loop below reads width values from each of height rows, so a pixel array of another size
    // is refused before any read.
    if (image.width != width || image.height != height)
        throw engine::standardError(engine::err::SubscriptOutOfRange,
                                    imageName(document) + " reports a size other than its pixel array's");
    const double top = brightestPixel(document);

    // Slots run from 0 to round(top + 1): with top 100.7 that is 102, giving 103 slots, and every
    // pixel rounds to a slot at or below round(top).
    const double lastSlot = roundHalfEven(top + 1.0);
    // The negated test also refuses an infinite brightest value.
    if (!(lastSlot < kMostHistogramSlots))
        throw engine::standardError(engine::err::OutOfMemory,
                                    "the histogram of " + imageName(document) + " would need " +
                                        wholeNumberText(lastSlot + 1.0).toStdString() +
                                        " slots (brightest pixel " + wholeNumberText(top).toStdString() + ")");
    std::vector<double> histogram;
    try {
        histogram.assign(static_cast<std::size_t>(lastSlot) + 1, 0.0);
    } catch (const std::bad_alloc &) {
        throw engine::standardError(engine::err::OutOfMemory, "the histogram of " + imageName(document));
    }

    // A colour image's planes go into one histogram: one pair of limits for all three keeps
    // its colours in their ratios (a linked stretch).
    for (int plane = 0; plane < document.planeCount(); ++plane)
        for (int y = 0; y < height; ++y) {
            const float *row = document.plane(plane).row(y);
            for (int x = 0; x < width; ++x) {
                if (std::isnan(row[x]))
                    continue; // a blank pixel holds no value to count
                const double slot = roundHalfEven(row[x]);
                // A negative value would index before the histogram, so the first one ends the
                // call with its position and value.
                if (slot < 0.0)
                    throw engine::standardError(engine::err::SubscriptOutOfRange,
                                                "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of " +
                                                    imageName(document) + " is " + std::to_string(row[x]) +
                                                    "; stretch limits need pixel values of 0 or more");
                histogram[static_cast<std::size_t>(slot)] += 1.0;
            }
        }

    // Blank pixels stay in this count although they were not put in the histogram, so each
    // fraction below is a fraction of all pixels.
    const double pixelCount =
        static_cast<double>(width) * static_cast<double>(height) * static_cast<double>(document.planeCount());
    double low = 0.0;
    // If no slot passes maxStretch, the high limit stays at the rounded brightest value.
    double high = roundHalfEven(top);
    double peak = 0.0;
    double total = 0.0;
    bool highFound = false;
    for (std::size_t k = 0; static_cast<double>(k) <= top + 1.0; ++k) {
        total += histogram[k];
        const double fraction = total / pixelCount;
        // The low limit is the fullest slot among those whose cumulative fraction is still under
        // minStretch, and a tie keeps the lower slot. For example, with 100 pixels and minStretch
        // 0.1, slots 0 (2 pixels) and 5 (6 pixels) give low 5 when slot 6 brings the total to 38.
        if (fraction < minStretch && histogram[k] > peak) {
            peak = histogram[k];
            low = static_cast<double>(k);
        }
        // The high limit is the first slot whose cumulative fraction passes maxStretch; later
        // slots cannot move it.
        if (!highFound && fraction > maxStretch) {
            high = static_cast<double>(k);
            highFound = true;
        }
    }
    document.SetStretchMin(low);
    document.SetStretchMax(high);
}

} // namespace smartstretch
