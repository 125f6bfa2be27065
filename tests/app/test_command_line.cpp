/*
 * Table-driven checks of the command-line parser and of the early test that decides whether the
 * program needs a window. Each case lists its arguments and the expected outcome. SCOPED_TRACE
 * names the arguments of a failing case. The parsed fields are compared only when no error is
 * expected, because a failed parse's other fields are not checked.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// File names are accepted only in window mode. "--" ends the options, so "-dash.fit" counts as a
// file. A file given with --run or --list-groups is an unexpected argument, and --yes without
// --run is refused.
TEST(CommandLine, FilesOpenOnlyWithTheWindow) {
    struct Case {
        QStringList arguments;
        QStringList files;
        QString error;
    };
    for (const auto &c : {
             Case{{QStringLiteral("M42_001.fit")}, {QStringLiteral("M42_001.fit")}, {}},
             Case{{QStringLiteral("a.fit"), QStringLiteral("/night/b.fts")},
                  {QStringLiteral("a.fit"), QStringLiteral("/night/b.fts")}, {}},
             Case{{QStringLiteral("--"), QStringLiteral("-dash.fit")}, {QStringLiteral("-dash.fit")}, {}},
             Case{{QStringLiteral("--run"), QStringLiteral("a.fit")}, {}, QStringLiteral("Unexpected argument: a.fit")},
             Case{{QStringLiteral("a.fit"), QStringLiteral("--list-groups")}, {},
                  QStringLiteral("Unexpected argument: a.fit")},
             Case{{QStringLiteral("a.fit"), QStringLiteral("--yes")}, {}, QStringLiteral("--yes needs --run.")},
         }) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine options = parseCommandLine(c.arguments);
        EXPECT_EQ(options.error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(options.mode, CommandLine::Mode::Window);
            EXPECT_EQ(options.files, c.files);
        }
    }
}

// Values are matched without regard to case and stored in the processing window's spelling: "rcd"
// becomes "RCD", "OFF" becomes "off" and "header" becomes "From header". An option not given stays
// nullopt. An invalid value is echoed in the error together with the accepted ones.
TEST(CommandLine, DebayerAndPatternNameTheProcessingWindowsColourChoices) {
    struct Case {
        QStringList arguments;
        std::optional<QString> method, pattern;
        QString error;
    };
    const QString run = QStringLiteral("--run");
    for (const auto &c : {
             Case{{run, QStringLiteral("--debayer"), QStringLiteral("rcd")}, QStringLiteral("RCD"), {}, {}},
             Case{{run, QStringLiteral("--debayer"), QStringLiteral("Bilinear"), QStringLiteral("--pattern"),
                   QStringLiteral("gbrg")},
                  QStringLiteral("Bilinear"), QStringLiteral("GBRG"), {}},
             Case{{run, QStringLiteral("--debayer"), QStringLiteral("OFF")}, QStringLiteral("off"), {}, {}},
             Case{{run, QStringLiteral("--pattern"), QStringLiteral("header")}, {}, QStringLiteral("From header"), {}},
             Case{{run, QStringLiteral("--debayer"), QStringLiteral("vng")}, {}, {},
                  QStringLiteral("--debayer needs rcd, bilinear or off, not vng.")},
             Case{{run, QStringLiteral("--pattern"), QStringLiteral("RGBG")}, {}, {},
                  QStringLiteral("--pattern needs header, RGGB, BGGR, GRBG or GBRG, not RGBG.")},
             Case{{QStringLiteral("--pattern"), QStringLiteral("RGGB")}, {}, {}, QStringLiteral("--pattern needs --run.")},
         }) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine options = parseCommandLine(c.arguments);
        EXPECT_EQ(options.error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(options.debayerMethod, c.method);
            EXPECT_EQ(options.bayerPattern, c.pattern);
        }
    }
}

// runsWithoutWindow takes argc and argv as main receives them, with the program name first. File
// names, Qt's own "-style fusion" and "--" followed by a file keep the window. The program's own
// --run, "-version" and an unknown "--bogus" make it run without one.
TEST(CommandLine, OnlyOurOwnOptionsRunWithoutAWindow) {
    struct Case {
        std::vector<const char *> arguments;
        bool withoutWindow;
    };
    for (const auto &c : {
             Case{{"morvane"}, false},
             Case{{"morvane", "M42_001.fit"}, false},
             Case{{"morvane", "-style", "fusion", "M42_001.fit"}, false},
             Case{{"morvane", "--", "--odd.fit"}, false},
             Case{{"morvane", "--run"}, true},
             Case{{"morvane", "-version"}, true},
             Case{{"morvane", "M42_001.fit", "--bogus"}, true},
         }) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(runsWithoutWindow(static_cast<int>(c.arguments.size()), c.arguments.data()), c.withoutWindow);
    }
}

} // namespace
