#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// What the program was asked to do on its command line.
struct CommandLine {
    enum class Mode { Window, Run, ListGroups, Help, Version };
    Mode mode = Mode::Window;

    // Overrides of a run (--run), for that run only; empty optionals keep the stored settings.
    std::optional<QString> group;          // --group NAME: the group file NAME.dat
    std::optional<QString> inputFolder;    // --input DIR
    std::optional<QString> outputFolder;   // --output DIR
    std::optional<QString> combineFolder;  // --combine-output DIR
    std::optional<QString> prefix;         // --prefix TEXT
    std::optional<QString> combineMethod;  // --combine NAME: sum, average, median or a rejection method
    std::optional<std::pair<double, double>> kappas; // --kappa LOW,HIGH
    std::optional<double> keepBest;        // --keep-best PERCENT: keep the best PERCENT % of the frames
    std::optional<int> weighting;          // --weight none|noise|fwhm|stars: 0 to 3, as "Weight frames by"
    std::optional<QString> debayerMethod;  // --debayer rcd|bilinear|off: the method's caption ("RCD"), or "off"
    std::optional<QString> bayerPattern;   // --pattern header|RGGB|...: the "Pattern" list's entry
    bool confirmQuestions = false;         // --yes: answer the same-folders questions Yes
    bool matchGroups = false;              // --match-groups: each image takes the group its header calls for

    // FITS files to show in the image viewer once the window has started ("Open with").
    QStringList files;

    /// Why the arguments were refused; empty when they were accepted.
    QString error;
};

/// Parses the arguments after the program's name (Qt's own options already removed).
/// Exactly one of --run, --list-groups, --help and --version may be given; the overrides
/// and --yes need --run. Other arguments are files to view, allowed only with the window.
CommandLine parseCommandLine(const QStringList &arguments);

/// True when the arguments need no window on a display: one of --run, --list-groups, --help
/// and --version (also with one dash), or any other argument with two dashes, which is ours
/// and refused on the terminal if unknown. Qt's own options (-style, -platform) take one
/// dash and leave the window as it is, and so does everything after "--" (files). Read
/// before the application object exists.
bool runsWithoutWindow(int argc, const char *const *argv);

/// The --help text: usage, options and the exit codes of a run. The manual page is made
/// from it (app/ManualPage.h), so it keeps one shape: the first paragraph is the usage,
/// an option or exit code sits on a line of its own indented by two spaces, its
/// description two spaces or more after it and continued on lines indented deeper, and
/// the paragraph that begins "Exit codes" starts the exit codes.
QString usageText();
