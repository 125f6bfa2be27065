/*
 * Lets the user pick the input, output and combine-output folders in a folder dialog, and applies
 * a folder to the main window's fields and the program state. Each chooser goes through
 * askForFolder, which reads and clears the one-shot startInInputFolder flag to pick one of two
 * initial folders, then hands a chosen folder to its matching use function. The use functions are
 * also called directly with folders that come from elsewhere. Every folder they store ends with
 * the native separator, and useInputFolder also fills the output field and combine folder where
 * they are still empty.
 */
#include "app/MainWindowActions.h"

#include "forms/MainWindow.h"
#include "state/Program.h"
#include "toolkit/Dialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// An empty folder stays empty, so an unset folder never turns into a bare separator; "/data"
// becomes "/data/", and "/data/" is kept as it is.
QString endingWithSeparator(const QString &folder) {
    if (folder.isEmpty() || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

// The one mechanism of the three choosers: the Shift request picks the alternative initial
// folder and is used up before the dialog opens, whatever the user then does.
std::optional<QString> askForFolder(Program &program, const QString &title, const QString &initialFolder,
                                    const QString &alternativeFolder) {
    // Clearing the flag before the dialog opens means a cancelled dialog cannot leave it set for
    // the next chooser.
    const bool alternative = program.state.startInInputFolder;
    program.state.startInInputFolder = false;
    const auto chosen = program.dialogs.chooseFolder(title, alternative ? alternativeFolder : initialFolder);
    // Cancel or an empty choice gives nothing, and the caller then changes nothing.
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return endingWithSeparator(*chosen);
}

} // namespace

void chooseInputFolder(Program &program) {
    MainWindow &window = *program.frmControl;
    const auto folder = askForFolder(program, QStringLiteral("Select input folder"),
                                     endingWithSeparator(window.File2->path()), program.folders.driveRoot);
    if (folder)
        useInputFolder(program, *folder);
}

void chooseOutputFolder(Program &program) {
    MainWindow &window = *program.frmControl;
    const auto folder =
        askForFolder(program, QStringLiteral("Select output folder"), window.Text1->text(), window.Text2->text());
    if (folder)
        useOutputFolder(program, *folder);
}

void chooseCombineFolder(Program &program) {
    MainWindow &window = *program.frmControl;
    const auto folder = askForFolder(program, QStringLiteral("Select Combine Output Folder"),
                                     program.state.combineOutputFolder, window.Text2->text());
    if (folder)
        useCombineFolder(program, *folder);
}

void useInputFolder(Program &program, const QString &folder) {
    MainWindow &window = *program.frmControl;
    const QString chosen = endingWithSeparator(folder);
    window.File2->setPath(chosen);
    window.Text2->setText(chosen);
    // An output folder the user has already chosen is kept; only an empty field takes the input
    // folder.
    if (window.Text1->text().isEmpty())
        window.Text1->setText(chosen);
    if (program.state.combineOutputFolder.isEmpty()) {
        program.state.combineOutputFolder = chosen;
        window.txtCombineFolder->setText(chosen);
    }
    // Command5 is enabled only when the new folder lists at least one file.
    window.Command5->setEnabled(window.File2->count() > 0);
    window.File2->selectAll();
}

void useOutputFolder(Program &program, const QString &folder) {
    program.frmControl->Text1->setText(endingWithSeparator(folder));
}

void useCombineFolder(Program &program, const QString &folder) {
    program.state.combineOutputFolder = endingWithSeparator(folder);
    program.frmControl->txtCombineFolder->setText(program.state.combineOutputFolder);
}
