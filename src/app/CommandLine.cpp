/*
 * Turns the program's arguments into a CommandLine: at most one mode (run, list groups, help or
 * version), the run's overrides, and the files to show. parseCommandLine checks in a fixed order:
 * parse errors first, then files given with a mode, two modes together, and run options without
 * --run, and only then each option's value. Every refusal comes back as a CommandLine holding just
 * its error text. runsWithoutWindow reads the raw argv without parsing values, and usageText is
 * both the --help text and the text the manual page tool fills its template from.
 */
#include "app/CommandLine.h"

#include "processing/RejectionChoice.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The four mode flags: at most one may be set, and none may come with positional files.
const QStringList kModeOptions = {QStringLiteral("run"), QStringLiteral("list-groups"), QStringLiteral("help"),
                                  QStringLiteral("version")};
// Options that only --run accepts; each one is refused by name when --run is absent.
const QStringList kRunOptions = {QStringLiteral("group"), QStringLiteral("input"), QStringLiteral("output"),
                                 QStringLiteral("combine-output"), QStringLiteral("prefix"), QStringLiteral("yes"),
                                 QStringLiteral("match-groups"), QStringLiteral("combine"), QStringLiteral("kappa"),
                                 QStringLiteral("keep-best"), QStringLiteral("weight"), QStringLiteral("debayer"),
                                 QStringLiteral("pattern")};
// Order matters: the index found here becomes options.weighting, so none is 0, noise 1, fwhm 2 and
// stars 3.
const QStringList kWeightings = {QStringLiteral("none"), QStringLiteral("noise"), QStringLiteral("fwhm"),
                                 QStringLiteral("stars")};
// The processing window's debayering methods and patterns, as the command line names them.
const QStringList kDebayerMethods = {QStringLiteral("Bilinear"), QStringLiteral("RCD")};
// Compared with the argument upper-cased, so rggb is accepted and stored as RGGB.
const QStringList kBayerPatterns = {QStringLiteral("RGGB"), QStringLiteral("BGGR"), QStringLiteral("GRBG"),
                                    QStringLiteral("GBRG")};

/// "LOW,HIGH", each a number above 0 written with a point.
std::optional<std::pair<double, double>> kappasOf(const QString &text) {
    // Exactly one comma: "3" and "3,3,3" are both refused.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool lowOk = false, highOk = false;
    const double low = parts[0].trimmed().toDouble(&lowOk), high = parts[1].trimmed().toDouble(&highOk);
    // Written as !(x > 0) so that NaN fails too, and isfinite refuses "inf"; each part is trimmed,
    // so "3, 2.5" gives (3, 2.5) while "0,3" is refused.
    if (!lowOk || !highOk || !(low > 0.0) || !(high > 0.0) || !std::isfinite(low) || !std::isfinite(high))
        return std::nullopt;
    return std::pair{low, high};
}

// An option not given is nullopt, so it stays distinct from one given with an empty value.
std::optional<QString> valueOf(const QCommandLineParser &parser, const QString &name) {
    if (!parser.isSet(name))
        return std::nullopt;
    return parser.value(name);
}

