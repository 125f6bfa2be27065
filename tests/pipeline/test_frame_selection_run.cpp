/*
 * Builds a synthetic star field, writes eight lights from it with slightly different seeing, runs
 * the align-and-combine pipeline, and checks which frames the selection rules and keep-best option
 * leave out. The fixture's constructor writes every light before calling refreshInput, then sets
 * the main and align-combine windows. The tests then tick rules or options and call process.
 * Results are read three ways: from the status log text, from the CSV frame table parsed by
 * readFrameTable, and from the frame quality window.
 */
#include "NightFixture.h"
#include "engine/SeeingNight.h"

#include "MouseInput.h"
#include "engine/automation/FrameTable.h"
#include "forms/AlignCombineWindow.h"
#include "forms/MainWindow.h"
#include "state/StatusLog.h"
#include "toolkit/OptionButtons.h"
#include "viewer/FrameQualityPlot.h"
#include "viewer/FrameQualityWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

constexpr int kSide = 200;

/// Eight lights of one field in the input folder, combined as they lie with calibration and
/// processing off; the third is clouded and the sixth defocused.
struct SeeingRun : Night {
    SeeingRun() : Night(0) {
        const auto stars = seeing::field(90, kSide, kSide, 25, 150, 71);
        for (int i = 0; i < 8; ++i) {
            seeing::Conditions c;
            // FWHM grows by 0.03 per frame, from 2.9 for light1 to 3.11 for light8, so later
            // lights are slightly softer; the weighting test relies on this order.
            c.fwhm = 2.9 + 0.03 * i;
            c.seed = 80 + i;
            // Index 2 is light3.fit, because names are 1-based; low transparency cuts its star
            // count, which the log reports as below 50 % of the best frame's.
            if (i == 2)
                c.transparency = 0.3;
            // Index 5 is light6.fit; 6.5 is more than twice the others' FWHM of about 3, so the
            // FWHM rule leaves it out.
            if (i == 5)
                c.fwhm = 6.5;
            testfits::writeFits((inputFolder + name(i)).toStdString(), seeing::frame(kSide, kSide, stars, c), -32,
                                {{"EXPTIME", "60"}, {"IMAGETYP", "'LIGHT'"}});
        }
        // The lights are written first so that the refresh can find them in the input folder.
        refreshInput();
        MainWindow &main = *program().frmControl;
        main.options_disabled_cal->setChecked(true);
        main.options_disable_processing->setChecked(true);
        AlignCombineWindow &w = *program().frmAlignCombine;
        setOption(*w.optComb_None, true);
        setOption(*w.Option2, true);
        w.chkStretch->setChecked(false);
        w.chkAlignCombine->setChecked(true);
    }
    // Names are 1-based: name(0) is "light1.fit" and name(5) is "light6.fit".
    static QString name(int i) { return QStringLiteral("light%1.fit").arg(i + 1); }
};

} // namespace

TEST(FrameSelectionRun, TickedRulesLeaveOutTheBadLightsNameThemInTheLogAndTheWindowOpensThem) {
    SeeingRun night;
    AlignCombineWindow &w = *night.program().frmAlignCombine;
    for (QCheckBox *rule : {w.chkSelFwhm, w.chkSelRound, w.chkSelStars, w.chkSelBackground})
        rule->setChecked(true);
    w.chkOpenAfterCombine->setChecked(true);
    night.process();

    const QString log = statuslog::text(night.program());
    EXPECT_TRUE(log.contains("\r\n  left out: light3.fit (") && log.contains("stars, below 50 % of the best frame's"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("\r\n  left out: light6.fit (FWHM ")) << log.toStdString();
    // Exactly two frames are left out, so the other six pass all four ticked rules.
    EXPECT_EQ(log.count("left out: "), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("\r\nKept 6 of 8 frames; median FWHM ")) << log.toStdString();
    EXPECT_TRUE(log.contains("; frame table AVG_frames.csv\r\n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\r\nProcessing completed.")) << log.toStdString();

    const std::vector<engine::FrameRow> rows =
        engine::readFrameTable((night.combineFolder + "AVG_frames.csv").toStdString());
    // The table keeps a row for every light, left-out ones included, in input order; rows[2] and
    // rows[5] are light3 and light6.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_FALSE(rows[2].used);
    EXPECT_FALSE(rows[5].used);
    EXPECT_EQ(QString::fromStdString(rows[0].file), night.inputFolder + SeeingRun::name(0));

    FrameQualityWindow *window = frameQualityWindow(night.program());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->table().rowCount(), 8);
    // A click on the defocused frame's FWHM point opens that frame in the image viewer.
    window->resize(1000, 780);
    const auto point = window->plot().pointOf(5, 0);
    ASSERT_TRUE(point.has_value());
    mouseinput::send(window->plot(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, *point);
    ASSERT_TRUE(night.program().state.viewedDoc);
    EXPECT_EQ(QString::fromStdString(night.program().state.viewedDoc->filePath()),
              night.inputFolder + SeeingRun::name(5));
}

// Two runs with no rules ticked. In the first, keep-best is off and all 8 frames stay. In the
// second, keep-best is on at 75 %, and 75 % of 8 keeps 6.
TEST(FrameSelectionRun, KeepBestAndWeightsComeFromTheWindowAndWithoutRulesEveryFrameStays) {
    struct Case {
        bool keepBest;
        int weighting;
        int kept;
    };
    for (const Case &c : {Case{false, 0, 8}, Case{true, 2, 6}}) {
        SCOPED_TRACE(c.kept);
        SeeingRun night;
        AlignCombineWindow &w = *night.program().frmAlignCombine;
        w.chkKeepBest->setChecked(c.keepBest);
        // The 75 is typed in both cases; with the box unticked, the first case still keeps all
        // eight.
        w.txtKeepBest->setText("75");
        w.cboWeight->setCurrentIndex(c.weighting);
        night.process();
        const QString log = statuslog::text(night.program());
        EXPECT_TRUE(log.contains(QStringLiteral("\r\nKept %1 of 8 frames; ").arg(c.kept))) << log.toStdString();
        const auto rows = engine::readFrameTable((night.combineFolder + "AVG_frames.csv").toStdString());
        double sum = 0;
        for (const engine::FrameRow &row : rows)
            sum += row.weight;
        // The table's weights are expected to sum to the kept count, 8 or 6.
        EXPECT_NEAR(sum, c.kept, 1e-3);
        if (c.weighting == 2) {
            // Light1 (FWHM 2.9) is sharper than light8 (FWHM 3.11), so weighting index 2 must give
            // it more weight.
            EXPECT_GT(rows[0].weight, rows[7].weight) << "the sharper frame weighs more";
        }
        // chkOpenAfterCombine is never ticked here, so no frame quality window may exist.
        EXPECT_EQ(frameQualityWindow(night.program()), nullptr) << "shown only with \"Open after combine.\"";
    }
}

// A bound that does not parse as a number aborts the whole run, and the log names the entry widget
// by its object name.
TEST(FrameSelectionRun, ABoundThatIsNoNumberEndsTheRunWithTheEntryNamed) {
    SeeingRun night;
    AlignCombineWindow &w = *night.program().frmAlignCombine;
    w.chkSelRound->setChecked(true);
    w.txtSelRound->setText("round");
    night.process();
    const QString log = statuslog::text(night.program());
    EXPECT_TRUE(log.contains("txtSelRound")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Processing ABORTED.")) << log.toStdString();
}
