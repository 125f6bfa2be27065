/*
 * Runs the program's executable as a child process in command-line mode and checks it against the
 * same Night run through the window. Host gives the child its own HOME, XDG config and data
 * folders and removes every display variable. CommandLineNight moves the group file and a settings
 * store into those folders first. Tests compare exit codes, which are 0 on completion, 2 for
 * refused arguments, 3 when the lock is held and 4 when a light matches no group. They also
 * compare stdout log lines, stderr messages, written files and masters, and whether the settings
 * file was left byte for byte unchanged.
 */
#include "NightFixture.h"
#include "engine/SeeingNight.h"
#include "engine/automation/FrameTable.h"

#include "forms/GroupEditorWindow.h"
#include "groups/FrameKind.h"
#include "groups/GroupFile.h"
#include "state/SettingsStore.h"
#include "toolkit/Version.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The group name is the four editor fields joined by underscores, as the constructor sets them:
// "M42", "-20", "1x1" and "300".
const QString kGroup = QStringLiteral("M42_-20_1x1_300");

// A file that cannot be opened reads as empty, so a missing settings file and an empty one compare
// equal.
QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The morvane executable's world inside a test's temporary folder: its own home, settings
/// folder (XDG_CONFIG_HOME) and data folder (XDG_DATA_HOME), and no display at all.
class Host {
public:
    // exitCode stays -1 when the child timed out or crashed; run() has already recorded a failure
    // in that case.
    struct Result {
        int exitCode = -1;
        QString out, err;
    };

    // All three folders exist before any run, so the child finds HOME and its settings and data
    // folders in place.
    explicit Host(const QString &root) : root_(root) {
        for (const QString &folder : {dataFolder(), settingsFolder(), root_ + QStringLiteral("/home")})
            QDir().mkpath(folder);
    }

    QString dataFolder() const { return root_ + QStringLiteral("/data/morvane/"); }
    QString settingsFolder() const { return root_ + QStringLiteral("/config/morvane/"); }
    QString settingsFile() const { return settingsFolder() + QStringLiteral("morvane.ini"); }

    // The child inherits the test's environment, minus QT_QPA_PLATFORM, DISPLAY and
    // WAYLAND_DISPLAY, so it has no display. HOME and both XDG folders are redirected under root_.
    // It gets 120000 ms (two minutes). On a timeout or abnormal exit it is killed and reaped, and
    // the default Result is returned with empty streams.
    Result run(const QStringList &arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), root_ + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root_ + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root_ + QStringLiteral("/data"));
        QProcess process;
        process.setProcessEnvironment(environment);
        // The path comes from a build-time macro holding the executable's location.
        process.start(QStringLiteral(MORVANE_EXECUTABLE), arguments);
        Result result;
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "morvane did not finish normally: " << process.readAllStandardError().toStdString();
            return result;
        }
        result.exitCode = process.exitCode();
        // Both streams are decoded with the local 8-bit codec and read only after the child has
        // finished.
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

private:
    QString root_;
};

/// A night whose group is also saved as the group file kGroup in the executable's data
/// folder, with a settings store that holds this version (so no reset is offered).
struct CommandLineNight {
    // Fills the group editor and writes the group file into the window's home. It then copies the
    // file into the host's data folder and removes the original, so only the child's data folder
    // keeps it. The settings store is destroyed at the end of this constructor, which is when it
    // writes the stored values.
    explicit CommandLineNight(int lights) : night(lights), host(night.test.path(QStringLiteral("host"))) {
        GroupEditorWindow &editor = *night.program().frmDetails;
        editor.Text5->setText(QStringLiteral("M42"));
        editor.Text1->setText(QStringLiteral("-20"));
        editor.Combo1->setCurrentText(QStringLiteral("1x1"));
        editor.Text2->setText(QStringLiteral("300"));
        writeGroupFile(night.program());
        const QString fileName = kGroup + QStringLiteral(".dat");
        // If the copy fails, the test goes on, but later --group runs will not find the group
        // file.
        EXPECT_TRUE(QFile::copy(night.test.home + fileName, host.dataFolder() + fileName));
        QFile::remove(night.test.home + fileName);

        SettingsStore settings(host.settingsFolder());
        settings.saveSetting(QStringLiteral("morvane"), QStringLiteral("Init"), QStringLiteral("Version"),
                             programVersion());
        settings.saveSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QStringLiteral("activeGroup"), kGroup);
    }

    // The folder is returned with native separators and a trailing separator, so callers append
    // file names directly, as in output + name.
    QString makeFolder(const QString &name) const {
        QDir().mkpath(night.test.path(name));
        return QDir::toNativeSeparators(night.test.path(name)) + QDir::separator();
    }

    Night night;
    Host host;
};