// Only the error is set; every other field keeps its default, and callers go by the error.
CommandLine refused(const QString &error) {
    CommandLine options;
    options.error = error;
    return options;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    // With this mode -run is read as --run, the same single-dash form that runsWithoutWindow
    // accepts for the modes.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QString &name : kModeOptions)
        parser.addOption(QCommandLineOption(name));
    // Options with a value name take a value; yes and match-groups are plain flags; none has a
    // description, since usageText holds the help.
    parser.addOption(QCommandLineOption(QStringLiteral("group"), QString(), QStringLiteral("NAME")));
    parser.addOption(QCommandLineOption(QStringLiteral("input"), QString(), QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("output"), QString(), QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("combine-output"), QString(), QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("prefix"), QString(), QStringLiteral("TEXT")));
    parser.addOption(QCommandLineOption(QStringLiteral("yes")));
    parser.addOption(QCommandLineOption(QStringLiteral("match-groups")));
    parser.addOption(QCommandLineOption(QStringLiteral("combine"), QString(), QStringLiteral("METHOD")));
    parser.addOption(QCommandLineOption(QStringLiteral("kappa"), QString(), QStringLiteral("LOW,HIGH")));
    parser.addOption(QCommandLineOption(QStringLiteral("keep-best"), QString(), QStringLiteral("PERCENT")));
    parser.addOption(QCommandLineOption(QStringLiteral("weight"), QString(), QStringLiteral("W")));
    parser.addOption(QCommandLineOption(QStringLiteral("debayer"), QString(), QStringLiteral("METHOD")));
    parser.addOption(QCommandLineOption(QStringLiteral("pattern"), QString(), QStringLiteral("PATTERN")));

    // QCommandLineParser skips the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("morvane")} + arguments))
        return refused(parser.errorText());
    // Positional arguments are image files for the window; they are refused next if any mode is
    // also set.
    const QStringList files = parser.positionalArguments();
    // Example: "morvane --help a.fit" is refused as "Unexpected argument: a.fit", naming only the
    // first file.
    if (!files.isEmpty() && std::any_of(kModeOptions.begin(), kModeOptions.end(),
                                        [&parser](const QString &name) { return parser.isSet(name); }))
        return refused(QStringLiteral("Unexpected argument: ") + files.first());

    // All set modes are collected so the message names every one, such as "--run and --help cannot
    // be given together."
    QStringList modes;
    for (const QString &name : kModeOptions)
        if (parser.isSet(name))
            modes.append(QStringLiteral("--") + name);
    if (modes.size() > 1)
        return refused(modes.join(QStringLiteral(" and ")) + QStringLiteral(" cannot be given together."));
    // Runs before any value is checked, so "--group X" without --run fails for the missing --run,
    // not for the group.
    for (const QString &name : kRunOptions)
        if (parser.isSet(name) && !parser.isSet(QStringLiteral("run")))
            return refused(QStringLiteral("--") + name + QStringLiteral(" needs --run."));

    CommandLine options;
    // Only one branch can apply here, since two modes were refused above; with no mode set, mode
    // keeps CommandLine's default.
    if (parser.isSet(QStringLiteral("run")))
        options.mode = CommandLine::Mode::Run;
    else if (parser.isSet(QStringLiteral("list-groups")))
        options.mode = CommandLine::Mode::ListGroups;
    else if (parser.isSet(QStringLiteral("help")))
        options.mode = CommandLine::Mode::Help;
    else if (parser.isSet(QStringLiteral("version")))
        options.mode = CommandLine::Mode::Version;
    options.group = valueOf(parser, QStringLiteral("group"));
    options.inputFolder = valueOf(parser, QStringLiteral("input"));
    options.outputFolder = valueOf(parser, QStringLiteral("output"));
    options.combineFolder = valueOf(parser, QStringLiteral("combine-output"));
    options.prefix = valueOf(parser, QStringLiteral("prefix"));
    options.confirmQuestions = parser.isSet(QStringLiteral("yes"));
    options.matchGroups = parser.isSet(QStringLiteral("match-groups"));
    options.files = files;
    // "--group=" with an empty name is refused, while a group not given at all stays nullopt.
    if (options.group && options.group->isEmpty())
        return refused(QStringLiteral("--group needs a group name."));
    if (parser.isSet(QStringLiteral("combine"))) {
        // Lower-cased before the check, so Median passes and is stored as median; methodNames is a
        // '|'-separated list, and the error repeats the text as typed.
        options.combineMethod = parser.value(QStringLiteral("combine")).toLower();
        if (!rejection::methodNames().split(QLatin1Char('|')).contains(*options.combineMethod))
            return refused(QStringLiteral("--combine takes one of ") + rejection::methodNames() +
                           QStringLiteral(", not ") + parser.value(QStringLiteral("combine")) + QLatin1Char('.'));
    }
    if (parser.isSet(QStringLiteral("kappa"))) {
        // A failed parse leaves kappas empty, and the refusal returns before anything can use it.
        options.kappas = kappasOf(parser.value(QStringLiteral("kappa")));
        if (!options.kappas)
            return refused(QStringLiteral("--kappa takes two numbers above 0, LOW,HIGH (such as 3,3; for gesd the "
                                          "largest fraction of outliers and the significance, such as 0.3,0.05)."));
    }
    if (parser.isSet(QStringLiteral("keep-best"))) {
        // A shell's number: a decimal point whatever the locale.
        bool number = false;
        const double percent = parser.value(QStringLiteral("keep-best")).toDouble(&number);
        // The range is above 0 and at most 100: 100 passes, while 0, negatives and NaN fail.
        if (!number || !(percent > 0 && percent <= 100))
            return refused(QStringLiteral("--keep-best needs a percentage above 0 and at most 100, not ") +
                           parser.value(QStringLiteral("keep-best")) + QLatin1Char('.'));
        options.keepBest = percent;
    }
    if (parser.isSet(QStringLiteral("weight"))) {
        // Looked up lower-cased, so Noise gives index 1; an unknown name gives -1 and is refused.
        const int weighting = kWeightings.indexOf(parser.value(QStringLiteral("weight")).toLower());
        if (weighting < 0)
            return refused(QStringLiteral("--weight needs none, noise, fwhm or stars, not ") +
                           parser.value(QStringLiteral("weight")) + QLatin1Char('.'));
        options.weighting = weighting;
    }
    if (parser.isSet(QStringLiteral("debayer"))) {
        const QString method = parser.value(QStringLiteral("debayer"));
        // Matched without case and stored in the list's own spelling, so rcd becomes RCD.
        const auto known = std::find_if(kDebayerMethods.begin(), kDebayerMethods.end(), [&method](const QString &name) {
            return name.compare(method, Qt::CaseInsensitive) == 0;
        });
        // Besides the two methods only off, in any case, is accepted; it is stored as lower-case
        // off.
        if (known == kDebayerMethods.end() && method.compare(QLatin1String("off"), Qt::CaseInsensitive) != 0)
            return refused(QStringLiteral("--debayer needs rcd, bilinear or off, not ") + method + QLatin1Char('.'));
        options.debayerMethod = known == kDebayerMethods.end() ? QStringLiteral("off") : *known;
    }
    if (parser.isSet(QStringLiteral("pattern"))) {
        const QString pattern = parser.value(QStringLiteral("pattern"));
        // header, in any case, becomes "From header"; any other value must be one of the four
        // patterns.
        if (pattern.compare(QLatin1String("header"), Qt::CaseInsensitive) == 0)
            options.bayerPattern = QStringLiteral("From header");
        else if (kBayerPatterns.contains(pattern.toUpper()))
            options.bayerPattern = pattern.toUpper();
        else
            return refused(QStringLiteral("--pattern needs header, RGGB, BGGR, GRBG or GBRG, not ") + pattern +
                           QLatin1Char('.'));
    }
    return options;
}

