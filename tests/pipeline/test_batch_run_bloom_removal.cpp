// A batch run that removes the bloom of a saturated star through each plug-in, checked in
// the calibrated output against the sky the camera would have recorded without the bloom.

#include "NightFixture.h"
#include "engine/BloomedFrame.h"

#include "forms/BloomRemovalWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/ProcessingWindow.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// kBias is added to every raw pixel and is also the value of the one bias frame, so subtracting
// the bias gives frame.image back.
constexpr float kBias = 100.0f;

/// The night's group reduced to one flat bias the size of the bloomed frame, so the
/// calibrated output is the frame itself.
void calibrateWithBiasOnly(Night &night, int size) {
    GroupEditorWindow &group = *night.program().frmDetails;
    // The file name stays the same whatever size is passed.
    const QString bias = night.calibrationFolder + "bias256.fit";
    testfits::writeFits(bias.toStdString(), engine::Image(size, size, kBias), -32, {{"EXPTIME", "0"}});
    // Dark and flat lists are emptied, leaving the bias as the only calibration frame.
    group.List1->clear();
    group.List1->addItem(bias);
    group.List2->clear();
    group.List3->clear();
}

TEST(BatchRunBloomRemoval, EachMethodRepairsTheTrailInTheCalibratedOutput) {
    // The same checks run once for each removal method.
    for (const bool starizona : {true, false}) {
        SCOPED_TRACE(starizona ? "Starizona" : "Quillon");
        const BloomedFrame frame;
        Night night(0);
        calibrateWithBiasOnly(night, frame.size);
        engine::Image raw = frame.image;
        for (float &v : raw.pixels)
            v += kBias;
        // The light is written directly, so its cards are given here in full.
        testfits::writeFits((night.inputFolder + "M42_001.fit").toStdString(), raw, -32,
                            {{"EXPTIME", "300"}, {"IMAGETYP", "'LIGHT'"}});
        night.refreshInput();

        Program &program = night.program();
        program.frmProcess->chkRemoveBlooming->setChecked(true);
        BloomRemovalWindow &bloom = *program.frmBloomRemoval;
        if (starizona) {
            setOption(*bloom.optStarizona, true);
            bloom.chkEnable1->setChecked(true);
            // For the Starizona method the first saturation level is ticked and set as text.
            bloom.txtSat1->setText("59000");
        } else {
            setOption(*bloom.optBuiltIn, true);
        }
        night.process();
        // ASSERT ends this case when no output was saved; the message shows the last dialog, if
        // any.
        ASSERT_EQ(night.outputFiles(), QStringList{"M42_001_CAL.fit"}) << night.dialogs().lastMessage().toStdString();

        int width = 0;
        const std::vector<double> out =
            testfits::readPixelsWithCfitsio((night.outputFolder + "M42_001_CAL.fit").toStdString(), &width);
        const auto at = [&](int x, int y) { return out[static_cast<std::size_t>(y) * width + x]; };
        double sumSquares = 0.0;
        int trailPixels = 0;
        // The checked area is 121 rows by 5 columns along the trail, leaving out pixels within 10
        // of the bloomed star; their RMS error must stay under three noise sigmas.
        for (int y = frame.centre - 60; y <= frame.centre + 60; ++y)
            for (int x = frame.centre - 2; x <= frame.centre + 2; ++x) {
                if (frame.nearBloomedStar(x, y, 10.0))
                    continue;
                const double residual = at(x, y) - frame.truth.at(x, y);
                sumSquares += residual * residual;
                ++trailPixels;
            }
        EXPECT_LT(std::sqrt(sumSquares / trailPixels), 3.0 * BloomedFrame::sigma);
        // The star's core pixel must keep exactly the saturation value.
        EXPECT_EQ(at(frame.centre, frame.centre), BloomedFrame::saturation) << "the star's core stays";
    }
}

} // namespace
