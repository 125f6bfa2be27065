// libFuzzer target: any bytes as a group file, loaded into a whole program's group editor
// on the offscreen platform. The loader may refuse a file with an AutomationError; it must
// never crash, hang or leave the editor unusable.
#include "ScratchFolder.h"
#include "engine/automation/ObjectRegistry.h"
#include "engine/core/AutomationError.h"
#include "forms/MainWindow.h"
#include "groups/GroupFile.h"
#include "state/Program.h"
#include "state/SettingsStore.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileListBox.h"

#include <QApplication>
#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>

namespace {

/// Answers every dialog at once, as a user clicking OK would; nothing may block a fuzz run.
class AnsweringDialogs : public Dialogs {
public:
    MessageAnswer message(const MessageRequest &request) override { return request.defaultButton; }
    std::optional<QStringList> openFiles(const OpenFilesRequest &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
    void showModal(QDialog &) override {}
};

/// A program whose group list holds one group file, the one every input is written to.
struct FuzzProgram {
    QTemporaryDir dir{QString::fromStdString((scratchFolder() / "morvane-fuzz-XXXXXX").string())};
    QString home = dir.filePath(QStringLiteral("home")) + QLatin1Char('/');
    QFile groupFile{home + QStringLiteral("M42_-20_1x1_300.dat")};
    AnsweringDialogs dialogs;
    SettingsStore settings{dir.filePath(QStringLiteral("settings"))};
    engine::ObjectRegistry registry = engine::standardRegistry();
    std::unique_ptr<Program> program;

    FuzzProgram() {
        QDir().mkpath(home);
        QDir().mkpath(dir.filePath(QStringLiteral("drive")));
        program = std::make_unique<Program>(dialogs, registry, settings,
                                            ProgramFolders{home, dir.filePath(QStringLiteral("drive")) + '/'});
        program->state.homeFolder = home;
        // Listed once: the loader reads the selected file's bytes afresh on every input.
        groupFile.open(QIODevice::WriteOnly);
        groupFile.close();
        FileListBox &groups = *program->frmControl->File1;
        const QSignalBlocker quiet(groups);
        groups.setPath(home);
    }
};

FuzzProgram *fuzzProgram = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv); // lives as long as the fuzzing process
    fuzzProgram = new FuzzProgram;
    // The program stays up until the process ends; its scratch folder goes then.
    std::atexit([] { fuzzProgram->dir.remove(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Program &program = *fuzzProgram->program;
    QFile &file = fuzzProgram->groupFile;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();
    FileListBox &groups = *program.frmControl->File1;
    const QSignalBlocker quiet(groups);
    groups.setCurrentRow(0);
    try {
        loadGroup(program);
    } catch (const engine::AutomationError &) {
        // A file the loader cannot take is refused with a numbered error.
    }
    return 0;
}