// The window calibrates three lights first, and the child then runs the same group and input into
// fresh folders. File names and every pixel must match. The masters must land in the child's data
// folder, the lock file must be gone afterwards, and --list-groups must report all three masters
// as created.
TEST(CommandLineRun, CalibratesTheNightAsTheWindowDoesWithoutADisplay) {
    CommandLineNight setup(3);
    Night &night = setup.night;
    night.process();
    const QStringList windowFiles = night.outputFiles();
    ASSERT_EQ(windowFiles.size(), 3);

    const QString output = setup.makeFolder(QStringLiteral("cli-out"));
    const QString combined = setup.makeFolder(QStringLiteral("cli-combined"));
    // This snapshot is taken before the run, so the later comparison shows the run wrote no
    // options back.
    const QByteArray storedSettings = contentsOf(setup.host.settingsFile());
    const Host::Result result =
        setup.host.run({QStringLiteral("--run"), QStringLiteral("--group"), kGroup, QStringLiteral("--input"),
                        night.inputFolder, QStringLiteral("--output"), output, QStringLiteral("--combine-output"),
                        combined});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    // The log as it grew: every set on a line of its own, appended pieces on the line they continue.
    EXPECT_TRUE(result.out.contains(QStringLiteral(
        "\nProcessing image #3 of 3... calibrating... done...\nFinding brightest pixel...value is 526; no stretch..."
        "\nSaving as M42_003_CAL.fit... - saved...\n")))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.endsWith(QStringLiteral("\nProcessing completed.\n"))) << result.out.toStdString();

    EXPECT_EQ(QDir(output).entryList(QDir::Files, QDir::Name), windowFiles);
    for (const QString &name : windowFiles) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(testfits::readPixelsWithCfitsio((output + name).toStdString()),
                  testfits::readPixelsWithCfitsio((night.outputFolder + name).toStdString()));
    }
    EXPECT_LT(night.calibrationError(output + QStringLiteral("M42_002_CAL.fit"), 1), 1.0);
    for (const char *kind : {"BIAS", "DARK", "FLAT"})
        EXPECT_TRUE(QFile::exists(setup.host.dataFolder() + kGroup + QStringLiteral("_master_") +
                                  QLatin1String(kind) + QStringLiteral(".fit")))
            << kind;
    EXPECT_EQ(contentsOf(setup.host.settingsFile()), storedSettings) << "a run from the command line saved options";
    EXPECT_FALSE(QFile::exists(setup.host.dataFolder() + QStringLiteral("morvane.lock")));

    const Host::Result groups = setup.host.run({QStringLiteral("--list-groups")});
    EXPECT_EQ(groups.exitCode, 0);
    EXPECT_EQ(groups.out, kGroup + QStringLiteral("\tMasters: Bias - created; Dark - created; Flat - created.\n"));
}

