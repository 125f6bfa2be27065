/*
 * Checks how master calibration frames are built, stamped, saved, reused and reported. The checks
 * run against a recording subclass of the engine's application that logs every calibration call in
 * order and can make the dark master build return nothing or throw. The Masters fixture serves
 * that application for both automation class names, hands it to the program's state with kGroup
 * active, writes two bias, dark and flat frames, and fills the editor lists the way loading a
 * group would. setUpCalibration clears the engine's calibration, then calls setCalibration, which
 * adds frames and runs CalSet, and then createMasters. The tests compare the recorded calls, the
 * status log, the messages raised and the saved files, read back with cfitsio.
 */
#include "GroupsFixture.h"

#include "engine/core/AutomationError.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/BayerPattern.h"
#include "engine/fits/FitsFile.h"
#include "forms/ProcessingWindow.h"
#include "groups/FrameKind.h"
#include "groups/GroupEditorClearing.h"
#include "groups/Masters.h"
#include "state/StatusLog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>

#include <functional>

namespace {

/// The engine's application with every calibration call recorded; a kind's master build
/// can be made to return nothing or to raise.
class RecordingApplication : public engine::Application {
public:
    // Every calibration call in order: Add calls as "<member> <path>", the others by member name
    // alone.
    QStringList calls;
    // Affects only CalMasterDark: Built defers to the engine, Nothing returns null, Raises throws
    // an automation error carrying the calibration error number.
    enum class DarkMaster { Built, Nothing, Raises } darkMaster = DarkMaster::Built;
    // Called at the start of CalSet, before the engine's own CalSet, so a test can look at the
    // editor while calibration is being set.
    std::function<void()> onCalSet;

    // Each Add override records first and then returns the engine's own result, so refused frames
    // still appear in calls.
    bool CalAddBias(const std::string &path) override {
        record("CalAddBias", path);
        return Application::CalAddBias(path);
    }
    bool CalAddDark(const std::string &path) override {
        record("CalAddDark", path);
        return Application::CalAddDark(path);
    }
    bool CalAddFlat(const std::string &path) override {
        record("CalAddFlat", path);
        return Application::CalAddFlat(path);
    }
    void CalSet() override {
        calls << "CalSet";
        if (onCalSet)
            onCalSet();
        Application::CalSet();
    }
    std::shared_ptr<engine::Document> CalMasterBias() override {
        calls << "CalMasterBias";
        return Application::CalMasterBias();
    }
    std::shared_ptr<engine::Document> CalMasterDark() override {
        calls << "CalMasterDark";
        // The call is recorded before throwing, so the attempt shows in calls even when it raises.
        if (darkMaster == DarkMaster::Raises)
            throw engine::AutomationError(engine::err::Calibration, "no usable dark frames");
        return darkMaster == DarkMaster::Nothing ? nullptr : Application::CalMasterDark();
    }
    std::shared_ptr<engine::Document> CalMasterFlat() override {
        calls << "CalMasterFlat";
        return Application::CalMasterFlat();
    }

private:
    void record(const char *member, const std::string &path) { calls << QString(member) + " " + QString::fromStdString(path); }
};

// The group whose master file names masterPath builds.
const QString kGroup = "G_-20_1x1_300";
// Closing sentence expected at the end of each master-creation error message.
const QString kFramesMayDiffer = "Calibration frames may be of different sizes, have a bad header, etc.";

class Masters : public GroupsTest {
protected:
    void SetUp() override {
        GroupsTest::SetUp();
        app = std::make_shared<RecordingApplication>();
        // Both automation classes are served by the one recording application; documents come from
        // its newDocument.
        registry.registerClass("MaxIm.Application", [a = app] { return a; });
        registry.registerClass("MaxIm.Document", [a = app] { return a->newDocument(); });
        program->state.maximApp = app;
        program->state.activeGroup = kGroup;

        // Darks are at -19.8 and flats at -5, so each master's CCD-TEMP can be told apart from the
        // bias's -20.
        bias = {writeFrame("bias1.fit", frameCards("BIAS", "-20", "0"), 100),
                writeFrame("bias2.fit", frameCards("BIAS", "-20", "0"), 102)};
        darks = {writeFrame("dark1.fit", frameCards("DARK", "-19.8", "300"), 150),
                 writeFrame("dark2.fit", frameCards("DARK", "-19.8", "300"), 152)};
        flats = {writeFrame("flat1.fit", frameCards("FLAT", "-5", "2"), 20000),
                 writeFrame("flat2.fit", frameCards("FLAT", "-5", "2"), 21000)};
        loadEditor();
    }

