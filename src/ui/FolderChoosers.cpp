/*
 * The main window's three folder choosers share askForFolder. It uses up the startInInputFolder
 * flag, opens the folder dialog at the initial or alternative folder, and returns the chosen
 * folder ending in a separator, or nothing on cancel or an empty answer. The input chooser lists
 * the folder's files and selects all of them, and fills in the output and combine folders while
 * those are empty. The other two choosers only store the choice in their text box and state.
 */
#include "ui/MainWindowActions.h"

#include "app/Program.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// An empty folder stays empty, so it never turns into a lone separator, which would name the root.
QString endingWithSeparator(const QString &folder) {
    if (folder.isEmpty() || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

// The one mechanism of the three choosers: the Shift request picks the alternative initial
// folder and is used up before the dialog opens, whatever the user then does.
std::optional<QString> askForFolder(Program &program, const QString &title, const QString &initialFolder,
                                    const QString &alternativeFolder) {
    const bool alternative = program.state.startInInputFolder;
    program.state.startInInputFolder = false;
    const auto chosen = program.dialogs.chooseFolder(title, alternative ? alternativeFolder : initialFolder);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return endingWithSeparator(*chosen);
}

} // namespace

void chooseInputFolder(Program &program) {
    MainWindow &window = *program.frmControl;
    const auto folder = askForFolder(program, QStringLiteral("Select input folder"),
                                     endingWithSeparator(window.File2->path()), program.folders.driveRoot);
    if (!folder)
        return;
    window.File2->setPath(*folder);
    window.Text2->setText(*folder);
    // The output folder defaults to the input folder only when none has been chosen yet; an output
    // folder the user already set is kept.
    if (window.Text1->text().isEmpty())
        window.Text1->setText(*folder);
    if (program.state.combineOutputFolder.isEmpty()) {
        program.state.combineOutputFolder = *folder;
        window.txtCombineFolder->setText(*folder);
    }
    // Command5 is enabled only when the new folder lists at least one matching file.
    window.Command5->setEnabled(window.File2->count() > 0);
    window.File2->selectAll();
}

void chooseOutputFolder(Program &program) {
    MainWindow &window = *program.frmControl;
    const auto folder =
        askForFolder(program, QStringLiteral("Select output folder"), window.Text1->text(), window.Text2->text());
    if (folder)
        window.Text1->setText(*folder);
}

void chooseCombineFolder(Program &program) {
    MainWindow &window = *program.frmControl;
    const auto folder = askForFolder(program, QStringLiteral("Select Combine Output Folder"),
                                     program.state.combineOutputFolder, window.Text2->text());
    if (!folder)
        return;
    program.state.combineOutputFolder = *folder;
    window.txtCombineFolder->setText(*folder);
}
