/*
 * Starts the application. It creates the settings store, the engine object registry with its
 * parameter store, and the dialogs, then builds the Program around them with its home and user
 * folders. The Qt event loop runs only if startProgram succeeds; a failed start exits with code 1.
 */
#include "app/Program.h"
#include "app/SettingsStore.h"
#include "app/Startup.h"
#include "engine/ObjectRegistry.h"
#include "processing/QuillonParameterStore.h"
#include "ui/MainWindow.h"
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvane"));

    SettingsStore settings(SettingsStore::userFolder());
    engine::ObjectRegistry engine = engine::standardRegistry(std::make_shared<QuillonParameterStore>(settings));
    QtDialogs dialogs;

    // Group files and masters live in the per-user data folder: the executable's folder is
    // not writable on a system install.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(home);
    // Both folders end with a native separator, so file names are appended directly, as in
    // homeFolder + name + ".dat".
    const ProgramFolders folders{QDir::toNativeSeparators(home) + QDir::separator(),
                                 QDir::toNativeSeparators(QDir::homePath()) + QDir::separator()};

    Program program(dialogs, engine, settings, folders);
    // The dialogs get their parent window only now, because Program creates the main window.
    dialogs.setParentWindow(program.frmControl.get());
    if (!startProgram(program))
        return 1;
    return QApplication::exec();
}
