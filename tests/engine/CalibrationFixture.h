#pragma once

#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace calibrationtest {

constexpr int width = 8;
constexpr int height = 6;

/// Frame patterns in which every pixel differs, so that a mix-up of pixels or frames shows.
inline engine::Image biasPattern() {
    return testfits::makeImage(width, height, [](int x, int y) { return 100 + 3 * x + 5 * y; });
}

/// Dark current in ADU per second.
inline engine::Image darkCurrentPattern() {
    return testfits::makeImage(width, height, [](int x, int y) { return 0.2 + 0.05 * ((x * 7 + y * 3) % 11); });
}

/// A vignetted optical response, 1 in the centre.
inline engine::Image vignettePattern() {
    return testfits::makeImage(width, height, [](int x, int y) {
        const double dx = x - 3.5, dy = y - 2.5;
        return 1.0 - 0.02 * (dx * dx + dy * dy);
    });
}

/// a * first + b * second, pixel by pixel (second may be empty: then a * first).
inline engine::Image mix(double a, const engine::Image &first, double b = 0.0, const engine::Image &second = {}) {
    engine::Image out(first.width, first.height);
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = static_cast<float>(a * first.pixels[i] + (second.empty() ? 0.0 : b * second.pixels[i]));
    return out;
}

inline double meanOf(const engine::Image &image) {
    double sum = 0.0;
    for (float v : image.pixels)
        sum += v;
    return sum / static_cast<double>(image.pixels.size());
}

/// A temporary folder and an application of its own for each test.
class CalibrationTest : public ::testing::Test {
protected:
    /// Writes a 32-bit float frame (exact values) into the test's folder.
    std::string write(const std::string &name, const engine::Image &image,
                      const std::vector<testfits::Card> &cards = {}) {
        const std::string path = folder_.file(name);
        testfits::writeFits(path, image, -32, cards);
        return path;
    }

    /// Opens a light and calibrates it with the application's prepared set.
    std::shared_ptr<engine::Document> calibrate(const std::string &path) {
        auto document = app_->newDocument();
        document->OpenFile(path);
        document->Calibrate();
        return document;
    }

    TemporaryFolder folder_;
    std::shared_ptr<engine::Application> app_ = std::make_shared<engine::Application>();
};

} // namespace calibrationtest
