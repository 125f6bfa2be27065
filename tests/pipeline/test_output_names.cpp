/*
 * Table-driven tests of the pure name functions in outputnames: deriving a base name from a
 * display name, adding suffixes for the calibration and digital-development settings, building
 * combine masks, joining output paths, and rejecting prefixes that could place files outside the
 * chosen folder.
 */
#include "pipeline/OutputNames.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Using the platform separator keeps the expected paths valid on every platform.
const QString kSep = QDir::separator();

// The cut happens at the first ".fit", matched case-insensitively and not only at the end
// ("NGC.Fit.old" gives "NGC"). Only when there is no ".fit" does ".fts" count: "a.fts.fit" gives
// "a.fts". A name with neither, such as "frame7.img", is kept whole.
TEST(OutputNames, BaseIsCutAtTheFirstFitOrElseFts) {
    struct Case { const char *displayName, *base; };
    for (const auto &c : {Case{"m42.fits", "m42"}, Case{"M42_001.FIT", "M42_001"}, Case{"frame7.img", "frame7.img"},
                          Case{"Orion.FTS", "Orion"}, Case{"a.fts.fit", "a.fts"}, Case{"a.fit.fts", "a"},
                          Case{".fit", ""}, Case{"NGC.Fit.old", "NGC"}}) {
        SCOPED_TRACE(c.displayName);
        EXPECT_EQ(outputnames::baseName(QString::fromUtf8(c.displayName)), QString::fromUtf8(c.base));
    }
}

// Disabled calibration changes "_CAL" to "_PROCESSED", and digital development then appends
// "_DDP"; the mask uses the same suffix after "*".
TEST(OutputNames, SuffixAndMaskFollowDigitalDevelopmentAndCalibration) {
    struct Case { bool ddp, calibrationDisabled; const char *saveName, *mask; };
    for (const auto &c : {Case{false, false, "M42_001_CAL.fit", "*_CAL.fit"},
                          Case{false, true, "M42_001_PROCESSED.fit", "*_PROCESSED.fit"},
                          Case{true, false, "M42_001_CAL_DDP.fit", "*_CAL_DDP.fit"},
                          Case{true, true, "M42_001_PROCESSED_DDP.fit", "*_PROCESSED_DDP.fit"}}) {
        SCOPED_TRACE(c.saveName);
        EXPECT_EQ(outputnames::saveName(QStringLiteral("M42_001.FIT"), c.ddp, c.calibrationDisabled),
                  QString::fromUtf8(c.saveName));
        EXPECT_EQ(outputnames::combineMask(QStringLiteral("/out") + kSep, c.ddp, c.calibrationDisabled),
                  QStringLiteral("/out") + kSep + QString::fromUtf8(c.mask));
    }
}

// An empty output folder falls back to the input folder, with a separator inserted between folder
// and file name.
TEST(OutputNames, PathUsesTheOutputFolderOrElseTheInputFolder) {
    const QString out = QStringLiteral("/out") + kSep;
    EXPECT_EQ(outputnames::outputPath(out, QStringLiteral("/in"), QStringLiteral("ab_"), QStringLiteral("M42_001_CAL.fit")),
              out + QStringLiteral("ab_M42_001_CAL.fit"));
    EXPECT_EQ(outputnames::outputPath(QString(), QStringLiteral("/in"), QString(), QStringLiteral("x_CAL.fit")),
              QStringLiteral("/in") + kSep + QStringLiteral("x_CAL.fit"));
    // A typed folder without its separator must not put files into its parent folder.
    EXPECT_EQ(outputnames::outputPath(QStringLiteral("/out"), QStringLiteral("/in"), QStringLiteral("ab_"),
                                      QStringLiteral("x_CAL.fit")),
              QStringLiteral("/out") + kSep + QStringLiteral("ab_x_CAL.fit"));
    EXPECT_EQ(outputnames::combineMask(QStringLiteral("/out"), false, false), QStringLiteral("/out") + kSep + QStringLiteral("*_CAL.fit"));
    // With no folder at all, the mask is the bare pattern and carries no separator.
    EXPECT_EQ(outputnames::combineMask(QString(), false, false), QStringLiteral("*_CAL.fit"));
}

// A prefix is refused if it contains either slash or "..". Spaces are allowed. A refusal message
// must quote the prefix so the user can see it.
TEST(OutputNames, PrefixThatWouldLeaveTheFolderIsRefused) {
    struct Case { const char *prefix; bool refused; };
    for (const auto &c : {Case{"", false}, Case{"ab_", false}, Case{"M42 night_", false}, Case{"../x_", true},
                          Case{"a/b_", true}, Case{"a\\b_", true}, Case{".._", true}}) {
        SCOPED_TRACE(c.prefix);
        const QString problem = outputnames::prefixProblem(QString::fromUtf8(c.prefix));
        EXPECT_EQ(!problem.isEmpty(), c.refused) << problem.toStdString();
        if (c.refused) {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.prefix)));
        }
    }
}

} // namespace
