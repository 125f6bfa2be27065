/*
 * Checks the frame table CSV. It is written with decimal points even under a comma-decimal locale.
 * File names holding commas and quotes are quoted, absent figures are left empty, and rows end in
 * CRLF. The table reads back to the same rows. Malformed input is refused with TypeMismatch naming
 * the file and line. A failed write leaves the earlier table whole, and nightFigures takes its
 * medians as shown. The file helpers read and write in binary, so line endings compare byte for
 * byte.
 */
#include "TemporaryFolder.h"

#include "engine/automation/FrameTable.h"
#include "engine/core/AutomationError.h"
#include "engine/core/ErrorNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps \r\n from being translated, so the exact bytes are compared.
std::string contents(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The first frame's name holds a comma and quotes, so CSV quoting is needed. The second frame
// leaves stars, fwhm, roundness, matched, rms and weight unset and gives a reason that holds a
// comma.
std::vector<engine::FrameRow> twoFrames() {
    engine::FrameRow used;
    used.file = "/night/light, first \"best\".fit";
    used.stars = 212;
    used.fwhm = 2.8765;
    used.roundness = 0.912;
    used.background = 1012.345;
    used.noise = 10.5;
    used.matched = 180;
    used.rms = 0.01234;
    used.weight = 1.25;
    used.used = true;
    engine::FrameRow out;
    out.file = "/night/light2.fit";
    out.background = 5000;
    out.noise = 22;
    out.reason = "0 stars, below 50 % of the best frame's 212";
    return {used, out};
}

/// Switches the C library's number format for the test's duration, as a program in that
/// locale runs (Qt sets it from the environment).
class NumberLocale {
public:
    // setlocale with a null name returns the current name. It is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    explicit NumberLocale(const char *name) : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
        // setlocale returns null when the locale isn't installed, and the number format then stays
        // as it was.
        available_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // Puts back the earlier number format so that later tests aren't affected.
    ~NumberLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    bool available() const { return available_; }

private:
    std::string previous_;
    bool available_ = false;
};

} // namespace

TEST(FrameTable, WritesTheColumnsWithDecimalPointsInAnyLocaleAndReadsThemBack) {
    TemporaryFolder folder;
    const std::string path = folder.file("AVG_frames.csv");
    const NumberLocale german("de_DE.UTF-8");
    engine::writeFrameTable(path, twoFrames());
    // Figures are rounded to fixed widths: fwhm 2.8765 to 2.877, background 1012.345 to 1012.35,
    // rms 0.01234 to 0.0123 and weight 1.25 to 1.2500. Inner quotes are doubled. Unset stars and
    // weight print as 0 and 0.0000, while unset fwhm, roundness, matched and rms stay empty.
    EXPECT_EQ(contents(path),
              "file,stars,fwhm_px,roundness,background,noise,matched,rms_px,weight,used,reason\r\n"
              "\"/night/light, first \"\"best\"\".fit\",212,2.877,0.912,1012.35,10.500,180,0.0123,1.2500,1,\r\n"
              "/night/light2.fit,0,,,5000.00,22.000,,,0.0000,0,\"0 stars, below 50 % of the best frame's 212\"\r\n");
    const std::vector<engine::FrameRow> rows = engine::readFrameTable(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].file, "/night/light, first \"best\".fit");
    EXPECT_EQ(rows[0].stars, 212);
    // What comes back is the rounded text, 2.877, not the 2.8765 that went in.
    EXPECT_DOUBLE_EQ(rows[0].fwhm, 2.877);
    EXPECT_EQ(rows[0].matched, 180);
    EXPECT_DOUBLE_EQ(*rows[0].rms, 0.0123);
    EXPECT_TRUE(rows[0].used);
    // An empty fwhm reads as NaN, and an empty matched reads as no value.
    EXPECT_TRUE(std::isnan(rows[1].fwhm));
    EXPECT_FALSE(rows[1].matched.has_value());
    EXPECT_FALSE(rows[1].used);
    EXPECT_EQ(rows[1].reason, "0 stars, below 50 % of the best frame's 212");
}

