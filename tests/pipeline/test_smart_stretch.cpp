#include "pipeline/SmartStretch.h"

#include "TestProgram.h"
#include "engine/automation/Document.h"
#include "engine/core/AutomationError.h"
#include "state/Program.h"
#include "state/StatusLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A document that records Stretch calls instead of stretching.
class StretchRecordingDocument : public engine::Document {
public:
    std::vector<std::vector<int>> stretchCalls;
    void Stretch(int mode, int type, int range, int flags) override {
        stretchCalls.push_back({mode, type, range, flags});
    }
};

/// An image holding the given values, one pixel each, in a single row.
engine::Image imageOf(const std::vector<float> &values) {
    engine::Image image(static_cast<int>(values.size()), 1);
    image.pixels.assign(values.begin(), values.end());
    return image;
}

/// `count` pixels of `value`, appended.
void add(std::vector<float> &values, int count, float value) {
    values.insert(values.end(), static_cast<std::size_t>(count), value);
}

TEST(SmartStretch, BrightestPixelCountsOnlyValuesAboveZero) {
    struct Case { std::vector<float> pixels; double brightest; };
    for (const auto &c : {Case{{1.0f, 7.5f, 3.0f}, 7.5}, Case{{-4.0f, -1.0f}, 0.0}, Case{{0.0f, 0.0f}, 0.0},
                          Case{{65535.5f, 12.0f}, 65535.5}}) {
        SCOPED_TRACE(c.brightest);
        engine::Document document;
        document.image() = imageOf(c.pixels);
        EXPECT_EQ(smartstretch::brightestPixel(document), c.brightest);
    }
}

TEST(SmartStretch, StretchesOnlyAboveTheSixteenBitRangeAfterRoundingHalvesToEven) {
    struct Case { float brightest; const char *logged; bool stretched; };
    for (const auto &c : {Case{65535.0f, "value is 65535; no stretch...", false},
                          Case{65535.5f, "value is 65536; stretching...", true},
                          Case{65534.5f, "value is 65534; no stretch...", false},
                          Case{65536.5f, "value is 65536; stretching...", true},
                          Case{-3.0f, "value is 0; no stretch...", false},
                          Case{1.0e6f, "value is 1000000; stretching...", true}}) {
        SCOPED_TRACE(c.logged);
        TestProgram test;
        Program &program = *test.program;
        StretchRecordingDocument document;
        document.image() = imageOf({0.0f, c.brightest});
        statuslog::set(program, QStringLiteral("Saving"));
        smartstretch::stretchTo16Bits(program, document);
        EXPECT_EQ(statuslog::text(program),
                  QStringLiteral("Saving\r\nFinding brightest pixel...") + QString::fromUtf8(c.logged));
        EXPECT_EQ(program.state.currentStep, QStringLiteral("Stretching to 16 bits"));
        if (c.stretched) {
            EXPECT_EQ(document.stretchCalls, (std::vector<std::vector<int>>{{0, 1, 2, 0}}));
        } else {
            EXPECT_TRUE(document.stretchCalls.empty());
        }
    }
}

