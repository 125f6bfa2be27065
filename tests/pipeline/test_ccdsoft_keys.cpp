/*
 * Tests copying EXPOSURE into EXPTIME and TEMPERAT into CCD-TEMP, for one document and for the
 * files selected in the input list. A document subclass records every SetFITSKey call and can
 * throw from chosen gets or sets, so each case shows which writes happen and which error text
 * reaches the dialog. The file test writes real FITS files, some of which must stay byte for byte
 * the same, answers the confirmation No and then Yes, and then checks the rewritten keywords, the
 * pixels and the log line.
 */
#include "pipeline/CcdSoftKeys.h"

#include "TestProgram.h"
#include "engine/automation/Document.h"
#include "engine/core/AutomationError.h"
#include "fits/SyntheticFits.h"
#include "forms/MainWindow.h"
#include "state/StatusLog.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

namespace {

/// A document that records SetFITSKey calls and fails the calls the test names.
class KeyRecordingDocument : public engine::Document {
public:
    // Each call as "keyword=value", recorded before any failure is thrown, so a failing set still
    // shows up here.
    std::vector<std::string> sets;
    // Entries are "get KEY" or "set KEY"; a matching call throws instead of reaching the base
    // document.
    std::set<std::string> failingKeys;

    // Throws error 13 for listed gets; any other get falls through to the base document's stored
    // keys.
    engine::FitsValue GetFITSKey(const std::string &keyword) const override {
        if (failingKeys.count("get " + keyword))
            throw engine::AutomationError(13, "Type mismatch");
        return engine::Document::GetFITSKey(keyword);
    }
    // Throws error 5 for listed sets, after recording the call; any other set is stored by the
    // base document.
    void SetFITSKey(const std::string &keyword, const engine::FitsValue &value) override {
        sets.push_back(keyword + "=" + engine::toText(value));
        if (failingKeys.count("set " + keyword))
            throw engine::AutomationError(5, "Invalid procedure call or argument");
        engine::Document::SetFITSKey(keyword, value);
    }
};

// EXPTIME and CCD-TEMP are written only when EXPOSURE holds a non-blank value. A missing TEMPERAT
// still gives a CCD-TEMP write, with an empty value.
TEST(CcdSoftKeys, CopiesExposureAndTemperatureWhenExposureIsPresent) {
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, engine::FitsValue>> keys;
        std::vector<std::string> sets;
    };
    for (const auto &c : {
             Case{"both", {{"EXPOSURE", 300.0}, {"TEMPERAT", -20.5}}, {"EXPTIME=300", "CCD-TEMP=-20.5"}},
             Case{"no TEMPERAT", {{"EXPOSURE", 300.0}}, {"EXPTIME=300", "CCD-TEMP="}},
             Case{"no EXPOSURE", {{"TEMPERAT", -20.5}}, {}},
             Case{"EXPOSURE present but empty", {{"EXPOSURE", std::string()}, {"TEMPERAT", -20.5}}, {}},
             Case{"EXPOSURE of spaces", {{"EXPOSURE", std::string("   ")}}, {}},
         }) {
        SCOPED_TRACE(c.name);
        TestProgram test;
        KeyRecordingDocument document;
        for (const auto &[keyword, value] : c.keys)
            document.engine::Document::SetFITSKey(keyword, value);
        convertCcdSoftKeys(*test.program, document);
        EXPECT_EQ(document.sets, c.sets);
        EXPECT_TRUE(test.dialogs.messages.empty());
    }
}

