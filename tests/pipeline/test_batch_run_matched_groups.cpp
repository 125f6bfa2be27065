/*
 * Tests batch runs with calibration-group matching turned on and off, using synthetic FITS frames
 * whose levels make a wrong set of masters show in the saved pixels. SetUp writes a bias, a dark
 * and a flat frame for each of three groups, plus a group file for each in the program's home
 * folder. Each test then writes lights, points the main window at one group file and the folders,
 * and runs. Each light equals its group's dark plus signal(index, x, y) times the group's
 * normalised flat, and calibrationError compares each saved output with that signal.
 */
#include "TestProgram.h"
#include "fits/SyntheticFits.h"

#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "pipeline/BatchRun.h"
#include "state/StatusLog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Size in pixels of every frame and light these tests write; normalisedFlat and calibrationError
// both rely on it.
constexpr int kWidth = 12, kHeight = 8;

// One calibration group with frames whose levels tell its masters from the others'.
struct GroupFrames {
    const char *name;
    // Seconds, written as EXPTIME on the group's frames and on every light built for it; A and B
    // share a filter but differ here, so exposure alone tells them apart.
    double exposure;
    // Written quoted as FILTER; A and C share an exposure but differ here, so filter alone tells
    // them apart.
    const char *filter;
    double bias;         // bias level
    double darkCurrent;  // dark minus bias, at the group's exposure
    std::function<double(int x, int y)> flat; // flat signal above the bias
};

// Every group uses -20 as CCD-TEMP and has no binning card. Each group's bias, dark current and
// flat shape differ, so a light calibrated with another group's masters misses its signal by far
// more than the 0.5 tolerance.
const GroupFrames kGroups[] = {
    {"A_-20_1x1_300", 300, "Ha", 100, 50, [](int x, int) { return 1000.0 * (0.8 + 0.04 * x); }},
    {"B_-20_1x1_60", 60, "Ha", 200, 10, [](int, int y) { return 2000.0 * (0.7 + 0.08 * y); }},
    {"C_-20_1x1_300", 300, "OIII", 300, 70, [](int x, int y) { return 1500.0 * (1.3 - 0.03 * x - 0.02 * y); }},
};

// Scales the group's flat so its mean over the whole frame is 1. For group A the factor 0.8 +
// 0.04x has mean 0.8 + 0.04 * 5.5 = 1.02 over x = 0..11, so the mean is 1020 and pixel x = 0 gives
// 800 / 1020, about 0.784.
double normalisedFlat(const GroupFrames &group, int x, int y) {
    // The full-frame sum is recomputed on every call; at 96 pixels per frame this stays cheap.
    double sum = 0.0;
    for (int fy = 0; fy < kHeight; ++fy)
        for (int fx = 0; fx < kWidth; ++fx)
            sum += group.flat(fx, fy);
    return group.flat(x, y) / (sum / (kWidth * kHeight));
}

// The calibrated value expected for light number index: 500 + 10 * index plus a 0..6 ripple. For
// example, index 3 at (3, 4) gives 530 + 7 % 7 = 530. The 10-unit step keeps different lights'
// expected outputs apart.
double signal(int index, int x, int y) {
    return 500.0 + 10.0 * index + (x + y) % 7;
}

