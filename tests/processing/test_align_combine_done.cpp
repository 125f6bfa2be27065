#include "TestProgram.h"
#include "forms/AlignCombineWindow.h"
#include "processing/AlignCombineDone.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

QString stored(const TestProgram &t, const char *key) {
    return t.settings.getSetting(QStringLiteral("morvane"), QStringLiteral("Resume"), QString::fromLatin1(key),
                                 QStringLiteral("<absent>"));
}

TEST(AlignCombineDone, TakesTheBoundsAsFractionsSavesThemAndHides) {
    struct Case { const char *minText, *maxText; double minimum, maximum; const char *storedMin, *storedMax; };
    for (const Case &c : {Case{"10", "99", 0.10, 0.99, "10", "99"}, Case{"12", "98.22", 0.12, 0.9822, "12", "98.22"}}) {
        SCOPED_TRACE(c.maxText);
        TestProgram t;
        t.prepareWithoutStartup();
        AlignCombineWindow &window = *t.program->frmAlignCombine;
        window.show();
        window.txtMinStretch->setText(QString::fromLatin1(c.minText));
        window.txtMaxStretch->setText(QString::fromLatin1(c.maxText));

        EXPECT_TRUE(alignCombineDone(*t.program));
        EXPECT_DOUBLE_EQ(t.program->state.minStretch, c.minimum);
        EXPECT_DOUBLE_EQ(t.program->state.maxStretch, c.maximum);
        EXPECT_EQ(stored(t, "txtMinStretch"), QString::fromLatin1(c.storedMin));
        EXPECT_EQ(stored(t, "txtMaxStretch"), QString::fromLatin1(c.storedMax));
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(AlignCombineDone, BoundsThatAreNoPercentagesOrCrossedKeepTheWindowOpenAndChangeNothing) {
    struct Case { const char *minText, *maxText; };
    for (const Case &c : {Case{"12", "abc"}, Case{"", "99"}, Case{"-1", "99"}, Case{"12", "100.5"}, Case{"50", "50"},
                          Case{"60", "40"}}) {
        SCOPED_TRACE(std::string(c.minText) + " " + c.maxText);
        TestProgram t;
        t.prepareWithoutStartup();
        t.program->state.maxStretch = 0.996;
        AlignCombineWindow &window = *t.program->frmAlignCombine;
        window.show();
        window.txtMinStretch->setText(QString::fromLatin1(c.minText));
        window.txtMaxStretch->setText(QString::fromLatin1(c.maxText));

        EXPECT_FALSE(alignCombineDone(*t.program));
        EXPECT_EQ(t.dialogs.messageTexts(),
                  QStringList{"Min stretch and Max stretch must be numbers from 0 to 100, and Min stretch must be "
                              "below Max stretch."});
        EXPECT_DOUBLE_EQ(t.program->state.maxStretch, 0.996);
        EXPECT_EQ(stored(t, "txtMaxStretch"), QStringLiteral("<absent>"));
        EXPECT_TRUE(window.isVisible());
    }
}

} // namespace
