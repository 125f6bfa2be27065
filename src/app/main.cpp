#include "app/CommandLine.h"
#include "app/HeadlessRun.h"
#include "app/MainWindowActions.h"
#include "app/Startup.h"
#include "engine/automation/ObjectRegistry.h"
#include "engine/core/MemoryPolicy.h"
#include "forms/MainWindow.h"
#include "processing/QuillonParameterStore.h"
#include "state/Program.h"
#include "state/SettingsStore.h"
#include "toolkit/ConsoleDialogs.h"
#include "toolkit/QtDialogs.h"
#include "toolkit/Version.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

int main(int argc, char *argv[]) {
    engine::keepFreedMemoryForReuse();
    // A run from cron or a script has no display: the windows exist but are never shown.
    if (runsWithoutWindow(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvane"));

    const CommandLine options = parseCommandLine(QApplication::arguments().mid(1));
    if (!options.error.isEmpty()) {
        printText(stderr, QStringLiteral("morvane: ") + options.error + QStringLiteral("\nTry 'morvane --help'.\n"));
        return exitcode::kRefused;
    }
    if (options.mode == CommandLine::Mode::Help) {
        printText(stdout, usageText());
        return exitcode::kCompleted;
    }
    if (options.mode == CommandLine::Mode::Version) {
        printText(stdout, QStringLiteral("morvane ") + programVersion() + QLatin1Char('\n'));
        return exitcode::kCompleted;
    }

    SettingsStore settings(SettingsStore::userFolder());
    const bool windowed = options.mode == CommandLine::Mode::Window;
    // Only the window saves options; a run from the command line leaves the store as it found it.
    if (!windowed)
        settings.keepChangesInMemory();
    engine::ObjectRegistry engine = engine::standardRegistry(std::make_shared<QuillonParameterStore>(settings));
    QtDialogs windowDialogs;
    ConsoleDialogs consoleDialogs;
    Dialogs &dialogs = windowed ? static_cast<Dialogs &>(windowDialogs) : consoleDialogs;

    // Group files and masters live in the per-user data folder: the executable's folder is
    // not writable on a system install.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(home);
    const ProgramFolders folders{QDir::toNativeSeparators(home) + QDir::separator(),
                                 QDir::toNativeSeparators(QDir::homePath()) + QDir::separator()};

    Program program(dialogs, engine, settings, folders);
    switch (options.mode) {
    case CommandLine::Mode::Run:
        return runWithoutWindow(program, consoleDialogs, options);
    case CommandLine::Mode::ListGroups:
        return listGroups(program);
    default:
        break;
    }
    windowDialogs.setParentWindow(program.frmControl.get());
    if (!startProgram(program))
        return 1;
    openCommandLineFiles(program, options.files);
    return QApplication::exec();
}