// Each test gets a fresh TestProgram, its folders and all three groups' frames before it writes
// any lights.
class MatchedRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Must run before any folder or file is made, since the folders are created under test.dir
        // and the group files under test.home.
        test.prepareWithoutStartup();
        // frames holds the groups' raw frames, in the lights, out the calibrated files, and
        // combined the combine output.
        for (const char *folder : {"frames", "in", "out", "combined"})
            QDir(test.dir.path()).mkpath(QString::fromLatin1(folder));
        for (const GroupFrames &group : kGroups)
            writeGroup(group);
    }

    // Native separators plus a trailing separator, so callers can append a file name directly and
    // the string matches what the window's path fields are given.
    QString folder(const char *name) const {
        return QDir::toNativeSeparators(test.path(QString::fromLatin1(name))) + QDir::separator();
    }

    void writeFrame(const QString &path, const std::function<double(int, int)> &pixel,
                    const std::vector<testfits::Card> &cards) {
        // -32 makes a floating-point FITS image, so fractional levels such as the normalised flat
        // survive exactly.
        testfits::writeFits(path.toStdString(), testfits::makeImage(kWidth, kHeight, pixel), -32, cards);
    }

    void writeGroup(const GroupFrames &group) {
        const QString name = QString::fromLatin1(group.name);
        const QString frames = folder("frames") + name;
        // std::to_string prints six decimals, for example "300.000000"; writeLight formats EXPTIME
        // the same way, so lights and frames carry the same text.
        const std::string exposure = std::to_string(group.exposure);
        // Header cards shared by the group's three frames; only IMAGETYP changes. String values
        // are wrapped in single quotes as FITS requires.
        const auto cards = [&](const char *type) {
            return std::vector<testfits::Card>{{"IMAGETYP", std::string("'") + type + "'"},
                                               {"EXPTIME", exposure},
                                               {"CCD-TEMP", "-20"},
                                               {"FILTER", std::string("'") + group.filter + "'"}};
        };
        writeFrame(frames + "_bias.fit", [&](int, int) { return group.bias; }, cards("BIAS"));
        // The dark frame includes the bias, so the dark current is the dark minus the bias.
        writeFrame(frames + "_dark.fit", [&](int, int) { return group.bias + group.darkCurrent; }, cards("DARK"));
        // The flat frame carries no dark current, only the bias plus the group's flat shape.
        writeFrame(frames + "_flat.fit", [&](int x, int y) { return group.bias + group.flat(x, y); }, cards("FLAT"));
        // The group file sits directly in the home folder, named after the group, which is where
        // selectGroupAndFolders looks for it.
        QFile file(test.home + name + QStringLiteral(".dat"));
        // ASSERT_TRUE in a void helper ends only this helper; the test itself continues, and the
        // failure is still recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Group file text with CRLF line ends, one section per frame kind, each listing the full
        // path of that group's single frame, encoded as Latin-1.
        file.write(("[group: " + name + "]\r\n[scale: 0|0|1]\r\n[bias]\r\n" + frames + "_bias.fit\r\n[dark]\r\n" +
                    frames + "_dark.fit\r\n[flat]\r\n" + frames + "_flat.fit\r\n[endgroup]\r\n\r\n")
                       .toLatin1());
    }

    // A light of `group` that calibrates to signal(index, x, y) with that group's masters.
    void writeLight(const QString &name, int index, const GroupFrames &group, std::vector<testfits::Card> extra = {}) {
        // The light's own cards are appended after any extra ones. CCD-TEMP -19.8 is close to the
        // groups' -20 but not equal, and the log shows it as "-19.8 C for -20".
        extra.insert(extra.end(), {{"IMAGETYP", "'Light Frame'"},
                                   {"EXPTIME", std::to_string(group.exposure)},
                                   {"CCD-TEMP", "-19.8"},
                                   {"FILTER", std::string("'") + group.filter + "'"}});
        writeFrame(folder("in") + name,
                   [&](int x, int y) {
                       // The group's dark level plus the signal shaped by its normalised flat;
                       // with this group's masters, subtracting the dark and dividing by the
                       // normalised flat gives back signal(index, x, y).
                       return group.bias + group.darkCurrent + signal(index, x, y) * normalisedFlat(group, x, y);
                   },
                   extra);
    }

    void selectGroupAndFolders(const QString &groupFile) {
        Program &program = *test.program;
        MainWindow &window = *program.frmControl;
        // Listing the home folder fills the group list; selecting the row whose name equals
        // groupFile loads that group. If no row matches, nothing is selected.
        window.File1->setPath(test.home);
        for (int row = 0; row < window.File1->count(); ++row)
            if (window.File1->fileName(row) == groupFile)
                window.File1->setCurrentRow(row);
        window.File2->setPath(folder("in"));
        // Every light in the input folder is selected, so all lights written before this call take
        // part in the run.
        window.File2->selectAll();
        window.Text2->setText(folder("in"));
        window.Text1->setText(folder("out"));
        window.txtCombineFolder->setText(folder("combined"));
        // The combine folder is set both in the text field and in program state.
        program.state.combineOutputFolder = folder("combined");
    }

    // The click only schedules the run on Timer1; startRun then performs it at once, so the run
    // has finished when process returns.
    void process() {
        processClicked(*test.program);
        // On failure this returns from process without starting the run.
        ASSERT_TRUE(test.program->frmControl->Timer1->isActive());
        startRun(*test.program);
    }

    // Largest absolute difference between a saved output and signal(index, ...), or INFINITY when
    // the file reads back with another size, so a wrong size always fails EXPECT_LE.
    double calibrationError(const QString &file, int index) const {
        int width = 0, height = 0;
        const std::vector<double> pixels =
            testfits::readPixelsWithCfitsio((folder("out") + file).toStdString(), &width, &height);
        if (width != kWidth || height != kHeight)
            return INFINITY;
        double worst = 0.0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                worst = std::max(worst, std::abs(pixels[std::size_t(y * kWidth + x)] - signal(index, x, y)));
        return worst;
    }

    // Owns the program, its temporary folders and the recorded dialogs; SetUp prepares it.
    TestProgram test;
};

