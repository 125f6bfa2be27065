/*
 * Tests batch runs of colour lights. Lights whose header carries BAYERPAT RGGB are calibrated,
 * then debayered and saved in three planes, while monochrome lights stay two-dimensional.
 * ColourRecordingDocument, installed by recordColourCalls as the registry's document factory, logs
 * each Debayer and KernelFilter call with its method and pattern, and can throw from Debayer so
 * that the error report can be checked. The tests set the pattern, the debayer tick, the method
 * and the kernel filters on the processing window, then compare the logged calls and the saved
 * headers.
 */
#include "NightFixture.h"

#include "engine/automation/Application.h"
#include "engine/automation/ObjectRegistry.h"
#include "engine/core/AutomationError.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "state/StatusLog.h"
#include "toolkit/OptionButtons.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// These cards mark a light as an RGGB mosaic stored top-down, replacing the plain light cards.
const std::vector<testfits::Card> kColourCards = {
    {"EXPTIME", "300"}, {"CCD-TEMP", "-20"}, {"BAYERPAT", "'RGGB'"}, {"ROWORDER", "'TOP-DOWN'"}};

/// Records the colour steps ("KernelFilter 7 RGGB", "Debayer 1 ''") and, when asked, fails
/// Debayer, so that the report shows the step in progress.
class ColourRecordingDocument : public RecordingDocument {
public:
    ColourRecordingDocument(std::weak_ptr<engine::Application> application, std::shared_ptr<CallLog> log,
                            bool failDebayer)
        : RecordingDocument(std::move(application), log), log_(std::move(log)), failDebayer_(failDebayer) {}

    void Debayer(int method, const std::string &pattern) override {
        // The call is logged before it can throw, so a failed debayering still appears in the log.
        log_->record("Debayer " + std::to_string(method) + " '" + pattern + "'");
        if (failDebayer_)
            throw engine::AutomationError(1234, "debayering failed");
        RecordingDocument::Debayer(method, pattern);
    }
    void KernelFilter(int type, std::optional<double> argument) override {
        // With the pattern the repair sees: a mosaic's is compared within its colours.
        const auto pattern = bayerPattern();
        // The pattern name is appended only when the document has one, so a monochrome frame logs
        // just "KernelFilter <type>".
        log_->record("KernelFilter " + std::to_string(type) + (pattern ? " " + pattern->name() : std::string()));
        RecordingDocument::KernelFilter(type, argument);
    }

private:
    std::shared_ptr<CallLog> log_;
    bool failDebayer_;
};

// This works like Night::recordDocuments, but makes ColourRecordingDocuments; failDebayer is
// captured by value, so every document in the run behaves the same way.
std::shared_ptr<CallLog> recordColourCalls(Night &night, bool failDebayer = false) {
    auto log = std::make_shared<CallLog>();
    const auto application = night.test.registry.create<engine::Application>("MaxIm.Application");
    night.test.registry.registerClass("MaxIm.Document", [application, log, failDebayer] {
        auto document = std::make_shared<ColourRecordingDocument>(application, log, failDebayer);
        application->Documents().add(document);
        return document;
    });
    return log;
}

std::string keyword(const QString &path, const char *name) {
    return testfits::readKeywordWithCfitsio(path.toStdString(), name);
}

/// Both ways a batch run reaches the debayering: processing in the loop, or processing disabled.
struct ProcessingMode {
    const char *name;
    bool processingDisabled;
};
// The colour tests run once in each mode.
constexpr ProcessingMode processingModes[] = {{"processed in the loop", false}, {"processing disabled", true}};

TEST(BatchRunColour, ColourLightsAreDebayeredAfterCalibrationAndSavedInThreePlanes) {
    for (const ProcessingMode &c : processingModes) {
        SCOPED_TRACE(c.name);
        Night night(0);
        night.writeLight(QStringLiteral("M42_001.fit"), 0, kColourCards);
        // The second light gets the usual cards, with no BAYERPAT, and stays monochrome.
        night.writeLight(QStringLiteral("M42_002.fit"), 1);
        night.refreshInput();
        night.program().frmControl->options_disable_processing->setChecked(c.processingDisabled);
        const auto log = recordColourCalls(night);
        night.process();

        // Exactly one Debayer call means the monochrome light was not debayered.
        EXPECT_EQ(log->callsOf("Debayer"), std::vector<std::string>{"Debayer 1 ''"}) << "RCD, the header's pattern";
        const QString colour = night.outputFolder + QStringLiteral("M42_001_CAL.fit");
        // NAXIS 3 with NAXIS3 3 is an image of three planes.
        EXPECT_EQ(keyword(colour, "NAXIS"), "3");
        EXPECT_EQ(keyword(colour, "NAXIS3"), "3");
        EXPECT_EQ(keyword(colour, "BAYERPAT"), "") << "no longer a mosaic";
        // The monochrome light of the same night stays as it always was.
        const QString mono = night.outputFolder + QStringLiteral("M42_002_CAL.fit");
        EXPECT_EQ(keyword(mono, "NAXIS"), "2");
        EXPECT_LE(night.calibrationError(mono, 1), 0.5);
        EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().lastMessage().toStdString();
    }
}

