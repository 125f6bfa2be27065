/*
 * Tests bad-pixel maps. A map file lists one "x y" pair per line, and '#' comments and blank lines
 * are skipped. Listed pixels are repaired from the median of their good neighbours, and a map can
 * be written from a dark frame. Errors are AutomationError numbers caught through
 * proc::errorNumber, and their descriptions must name the file. pairsOf turns positions into pairs
 * so that lists compare directly.
 */
#include "ProcessingFixtures.h"
#include "TemporaryFolder.h"

#include "engine/processing/BadPixelMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using engine::Image;
using engine::PixelPosition;

namespace {

void writeText(const std::string &path, const std::string &text) {
    // Binary mode keeps "\r\n" exactly as written, so CRLF line ends reach the reader unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::pair<int, int>> pairsOf(const std::vector<PixelPosition> &positions) {
    std::vector<std::pair<int, int>> pairs;
    for (const auto &p : positions)
        pairs.emplace_back(p.x, p.y);
    return pairs;
}

} // namespace

TEST(BadPixelMap, ReadsPairsSkippingCommentsAndBlankLines) {
    TemporaryFolder folder;
    const std::string path = folder.file("Map1.map");
    // Mixes CRLF ends, a trailing comment, leading spaces and a tab, and a line of spaces only.
    writeText(path, "# hot pixels of camera A\r\n3 4\r\n\r\n  0 0   # corner\r\n\t9 5\r\n   \r\n");
    const std::vector<std::pair<int, int>> expected{{3, 4}, {0, 0}, {9, 5}};
    EXPECT_EQ(pairsOf(engine::readBadPixelMap(path, 10, 6)), expected);
}

TEST(BadPixelMap, RejectsMissingFilesAndLinesThatAreNotTwoPixelsInside) {
    TemporaryFolder folder;
    struct Case {
        const char *line;
        int error;
    };
    // The map is for a 10 x 6 image, so x must be 0 to 9 and y 0 to 5. Too few or too many
    // numbers, non-integers, negatives, x=10 and y=6 are all refused; only "3 4" passes.
    const Case cases[] = {
        {"5", 13}, {"5 2 1", 13}, {"a b", 13}, {"1.5 2", 13}, {"-1 0", 13}, {"10 0", 13}, {"0 6", 13}, {"3 4", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string path = folder.file("bad.map");
        // The line under test is always the third, after a comment and one good pair.
        writeText(path, "# header\n1 1\n" + std::string(c.line) + "\n");
        std::string description;
        EXPECT_EQ(proc::errorNumber([&] { engine::readBadPixelMap(path, 10, 6); }, &description), c.error);
        if (c.error) {
            EXPECT_NE(description.find(path + ", line 3"), std::string::npos) << description;
        }
    }
    const std::string missing = folder.file("Map9.map");
    std::string description;
    // A missing file gives a different number, 53, and its description must name the path.
    EXPECT_EQ(proc::errorNumber([&] { engine::readBadPixelMap(missing, 10, 6); }, &description), 53);
    EXPECT_NE(description.find(missing), std::string::npos) << description;
}

TEST(BadPixelMap, ListedPixelsTakeTheMedianOfTheirGoodNeighbours) {
    Image image(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            image.at(x, y) = static_cast<float>(10 * y + x);
    image.at(2, 2) = 5000.0f;                                   // listed, next to another listed pixel
    image.at(3, 2) = -300.0f;                                   // listed
    image.at(1, 1) = std::numeric_limits<float>::quiet_NaN();   // blank: no good neighbour
    image.at(0, 4) = 9000.0f;                                   // listed corner
    engine::repairBadPixels(image, {{2, 2}, {3, 2}, {0, 4}});
    // (2,2): 12 13 21 31 32 33, without (1,1) blank and (3,2) listed -> (21 + 31) / 2.
    EXPECT_EQ(image.at(2, 2), 26.0f);
    // (3,2): 12 13 14 24 32 33 34, without (2,2) listed -> 24.
    EXPECT_EQ(image.at(3, 2), 24.0f);
    // (0,4): 30 31 41 -> 31.
    EXPECT_EQ(image.at(0, 4), 31.0f);
    // A blank pixel that is not listed is left blank.
    EXPECT_TRUE(std::isnan(image.at(1, 1)));
}

TEST(BadPixelMap, ClustersReachFartherForGoodNeighbours) {
    // For the centre of the 3 x 3 cluster, all eight neighbours are listed. An exact result of 100
    // there shows that the search reaches farther out for good pixels.
    Image image(9, 9, 100.0f);
    std::vector<PixelPosition> cluster;
    for (int y = 3; y <= 5; ++y)
        for (int x = 3; x <= 5; ++x) {
            image.at(x, y) = 60000.0f;
            cluster.push_back({x, y});
        }
    engine::repairBadPixels(image, cluster);
    EXPECT_EQ(proc::maxDifference(image, Image(9, 9, 100.0f)), 0.0);
}

TEST(BadPixelMap, MapFromADarkListsItsHotPixelsAndRepairsThem) {
    TemporaryFolder folder;
    // The noise sigma is 12, so the 200 added below is over 16 sigmas.
    Image dark = proc::noiseImage(128, 96, 300.0, 12.0);
    const std::vector<std::pair<int, int>> hot{{0, 0}, {64, 10}, {5, 70}, {127, 95}}; // row by row
    for (const auto &[x, y] : hot)
        dark.at(x, y) += 200.0f; // well above 5 sigmas (60)
    // A blank pixel in the dark must not be listed.
    dark.at(30, 30) = std::numeric_limits<float>::quiet_NaN();
    const std::string path = folder.file("Map2.map");
    // Returns the number of pixels listed: the four hot ones.
    EXPECT_EQ(engine::writeBadPixelMapFromDark(dark, path), 4);
    const auto listed = engine::readBadPixelMap(path, 128, 96);
    // The file lists the pixels row by row, in the same order as hot.
    EXPECT_EQ(pairsOf(listed), hot);
    // Only Map2.map remains in the folder after writing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";

    engine::repairBadPixels(dark, listed);
    for (const auto &[x, y] : hot)
        EXPECT_NEAR(dark.at(x, y), 300.0, 40.0) << x << "," << y;

    std::string description;
    const std::string unwritable = folder.file("no-such-folder/Map3.map");
    // Writing into a folder that does not exist gives 75, and the description names the path.
    EXPECT_EQ(proc::errorNumber([&] { engine::writeBadPixelMapFromDark(dark, unwritable); }, &description), 75);
    EXPECT_NE(description.find(unwritable), std::string::npos) << description;
}
