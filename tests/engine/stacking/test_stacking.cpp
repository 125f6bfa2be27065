/*
 * Tests the path from frames to a combined image. It covers engine::stackFrames on in-memory
 * frames: exact sums, averages and medians with blank pixels, refusal of frames that cannot be
 * aligned, errors passed on from the reference's loader, sky offsets, partial coverage, noise
 * reduction and star fluxes. It covers file combines through the automation Document, with
 * wildcard matching, error texts, header keys and left-out frames. It also covers the disk-backed
 * FrameStore that parks aligned frames under TMPDIR, and FrameWarp's bicubic resampling, checked
 * bit for bit against OpenCV's warpAffine. TemporaryFolderSetting points TMPDIR at a test folder
 * for one scope.
 */
#include "InMemoryFrames.h"
#include "StarField.h"
#include "TemporaryFolder.h"

#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/core/PixelStatistics.h"
#include "engine/fits/FilePattern.h"
#include "engine/registration/FrameWarp.h"
#include "engine/stacking/FrameCombiner.h"
#include "engine/stacking/FrameStore.h"
#include "engine/stacking/ImageStack.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>

using engine::AlignMethod;
using engine::AutomationError;
using engine::Image;
using engine::StackMethod;
using engine::StackResult;

namespace {

// NaN marks a blank pixel, which the stacks leave out of each combine.
const float blank = std::numeric_limits<float>::quiet_NaN();

/// The error a call raises: its number and description.
template <class Action>
AutomationError errorOf(Action action) {
    try {
        action();
    } catch (const AutomationError &error) {
        return error;
    }
    return AutomationError(0, "no error");
}

/// Robust standard deviation of a - b over the box [x0, x1) x [y0, y1).
double noiseOfDifference(const Image &a, const Image &b, int x0, int y0, int x1, int y1) {
    std::vector<float> values;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            values.push_back(a.at(x, y) - b.at(x, y));
    const float middle = engine::medianInPlace(values.data(), values.size());
    for (float &v : values)
        v = std::abs(v - middle);
    return 1.4826 * engine::medianInPlace(values.data(), values.size());
}

} // namespace