// The stored Resume options turn on the inputs combine and turn off calibration. M42_003 cannot be
// aligned, so the run still exits with 0, but stdout carries the left-out line and the "Kept 3 of
// 4" line. stderr repeats the message and ends with a one-line summary naming the frame.
TEST(CommandLineRun, CompletesButSaysInItsLastLinesWhichFramesACombineLeftOut) {
    CommandLineNight setup(0);
    const QString input = setup.night.inputFolder;
    writeStarLightsWithOneUnalignable(input);
    {
        // Written when the store goes.
        SettingsStore settings(setup.host.settingsFolder());
        for (const auto &[key, value] : {std::pair{"chkAlignImages", "1"}, std::pair{"noCal", "True"}})
            settings.saveSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QLatin1String(key),
                                 QLatin1String(value));
    }
    const QString combined = setup.makeFolder(QStringLiteral("cli-combined"));
    const Host::Result result =
        setup.host.run({QStringLiteral("--run"), QStringLiteral("--input"), input, QStringLiteral("--combine-output"),
                        combined});

    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral(" complete. Saved as: input_combineAVG.fts\n  left out: M42_003.fit (")))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral(")\nKept 3 of 4 frames; median FWHM ")))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.endsWith(QStringLiteral("frame table input_combineAVG_frames.csv\nProcessing completed.\n")))
        << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("1 frame was left out of input_combineAVG.fts:\n\nM42_003.fit (")))
        << result.err.toStdString();
    // The summary line is checked after trailing whitespace is trimmed, so a final newline does
    // not leave an empty last section.
    const QString lastLine = result.err.trimmed().section(QLatin1Char('\n'), -1);
    EXPECT_TRUE(lastLine.startsWith(
        QStringLiteral("morvane: completed, but 1 frame was left out of the combine: M42_003.fit (")))
        << result.err.toStdString();
    EXPECT_TRUE(QFile::exists(combined + QStringLiteral("input_combineAVG.fts")));
}

// The same folder for input and output is refused with exit code 2, and the message points to
// --yes; no _CAL file is written. The same arguments plus --yes proceed and calibrate into the
// input folder.
TEST(CommandLineRun, AnswersTheSameFoldersQuestionOnlyWithYes) {
    CommandLineNight setup(1);
    const QString input = setup.night.inputFolder;
    const QStringList arguments = {QStringLiteral("--run"), QStringLiteral("--input"), input,
                                   QStringLiteral("--output"), input};

    const Host::Result refused = setup.host.run(arguments);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Input folder and Calibration/Processing output folder are the same!")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--yes")));
    EXPECT_FALSE(QFile::exists(input + QStringLiteral("M42_001_CAL.fit")));

    const Host::Result confirmed = setup.host.run(arguments + QStringList{QStringLiteral("--yes")});
    EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err.toStdString();
    EXPECT_TRUE(QFile::exists(input + QStringLiteral("M42_001_CAL.fit")));
}

// Each case gives arguments, the expected exit code, the stream that must carry the text, and a
// piece of that text. --help and --version answer on stdout with 0, and every refusal answers on
// stderr with 2 and names the offending argument, folder or file.
TEST(CommandLineRun, RefusesWhatItCannotRunNamingIt) {
    CommandLineNight setup(0);
    const QString input = setup.night.inputFolder;
    const QString missing = setup.night.test.path(QStringLiteral("no-such-folder"));
    struct Case {
        QStringList arguments;
        int exitCode;
        QString stream;  // "out" or "err"
        QString text;
    };
    for (const auto &c : {
             Case{{QStringLiteral("--help")}, 0, QStringLiteral("out"), QStringLiteral("Exit codes of --run")},
             Case{{QStringLiteral("--version")}, 0, QStringLiteral("out"), QStringLiteral("morvane ") + programVersion()},
             Case{{QStringLiteral("--bogus")}, 2, QStringLiteral("err"), QStringLiteral("bogus")},
             Case{{QStringLiteral("--run"), QStringLiteral("stray")}, 2, QStringLiteral("err"), QStringLiteral("stray")},
             Case{{QStringLiteral("--group"), kGroup}, 2, QStringLiteral("err"), QStringLiteral("--group needs --run")},
             Case{{QStringLiteral("--run"), QStringLiteral("--list-groups")}, 2, QStringLiteral("err"),
                  QStringLiteral("--run and --list-groups")},
             Case{{QStringLiteral("--run"), QStringLiteral("--group")}, 2, QStringLiteral("err"), QStringLiteral("group")},
             Case{{QStringLiteral("--run"), QStringLiteral("--group"), QStringLiteral("Nope")}, 2, QStringLiteral("err"),
                  QStringLiteral("Nope.dat")},
             Case{{QStringLiteral("--run"), QStringLiteral("--input"), missing}, 2, QStringLiteral("err"), missing},
             Case{{QStringLiteral("--run"), QStringLiteral("--input"), input, QStringLiteral("--combine-output"), missing},
                  2, QStringLiteral("err"), QStringLiteral("--combine-output")},
         }) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Host::Result result = setup.host.run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // The stream field is compared as a string, so any value other than "out" selects stderr.
        const QString &stream = c.stream == QStringLiteral("out") ? result.out : result.err;
        EXPECT_TRUE(stream.contains(c.text)) << stream.toStdString();
    }
}