TEST(BatchRunColour, TheLogAndTheStepNameTheDebayering) {
    // Processed in the loop, the processing applier reports the failure; else the run does.
    for (const ProcessingMode &c : processingModes) {
        SCOPED_TRACE(c.name);
        Night night(0);
        night.writeLight(QStringLiteral("M42_001.fit"), 0, kColourCards);
        night.refreshInput();
        night.program().frmControl->options_disable_processing->setChecked(c.processingDisabled);
        // The chosen method appears in the report's step line.
        night.program().frmProcess->cboDebayerMethod->setCurrentText(QStringLiteral("Bilinear"));
        // The log is not needed here; only the report and the status text are checked.
        recordColourCalls(night, true);
        night.process();

        EXPECT_TRUE(statuslog::text(night.program()).contains(QStringLiteral(" calibrating... done... Debayer...")))
            << statuslog::text(night.program()).toStdString();
        // ASSERT keeps front() from being called on an empty list.
        ASSERT_FALSE(night.dialogs().messages.empty());
        const QString report = night.dialogs().messages.front().text;
        EXPECT_TRUE(report.startsWith(QStringLiteral("Error #1234: debayering failed."))) << report.toStdString();
        EXPECT_TRUE(report.endsWith(QStringLiteral("Processing step: \r\nDebayering image M42_001.fit (RGGB, Bilinear)")))
            << report.toStdString();
    }
}

/// The kernel filters and debayerings the run called, in order.
std::vector<std::string> kernelAndDebayerCalls(const CallLog &log) {
    // Same prefix test as CallLog::callsOf but with two prefixes, so the order between filter and
    // debayer calls is kept.
    std::vector<std::string> calls;
    for (const std::string &call : log.calls)
        if (call.rfind("KernelFilter", 0) == 0 || call.rfind("Debayer", 0) == 0)
            calls.push_back(call);
    return calls;
}

/// The night's one light, M42_001.fit: a raw colour mosaic or a monochrome frame.
void writeOneLight(Night &night, bool colour) {
    if (colour)
        night.writeLight(QStringLiteral("M42_001.fit"), 0, kColourCards);
    else
        night.writeLight(QStringLiteral("M42_001.fit"), 0);
    night.refreshInput();
}

TEST(BatchRunColour, TheChosenPatternAndTheTickDecideWhichLightsAreDebayered) {
    struct Case {
        const char *name;
        bool ticked;
        const char *pattern;
        bool colourLight;
        const char *debayerCall; // nullptr: not debayered
        const char *savedAxes;
    };
    for (const Case &c : {
             // The cases cover a chosen pattern beating the header, a chosen pattern making a
             // light without BAYERPAT colour, "From header" with no pattern leaving a light
             // monochrome, and an unticked box keeping the raw mosaic.
             Case{"chosen pattern overrides the header's", true, "GBRG", true, "Debayer 1 'GBRG'", "3"},
             Case{"chosen pattern makes a keyless light colour", true, "BGGR", false, "Debayer 1 'BGGR'", "3"},
             Case{"monochrome light, pattern from header", true, "From header", false, nullptr, "2"},
             Case{"unticked: the raw mosaic is saved", false, "RGGB", true, nullptr, "2"},
         }) {
        SCOPED_TRACE(c.name);
        Night night(0);
        writeOneLight(night, c.colourLight);
        ProcessingWindow &process = *night.program().frmProcess;
        process.chkDebayer->setChecked(c.ticked);
        process.cboBayerPattern->setCurrentText(QString::fromLatin1(c.pattern));
        const auto log = recordColourCalls(night);
        night.process();

        const std::vector<std::string> expected =
            c.debayerCall ? std::vector<std::string>{c.debayerCall} : std::vector<std::string>{};
        EXPECT_EQ(log->callsOf("Debayer"), expected);
        const QString saved = night.outputFolder + QStringLiteral("M42_001_CAL.fit");
        EXPECT_EQ(keyword(saved, "NAXIS"), c.savedAxes);
        // Only an unticked run must keep the header's pattern in the saved file.
        if (!c.ticked) {
            EXPECT_EQ(keyword(saved, "BAYERPAT"), "'RGGB'") << "a mosaic keeps its pattern for later debayering";
        }
    }
}

TEST(BatchRunColour, TheKernelMedianOfAColourLightRunsOnItsMosaic) {
    struct Case {
        const char *name;
        bool colourLight;
        std::vector<std::string> calls;
    };
    for (const Case &c : {
             // The colour light's filter carries the header's RGGB and comes before the
             // debayering; the monochrome light gets the filter alone.
             Case{"colour light", true, {"KernelFilter 7 RGGB", "Debayer 1 ''"}},
             Case{"monochrome light", false, {"KernelFilter 7"}},
         }) {
        SCOPED_TRACE(c.name);
        Night night(0);
        writeOneLight(night, c.colourLight);
        ProcessingWindow &process = *night.program().frmProcess;
        setOption(*process.optSharp_Kernel, true);
        setOption(*process.optKernel_median, true);
        setOption(*process.optKernel_3, true);
        const auto log = recordColourCalls(night);
        night.process();

        // In the order made, and the median only once.
        EXPECT_EQ(kernelAndDebayerCalls(*log), c.calls);
    }
}

// A pattern chosen for lights whose files name none: the hot-pixel repair before debayering
// already sees the mosaic's pattern, so it compares each pixel with its own colour.
TEST(BatchRunColour, RepairsOnTheMosaicSeeTheChosenPattern) {
    Night night(0);
    // The light's header names no pattern, so BGGR can only come from the chosen pattern.
    night.writeLight(QStringLiteral("M42_001.fit"), 0);
    night.refreshInput();
    ProcessingWindow &process = *night.program().frmProcess;
    process.cboBayerPattern->setCurrentText(QStringLiteral("BGGR"));
    process.chkKernel_Hot->setChecked(true);
    const auto log = recordColourCalls(night);
    night.process();

    // The repair call already carries BGGR and comes before the debayering, which uses the same
    // pattern.
    EXPECT_EQ(kernelAndDebayerCalls(*log), (std::vector<std::string>{"KernelFilter 5 BGGR", "Debayer 1 'BGGR'"}));
}

} // namespace
