#include "NightFixture.h"

#include "forms/AlignCombineWindow.h"
#include "forms/MainWindow.h"
#include "state/StatusLog.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

constexpr int kTrailRow = 5;

/// Six lights, the second crossed along row 5 by a satellite trail, stacked with "Sigma
/// clip" as they lie (the fixture's frames are too small and starless to align).
struct TrailNight : Night {
    TrailNight() : Night(6) {
        writeLight(lightNames[1], [](int x, int y) { return signal(1, x, y) + (y == kTrailRow ? 3000.0 : 0.0); });
        lightNames.removeLast(); // written again under its own name
        refreshInput();
        AlignCombineWindow &w = window();
        setOption(*w.optComb_None, true);
        setOption(*w.Option4, true);
        w.chkStretch->setChecked(false);
        w.chkAlignCombine->setChecked(true);
    }
    AlignCombineWindow &window() { return *program().frmAlignCombine; }
    QString logText() { return statuslog::text(program()); }
};

std::vector<double> pixelsOf(const QString &path, int *bitpix = nullptr) {
    return testfits::readPixelsWithCfitsio(path.toStdString(), nullptr, nullptr, bitpix);
}

} // namespace

TEST(RejectionStage, SigmaClipStacksWithoutTheTrailAndLogsTheRejectedShares) {
    TrailNight night;
    night.window().chkRejectionMaps->setChecked(true);
    night.process();
    EXPECT_TRUE(night.dialogs().messages.empty()) << night.dialogs().lastMessage().toStdString();
    EXPECT_EQ(QDir(night.combineFolder).entryList(QDir::Files, QDir::Name),
              (QStringList{"CLIP.fts", "CLIP_frames.csv", "CLIP_rejhigh.fts", "CLIP_rejlow.fts"}));
    const std::vector<double> stack = pixelsOf(night.combineFolder + "CLIP.fts");
    const std::vector<double> high = pixelsOf(night.combineFolder + "CLIP_rejhigh.fts");
    for (int x = 0; x < Night::kWidth; ++x) {
        SCOPED_TRACE(x);
        const std::size_t p = static_cast<std::size_t>(kTrailRow) * Night::kWidth + x;
        // Every light brought to the first one's sky: the stack is the first light's signal.
        EXPECT_NEAR(stack[p], Night::signal(0, x, kTrailRow), 1.0);
        EXPECT_EQ(high[p], 1.0);
    }
    // One value of six in row 5 of twelve: 1/72 of the values, 1.4 %.
    EXPECT_TRUE(night.logText().endsWith("complete.\r\nSaved as: CLIP.fts  rejected 0.0 % low, 1.4 % high\r\n"
                                         "Kept 6 of 6 frames; no stars measured; frame table CLIP_frames.csv\r\n"
                                         "Processing completed."))
        << night.logText().toStdString();
}

TEST(RejectionStage, TheInputFolderCombineTakesTheMethodAndTheFloatChoice) {
    TrailNight night;
    night.program().frmControl->txtOutputPrefix->setText("M42");
    night.window().chkAlignCombine->setChecked(false);
    night.window().chkAlignImages->setChecked(true);
    night.window().chkSaveFloat->setChecked(true);
    night.program().frmControl->options_disabled_cal->setChecked(true); // the lights as they are
    night.process();
    EXPECT_EQ(QDir(night.combineFolder).entryList(QDir::Files, QDir::Name), (QStringList{"M42_input_combineCLIP.fts", "M42_input_combineCLIP_frames.csv"}));
    int bitpix = 0;
    const std::vector<double> stack = pixelsOf(night.combineFolder + "M42_input_combineCLIP.fts", &bitpix);
    EXPECT_EQ(bitpix, -32);
    // Raw lights differ by a sky offset and the pattern; the trail's row is like the others.
    const std::size_t p = static_cast<std::size_t>(kTrailRow) * Night::kWidth + 3;
    EXPECT_NEAR(stack[p], Night::rawLight(Night::signal(0, 3, kTrailRow), 3, kTrailRow), 1.0);
    EXPECT_NE(stack[p], std::round(stack[p])) << "a float save keeps the fractions";
    EXPECT_TRUE(night.logText().contains("Saved as: M42_input_combineCLIP.fts  rejected ")) << night.logText().toStdString();
}
