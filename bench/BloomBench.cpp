/*
 * Times two bloom-repair plug-ins on one synthetic frame and scores each repair against the
 * frame's known truth. makeField builds three things: the noisy frame, a noise-free truth, and a
 * mask of trail pixels where bloom light falls on otherwise bare sky. runBloomBench loads the same
 * noisy frame into a Document once for each plug-in and times each run with a StageMeter.
 * printResidual then compares the repaired pixels under the mask with the truth, in units of the
 * added noise.
 */
#include "BloomBench.h"

#include "StageMeter.h"

#include "engine/automation/Document.h"
#include "engine/plugins/QuillonPlugin.h"
#include "engine/plugins/RemoveBloomingPlugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace bench {
namespace {

// Background level in ADU.
constexpr float sky = 1000.0f;
// Standard deviation of the added Gaussian noise, in ADU.
constexpr float noiseSigma = 20.0f;
// Saturation level in ADU; every pixel of both frame and truth is clipped to it.
constexpr float fullWell = 60000.0f;

/// A frame with its truth: what the sky and stars would be without noise or blooms, and
/// where the blooms put their light.
struct BloomedField {
    // The noisy, bloomed, clipped frame the plug-ins repair.
    engine::Image image;
    // The same sky and stars without noise or blooms, clipped at fullWell.
    engine::Image truth;
    std::vector<unsigned char> trail; // 1 where a bloom added light and the star's own light is faint
};

// Adds a circular Gaussian of the given peak and width, cut off at 6 widths and at the frame's
// edges. It adds to what is already there, so overlapping stars sum.
void addStar(engine::Image &image, double cx, double cy, double peak, double width) {
    const int reach = static_cast<int>(std::ceil(width * 6));
    const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
    const int top = std::max(0, y0 - reach), bottom = std::min(image.height - 1, y0 + reach);
    const int left = std::max(0, x0 - reach), right = std::min(image.width - 1, x0 + reach);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const double dx = x - cx, dy = y - cy;
            image.at(x, y) += static_cast<float>(peak * std::exp(-(dx * dx + dy * dy) / (2 * width * width)));
        }
}

/// Faint stars everywhere; bloomed stars on a jittered grid, each with a saturated core, a
/// trail of one to three saturated columns with a half-filled column either side running
/// 20 to 150 rows up and down, and two fading rows at each end.
BloomedField makeField(int width, int height, int bloomedStars) {
    // The fixed seed makes the field, and so the residual figures, the same on every run with the
    // same size and star count.
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    BloomedField field;
    field.truth = engine::Image(width, height, sky);
    engine::Image bloom(width, height, 0.0f);
    // One faint star per 40000 pixels: 104 in a 2048 x 2048 frame, 419 in 4096 x 4096.
    for (int i = 0; i < width * height / 40000; ++i)
        addStar(field.truth, unit(random) * width, unit(random) * height, 500 + 15000 * unit(random),
                1.5 + unit(random));
    // A near-square grid with a cell per bloomed star. For example, 50 stars give 8 columns and
    // (50 + 7) / 8 = 7 rows. Each star lands at a random point in the middle 40 % of its cell.
    const int columns = static_cast<int>(std::ceil(std::sqrt(bloomedStars)));
    const int rows = (bloomedStars + columns - 1) / columns;
    for (int i = 0; i < bloomedStars; ++i) {
        const double cellWidth = static_cast<double>(width) / columns, cellHeight = static_cast<double>(height) / rows;
        const int cx = static_cast<int>(cellWidth * (i % columns + 0.3 + 0.4 * unit(random)));
        const int cy = static_cast<int>(cellHeight * (i / columns + 0.3 + 0.4 * unit(random)));
        // Peaks of 150000 to 600000 ADU lie far above fullWell, so the clipping below leaves a
        // flat saturated core.
        addStar(field.truth, cx, cy, 150000 + 450000 * unit(random), 2.0 + unit(random));
        const int half = static_cast<int>(unit(random) * 1.99); // 0 or 1: one or three columns
        // The trail's half-length is 20 to 149 rows, capped at 40 % of a cell's height. In a
        // 4096-row frame with 7 rows of cells that cap is 234.
        const int length = std::min(static_cast<int>(cellHeight * 0.4), 20 + static_cast<int>(130 * unit(random)));
        for (int dy = -length - 2; dy <= length + 2; ++dy) {
            const int y = cy + dy;
            if (y < 0 || y >= height)
                continue;
            for (int dx = -half - 1; dx <= half + 1; ++dx) {
                const int x = cx + dx;
                if (x < 0 || x >= width)
                    continue;
                // Side columns get half the full well along the trail and nothing past its ends.
                // Past the ends the core columns fade over two rows, 30000 then 8000 ADU.
                const bool side = std::abs(dx) == half + 1;
                const int beyond = std::abs(dy) - length;
                float light = side ? 25000.0f : fullWell;
                if (beyond > 0)
                    light = side ? 0.0f : (beyond == 1 ? 30000.0f : 8000.0f);
                // Taking the maximum rather than a sum keeps crossing trails at the levels set
                // here.
                bloom.at(x, y) = std::max(bloom.at(x, y), light);
            }
        }
    }
    field.image = engine::Image(width, height);
    field.trail.assign(field.image.pixels.size(), 0);
    std::normal_distribution<float> noise(0.0f, noiseSigma);
    for (std::size_t i = 0; i < field.image.pixels.size(); ++i) {
        // The truth is clipped too, so no repair is scored against light above saturation.
        field.truth.pixels[i] = std::min(fullWell, field.truth.pixels[i]);
        field.image.pixels[i] = std::min(fullWell, field.truth.pixels[i] + bloom.pixels[i] + noise(random));
        // A pixel counts as trail only where bloom added light and the truth lies within a quarter
        // sigma of bare sky, so a good repair there should give back plain sky.
        field.trail[i] = bloom.pixels[i] > 0.0f && field.truth.pixels[i] < sky + noiseSigma / 4 ? 1 : 0;
    }
    return field;
}