TEST(ImageStack, SumAverageAndMedianOfTinyFramesAreExactAndLeaveBlankPixelsOut) {
    // Pixel 1 is blank in one frame, pixel 3 in all of them.
    const std::vector<Image> frames = {
        testfits::makeImage(4, 1, [](int x, int) { return 10.0 * (x + 1); }),
        testfits::makeImage(4, 1, [](int x, int) { return 20.0 * (x + 1); }),
        testfits::makeImage(4, 1, [](int x, int) { return 3.0 + x; }),
    };
    std::vector<Image> withBlanks = frames;
    withBlanks[1].at(1, 0) = blank;
    for (Image &frame : withBlanks)
        frame.at(3, 0) = blank;
    // Average at pixel 1 is (20 + 4) / 2 = 12. The median of two values is their mean, 12. Pixel
    // 2's median is the middle of 5, 30 and 60.
    struct Case { StackMethod method; float expected[3]; };
    // pixel 0: 10, 20, 3; pixel 1: 20, -, 4; pixel 2: 30, 60, 5
    const Case cases[] = {
        {StackMethod::Sum, {33.0f, 36.0f, 95.0f}}, // pixel 1: (20 + 4) scaled by 3 frames / 2 covering
        {StackMethod::Average, {11.0f, 12.0f, 95.0f / 3}},
        {StackMethod::Median, {10.0f, 12.0f, 30.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        // The expected values are the raw pixels, so these calls combine the frames as given,
        // without sky offsets.
        const auto result = engine::stackFrames(inMemory(withBlanks), AlignMethod::None, c.method, false);
        for (int x = 0; x < 3; ++x)
            EXPECT_FLOAT_EQ(result.image.at(x, 0), c.expected[x]) << "pixel " << x;
        EXPECT_TRUE(std::isnan(result.image.at(3, 0))) << "no frame covers pixel 3";
        // Blank pixels do not leave a frame out: all three frames count as combined.
        EXPECT_EQ(result.report.combined, 3);
    }
}

TEST(ImageStack, FramesTooSmallOrFlatToAlignAreRefusedWithAnAutomationError) {
    // The two flat frames are identical, so their refusal comes from a lack of structure to
    // measure, not from a mismatch.
    const std::vector<Image> tiny = {Image(4, 1, 5.0f), Image(4, 1, 6.0f), Image(4, 1, 7.0f)};
    const std::vector<Image> flat = {Image(64, 64, 100.0f), Image(64, 64, 100.0f)};
    for (const auto *frames : {&tiny, &flat})
        for (AlignMethod align : {AlignMethod::PhaseCorrelation, AlignMethod::StarMatching}) {
            SCOPED_TRACE(testing::Message() << frames->front().width << " px, align " << static_cast<int>(align));
            const AutomationError error =
                errorOf([&] { engine::stackFrames(inMemory(*frames), align, StackMethod::Average, true); });
            EXPECT_EQ(error.number(), engine::err::NoAlignment) << error.description();
        }
}

// The other frames are read while the reference is: they wait for its stars, and must get
// its failure instead of waiting for ever.
TEST(ImageStack, AReferenceThatCannotBeReadFailsTheStackWithItsOwnError) {
    std::vector<engine::StackFrame> frames = inMemory(std::vector<Image>(6, Image(64, 64, 100.0f)));
    // Only the first frame, the reference, throws; the other five load a flat 64 x 64 image.
    frames.front().load = []() -> Image { throw AutomationError(engine::err::PathFileAccess, "cannot read frame 1"); };
    // None is included because even without alignment the reference's error must come through
    // unchanged, in both number and text.
    for (AlignMethod align : {AlignMethod::StarMatching, AlignMethod::PhaseCorrelation, AlignMethod::None}) {
        const AutomationError error =
            errorOf([&] { engine::stackFrames(frames, align, StackMethod::Average, true); });
        EXPECT_EQ(error.number(), engine::err::PathFileAccess) << error.description();
        EXPECT_EQ(error.description(), "cannot read frame 1");
    }
}

TEST(ImageStack, BringsEachFrameToTheReferenceSkyByAnOffset) {
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 5.0f);
    // The reference has Gaussian noise of sigma 5 about 1000; the other two frames are exact
    // copies raised by 250 and lowered by 40.
    const Image reference = testfits::makeImage(64, 64, [&](int, int) { return 1000.0f + noise(random); });
    Image brighter = reference, darker = reference;
    for (float &v : brighter.pixels)
        v += 250.0f;
    for (float &v : darker.pixels)
        v -= 40.0f;
    const auto result =
        engine::stackFrames(inMemory({reference, brighter, darker}), AlignMethod::None, StackMethod::Median, true);
    // skyOffset is what is added to a frame to reach the reference sky, hence the signs opposite
    // to the shifts.
    EXPECT_NEAR(result.report.frames[1].skyOffset, -250.0, 1e-3);
    EXPECT_NEAR(result.report.frames[2].skyOffset, 40.0, 1e-3);
    // After the offsets all three frames are equal pixel for pixel, so their median is the
    // reference itself.
    for (std::size_t i = 0; i < reference.pixels.size(); ++i)
        ASSERT_NEAR(result.image.pixels[i], reference.pixels[i], 1e-3) << "pixel " << i;
}

TEST(ImageStack, PixelsOutsideAShiftedFrameCountOnlyTheFramesThatCoverThem) {
    const int side = 256;
    const auto stars = starfield::randomStars(120, side, side, 40, 5);
    const Image reference = starfield::render(side, side, stars, {}, {.seed = 1});
    // The second frame sees the sky 20 pixels further right: reference columns below 20 lie outside it.
    const Image moved = starfield::render(side, side, stars, engine::AffineTransform::translation(-20, 0), {.seed = 2});
    // For a sum, pixels covered by one of two frames are scaled by 2 / 1, as in the blank-pixel
    // test, giving twice the reference there.
    for (auto [method, factor] : {std::pair{StackMethod::Average, 1.0f}, std::pair{StackMethod::Sum, 2.0f}}) {
        SCOPED_TRACE(static_cast<int>(method));
        // Phase correlation must find the 20-pixel shift back to the reference.
        const auto result = engine::stackFrames(inMemory({reference, moved}), AlignMethod::PhaseCorrelation, method, true);
        EXPECT_NEAR(result.report.frames[1].alignment.transform.tx, 20.0, 0.05);
        // Reference columns 0 to 18 fall at moved-frame x of -20 to -2, off that frame's edge.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < 19; ++x)
                ASSERT_FLOAT_EQ(result.image.at(x, y), factor * reference.at(x, y)) << x << ", " << y;
        // Where both cover, the moved frame takes part.
        double different = 0;
        for (int y = 0; y < side; ++y)
            different += std::abs(result.image.at(100, y) - factor * reference.at(100, y));
        // The mean absolute difference along a column both frames cover must exceed 1; otherwise
        // the moved frame was dropped.
        EXPECT_GT(different / side, 1.0);
    }
}

TEST(ImageStack, TwentyAlignedFramesCutTheNoiseBySqrtTwentyAndKeepStarFluxes) {
    const int side = 256, count = 20;
    const auto stars = starfield::randomStars(90, side, side, 30, 8, 5000, 200000);
    // A noise-free render of the same stars in frame 0's geometry is the truth against which both
    // noise and flux are measured.
    const starfield::Exposure clean{.noise = false};
    const Image truth = starfield::render(side, side, stars, {}, clean);
    std::vector<Image> frames;
    std::mt19937 random(9);
    std::uniform_real_distribution<double> shift(-8.0, 8.0), turn(-1.0, 1.0);
    for (int i = 0; i < count; ++i) {
        // Frame 0 uses the identity, so its geometry is the truth image's; each other frame gets a
        // turn drawn from -1 to 1 and shifts drawn from -8 to 8.
        const auto skyToFrame =
            i == 0 ? engine::AffineTransform{} : starfield::similarity(side, side, turn(random), 1.0, false, shift(random), shift(random));
        frames.push_back(starfield::render(side, side, stars, skyToFrame, {.seed = 100u + static_cast<unsigned>(i)}));
    }
    const auto result = engine::stackFrames(inMemory(frames), AlignMethod::StarMatching, StackMethod::Average, true);
    ASSERT_EQ(result.report.combined, count);
    for (const auto &outcome : result.report.frames)
        EXPECT_LT(outcome.alignment.rmsPixels, 0.2) << outcome.name;

    // The middle is covered by every frame.
    const double single = noiseOfDifference(frames[0], truth, 40, 40, 216, 216);
    const double stacked = noiseOfDifference(result.image, truth, 40, 40, 216, 216);
    // sqrt(20) is about 4.47, so one frame's noise must be at least about 4.02 times the stack's.
    EXPECT_GE(single / stacked, 0.9 * std::sqrt(20.0));

    const double sky = clean.sky;
    int checked = 0;
    for (const auto &star : stars) {
        const bool isolated = std::none_of(stars.begin(), stars.end(), [&](const auto &other) {
            return &other != &star && std::hypot(other.x - star.x, other.y - star.y) < 16.0;
        });
        // Only bright, isolated stars at least 40 pixels in from each edge are measured, where
        // every frame covers and no neighbour enters the aperture.
        if (!isolated || star.flux < 40000 || star.x < 40 || star.x > side - 40 || star.y < 40 || star.y > side - 40)
            continue;
        SCOPED_TRACE(testing::Message() << "star at " << star.x << ", " << star.y);
        const double expected = starfield::apertureFlux(truth, star.x, star.y, 7.0, sky);
        EXPECT_NEAR(starfield::apertureFlux(result.image, star.x, star.y, 7.0, sky) / expected, 1.0, 0.005);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST(FilePattern, MatchesWildcardsWithoutRegardToCase) {
    struct Case { const char *pattern, *name; bool matches; };
    // Matching is over the whole name: *.fit does not match a.fits, ? takes exactly one character
    // so M42_7.fit fails, and * alone matches an empty name.
    for (const Case &c : {Case{"*.fit", "A_CAL.FIT", true}, Case{"*.fit", "a.fits", false}, Case{"m42_??.fit", "M42_07.fit", true},
                          Case{"m42_??.fit", "M42_7.fit", false}, Case{"*_cal*.f*", "x_CAL_2.fts", true}, Case{"*", "", true}}) {
        SCOPED_TRACE(testing::Message() << c.pattern << " ~ " << c.name);
        EXPECT_EQ(engine::wildcardMatch(c.pattern, c.name), c.matches);
    }
}

class CombineFilesTest : public ::testing::Test {
protected:
    // Writes a float FITS with EXPTIME and OBJECT cards. OBJECT carries FITS string quotes, and
    // GetFITSKey returns it without them.
    void writeFrame(const std::string &name, const Image &image, const std::string &exposure = "60") {
        testfits::writeFits(folder.file(name), image, -32, {{"EXPTIME", exposure}, {"OBJECT", "'M42'"}});
    }

    TemporaryFolder folder;
    std::shared_ptr<engine::Application> application = std::make_shared<engine::Application>();
};

TEST_F(CombineFilesTest, ReportsPatternsThatMatchNothingMissingFoldersAndFramesOfAnotherSize) {
    writeFrame("a.fit", Image(32, 32, 100.0f));
    writeFrame("b.FIT", Image(32, 32, 110.0f));
    // c.fit is 32 x 30 against 32 x 32. b.FIT matches *.fit despite its case, so it joins the size
    // check too.
    writeFrame("c.fit", Image(32, 30, 120.0f));
    struct Case { std::string pattern; int number; std::string named; };
    // Each error must name what went wrong: the pattern itself, the missing folder rather than the
    // pattern inside it, or the odd-sized file.
    const Case cases[] = {
        {folder.file("*.fts"), engine::err::NoMatchingFiles, folder.file("*.fts")},
        {folder.file("missing/*.fit"), engine::err::FileNotFound, folder.file("missing")},
        {folder.file("*.fit"), engine::err::FrameSizeMismatch, folder.file("c.fit")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto document = application->newDocument();
        const AutomationError error = errorOf([&] { document->CombineFiles(c.pattern, 2, true, 1, true); });
        EXPECT_EQ(error.number(), c.number);
        EXPECT_NE(error.description().find(c.named), std::string::npos) << error.description();
    }
}

TEST_F(CombineFilesTest, SumsMatchingFilesInNameOrderWithTheReferenceHeader) {
    writeFrame("light_2.FIT", Image(16, 8, 20.0f), "30");
    writeFrame("light_1.fit", Image(16, 8, 10.0f), "60");
    writeFrame("other.fts", Image(16, 8, 1000.0f));
    const auto document = application->newDocument();
    // LIGHT_*.fit matches both light files whatever their case and leaves out other.fts. Combine
    // type 0 sums them, 10 + 20 = 30.
    document->CombineFiles(folder.file("LIGHT_*.fit"), 2, false, 0, true);
    EXPECT_FLOAT_EQ(document->imageArray().at(5, 5), 30.0f);
    EXPECT_EQ(std::get<double>(document->GetFITSKey("NCOMBINE")), 2.0);
    // EXPTIME is the sum of the exposures, 60 + 30 = 90.
    EXPECT_EQ(std::get<double>(document->GetFITSKey("EXPTIME")), 90.0);
    EXPECT_EQ(std::get<std::string>(document->GetFITSKey("OBJECT")), "M42");
    const auto report = engine::stackFiles(folder.file("*.fit"), 2, false, 0);
    // light_1.fit sorts before light_2.FIT, so it is the reference even though it was written
    // second.
    EXPECT_EQ(report.report.frames.front().name, folder.file("light_1.fit")) << "the first in name order is the reference";
}

TEST_F(CombineFilesTest, OnlyTheFileNameIsAPatternNeverTheFolder) {
    // Read as patterns, the first folder's name would match the second's.
    const std::filesystem::path odd = folder.path() / "night [x] a*b ?", lookalike = folder.path() / "night x aZb Q";
    for (const auto &[where, level] : {std::pair{odd, 10.0f}, std::pair{lookalike, 1000.0f}}) {
        std::filesystem::create_directories(where);
        // The test writer takes cfitsio's extended syntax: it writes a plain name, then the file moves.
        writeFrame("frame.fit", Image(16, 8, level));
        std::filesystem::rename(folder.file("frame.fit"), where / "light 1.fit");
    }
    const auto document = application->newDocument();
    // Only the odd folder's frame at level 10 may be combined; the lookalike's 1000 would show
    // both in the pixel and in NCOMBINE.
    document->CombineFiles((odd / "*.fit").string(), 2, false, 0, true);
    EXPECT_FLOAT_EQ(document->imageArray().at(5, 5), 10.0f);
    EXPECT_EQ(std::get<double>(document->GetFITSKey("NCOMBINE")), 1.0);
}

TEST_F(CombineFilesTest, CombineImagesLeavesOutFramesThatCannotBeAlignedAndNamesThem) {
    const int side = 256;
    const auto stars = starfield::randomStars(100, side, side, 40, 12);
    writeFrame("a.fit", starfield::render(side, side, stars, {}, {.seed = 1}));
    writeFrame("b.fit", starfield::render(side, side, stars, engine::AffineTransform::translation(3.5, -2.25), {.seed = 2}));
    // A noise frame without stars gives star matching nothing to match.
    writeFrame("noise.fit", starfield::noiseFrame(side, side, 500, 23, 3));
    std::vector<std::shared_ptr<engine::Document>> open;
    for (const char *name : {"a.fit", "b.fit", "noise.fit"}) {
        open.push_back(application->newDocument());
        open.back()->OpenFile(folder.file(name));
    }
    auto combined = application->newDocument();
    // CombineImages takes the open documents, here a.fit, b.fit and noise.fit.
    combined->CombineImages(1, true, 0, true);
    EXPECT_EQ(std::get<double>(combined->GetFITSKey("NCOMBINE")), 2.0);
    EXPECT_EQ(std::get<double>(combined->GetFITSKey("EXPTIME")), 120.0) << "a sum adds the exposures combined";
    std::string history;
    for (const std::string &card : combined->header().cards())
        if (card.rfind("HISTORY", 0) == 0)
            history += card;
    EXPECT_NE(history.find("star matching"), std::string::npos) << history;
    EXPECT_NE(history.find("Left out noise.fit"), std::string::npos) << history;
    ASSERT_EQ(combined->leftOutFrames().size(), 1u);
    EXPECT_EQ(combined->leftOutFrames()[0].name, "noise.fit");
    EXPECT_NE(combined->leftOutFrames()[0].reason.find("star"), std::string::npos) << combined->leftOutFrames()[0].reason;
    // StretchMin below StretchMax shows that the combined document received display stretch
    // values.
    EXPECT_LT(combined->StretchMin(), combined->StretchMax());

    // Without b.fit (and the combined image, itself an open document), only the reference
    // would remain: the combine fails naming what it left out.
    open[1].reset();
    combined.reset();
    const auto again = application->newDocument();
    const AutomationError error = errorOf([&] { again->CombineImages(1, true, 1, true); });
    EXPECT_EQ(error.number(), engine::err::NoAlignment);
    EXPECT_NE(error.description().find("noise.fit"), std::string::npos) << error.description();
}

/// TMPDIR set to a folder for the life of the object.
class TemporaryFolderSetting {
public:
    // Saves any TMPDIR already set before overwriting it; the destructor puts that value back, or
    // unsets TMPDIR if there was none.
    explicit TemporaryFolderSetting(const std::string &folder) {
        if (const char *old = std::getenv("TMPDIR"))
            old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetting() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // Copying is deleted so that only one object restores the variable.
    TemporaryFolderSetting(const TemporaryFolderSetting &) = delete;
    TemporaryFolderSetting &operator=(const TemporaryFolderSetting &) = delete;

private:
    // Empty when TMPDIR was unset at construction.
    std::optional<std::string> old_;
};

// Rows of a width that is no multiple of a page start anywhere within one: each mapping must
// still give exactly the rows asked for, of the slot asked for.
TEST(FrameStore, GivesBackTheRowsOfEachSlotWhereverTheyStartInAPage) {
    TemporaryFolder folder;
    const TemporaryFolderSetting setting(folder.path().string());
    // 1001 floats make 4004-byte rows, so successive row starts drift through the pages.
    constexpr int width = 1001, height = 40;
    // The value encodes slot, row and column; the largest, about 140000, is below 2^24 and so
    // exact in float.
    const auto value = [](std::size_t slot, int x, int y) { return static_cast<float>(slot * 100000 + y * 1000 + x); };
    struct Span { int first, rows; };
    engine::FrameStore store(2, width, height);
    for (std::size_t slot : {std::size_t{1}, std::size_t{0}})
        for (const Span band : {Span{24, 16}, Span{0, 8}, Span{8, 16}}) { // out of order, as resampling bands finish
            std::vector<float> rows(static_cast<std::size_t>(band.rows) * width);
            for (int y = 0; y < band.rows; ++y)
                for (int x = 0; x < width; ++x)
                    rows[static_cast<std::size_t>(y) * width + x] = value(slot, x, band.first + y);
            // Copies band.rows rows, starting at row band.first, into the given slot.
            store.putRows(slot, band.first, band.rows, rows.data());
        }
    for (std::size_t slot : {std::size_t{0}, std::size_t{1}})
        for (const Span span : {Span{0, 40}, Span{1, 1}, Span{5, 7}, Span{17, 23}, Span{39, 1}}) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << ", rows " << span.first << " + " << span.rows);
            const engine::FrameStore::MappedRows mapped = store.mapRows(slot, span.first, span.rows);
            for (int y = 0; y < span.rows; ++y)
                for (const int x : {0, 1, width / 2, width - 1})
                    ASSERT_EQ(mapped.rows()[static_cast<std::size_t>(y) * width + x], value(slot, x, span.first + y));
        }
    // Spans that start before row 0, run past row 40 or hold no rows are refused with
    // PathFileAccess.
    for (const Span span : {Span{-1, 2}, Span{39, 2}, Span{3, 0}})
        EXPECT_EQ(errorOf([&] { store.mapRows(0, span.first, span.rows); }).number(), engine::err::PathFileAccess);
}

// Aligned frames are parked in TMPDIR. A combine that cannot fit there stops before it reads a
// frame, naming the folder and the sizes, instead of failing after minutes of work.
TEST(ImageStack, ParksFramesInTmpdirAndStopsAtOnceWhenTheyCannotFit) {
    TemporaryFolder folder;
    const std::string tmpdir = folder.file("parking");
    std::filesystem::create_directories(tmpdir);
    const TemporaryFolderSetting setting(tmpdir);
    // 5000 frames of 32767 x 32767 need 21 TB, more than any disk this runs on.
    const engine::StackFrame huge{"huge.fit", 32767, 32767, {}, [] {
                                      ADD_FAILURE() << "a frame was read before the room was checked";
                                      return Image(32767, 1);
                                  },
                                  {}};
    const AutomationError full = errorOf([&] {
        // 5000 x 32767 x 32767 x 4 bytes = 21,473,525,780,000 bytes, which is 21473.5 GB counted
        // in units of 10^9.
        engine::stackFrames(std::vector<engine::StackFrame>(5000, huge), AlignMethod::None, StackMethod::Average, false);
    });
    EXPECT_EQ(full.number(), engine::err::PathFileAccess);
    for (const std::string &named : {tmpdir, std::string("21473.5 GB"), std::string("5000 frames of 32767 x 32767"),
                                     std::string("free")})
        EXPECT_NE(full.description().find(named), std::string::npos) << named << " in: " << full.description();

    const StackResult stacked = engine::stackFrames(inMemory({Image(16, 8, 10.0f), Image(16, 8, 20.0f)}),
                                                    AlignMethod::None, StackMethod::Average, false);
    EXPECT_FLOAT_EQ(stacked.image.at(3, 3), 15.0f);
    // A stack that fits must run through the parking folder and leave it empty.
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir)) << "the parked frames leave nothing behind";

    // A second setting nested inside the first points TMPDIR at a folder that does not exist.
    // Scopes unwind in reverse, so TMPDIR returns to the parking folder and then to its old value.
    const TemporaryFolderSetting missing(folder.file("no such folder"));
    const AutomationError noFolder = errorOf([&] {
        engine::stackFrames(inMemory({Image(16, 8, 10.0f), Image(16, 8, 20.0f)}), AlignMethod::None,
                            StackMethod::Average, false);
    });
    EXPECT_EQ(noFolder.number(), engine::err::PathFileAccess);
    EXPECT_NE(noFolder.description().find("no such folder"), std::string::npos) << noFolder.description();
}

// The resampling does OpenCV's bicubic warpAffine steps itself, fused with the clamp: its
// output must stay that of warpAffine followed by the clamp, to the bit, whatever the turn,
// scale, mirror, NaN pixels or band of rows.
TEST(FrameWarp, SamplesExactlyAsOpenCvsBicubicClampedToTheFourNeighbours) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(500.0f, 1500.0f);
    Image frame(97, 61);
    for (float &p : frame.pixels)
        p = level(random);
    // A hot pixel far above its neighbours, where bicubic overshoot would show.
    frame.at(40, 30) = 60000.0f;
    Image holed = frame;
    // Two NaN pixels, whose neighbourhoods must come out blank.
    holed.at(10, 10) = holed.at(50, 20) = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        double degrees, scale, tx, ty;
        bool mirrored;
    };
    const Case cases[] = {{"square-on drift", 0.01, 1.0, 3.43, -1.94, false},
                          {"turned", 29.0, 1.0, 20.0, -15.0, false},
                          {"upside down", 180.0, 1.0, 96.0, 60.0, false},
                          {"mirrored and scaled", 3.0, 1.04, 95.0, 2.0, true},
                          {"far off the frame", 0.0, 1.0, 80.5, 0.25, false}};
    for (const Case &c : cases)
        for (const Image *source : {&frame, &holed}) {
            SCOPED_TRACE(c.name);
            // m flips the matrix's first column, which multiplies source x, so mirrored cases
            // reverse x before the turn.
            const double t = c.degrees * std::acos(-1.0) / 180.0, m = c.mirrored ? -1.0 : 1.0;
            const engine::AffineTransform toReference{m * c.scale * std::cos(t), -c.scale * std::sin(t), c.tx,
                                                      m * c.scale * std::sin(t), c.scale * std::cos(t), c.ty};
            // back maps reference pixels to frame pixels, the direction warpAffine takes under
            // WARP_INVERSE_MAP.
            const engine::AffineTransform back = toReference.inverse();
            const int w = source->width, h = source->height;
            // A band height of 16 splits 61 rows into 16, 16, 16 and 13, so bands starting
            // mid-frame must sample just as the whole frame does.
            for (const int band : {h, 16}) {
                std::vector<float> expected(static_cast<std::size_t>(w) * h), warped(expected.size());
                const engine::FrameWarper warper(*source, toReference);
                for (int first = 0; first < h; first += band) {
                    const int rows = std::min(band, h - first);
                    warper.warpRows(first, rows, warped.data() + static_cast<std::size_t>(first) * w);
                    // The band's row 0 is reference row first, so the translation grows by a12
                    // times first and a22 times first.
                    const cv::Matx23d map(back.a11, back.a12, back.tx + back.a12 * first, back.a21, back.a22,
                                          back.ty + back.a22 * first);
                    cv::Mat target(rows, w, CV_32F, expected.data() + static_cast<std::size_t>(first) * w);
                    cv::warpAffine(cv::Mat(h, w, CV_32F, const_cast<float *>(source->pixels.data())), target, map,
                                   target.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
                }
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // sx, sy is where the reference pixel falls in the source frame.
                        const double sx = back.a11 * x + back.a12 * y + back.tx, sy = back.a21 * x + back.a22 * y + back.ty;
                        float &e = expected[static_cast<std::size_t>(y) * w + x];
                        if (!(sx >= -0.5 && sx < w - 0.5 && sy >= -0.5 && sy < h - 0.5))
                            continue; // blank in both; the exact edge belongs to the test above
                        // The four neighbours bracket sx, sy. The cast truncates toward zero, so
                        // positions in [-0.5, 0) use index 0, and the upper neighbour stops at the
                        // last column or row.
                        const int x0 = std::max(static_cast<int>(sx), 0), x1 = std::min(x0 + 1, w - 1);
                        const int y0 = std::max(static_cast<int>(sy), 0), y1 = std::min(y0 + 1, h - 1);
                        const float a = source->at(x0, y0), b = source->at(x1, y0), c2 = source->at(x0, y1),
                                    d = source->at(x1, y1);
                        // A NaN among the neighbours makes the expected pixel blank. Otherwise
                        // warpAffine's value is clamped into the neighbours' range, which removes
                        // bicubic overshoot.
                        if (std::isnan(a) || std::isnan(b) || std::isnan(c2) || std::isnan(d))
                            e = std::numeric_limits<float>::quiet_NaN();
                        else
                            e = std::clamp(e, std::min({a, b, c2, d}), std::max({a, b, c2, d}));
                        const float got = warped[static_cast<std::size_t>(y) * w + x];
                        if (std::isnan(e))
                            EXPECT_TRUE(std::isnan(got)) << x << ", " << y;
                        else
                            EXPECT_EQ(std::memcmp(&e, &got, sizeof e), 0) << x << ", " << y << ": " << got << " for " << e;
                    }
            }
        }
}