TEST(SmartStretch, LimitsFollowTheHistogramShares) {
    struct Case {
        const char *name;
        std::vector<float> pixels;
        double minStretch, maxStretch;
        double low, high;
    };
    std::vector<float> firstSlotHeavy; // 0 alone holds half of the pixels
    add(firstSlotHeavy, 50, 0.0f);
    add(firstSlotHeavy, 30, 5.0f);
    add(firstSlotHeavy, 20, 10.0f);
    std::vector<float> tie; // 2 and 3 hold five pixels each below the 20 % share
    add(tie, 3, 1.0f);
    add(tie, 5, 2.0f);
    add(tie, 5, 3.0f);
    add(tie, 87, 4.0f);
    std::vector<float> halves; // 2.5 counts as 2, 3.5 as 4
    add(halves, 20, 2.5f);
    add(halves, 10, 3.5f);
    add(halves, 70, 9.0f);
    std::vector<float> spread; // 0..99 once each
    for (int v = 0; v < 100; ++v)
        spread.push_back(static_cast<float>(v));
    for (const auto &c : {
             Case{"first slot above the min share", firstSlotHeavy, 0.12, 0.996, 0, 10},
             Case{"tie: the lower value wins", tie, 0.20, 0.5, 2, 4},
             Case{"halves round to even", halves, 0.5, 0.25, 2, 4},
             Case{"max share of 1 never exceeded", spread, 0.12, 1.0, 0, 99},
             Case{"max share above 1", spread, 0.12, 1.5, 0, 99},
             Case{"spread: first value past 99.6 %", spread, 0.05, 0.955, 0, 95},
             Case{"brightest 6.5 rounds to 6", {0.0f, 0.0f, 6.5f}, 0.1, 1.0, 0, 6},
         }) {
        SCOPED_TRACE(c.name);
        engine::Document document;
        document.image() = imageOf(c.pixels);
        smartstretch::setStretchLimits(document, c.minStretch, c.maxStretch);
        EXPECT_EQ(document.StretchMin(), c.low);
        EXPECT_EQ(document.StretchMax(), c.high);
    }
}

// A colour image is stretched linked: the planes' pixels form one histogram, so the limits
// sit where the image as a whole puts them and every plane is shown through them alike.
TEST(SmartStretch, AColourImageGetsOnePairOfLimitsFromAllItsPlanes) {
    std::vector<float> red, green, blue;
    add(red, 100, 10.0f); // a dim red sky, a middling green one, a bright blue one
    add(green, 100, 20.0f);
    add(blue, 90, 30.0f);
    add(blue, 10, 70000.0f); // the brightest: in blue only
    engine::Document document;
    document.assignPlanes({imageOf(red), imageOf(green), imageOf(blue)}, {});
    EXPECT_EQ(smartstretch::brightestPixel(document), 70000.0);
    // Red alone holds a third of the pixels: below a share of 0.4, 10 is the most frequent
    // value; green's 20 passes the share of 0.5.
    smartstretch::setStretchLimits(document, 0.4, 0.5);
    EXPECT_EQ(document.StretchMin(), 10.0);
    EXPECT_EQ(document.StretchMax(), 20.0);

    TestProgram test;
    Program &program = *test.program;
    statuslog::set(program, QStringLiteral("Saving"));
    smartstretch::stretchTo16Bits(program, document);
    EXPECT_FLOAT_EQ(document.plane(0).at(0, 0), 10.0f * 65535.0f / 70000.0f);
    EXPECT_FLOAT_EQ(document.plane(1).at(0, 0), 20.0f * 65535.0f / 70000.0f);
    EXPECT_FLOAT_EQ(document.plane(2).at(99, 0), 65535.0f);
}

TEST(SmartStretch, LimitsRefuseImagesTheHistogramCannotHold) {
    struct Case { const char *name; engine::Image image; int number; };
    engine::Image wide(32768, 1, 1.0f);
    for (const auto &c : {Case{"side above 32767", wide, 6}, Case{"pixel below 0", imageOf({3.0f, -1.0f}), 9},
                          Case{"histogram too large", imageOf({1.0e12f}), 7}}) {
        SCOPED_TRACE(c.name);
        engine::Document document;
        document.image() = c.image;
        try {
            smartstretch::setStretchLimits(document, 0.12, 0.996);
            ADD_FAILURE() << "no error raised";
        } catch (const engine::AutomationError &error) {
            EXPECT_EQ(error.number(), c.number);
            EXPECT_GT(error.description().size(), 20u) << error.description();
        }
    }
    // A pixel just above -0.5 rounds to 0 and has its slot.
    engine::Document document;
    document.image() = imageOf({-0.4f, 2.0f});
    EXPECT_NO_THROW(smartstretch::setStretchLimits(document, 0.12, 0.996));
}

} // namespace