/// RMS and largest residual of the trail pixels against the truth, in noise sigmas, and the
/// share beyond 3 sigmas.
void printResidual(const BloomedField &field, const engine::Image &result) {
    double sum = 0.0, largest = 0.0;
    std::size_t count = 0, beyond = 0;
    for (std::size_t i = 0; i < result.pixels.size(); ++i) {
        if (!field.trail[i])
            continue;
        const double r = (result.pixels[i] - field.truth.pixels[i]) / noiseSigma;
        sum += r * r;
        largest = std::max(largest, std::abs(r));
        beyond += std::abs(r) > 3 ? 1 : 0;
        ++count;
    }
    // Held at least 1 so that a frame with no trail pixels prints zeros instead of dividing by
    // zero. Example: 1000 trail pixels with 20 beyond 3 sigma print 2.00%.
    const double pixels = static_cast<double>(std::max<std::size_t>(1, count));
    std::printf("  trail pixels vs sky: %zu pixels, RMS %.2f sigma, largest %.1f sigma, %.2f%% beyond 3 sigma\n", count,
                std::sqrt(sum / pixels), largest, 100.0 * beyond / pixels);
}

} // namespace

int runBloomBench(const BenchOptions &options) {
    std::printf("Making a %d x %d frame with %d bloomed stars ...\n", options.width, options.height,
                options.bloomedStars);
    std::fflush(stdout);
    // The field's making is timed by hand rather than through the meter, so it stays out of the
    // stage summary.
    const auto begin = std::chrono::steady_clock::now();
    const BloomedField field = makeField(options.width, options.height, options.bloomedStars);
    std::printf("  made in %.1f s (not an engine stage)\n\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());

    StageMeter meter;
    engine::Document document;
    // Each plug-in starts from its own copy of the unrepaired frame. Without the second reset,
    // quillonize would work on RemoveBlooms' output.
    document.image() = field.image;
    int flag = 0;
    meter.start("remove_blooms", "RemoveBlooms(55000, 15, 3)");
    // flag is passed in and printed afterwards as the number of blooms repaired.
    engine::RemoveBloomingPlugin().RemoveBlooms(55000, 15, 3, flag, document);
    meter.stop();
    std::printf("  blooms repaired: %d\n", flag);
    printResidual(field, document.image());

    document.image() = field.image;
    meter.start("quillonize", "quillonize (defaults: automatic limits)");
    engine::QuillonPlugin().quillonize(document);
    meter.stop();
    printResidual(field, document.image());
    std::printf("\n");
    meter.printSummary();
    return 0;
}

} // namespace bench