    // Header cards of a test frame. YBINNING is 2 while XBINNING is 1, so a master stamped from
    // the X binning reads YBINNING 1.
    static std::vector<testfits::Card> frameCards(const char *type, const char *temperature, const char *exposure) {
        // String values are wrapped in single quotes as FITS string cards; numbers are left bare.
        return {{"IMAGETYP", QString("'%1'").arg(type).toStdString()}, {"CCD-TEMP", temperature},
                {"EXPTIME", exposure}, {"XBINNING", "1"}, {"YBINNING", "2"}, {"FILTER", "'V'"}};
    }

    // What loadGroup leaves: the lists, every Create Master box ticked, every master needed.
    void loadEditor() {
        // clearAll empties the editor first, so calling this again replaces the lists rather than
        // appending to them.
        clearAll(*program);
        editor().List1->addItems(bias);
        editor().List2->addItems(darks);
        editor().List3->addItems(flats);
        for (FrameKind kind : kFrameKinds)
            needMaster(program->state, kind) = true;
    }

    // CalClear comes first so frames added by an earlier set-up in the same test are not still in
    // the engine's calibration.
    void setUpCalibration() {
        app->CalClear();
        setCalibration(*program);
        createMasters(*program);
    }

    // Path of a kind's master for kGroup, computed as the program itself computes it.
    QString master(FrameKind kind) const { return masterPath(*program, kGroup, kind); }

    // Builds the entries record makes; ("CalAddBias", {a, b}) gives {"CalAddBias a", "CalAddBias
    // b"}.
    static QStringList prefixed(const QString &member, const QStringList &paths) {
        QStringList calls;
        for (const QString &path : paths)
            calls << member + " " + path;
        return calls;
    }

    std::shared_ptr<RecordingApplication> app;
    QStringList bias, darks, flats;
};

TEST_F(Masters, MastersAreBuiltStampedSavedAndThenUsedAlone) {
    setUpCalibration();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messageTexts().join("\n").toStdString();
    // All raw frames are added before CalSet, and the three masters are built after it in bias,
    // dark, flat order.
    EXPECT_EQ(app->calls, prefixed("CalAddBias", bias) + prefixed("CalAddDark", darks) + prefixed("CalAddFlat", flats) +
                              QStringList({"CalSet", "CalMasterBias", "CalMasterDark", "CalMasterFlat"}));
    EXPECT_EQ(statuslog::text(*program), "Creating master bias from 2 input files...saved.\r\n"
                                         "Creating master dark from 2 input files...saved.\r\n"
                                         "Creating master flat from 2 input files...saved.\r\n");

    struct Stamp {
        FrameKind kind;
        const char *imageType;
        double temperature;
    };
    // Each master carries its kind's image type padded to eight characters and the temperature of
    // its own frames.
    for (const Stamp &s : {Stamp{FrameKind::Bias, "'BIAS    '", -20}, Stamp{FrameKind::Dark, "'DARK    '", -19.8},
                           Stamp{FrameKind::Flat, "'FLAT    '", -5}}) {
        SCOPED_TRACE(kindLabel(s.kind).toStdString());
        const std::string path = master(s.kind).toStdString();
        int width = 0, height = 0, bitpix = 0;
        testfits::readPixelsWithCfitsio(path, &width, &height, &bitpix);
        // Every saved master is expected to be 8 pixels wide and 16-bit.
        EXPECT_EQ(width, 8);
        EXPECT_EQ(bitpix, 16);
        EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "IMAGETYP"), s.imageType);
        EXPECT_DOUBLE_EQ(std::stod(testfits::readKeywordWithCfitsio(path, "CCD-TEMP")), s.temperature);
        EXPECT_EQ(std::stod(testfits::readKeywordWithCfitsio(path, "XBINNING")), 1);
        EXPECT_EQ(std::stod(testfits::readKeywordWithCfitsio(path, "YBINNING")), 1) << "stamped with the X binning";
    }
    EXPECT_EQ(testfits::readKeywordWithCfitsio(master(FrameKind::Flat).toStdString(), "FILTER"), "'V       '");
    // The three master documents are released once saved.
    EXPECT_FALSE(program->state.masterBiasDoc || program->state.masterDarkDoc || program->state.masterFlatDoc);

    // The next set-up of the same group: the three masters alone, nothing rebuilt.
    const QByteArray savedDark = readBytes(master(FrameKind::Dark));
    // Reloading sets every needMaster flag again; the second set-up must find the saved masters
    // and clear the flags itself.
    loadEditor();
    app->calls.clear();
    statuslog::set(*program, "before");
    setUpCalibration();
    // Only the master files are added in place of the raw frames, and no CalMaster call follows
    // CalSet.
    EXPECT_EQ(app->calls, QStringList({"CalAddBias " + master(FrameKind::Bias), "CalAddDark " + master(FrameKind::Dark),
                                       "CalAddFlat " + master(FrameKind::Flat), "CalSet"}));
    EXPECT_EQ(statuslog::text(*program), "before");
    // The dark master's bytes are unchanged, so it was not rewritten.
    EXPECT_EQ(readBytes(master(FrameKind::Dark)), savedDark);
    for (FrameKind kind : kFrameKinds)
        EXPECT_FALSE(needMaster(program->state, kind));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Masters, MastersOfColourFramesKeepTheirPattern) {
    // A pattern moved by an offset and stored bottom-up: the master must lie over its pixels
    // as its frames do, so that calibration meets each colour with its own.
    const auto colourCards = [](const char *type, const char *exposure) {
        std::vector<testfits::Card> cards = frameCards(type, "-20", exposure);
        // XBAYROFF shifts the pattern by one column and ROWORDER flips the rows, so the pattern
        // read back depends on both cards and on the image height.
        cards.insert(cards.end(), {{"BAYERPAT", "'RGGB'"}, {"XBAYROFF", "1"}, {"ROWORDER", "'BOTTOM-UP'"}});
        return cards;
    };
    bias = {writeFrame("cbias.fit", colourCards("BIAS", "0"), 100)};
    darks = {writeFrame("cdark.fit", colourCards("DARK", "300"), 150)};
    flats = {writeFrame("cflat1.fit", colourCards("FLAT", "2"), 20000),
             writeFrame("cflat2.fit", colourCards("FLAT", "2"), 21000)};
    loadEditor();
    setUpCalibration();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messageTexts().join("\n").toStdString();
    // The pattern of a raw flat is the reference every master must match.
    const engine::FitsImageReader frame(flats.first().toStdString());
    const auto framePattern = engine::bayerPatternOf(frame.header(), frame.height());
    ASSERT_TRUE(framePattern);
    for (FrameKind kind : kFrameKinds) {
        SCOPED_TRACE(kindLabel(kind).toStdString());
        const engine::FitsImageReader saved(master(kind).toStdString());
        const auto pattern = engine::bayerPatternOf(saved.header(), saved.height());
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->name(), framePattern->name());
    }
}

