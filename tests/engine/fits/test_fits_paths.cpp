// File names as users make them: blanks, letters outside ASCII, quotes, shell and cfitsio
// syntax characters, and folders reached through a link.
#include "TemporaryFolder.h"

#include "engine/automation/Document.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

#include <filesystem>

using engine::Document;

namespace {

// Lists every file and folder under `folder`, recursing into subfolders, as paths relative to it.
// Folders appear as entries of their own, e.g. both "in ü $x" and "in ü $x/M 42 light.fit". The
// list is sorted so a comparison with an expected list does not depend on the order the iterator
// walks the disk.
std::vector<std::string> entries(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FitsPaths, AnyNameOpensAndSavesUnderExactlyThatName) {
    // Each name would break if any layer treated it as shell text, a printf format, cfitsio
    // extended syntax (leading '!', brackets, "mem:", ".gz") or a plain byte string, so each must
    // open and save under exactly these characters.
    const char *names[] = {
        "M 42 light.fit", "Ørsted Ñandú 北斗.fit", "it's \"quoted\".fit", "$(rm -rf x); `ls` | & *.fit",
        "!leading bang.fit", "brackets[1].fit", "mem:\\\\ -.fit", "percent %s %n.fit", "file.fit.gz",
    };
    TemporaryFolder folder;
    // The folder names carry the same hazards, so the full path is tested as well as the last
    // part.
    const auto input = folder.path() / "in ü $x";
    const auto output = folder.path() / "out 'ü' (1)";
    std::filesystem::create_directories(input);
    std::filesystem::create_directories(output);
    // The test support's cfitsio writer takes cfitsio's extended file-name syntax, so it only
    // ever sees plain names: the odd names are made by copying.
    const std::string plain = folder.file("plain.fit");
    testfits::writeFits(plain, testfits::makeImage(5, 4, [](int x, int y) { return x + 5 * y; }), 16,
                        {{"EXPTIME", "60"}}, 32768);
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const std::string source = (input / name).string();
        // copy_file throws if the target exists; the names are all different, so each round makes
        // a new file.
        std::filesystem::copy_file(plain, source);
        Document document;
        document.OpenFile(source);
        // EXPTIME reads back as 60.0 only if the header really came from the copied file.
        EXPECT_EQ(document.GetFITSKey("EXPTIME"), engine::FitsValue(60.0));
        const std::string target = (output / name).string();
        document.SaveFile(target, 3, false, 1);
        const std::string check = folder.file("check.fit");
        // The saved file is read through a plain copy because cfitsio would parse the odd name as
        // its own syntax. overwrite_existing is kept although check.fit is removed each round.
        std::filesystem::copy_file(target, check, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(testfits::readPixelsWithCfitsio(check), testfits::readPixelsWithCfitsio(plain));
        std::filesystem::remove(check);
        // The display name is the bare file name, with no folder and no altered characters.
        EXPECT_EQ(document.DisplayName(), name);
    }
    // Each name appears twice, once per folder, plus the two folders and plain.fit; check.fit is
    // removed in the loop, so any further entry means something was written elsewhere.
    std::vector<std::string> expected;
    for (const char *name : names) {
        expected.push_back((std::filesystem::path("in ü $x") / name).string());
        expected.push_back((std::filesystem::path("out 'ü' (1)") / name).string());
    }
    expected.push_back("in ü $x");
    expected.push_back("plain.fit");
    expected.push_back("out 'ü' (1)");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(folder.path()), expected) << "a file was written outside the chosen folders";
}

TEST(FitsPaths, SavingThroughALinkedFolderWritesOnlyIntoItsTarget) {
    TemporaryFolder folder;
    const auto real = folder.path() / "real output";
    std::filesystem::create_directories(real);
    const auto link = folder.path() / "linked output";
    std::filesystem::create_directory_symlink(real, link);

    Document document;
    const std::string source = folder.file("light.fit");
    testfits::writeFits(source, testfits::makeImage(3, 3, [](int x, int) { return x; }), 16);
    document.OpenFile(source);
    document.SaveFile((link / "light_CAL.fit").string(), 3, false, 1);
    // Saving again replaces the file inside the target; the link stays a link.
    document.SaveFile((link / "light_CAL.fit").string(), 3, false, 1);

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Only the one file may be in the target, so neither save may leave a temporary file behind.
    EXPECT_EQ(entries(real), std::vector<std::string>{"light_CAL.fit"});
    EXPECT_EQ(testfits::readPixelsWithCfitsio((real / "light_CAL.fit").string()),
              testfits::readPixelsWithCfitsio(source));
    // recursive_directory_iterator does not follow directory links by default, so "linked output"
    // is one entry and the saved file is listed only under "real output".
    EXPECT_EQ(entries(folder.path()),
              (std::vector<std::string>{"light.fit", "linked output", "real output", "real output/light_CAL.fit"}));
}