TEST(FrameWarp, ResamplesSmoothImagesAccuratelyWithoutRingingAroundHotPixelsAndBlanksWhatLiesOutside) {
    const auto wave = [](double x, double y) { return 1000.0 + 200.0 * std::sin(x / 7.0) * std::cos(y / 9.0); };
    Image frame = testfits::makeImage(64, 48, wave);
    frame.at(30, 20) = 60000.0f; // a hot pixel
    // The frame sees the reference 2.4 pixels to the right and 1.3 down: reference p = frame p + (2.4, 1.3).
    const Image warped = engine::warpFrame(frame, engine::AffineTransform::translation(2.4, 1.3));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // sx, sy is the frame position sampled for reference pixel x, y.
            const double sx = x - 2.4, sy = y - 1.3;
            const float v = warped.at(x, y);
            // Only the low edges can fall outside: the largest x, 63, samples 60.6 in a 64-wide
            // frame, and y = 47 samples 45.7.
            if (sx < -0.5 || sy < -0.5) {
                EXPECT_TRUE(std::isnan(v)) << "outside the frame";
            } else if (std::hypot(sx - 30, sy - 20) < 3.0) {
                // Next to the hot pixel: between the neighbours it lies among, never a dark ring.
                EXPECT_GE(v, 790.0f);
                EXPECT_LE(v, 60000.0f);
            } else if (sx > 2 && sy > 2 && sx < 61 && sy < 45) {
                // Away from the edges and the hot pixel, bicubic sampling must land within 1.5 of
                // the exact wave.
                EXPECT_NEAR(v, wave(sx, sy), 1.5);
            }
        }
}
