/*
 * Checks that numbers read and show the same under point and comma locales: first-start defaults,
 * stored options written with either mark, the align-and-combine entry field, and the grammar of
 * numbers::toNumber. SystemNumberFormat sets the default QLocale and restores the C locale when
 * destroyed. It is declared before TestProgram, so the program is built under that locale and is
 * destroyed first.
 */
#include "StoredOptions.h"
#include "app/Startup.h"
#include "forms/AlignCombineWindow.h"
#include "processing/AlignCombineDone.h"
#include "state/NumberFormat.h"

#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The program must behave the same on systems that write one half as "0,5"; the suite's
// default is the C format (FixedNumberFormat), so each test sets its own and restores it.
class SystemNumberFormat {
public:
    explicit SystemNumberFormat(const char *name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~SystemNumberFormat() { QLocale::setDefault(QLocale::c()); }
};

// Marking the version as seen keeps start-up from offering a reset, so any message at all means a
// number failed to load. 0.996 and 0.12 are the default stretch limits.
TEST(DecimalMark, FirstStartLoadsCleanlyOnEverySystem) {
    for (const char *system : {"C", "de_DE", "fr_FR"}) {
        SCOPED_TRACE(system);
        SystemNumberFormat format(system);
        TestProgram t;
        stored::markVersionSeen(t);
        ASSERT_TRUE(startProgram(*t.program));
        EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();
        EXPECT_DOUBLE_EQ(t.program->state.maxStretch, 0.996);
        EXPECT_DOUBLE_EQ(t.program->state.minStretch, 0.12);
    }
}

TEST(DecimalMark, AStoreWrittenOnOneSystemLoadsOnTheOther) {
    struct Case { const char *system, *storedMax, *shown; };
    // A stored "99,6" or "99.6" loads as 99.6 percent, held as 0.996 whatever the system. The
    // field then shows it again with the current system's mark.
    for (const Case &c : {Case{"C", "99,6", "99.6"}, Case{"de_DE", "99.6", "99,6"}, Case{"de_DE", "99,6", "99,6"}}) {
        SCOPED_TRACE(std::string(c.system) + " " + c.storedMax);
        SystemNumberFormat format(c.system);
        TestProgram t;
        stored::markVersionSeen(t);
        stored::set(t, QStringLiteral("txtMaxStretch"), QString::fromLatin1(c.storedMax));
        ASSERT_TRUE(startProgram(*t.program));
        EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();
        EXPECT_DOUBLE_EQ(t.program->state.maxStretch, 0.996);
        EXPECT_EQ(t.program->frmAlignCombine->txtMaxStretch->text(), QString::fromLatin1(c.shown));
    }
}

TEST(DecimalMark, AlignCombineDoneTakesEitherMarkOnACommaSystem) {
    SystemNumberFormat format("de_DE");
    for (const char *entry : {"99.6", "99,6"}) {
        SCOPED_TRACE(entry);
        TestProgram t;
        t.prepareWithoutStartup();
        t.program->frmAlignCombine->txtMaxStretch->setText(QString::fromLatin1(entry));
        EXPECT_TRUE(alignCombineDone(*t.program));
        EXPECT_DOUBLE_EQ(t.program->state.maxStretch, 0.996);
    }
}

// Surrounding spaces, an exponent and a plus sign are accepted. A comma system accepts a point as
// well, but a point system refuses a comma. Group separators, empty text, "inf" and the
// overflowing 1e999 all give nullopt.
TEST(DecimalMark, NumericEntryGrammar) {
    struct Case { const char *system, *text; std::optional<double> value; };
    const Case cases[] = {
        {"C", " 12.5 ", 12.5}, {"C", "-1e3", -1000.0}, {"C", "+7", 7.0},
        {"C", "1,5", std::nullopt},    // a comma is no decimal mark on a point system
        {"C", "1,500", std::nullopt},  // nor a thousands separator
        {"de_DE", "1,5", 1.5}, {"de_DE", "1.5", 1.5},
        {"de_DE", "1.500,5", std::nullopt}, {"de_DE", "1.500.000", std::nullopt},
        {"C", "", std::nullopt}, {"C", "abc", std::nullopt}, {"C", "inf", std::nullopt}, {"C", "1e999", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.system) + " '" + c.text + "'");
        SystemNumberFormat format(c.system);
        EXPECT_EQ(numbers::toNumber(QString::fromLatin1(c.text)), c.value);
    }
}

} // namespace