TEST(FrameTable, RefusesWhatIsNotSuchATableNamingFileAndLine) {
    TemporaryFolder folder;
    const std::string header = "file,stars,fwhm_px,roundness,background,noise,matched,rms_px,weight,used,reason\n";
    struct Case {
        const char *what;
        std::string text;
        int number;
        const char *detail;
    };
    const Case cases[] = {
        {"empty", "", engine::err::TypeMismatch, "line 1: the file is empty"},
        {"other columns", "a,b\n", engine::err::TypeMismatch, "line 1: not a frame table"},
        {"a word for a number", header + "a.fit,many,2,0.9,100,10,,,1,1,\n", engine::err::TypeMismatch,
         "line 2: stars \"many\" is not a number"},
        {"decimal comma", header + "a.fit,20,2,0.9,100,\"10,5\",,,1,1,\n", engine::err::TypeMismatch,
         "line 2: noise \"10,5\" is not a number"},
        {"a field short", header + "a.fit,20,2,0.9,100,10,,,1,1\n", engine::err::TypeMismatch,
         "line 2: 10 fields where 11 belong"},
        {"used neither", header + "a.fit,20,2,0.9,100,10,,,1,yes,\n", engine::err::TypeMismatch,
         "line 2: used \"yes\" is neither 1 nor 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("table.csv");
        write(path, c.text);
        try {
            engine::readFrameTable(path);
            ADD_FAILURE() << "accepted";
        } catch (const engine::AutomationError &error) {
            EXPECT_EQ(error.number(), c.number);
            // The description must hold both the path and the line detail.
            EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
            EXPECT_NE(error.description().find(c.detail), std::string::npos) << error.description();
        }
    }
    try {
        engine::readFrameTable(folder.file("missing.csv"));
        ADD_FAILURE() << "accepted";
    } catch (const engine::AutomationError &error) {
        // A missing file raises FileNotFound, not TypeMismatch.
        EXPECT_EQ(error.number(), engine::err::FileNotFound);
    }
}

TEST(FrameTable, AFailedWriteLeavesTheEarlierTableWhole) {
    TemporaryFolder folder;
    const std::string path = folder.file("AVG_frames.csv");
    engine::writeFrameTable(path, twoFrames());
    const std::string before = contents(path);
    // A folder squatting on the temporary name makes the write fail before the rename.
    std::filesystem::create_directory(folder.file(".AVG_frames.csv.tmp"));
    // Without the failure, the empty table would have replaced both rows.
    EXPECT_THROW(engine::writeFrameTable(path, {}), engine::AutomationError);
    EXPECT_EQ(contents(path), before);
}

// The fifth frame is unused but still counts toward the medians. Skipping the NaN leaves fwhm 2,
// 3, 4 and 10, whose median is 3.5. Backgrounds 1000..1004 give 1002. The best star count, 104,
// also comes from the unused frame. Four frames are marked used.
TEST(FrameTable, NightFiguresTakeMediansOverEveryFrameAndTheNoiseAsTheLeastSpread) {
    std::vector<engine::FrameRow> rows(5);
    const double fwhms[] = {2, 3, 4, NAN, 10};
    for (int i = 0; i < 5; ++i) {
        rows[i].fwhm = fwhms[i];
        rows[i].roundness = 0.9;
        rows[i].stars = 100 + i;
        rows[i].background = 1000 + i; // spread of 1.5 ADU, below the noise of 10
        rows[i].noise = 10;
        rows[i].used = i != 4;
    }
    const engine::NightFigures night = engine::nightFigures(rows);
    EXPECT_DOUBLE_EQ(night.medianFwhm, 3.5);
    EXPECT_DOUBLE_EQ(night.medianBackground, 1002);
    EXPECT_DOUBLE_EQ(night.backgroundSigma, 10);
    EXPECT_EQ(night.bestStars, 104);
    EXPECT_EQ(night.used, 4);
}
