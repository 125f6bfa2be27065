/*
 * Builds a complete Program over a temporary folder and sets by hand what start-up would, for
 * tests that skip start-up.
 */
#include "TestProgram.h"

#include "app/Startup.h"
#include "engine/automation/Application.h"
#include "processing/BadPixelMapCommand.h"
#include "processing/QuillonParameterStore.h"
#include "state/EnginePath.h"

#include <QDir>

namespace {

// Creates the subfolder and returns its native path ending in the separator, the form home and
// driveRoot promise.
QString makeFolder(const QTemporaryDir &dir, const QString &name) {
    QDir(dir.path()).mkpath(name);
    return QDir::toNativeSeparators(dir.filePath(name)) + QDir::separator();
}

} // namespace

// Members start in declaration order, so dir exists before the folders, and settings before the
// registry's parameter store and the program.
TestProgram::TestProgram()
    : home(makeFolder(dir, QStringLiteral("home"))), driveRoot(makeFolder(dir, QStringLiteral("drive"))),
      settings(dir.filePath(QStringLiteral("settings"))),
      registry(engine::standardRegistry(std::make_shared<QuillonParameterStore>(settings))),
      program(std::make_unique<Program>(dialogs, registry, settings, ProgramFolders{home, driveRoot})) {}

void TestProgram::prepareWithoutStartup() {
    program->state.homeFolder = home;
    // Created through the registry, so an engine class a test replaced is the one used.
    program->state.maximApp = registry.create<engine::Application>("MaxIm.Application");
    program->state.maximApp->MapFolder = enginePath(mapFolder(*program));
    fillRepairMaps(*program->frmProcess);
}