TEST_F(Masters, AClearedCreateMasterBoxKeepsTheRawFramesInUse) {
    // With the bias box cleared, no bias master is written and the raw bias frames stay in use.
    createMasterBox(editor(), FrameKind::Bias).setChecked(false);
    statuslog::set(*program, "Earlier text");
    setUpCalibration();
    EXPECT_FALSE(QFileInfo::exists(master(FrameKind::Bias)));
    EXPECT_TRUE(QFileInfo::exists(master(FrameKind::Dark)));
    // The log is appended to without a separator, so the earlier text runs straight into the first
    // line.
    EXPECT_TRUE(statuslog::text(*program).startsWith("Earlier textCreating master dark from 2 input files...saved.\r\n"));

    loadEditor();
    createMasterBox(editor(), FrameKind::Bias).setChecked(false);
    app->calls.clear();
    setUpCalibration();
    // No bias master exists after the first run, so the raw bias frames are again the first calls.
    EXPECT_EQ(app->calls.mid(0, 2), prefixed("CalAddBias", bias)) << "combined again on every run";
}

TEST_F(Masters, AMissingMasterDocumentStopsMasterCreation) {
    struct Case {
        const char *label;
        RecordingApplication::DarkMaster darkMaster;
        QStringList messagesBeforeFatal;
    };
    // Either case ends in the same fatal message with error 91; a raise also puts the engine's
    // error, number 65535, in an earlier message.
    const Case cases[] = {
        {"nothing returned", RecordingApplication::DarkMaster::Nothing, {}},
        {"the build raises", RecordingApplication::DarkMaster::Raises,
         {"Error while creating master calibration frames #65535: \r\nno usable dark frames\r\n\r\n"
          "Unable to create master DARK calibration frames.\r\n\r\n" + kFramesMayDiffer}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The home folder is emptied so the bias master of one case cannot be reused by the next
        // case instead of being built.
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        dialogs.messages.clear();
        app->calls.clear();
        app->darkMaster = c.darkMaster;
        loadEditor();
        setUpCalibration();
        EXPECT_EQ(dialogs.messageTexts(),
                  c.messagesBeforeFatal +
                      QStringList({"FATAL ERROR while creating master calibration frames. Error #91: \r\n"
                                  "No master calibration frame exists or could be created.\r\n"
                                  "This usually means that no valid calibration frames were located from which to "
                                  "create a master frame.\r\n\r\nUnable to create master DARK calibration frame."}));
        // The bias, built before the dark, stays saved; the flat is never attempted.
        EXPECT_TRUE(QFileInfo::exists(master(FrameKind::Bias)));
        EXPECT_FALSE(QFileInfo::exists(master(FrameKind::Dark)));
        EXPECT_FALSE(QFileInfo::exists(master(FrameKind::Flat)));
        EXPECT_FALSE(app->calls.contains("CalMasterFlat"));
        // The dark line stops at its ellipsis without "saved.".
        EXPECT_EQ(statuslog::text(*program),
                  "Creating master bias from 2 input files...saved.\r\nCreating master dark from 2 input files...");
        EXPECT_FALSE(program->state.masterBiasDoc) << "documents released after a fatal stop";
    }
}

TEST_F(Masters, AFailedSaveIsReportedAndTheNextMasterStillBuilt) {
    // A folder at the dark master's path makes its save fail while the build itself succeeds.
    QDir().mkpath(master(FrameKind::Dark) + "/occupied"); // a folder where the master dark would go
    setUpCalibration();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("Error while creating master calibration frames #"));
    EXPECT_TRUE(dialogs.messageTexts()[0].endsWith("\r\n\r\nUnable to create master DARK calibration frames.\r\n\r\n" +
                                             kFramesMayDiffer));
    EXPECT_TRUE(QFileInfo(master(FrameKind::Flat)).isFile());
    EXPECT_EQ(statuslog::text(*program).count("saved."), 3);
}

