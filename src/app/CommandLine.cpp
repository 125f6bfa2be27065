#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstring>

namespace {

const QStringList kModeOptions = {QStringLiteral("run"), QStringLiteral("list-groups"), QStringLiteral("help"),
                                  QStringLiteral("version")};
const QStringList kRunOptions = {QStringLiteral("group"), QStringLiteral("input"), QStringLiteral("output"),
                                 QStringLiteral("combine-output"), QStringLiteral("prefix"), QStringLiteral("yes"),
                                 QStringLiteral("keep-best"), QStringLiteral("weight")};
const QStringList kWeightings = {QStringLiteral("none"), QStringLiteral("noise"), QStringLiteral("fwhm"),
                                 QStringLiteral("stars")};

std::optional<QString> valueOf(const QCommandLineParser &parser, const QString &name) {
    if (!parser.isSet(name))
        return std::nullopt;
    return parser.value(name);
}

CommandLine refused(const QString &error) {
    CommandLine options;
    options.error = error;
    return options;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QString &name : kModeOptions)
        parser.addOption(QCommandLineOption(name));
    parser.addOption(QCommandLineOption(QStringLiteral("group"), QString(), QStringLiteral("NAME")));
    parser.addOption(QCommandLineOption(QStringLiteral("input"), QString(), QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("output"), QString(), QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("combine-output"), QString(), QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(QStringLiteral("prefix"), QString(), QStringLiteral("TEXT")));
    parser.addOption(QCommandLineOption(QStringLiteral("yes")));
    parser.addOption(QCommandLineOption(QStringLiteral("keep-best"), QString(), QStringLiteral("PERCENT")));
    parser.addOption(QCommandLineOption(QStringLiteral("weight"), QString(), QStringLiteral("W")));

    // QCommandLineParser skips the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("morvane")} + arguments))
        return refused(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first());

    QStringList modes;
    for (const QString &name : kModeOptions)
        if (parser.isSet(name))
            modes.append(QStringLiteral("--") + name);
    if (modes.size() > 1)
        return refused(modes.join(QStringLiteral(" and ")) + QStringLiteral(" cannot be given together."));
    for (const QString &name : kRunOptions)
        if (parser.isSet(name) && !parser.isSet(QStringLiteral("run")))
            return refused(QStringLiteral("--") + name + QStringLiteral(" needs --run."));

    CommandLine options;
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
    if (options.group && options.group->isEmpty())
        return refused(QStringLiteral("--group needs a group name."));
    if (parser.isSet(QStringLiteral("keep-best"))) {
        // A shell's number: a decimal point whatever the locale.
        bool number = false;
        const double percent = parser.value(QStringLiteral("keep-best")).toDouble(&number);
        if (!number || !(percent > 0 && percent <= 100))
            return refused(QStringLiteral("--keep-best needs a percentage above 0 and at most 100, not ") +
                           parser.value(QStringLiteral("keep-best")) + QLatin1Char('.'));
        options.keepBest = percent;
    }
    if (parser.isSet(QStringLiteral("weight"))) {
        const int weighting = kWeightings.indexOf(parser.value(QStringLiteral("weight")).toLower());
        if (weighting < 0)
            return refused(QStringLiteral("--weight needs none, noise, fwhm or stars, not ") +
                           parser.value(QStringLiteral("weight")) + QLatin1Char('.'));
        options.weighting = weighting;
    }
    return options;
}

bool runsWithoutWindow(int argc, const char *const *argv) {
    for (int index = 1; index < argc; ++index) {
        const QString argument = QString::fromLocal8Bit(argv[index]);
        if (argument.startsWith(QStringLiteral("--")))
            return true;
        for (const QString &name : kModeOptions)
            if (argument == QStringLiteral("-") + name)
                return true;
    }
    return false;
}

QString usageText() {
    return QStringLiteral(
        "Usage: morvane [--run [OPTIONS] | --list-groups | --help | --version]\n"
        "\n"
        "Without arguments the window opens. With --run the batch that Process starts runs\n"
        "without a window, with the stored settings and these overrides for this run only:\n"
        "\n"
        "  --group NAME          calibration group NAME (the group file NAME.dat)\n"
        "  --input DIR           input folder; every FITS file in it is selected\n"
        "  --output DIR          calibration/processing output folder\n"
        "  --combine-output DIR  combine output folder\n"
        "  --prefix TEXT         output prefix (two characters or more, else none)\n"
        "  --yes                 run even when an output folder is the input folder\n"
        "  --keep-best PERCENT   combine only the best PERCENT % of the frames (FWHM over\n"
        "                        the share of the best frame's stars); the frames left out\n"
        "                        are printed to standard error\n"
        "  --weight W            weigh the frames by none, noise, fwhm or stars\n"
        "\n"
        "  --list-groups         list the calibration groups and which masters they have\n"
        "  --help                show this text\n"
        "  --version             show the version\n"
        "\n"
        "The status log is printed to standard output, message boxes to standard error.\n"
        "Exit codes of --run:\n"
        "  0  the run completed (\"Processing completed.\")\n"
        "  1  the run was aborted\n"
        "  2  bad arguments, a missing group or folder, or a same-folders question without --yes\n"
        "  3  another batch run holds the lock file morvane.lock in the data folder\n");
}