// Starts after the program name and returns true at the first argument beginning with "--",
// whatever option it names, or at a single-dash mode such as -run; "-group" does not count.
// Example: "morvane a.fit --help" returns true at the second argument.
bool runsWithoutWindow(int argc, const char *const *argv) {
    for (int index = 1; index < argc; ++index) {
        const QString argument = QString::fromLocal8Bit(argv[index]);
        // Checked before the "--" prefix test, so a bare "--" ends the scan with false and nothing
        // after it is looked at.
        if (argument == QStringLiteral("--"))
            return false;
        if (argument.startsWith(QStringLiteral("--")))
            return true;
        for (const QString &name : kModeOptions)
            if (argument == QStringLiteral("-") + name)
                return true;
    }
    return false;
}

// The option names and their accepted values here mirror kRunOptions and the checks in
// parseCommandLine.
QString usageText() {
    return QStringLiteral(
        "Usage: morvane [FILE...]\n"
        "       morvane --run [OPTIONS]\n"
        "       morvane --list-groups | --help | --version\n"
        "\n"
        "Without arguments the window opens; each FILE given (a FITS image) is shown in the\n"
        "image viewer once it has opened. With --run the batch that Process starts runs\n"
        "without a window, with the stored settings and these overrides for this run only:\n"
        "\n"
        "  --group NAME          calibration group NAME (the group file NAME.dat)\n"
        "  --input DIR           input folder; every FITS file in it is selected\n"
        "  --output DIR          calibration/processing output folder\n"
        "  --combine-output DIR  combine output folder\n"
        "  --prefix TEXT         output prefix (two characters or more, else none)\n"
        "  --combine METHOD      how images are combined: sum, average, median, or a\n"
        "                        rejection stack (\"Sigma clip\"): sigma, winsorized,\n"
        "                        linearfit, gesd\n"
        "  --kappa LOW,HIGH      the rejection's kappas (such as 3,3); for gesd the largest\n"
        "                        fraction of outliers and the significance (0.3,0.05)\n"
        "  --yes                 run even when an output folder is the input folder\n"
        "  --match-groups        calibrate each image with the group its header calls for\n"
        "                        (bin, temperature, exposure, filter); --group is ignored\n"
        "  --keep-best PERCENT   combine only the best PERCENT % of the frames (FWHM over\n"
        "                        the share of the best frame's stars); the frames left out\n"
        "                        are printed to standard error\n"
        "  --weight W            weigh the frames by none, noise, fwhm or stars\n"
        "  --debayer METHOD      colour lights (their header names a Bayer pattern) become\n"
        "                        colour images after calibration by rcd or bilinear; off\n"
        "                        saves their raw mosaics\n"
        "  --pattern PATTERN     the lights' Bayer pattern: header (as each header says),\n"
        "                        or RGGB, BGGR, GRBG or GBRG for every light\n"
        "\n"
        "  --list-groups         list the calibration groups and which masters they have\n"
        "  --help                show this text\n"
        "  --version             show the version\n"
        "\n"
        "The status log is printed to standard output, message boxes to standard error.\n"
        "\n"
        "Exit codes of --run:\n"
        "  0  the run completed (the log ends with \"Processing completed.\"); frames a\n"
        "     combine left out are named on the last line of standard error\n"
        "  1  the run was aborted (an error, a calibration that failed, nothing selected)\n"
        "  2  bad arguments, a missing group or folder (the message names it), or an output\n"
        "     folder equal to the input folder without --yes\n"
        "  3  another batch run, from a window or the command line, holds the lock file\n"
        "     morvane.lock in the data folder; nothing was run\n"
        "  4  the run completed, but some images matched no calibration group and were\n"
        "     skipped\n");
}