TEST_F(Masters, RefusedFramesAndAFailedCalSetAreReported) {
    const QString notFits = frames + "notes.fit";
    writeBytes(notFits, "not a FITS file");
    // The non-FITS file is first in the bias list and last in the flat list, and each refusal is
    // reported with the kind's label and the path.
    editor().List1->insertItem(0, notFits);
    editor().List3->addItem(notFits);
    // The extra dark differs from the other darks, and CalSet is expected to fail with error
    // 65535.
    editor().List2->addItem(writeFrame("bigdark.fit", frameCards("DARK", "-20", "300"), 150, 16, 12));
    app->CalClear();
    setCalibration(*program);
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messageTexts()[0], "The Bias frame [" + notFits + "] could not be loaded.");
    EXPECT_EQ(dialogs.messageTexts()[1], "The Flat-field frame [" + notFits + "] could not be loaded.");
    EXPECT_TRUE(dialogs.messageTexts()[2].startsWith("Error 65535: "));
    EXPECT_TRUE(dialogs.messageTexts()[2].endsWith("\r\n\r\nUnable to create master calibration frames.\r\n\r\n" +
                                             kFramesMayDiffer));
    EXPECT_EQ(app->calls.filter("CalAddBias").size(), 3) << "the frames after a refused one are still added";
    EXPECT_EQ(editor().List2->currentRow(), 2) << "the last frame of each list is the current one";
}

TEST_F(Masters, ScrubbingRewritesBiasAndDarkFramesButNeverFlats) {
    program->frmProcess->chkScrub->setChecked(true);
    app->CalClear();
    setCalibration(*program);
    for (const QString &path : bias + darks + flats) {
        SCOPED_TRACE(path.toStdString());
        int bitpix = 0;
        testfits::readPixelsWithCfitsio(path.toStdString(), nullptr, nullptr, &bitpix);
        // Flats keep BITPIX -32, while bias and dark frames are expected to come back as 16-bit.
        EXPECT_EQ(bitpix, flats.contains(path) ? -32 : 16) << "scrubbed frames are saved as 16-bit";
    }
}

TEST_F(Masters, AMissingScrubberReachesTheCallerWithTheNoticeHidden) {
    program->frmProcess->chkScrub->setChecked(true);
    // With the scrubber class unregistered, automation error 429 is expected to reach the caller
    // of setCalibrationOnSave.
    registry.removeClass("Scrubber.Plugin");
    try {
        setCalibrationOnSave(*program);
        ADD_FAILURE() << "no error";
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), 429);
    }
    // Even on that error the notice is hidden again, the Create Master boxes are shown, and CalSet
    // is never reached.
    EXPECT_TRUE(editor().frmStatus->isHidden());
    EXPECT_FALSE(editor().chkCreateBias->isHidden());
    EXPECT_FALSE(app->calls.contains("CalSet"));
}

