// Odd and hostile files among the lights of a batch run: a light the engine refuses ends
// the run with the general error report, one of another size with the calibration error
// report, each naming the file; the others are calibrated and saved. Nothing crashes.
#include "NightFixture.h"

#include "engine/core/ErrorNumbers.h"
#include "fits/HostileFiles.h"
#include "forms/MainWindow.h"
#include "state/StatusLog.h"

#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QString calibratedName(const QString &lightName) {
    return QString(lightName).replace(QStringLiteral(".fit"), QStringLiteral("_CAL.fit"));
}

TEST(BatchRunHostileLights, EachIsCalibratedOrEndsTheRunWithAReportNamingIt) {
    // The files that open hold a light of the night: they calibrate like any other.
    const engine::Image light = testfits::makeImage(
        Night::kWidth, Night::kHeight, [](int x, int y) { return Night::rawLight(Night::signal(1, x, y), x, y); });
    for (const auto &file : hostilefiles::table(light)) {
        SCOPED_TRACE(file.name);
        Night night(3);
        // Listed between M42_001.fit and M42_002.fit.
        const QString name = QStringLiteral("M42_001_") + QString::fromStdString(file.name);
        const QString path = night.inputFolder + name;
        file.write(path.toStdString());
        night.refreshInput();
        night.process();

        const QString log = statuslog::text(night.program());
        const QStringList messages = night.dialogs().messageTexts();
        QStringList expected = {QStringLiteral("M42_001_CAL.fit")};
        if (file.error != 0) {
            EXPECT_TRUE(log.contains("\r\nErr3: " + QString::number(file.error) + ": ")) << log.toStdString();
            EXPECT_TRUE(log.contains(path)) << log.toStdString();
            EXPECT_TRUE(log.endsWith("\r\nProcessing ABORTED.")) << log.toStdString();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("Error #" + QString::number(file.error) + ": ") &&
                        messages[0].contains(path))
                << messages[0].toStdString();
        } else if (file.width != Night::kWidth || file.height != Night::kHeight) {
            EXPECT_TRUE(log.contains("\r\nErr1: 65535: Cannot calibrate " + name)) << log.toStdString();
            EXPECT_TRUE(log.endsWith("\r\nProcessing ABORTED.")) << log.toStdString();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("Unable to calibrate - error #65535: Cannot calibrate " + name))
                << messages[0].toStdString();
        } else {
            EXPECT_TRUE(log.endsWith("\r\nProcessing completed.")) << log.toStdString();
            EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
            expected << calibratedName(name) << QStringLiteral("M42_002_CAL.fit") << QStringLiteral("M42_003_CAL.fit");
            int width = 0, height = 0;
            testfits::readPixelsWithCfitsio((night.outputFolder + calibratedName(name)).toStdString(), &width, &height);
            EXPECT_EQ(width, Night::kWidth);
            EXPECT_EQ(height, Night::kHeight);
            EXPECT_LE(night.calibrationError(night.outputFolder + "M42_003_CAL.fit", 2), 0.5);
        }
        expected.sort();
        EXPECT_EQ(night.outputFiles(), expected);
        EXPECT_LE(night.calibrationError(night.outputFolder + "M42_001_CAL.fit", 0), 0.5);
        EXPECT_TRUE(night.program().frmControl->Command5->isEnabled());
        EXPECT_FALSE(night.program().state.runInProgress);
    }
}

} // namespace