// With matching on, each light must use the group its headers fit, whatever group is selected, and
// a light that fits no group must be skipped.
TEST_F(MatchedRun, CalibratesEachLightWithTheMastersOfItsOwnGroup) {
    writeLight(QStringLiteral("n1.fit"), 0, kGroups[0]);
    writeLight(QStringLiteral("n2.fit"), 1, kGroups[1]);
    writeLight(QStringLiteral("n3.fit"), 2, kGroups[2]);
    writeLight(QStringLiteral("n4.fit"), 3, kGroups[0]);
    // Group A's exposure and filter but binned 2x2; no group is binned 2, so this light must be
    // skipped.
    writeLight(QStringLiteral("n5.fit"), 4, kGroups[0], {{"XBINNING", "2"}, {"YBINNING", "2"}});
    // B is selected on purpose, so lights n1, n3 and n4 only calibrate if the run switches groups.
    selectGroupAndFolders(QStringLiteral("B_-20_1x1_60.dat"));
    Program &program = *test.program;
    // Turns on group matching for this run; the second test leaves it off.
    program.frmControl->options_match_groups->setChecked(true);
    // Loading each light's group must not open the group commands the run has locked.
    bool propertiesOpenDuringRun = false;
    // The flag is checked on every status-log change, the log being updated as each light is
    // processed.
    QObject::connect(program.frmControl->txtStatusMsgs, &QPlainTextEdit::textChanged, [&] {
        propertiesOpenDuringRun |= program.state.runInProgress && program.frmControl->Command3->isEnabled();
    });
    process();
    EXPECT_FALSE(propertiesOpenDuringRun);

    // Only four outputs: n5 was not saved.
    EXPECT_EQ(QDir(folder("out")).entryList(QDir::Files, QDir::Name),
              (QStringList{"n1_CAL.fit", "n2_CAL.fit", "n3_CAL.fit", "n4_CAL.fit"}));
    // Light n(index + 1) was built with signal index, so a match within 0.5 shows it used its own
    // group's masters.
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_LE(calibrationError(QStringLiteral("n%1_CAL.fit").arg(index + 1), index), 0.5);
    }

    const QString log = statuslog::text(program);
    EXPECT_TRUE(log.startsWith(QStringLiteral(
        "Processing image #1 of 5...\r\n"
        "Calibration group A_-20_1x1_300: setting calibration frames...done.\r\n"
        "Creating master bias from 1 input files...saved.\r\n"
        "Creating master dark from 1 input files...saved.\r\n"
        "Creating master flat from 1 input files...saved.\r\n"
        "Processing image #1 of 5... group A_-20_1x1_300 (bin 1, -19.8 C for -20, 300 s, filter Ha)... "
        "calibrating... done...")))
        << log.toStdString();
    // Back to the first group: its calibration set comes back, its masters are not built again.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Processing image #4 of 5...\r\n"
        "Calibration group A_-20_1x1_300: setting calibration frames...done.\r\n"
        "Processing image #4 of 5... group A_-20_1x1_300 (bin 1, -19.8 C for -20, 300 s, filter Ha)...")))
        << log.toStdString();
    // One master bias per group: three groups give 3, even though group A is used by three lights.
    EXPECT_EQ(log.count(QStringLiteral("Creating master bias")), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("group B_-20_1x1_60 (bin 1, -19.8 C for -20, 60 s, filter Ha)...")));
    EXPECT_TRUE(log.contains(QStringLiteral("group C_-20_1x1_300 (bin 1, -19.8 C for -20, 300 s, filter OIII)...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Processing image #5 of 5... n5.fit skipped: no group with bin 2.")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("Processing completed. 1 image skipped, not calibrated.")))
        << log.toStdString();
    // The skipped count shown in the final log line must also be kept in state.
    EXPECT_EQ(program.state.imagesSkipped, 1);

    // Exactly one dialog for the whole run, listing every skipped light with its reason.
    ASSERT_EQ(test.dialogs.messages.size(), 1u) << test.dialogs.lastMessage().toStdString();
    EXPECT_EQ(test.dialogs.lastMessage(),
              QStringLiteral("These images were not calibrated and not saved, since no calibration group matches "
                             "them:\r\n\r\nn5.fit: no group with bin 2"));
    // Each group's masters are saved in the home folder as <group>_master_<kind>.fit.
    for (const GroupFrames &group : kGroups)
        for (const char *kind : {"BIAS", "DARK", "FLAT"})
            EXPECT_TRUE(QFileInfo::exists(test.home + QString::fromLatin1(group.name) + "_master_" + kind + ".fit"))
                << group.name << " " << kind;

    // The group selected in the group list is the loaded group again.
    EXPECT_EQ(program.state.activeGroup, QStringLiteral("B_-20_1x1_60"));
    // The group editor shows B's 60 s exposure again, so the selected group's settings are
    // reloaded as well as its name.
    EXPECT_EQ(program.frmDetails->Text2->text(), QStringLiteral("60"));
}

// Without the matching option, the selected group's masters are applied to every light, whatever
// its headers say.
TEST_F(MatchedRun, UntickedTheSelectedGroupCalibratesEveryLight) {
    writeLight(QStringLiteral("n1.fit"), 0, kGroups[0]);
    writeLight(QStringLiteral("n2.fit"), 1, kGroups[1]);
    // A is selected, so n1 matches and n2, built on B's levels, does not.
    selectGroupAndFolders(QStringLiteral("A_-20_1x1_300.dat"));
    process();
    Program &program = *test.program;
    EXPECT_EQ(QDir(folder("out")).entryList(QDir::Files, QDir::Name), (QStringList{"n1_CAL.fit", "n2_CAL.fit"}));
    EXPECT_LE(calibrationError(QStringLiteral("n1_CAL.fit"), 0), 0.5);
    // The 60 s light took the 300 s group's masters, as the selected group calibrates all.
    EXPECT_GT(calibrationError(QStringLiteral("n2_CAL.fit"), 1), 10.0);
    // No skipped-images note is appended, since nothing is skipped without matching.
    EXPECT_TRUE(statuslog::text(program).endsWith(QStringLiteral("Processing completed.")));
    EXPECT_EQ(program.state.imagesSkipped, 0);
}

} // namespace