// While another holder has the lock file in the data folder, the child exits with 3 and names the
// lock; it writes no output and no master. tryLock(0) does not wait. otherRun keeps the lock until
// the test ends. The window's run is then blocked the same way by a lock in its own home, and once
// that lock is released a second process() calibrates the light.
TEST(CommandLineRun, SecondRunLeavesTheMastersAloneWhileAnotherHoldsTheLock) {
    CommandLineNight setup(1);
    Night &night = setup.night;
    QLockFile otherRun(setup.host.dataFolder() + QStringLiteral("morvane.lock"));
    ASSERT_TRUE(otherRun.tryLock(0));
    const Host::Result result = setup.host.run({QStringLiteral("--run"), QStringLiteral("--group"), kGroup,
                                                QStringLiteral("--input"), night.inputFolder,
                                                QStringLiteral("--output"), night.outputFolder});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.err.contains(QStringLiteral("morvane.lock"))) << result.err.toStdString();
    EXPECT_TRUE(night.outputFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(setup.host.dataFolder() + kGroup + QStringLiteral("_master_BIAS.fit")));

    // The window's runs take the same lock in their own home folder.
    QLockFile windowHomeLock(night.test.home + QStringLiteral("morvane.lock"));
    ASSERT_TRUE(windowHomeLock.tryLock(0));
    night.process();
    EXPECT_TRUE(night.dialogs().lastMessage().startsWith(QStringLiteral("Another batch run is in progress")))
        << night.dialogs().lastMessage().toStdString();
    EXPECT_TRUE(night.outputFiles().isEmpty());
    windowHomeLock.unlock();
    night.process();
    EXPECT_EQ(night.outputFiles(), QStringList{QStringLiteral("M42_001_CAL.fit")});
}

} // namespace

// With --match-groups, the given --group is ignored with a warning, and each light is matched to a
// group by its header. The binned light matches none, so it is skipped and reported on stderr. The
// two 1x1 lights are still calibrated, and the run ends with exit code 4.
TEST(CommandLineRun, MatchingGroupsEndsWithCodeFourWhenALightMatchesNone) {
    CommandLineNight setup(2);
    Night &night = setup.night;
    night.writeLight(QStringLiteral("M42_binned.fit"), 2, {{"EXPTIME", "300"}, {"CCD-TEMP", "-20"}, {"XBINNING", "2"},
                                                            {"YBINNING", "2"}});
    const QString output = setup.makeFolder(QStringLiteral("cli-out"));
    const Host::Result result =
        setup.host.run({QStringLiteral("--run"), QStringLiteral("--match-groups"), QStringLiteral("--group"),
                        QStringLiteral("Elsewhere_0_1x1_1"), QStringLiteral("--input"), night.inputFolder,
                        QStringLiteral("--output"), output});
    EXPECT_EQ(result.exitCode, 4) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("--group Elsewhere_0_1x1_1 is ignored"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("M42_binned.fit: no group with bin 2"))) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("group M42_-20_1x1_300 (bin 1, -20 C for -20, 300 s)...")))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.trimmed().endsWith(QStringLiteral("Processing completed. 1 image skipped, not calibrated.")))
        << result.out.toStdString();
    EXPECT_EQ(QDir(output).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("M42_001_CAL.fit"), QStringLiteral("M42_002_CAL.fit")}));
}