// Each case fails one call. The message shows the values read so far, EXPOSURE first and TEMPERAT
// second, and later calls still go ahead except where EXPOSURE could not be read.
TEST(CcdSoftKeys, EachFailingCallIsReportedAndTheNextOneStillMade) {
    struct Case {
        const char *failing;
        std::vector<std::string> sets;
        const char *message;
    };
    for (const auto &c : {
             // EXPOSURE cannot be read, so nothing is written and both values in the message are
             // empty.
             Case{"get EXPOSURE", {}, "Tried to convert CCDSoft keywords (,), but this caused an error:\r\nError #13: Type mismatch.\r\n\r\n"},
             Case{"get TEMPERAT", {"EXPTIME=300", "CCD-TEMP="},
                  "Tried to convert CCDSoft keywords (300,), but this caused an error:\r\nError #13: Type mismatch.\r\n\r\n"},
             Case{"set EXPTIME", {"EXPTIME=300", "CCD-TEMP=-20"},
                  "Tried to convert CCDSoft keywords (300,-20), but this caused an error:\r\nError #5: Invalid procedure call or argument.\r\n\r\n"},
         }) {
        SCOPED_TRACE(c.failing);
        TestProgram test;
        KeyRecordingDocument document;
        document.engine::Document::SetFITSKey("EXPOSURE", 300.0);
        document.engine::Document::SetFITSKey("TEMPERAT", -20.0);
        document.failingKeys = {c.failing};
        convertCcdSoftKeys(*test.program, document);
        EXPECT_EQ(document.sets, c.sets);
        EXPECT_EQ(test.dialogs.messageTexts(), QStringList{QString::fromUtf8(c.message)});
    }
}