TEST_F(Masters, SaveShowsTheNoticeWhileTheMastersAreBuilt) {
    QString title, message;
    bool frameShown = false, boxesHidden = false;
    // Captured from inside CalSet, while calibration is being set.
    app->onCalSet = [&] {
        title = editor().lblTitle->text();
        message = editor().lblMsg->text();
        frameShown = !editor().frmStatus->isHidden();
        boxesHidden = editor().chkCreateBias->isHidden() && editor().chkCreateDark->isHidden() &&
                      editor().chkCreateFlat->isHidden();
    };
    app->CalClear();
    setCalibrationOnSave(*program);
    EXPECT_EQ(title, "Long Operation Underway");
    EXPECT_EQ(message,
              "You selected 'Set Calibration on save.'If you have a large number of calibration frames, this can take a "
              "long time. The exact amount of time depends on the number of frames, the size of the frames, and the "
              "combine method. For example, a median combine of your calibration frames will take longer than an "
              "average combine. But a median combine is the best method for combining calibration frames because it "
              "does the best job of removing things like cosmic ray hits.\r\n\r\nSo hang tight, and wait until this "
              "operation competes. This message will display until the operation finishes.");
    EXPECT_TRUE(frameShown);
    EXPECT_TRUE(boxesHidden);
    EXPECT_TRUE(QFileInfo::exists(master(FrameKind::Flat)));
    // Afterwards the notice is hidden, its labels emptied and the boxes shown again.
    EXPECT_TRUE(editor().frmStatus->isHidden());
    EXPECT_EQ(editor().lblTitle->text(), "");
    EXPECT_EQ(editor().lblMsg->text(), "");
    EXPECT_FALSE(editor().chkCreateFlat->isHidden());
}

} // namespace

namespace {

TEST_F(Masters, FramesNotTypedExactlyKeepTheMastersOwnTemperatureAndBinning) {
    // IMAGETYP "Dark Frame" is not exactly DARK, yet the master must still carry the frames' -19.8
    // and XBINNING 1 and be typed DARK.
    darks = {writeFrame("dark1.fit", frameCards("Dark Frame", "-19.8", "300"), 150),
             writeFrame("dark2.fit", frameCards("Dark Frame", "-19.8", "300"), 152)};
    loadEditor();
    setUpCalibration();
    const std::string path = master(FrameKind::Dark).toStdString();
    EXPECT_DOUBLE_EQ(std::stod(testfits::readKeywordWithCfitsio(path, "CCD-TEMP")), -19.8);
    EXPECT_EQ(std::stod(testfits::readKeywordWithCfitsio(path, "XBINNING")), 1);
    EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "IMAGETYP"), "'DARK    '");
}

TEST_F(Masters, ADamagedMasterIsReportedAndTheRawFramesTakeItsPlace) {
    setUpCalibration();
    // Writing junk over the saved dark makes it fail to load on the next set-up.
    writeBytes(master(FrameKind::Dark), "damaged");
    loadEditor();
    app->calls.clear();
    setUpCalibration();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"The Dark frame [" + master(FrameKind::Dark) + "] could not be loaded."});
    // The damaged master is tried first, then the raw darks are added in its place and the master
    // is built again.
    EXPECT_EQ(app->calls.filter("CalAddDark"),
              QStringList{"CalAddDark " + master(FrameKind::Dark)} + prefixed("CalAddDark", darks));
    EXPECT_TRUE(app->calls.contains("CalMasterDark")) << "the master is built again";
    int width = 0;
    testfits::readPixelsWithCfitsio(master(FrameKind::Dark).toStdString(), &width, nullptr, nullptr);
    EXPECT_EQ(width, 8);
}

TEST_F(Masters, ScrubbingNeverRewritesAFrameWhosePixelsSixteenBitsCannotHold) {
    const QString fractional = frames + "fractional_dark.fit";
    // Pixels of 150.25 + x are not whole numbers, so rewriting them as 16-bit would change them;
    // the file is written with BITPIX -32.
    testfits::writeFits(fractional.toStdString(), testfits::makeImage(8, 6, [](int x, int) { return 150.25 + x; }), -32,
                        frameCards("DARK", "-19.8", "300"));
    editor().List2->addItem(fractional);
    const QByteArray before = readBytes(fractional);
    program->frmProcess->chkScrub->setChecked(true);
    app->CalClear();
    setCalibration(*program);
    // The file must be byte for byte unchanged, and it must still be added as a dark.
    EXPECT_EQ(readBytes(fractional), before);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"The frame [" + fractional +
                          "] was not scrubbed: its pixel values are not all whole numbers from 0 to 65535, so "
                          "rewriting it as a 16-bit file would change them. It is used as it is."});
    EXPECT_TRUE(app->calls.contains("CalAddDark " + fractional));
}

} // namespace