// The stored options enable the output combine. Each case then picks a method or kappa values for
// that run only. Valid choices write the stack and its frame table, while invalid ones exit with
// 2, write nothing and name the rule broken. Afterwards the settings file must still equal its
// snapshot.
TEST(CommandLineRun, CombineAndKappaChooseTheStackForOneRun) {
    CommandLineNight setup(3);
    {
        SettingsStore settings(setup.host.settingsFolder()); // written out when it goes
        for (const auto &[key, value] : {std::pair{"Align", "1"}, std::pair{"optComb_None", "True"},
                                         std::pair{"optComb_Match", "False"}})
            settings.saveSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QLatin1String(key),
                                 QLatin1String(value));
    }
    const QByteArray storedSettings = contentsOf(setup.host.settingsFile());
    const QString output = setup.makeFolder(QStringLiteral("cli-out"));
    const QString combined = setup.makeFolder(QStringLiteral("cli-combined"));
    const QStringList run = {QStringLiteral("--run"), QStringLiteral("--input"), setup.night.inputFolder,
                             QStringLiteral("--output"), output, QStringLiteral("--combine-output"), combined};
    struct Case { QStringList arguments; int exitCode; QString file, text; };
    for (const Case &c : {
             Case{{QStringLiteral("--combine"), QStringLiteral("winsorized"), QStringLiteral("--kappa"), QStringLiteral("2.5,4")},
                  0, QStringLiteral("CLIP.fts"), QStringLiteral("Saved as: CLIP.fts  rejected ")},
             Case{{QStringLiteral("--combine"), QStringLiteral("gesd")}, 0, QStringLiteral("CLIP.fts"), QStringLiteral("rejected")},
             Case{{QStringLiteral("--combine"), QStringLiteral("median")}, 0, QStringLiteral("MEDIAN.fts"),
                  QStringLiteral("Saved as: MEDIAN.fts\n")},
             Case{{QStringLiteral("--combine"), QStringLiteral("kappa")}, 2, QString(),
                  QStringLiteral("--combine takes one of sum|average|median|sigma|winsorized|linearfit|gesd")},
             Case{{QStringLiteral("--kappa"), QStringLiteral("3")}, 2, QString(), QStringLiteral("--kappa takes two numbers")},
             Case{{QStringLiteral("--kappa"), QStringLiteral("0,3")}, 2, QString(), QStringLiteral("--kappa takes two numbers")},
             Case{{QStringLiteral("--combine"), QStringLiteral("sigma"), QStringLiteral("--kappa"), QStringLiteral("11,3")}, 2,
                  QString(), QStringLiteral("at most 10")},
             Case{{QStringLiteral("--combine"), QStringLiteral("gesd"), QStringLiteral("--kappa"), QStringLiteral("3,3")}, 2,
                  QString(), QStringLiteral("For GESD")},
         }) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // The combine folder is emptied before each case, so the file check sees only that case's
        // output.
        QDir(combined).removeRecursively();
        QDir().mkpath(combined);
        const Host::Result result = setup.host.run(run + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? result.out : result.err).contains(c.text))
            << result.out.toStdString() << result.err.toStdString();
        // The table name is the stack name up to its first dot plus "_frames.csv". For example,
        // "CLIP.fts" gives "CLIP_frames.csv". An empty file expects an empty folder.
        const QString table = c.file.section(QLatin1Char('.'), 0, 0) + QStringLiteral("_frames.csv");
        const QStringList written = c.file.isEmpty() ? QStringList() : QStringList{c.file, table};
        EXPECT_EQ(QDir(combined).entryList(QDir::Files), written);
    }
    EXPECT_EQ(contentsOf(setup.host.settingsFile()), storedSettings) << "the choice holds for one run only";
    const Host::Result help = setup.host.run({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(QStringLiteral("--combine METHOD"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--kappa LOW,HIGH")));
}

// Eight synthetic star frames of one field are written, each with its own seed. light6 (index 5)
// is blurred to FWHM 6.5, against 2.90 to 3.11 for the rest, and light3 (index 2) has transparency
// 0.3. Keeping the best 75 % of 8 keeps 6, so exactly those two frames must be named on stderr.
// The frame table must still list all eight, and weighting by FWHM must make light1 (2.90)
// outweigh light8 (3.11). --keep-best and --weight are given on the command line and the settings
// file must still match its snapshot.
TEST(CommandLineRun, KeepBestAndWeightHoldForOneRunAndTheFramesLeftOutGoToStandardError) {
    CommandLineNight setup(0);
    const QString input = setup.makeFolder(QStringLiteral("lights"));
    const auto stars = seeing::field(90, 200, 200, 25, 150, 91);
    for (int i = 0; i < 8; ++i) {
        seeing::Conditions c;
        c.fwhm = i == 5 ? 6.5 : 2.9 + 0.03 * i;
        c.transparency = i == 2 ? 0.3 : 1.0;
        c.seed = 90 + i;
        testfits::writeFits((input + QStringLiteral("light%1.fit").arg(i + 1)).toStdString(),
                            seeing::frame(200, 200, stars, c), -32, {{"EXPTIME", "60"}});
    }
    {
        SettingsStore settings(setup.host.settingsFolder());
        const std::pair<const char *, const char *> stored[] = {
            {"noCal", "True"}, {"chkProcessDisable", "True"}, {"Align", "1"}, {"optComb_None", "True"},
            {"optComb_Match", "False"}};
        // The store is scoped so that it writes these options on destruction, before the snapshot
        // is taken and before the child runs.
        for (const auto &[key, value] : stored)
            settings.saveSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QLatin1String(key),
                                 QLatin1String(value));
    }
    const QByteArray storedSettings = contentsOf(setup.host.settingsFile());
    const QString combined = setup.makeFolder(QStringLiteral("stack"));
    const Host::Result result = setup.host.run({QStringLiteral("--run"), QStringLiteral("--input"), input,
                                                QStringLiteral("--combine-output"), combined,
                                                QStringLiteral("--keep-best"), QStringLiteral("75"),
                                                QStringLiteral("--weight"), QStringLiteral("fwhm")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("completed, but 2 frames were left out of the combine: ")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("light3.fit (not among the best 75 %"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("light6.fit (not among the best 75 %"))) << result.err.toStdString();
    const auto rows = engine::readFrameTable((combined + QStringLiteral("AVG_frames.csv")).toStdString());
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_GT(rows[0].weight, rows[7].weight) << "weighted by FWHM";
    EXPECT_EQ(contentsOf(setup.host.settingsFile()), storedSettings) << "the overrides were saved";
}

namespace {

// Two colour lights carry a Bayer pattern. With the stored options the child debayers them and
// writes three-axis files byte-for-byte the size of the window's, with equal pixels. With
// --debayer off it writes two-axis mosaics and logs no Debayer step.
TEST(CommandLineRun, AColourNightRunsAsTheWindowRunsItAndDebayerOffKeepsTheMosaics) {
    CommandLineNight setup(0);
    Night &night = setup.night;
    for (int i = 0; i < 2; ++i)
        night.writeLight(QStringLiteral("M42_%1.fit").arg(i + 1, 3, 10, QLatin1Char('0')), i,
                         {{"EXPTIME", "300"}, {"CCD-TEMP", "-20"}, {"BAYERPAT", "'GRBG'"}});
    night.refreshInput();
    night.process();
    const QStringList windowFiles = night.outputFiles();
    ASSERT_EQ(windowFiles.size(), 2);

    struct Case {
        const char *name;
        QStringList extra;
        const char *axes;
    };
    for (const Case &c : {Case{"the stored options: debayered", {}, "3"},
                          Case{"--debayer off", {QStringLiteral("--debayer"), QStringLiteral("off")}, "2"}}) {
        SCOPED_TRACE(c.name);
        // The output folder name ends in the expected NAXIS value, so the two cases never write
        // into the same folder.
        const QString output = setup.makeFolder(QStringLiteral("cli-out-") + QString::fromLatin1(c.axes));
        const Host::Result result =
            setup.host.run(QStringList{QStringLiteral("--run"), QStringLiteral("--group"), kGroup,
                                       QStringLiteral("--input"), night.inputFolder, QStringLiteral("--output"), output} +
                           c.extra);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The Debayer step must appear in the log exactly when no extra arguments were given.
        EXPECT_EQ(result.out.contains(QStringLiteral(" calibrating... done... Debayer...")), c.extra.isEmpty())
            << result.out.toStdString();
        EXPECT_EQ(QDir(output).entryList(QDir::Files, QDir::Name), windowFiles);
        for (const QString &name : windowFiles) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(testfits::readKeywordWithCfitsio((output + name).toStdString(), "NAXIS"), c.axes);
            if (c.extra.isEmpty()) {
                EXPECT_EQ(contentsOf(output + name).size(), contentsOf(night.outputFolder + name).size());
                EXPECT_EQ(testfits::readPixelsWithCfitsio((output + name).toStdString()),
                          testfits::readPixelsWithCfitsio((night.outputFolder + name).toStdString()));
            }
        }
    }
}

} // namespace