// Returns an empty array when the file cannot be opened.
QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Among a.fit to f.fit, only selected files with an EXPOSURE keyword whose pixels survive a
// rewrite get new headers. Each file that fails gets its own error dialog, and a final log line
// counts the files read and the files changed.
TEST(CcdSoftKeys, ToolsCommandRewritesSelectedCcdSoftFilesOnly) {
    TestProgram test;
    test.prepareWithoutStartup();
    const QString folder = test.path(QStringLiteral("in")) + QDir::separator();
    QDir().mkpath(folder);
    const engine::Image pixels = testfits::makeImage(8, 6, [](int x, int y) { return 1000 + 100 * x + y; });
    const auto write = [&](const char *name, const std::vector<testfits::Card> &cards) {
        // 16-bit integer images; this 8 by 6 pattern ranges from 1000 to 1705 and must read back
        // unchanged after a rewrite.
        testfits::writeFits((folder + QString::fromUtf8(name)).toStdString(), pixels, 16, cards, 32768.0);
    };
    write("a.fit", {{"EXPOSURE", "120"}, {"TEMPERAT", "-10"}});
    write("b.fit", {{"TEMPERAT", "-10"}});                      // a camera file of another program
    write("d.fit", {{"EXPOSURE", "60"}});
    write("e.fit", {{"EXPOSURE", "30"}, {"TEMPERAT", "-5"}}); // not selected
    // Processed data a 16-bit rewrite would round and clip.
    testfits::writeFits((folder + QStringLiteral("f.fit")).toStdString(),
                        testfits::makeImage(8, 6, [](int x, int) { return x - 2.25; }), -32, {{"EXPOSURE", "90"}});
    QFile broken(folder + QStringLiteral("c.fit"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A file with only a partial header, which cannot be read as FITS.
    broken.write("SIMPLE  = T but nothing after it");
    broken.close();
    const QStringList untouched = {QStringLiteral("b.fit"), QStringLiteral("c.fit"), QStringLiteral("e.fit"),
                                   QStringLiteral("f.fit")};
    std::map<QString, QByteArray> before;
    for (const QString &name : untouched)
        before[name] = contentsOf(folder + name);

    FileListBox &files = *test.program->frmControl->File2;
    files.setPath(folder);
    files.selectAll();
    // Entries are listed by name, a.fit to f.fit, so row 4 is e.fit, row 2 is c.fit and row 5 is
    // f.fit.
    files.setSelected(4, false); // e.fit
    // Five of the six files are selected, and the question gives that count.
    const QString question = QStringLiteral("Rewrite the headers of 5 selected files?");
    statuslog::set(*test.program, QStringLiteral("earlier text"));
    const QString logBefore = statuslog::text(*test.program);

    // No: nothing is opened or rewritten, nothing logged.
    const QByteArray aBefore = contentsOf(folder + QStringLiteral("a.fit"));
    // No answer is queued, and the checks below require that the question alone is shown and
    // nothing changes.
    convertCcdSoftFiles(*test.program);
    EXPECT_EQ(test.dialogs.messageTexts(), QStringList{question});
    EXPECT_EQ(test.dialogs.messages.front().icon, MessageIcon::Question);
    EXPECT_EQ(test.dialogs.messages.front().defaultButton, MessageAnswer::No);
    EXPECT_EQ(contentsOf(folder + QStringLiteral("a.fit")), aBefore);
    EXPECT_EQ(statuslog::text(*test.program), logBefore);

    test.dialogs.messages.clear();
    test.dialogs.questionAnswers = {MessageAnswer::Yes};
    convertCcdSoftFiles(*test.program);

    for (const QString &name : untouched) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(contentsOf(folder + name), before[name]);
    }
    // The question, then one critical error for c.fit and one for f.fit.
    ASSERT_EQ(test.dialogs.messages.size(), 3u);
    EXPECT_EQ(test.dialogs.messageTexts()[0], question);
    EXPECT_TRUE(test.dialogs.messageTexts()[1].startsWith(
        QStringLiteral("Cannot convert the CCDSoft keywords of ") + files.filePath(2) + QStringLiteral(":\r\nError #")))
        << test.dialogs.messageTexts()[1].toStdString();
    EXPECT_EQ(test.dialogs.messages[1].icon, MessageIcon::Critical);
    EXPECT_TRUE(test.dialogs.messageTexts()[2].startsWith(
        QStringLiteral("Cannot convert the CCDSoft keywords of ") + files.filePath(5) + QStringLiteral(":\r\nIts pixel values")))
        << test.dialogs.messageTexts()[2].toStdString();
    // Four files could be read (the broken one could not); two of them were rewritten.
    EXPECT_EQ(statuslog::text(*test.program),
              logBefore + QStringLiteral("\r\nCCDSoft header conversion: 4 files checked, 2 changed."));

    // Nothing selected: no question, nothing logged.
    test.dialogs.messages.clear();
    // With nothing selected the command returns before asking.
    files.selectNone();
    const QString logAfter = statuslog::text(*test.program);
    convertCcdSoftFiles(*test.program);
    EXPECT_TRUE(test.dialogs.messages.empty());
    EXPECT_EQ(statuslog::text(*test.program), logAfter);

    // The two files that must change: a.fit gets both keywords, and d.fit, which has no TEMPERAT,
    // gets an empty CCD-TEMP.
    struct Converted { const char *name; double exptime; const char *ccdTemp; };
    for (const auto &c : {Converted{"a.fit", 120.0, "-10"}, Converted{"d.fit", 60.0, ""}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder + QString::fromUtf8(c.name)).toStdString();
        EXPECT_DOUBLE_EQ(std::stod(testfits::readKeywordWithCfitsio(path, "EXPTIME")), c.exptime);
        const std::string ccdTemp = testfits::readKeywordWithCfitsio(path, "CCD-TEMP");
        if (*c.ccdTemp) {
            EXPECT_DOUBLE_EQ(std::stod(ccdTemp), std::stod(c.ccdTemp));
        } else {
            EXPECT_EQ(ccdTemp, "");
        }
        int width = 0, height = 0;
        // The rewrite must keep every pixel value.
        EXPECT_EQ(testfits::readPixelsWithCfitsio(path, &width, &height),
                  std::vector<double>(pixels.pixels.begin(), pixels.pixels.end()));
        // EXPOSURE is kept next to the new EXPTIME.
        EXPECT_EQ(testfits::readKeywordWithCfitsio(path, "EXPOSURE").empty(), false);
    }
    // Six files were written into the folder, so any extra file would be left over from a rewrite.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 6) << "no temporary file may stay behind";
}

} // namespace
