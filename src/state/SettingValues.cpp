/*
 * Moves settings between the settings store and the program. Each SettingRow names a section and
 * key, a form, and either a window control or a ProgramState member; the form decides how stored
 * text is read into it and how the current value is written back. Loading goes readStored, then
 * applyStored; saving goes currentText for every row of a SaveGroup, then one flush. Rows that do
 * not fit the windows throw std::logic_error naming their key, while stored text that cannot be
 * read throws the engine's TypeMismatch or Overflow error.
 */
#include "state/SettingValues.h"

#include "engine/core/ErrorNumbers.h"
#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/CalibrationLibraryWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/SettingsStore.h"
#include "toolkit/FileListBox.h"
#include "toolkit/OptionButtons.h"
#include "toolkit/Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include <cmath>
#include <stdexcept>
#include <string>

namespace settings {
namespace {

// The words written for Choice and CombineMethod rows; reading accepts them in any case.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

QString truthText(bool value) {
    return value ? kTrue : kFalse;
}

[[noreturn]] void typeMismatch() {
    throw engine::standardError(engine::err::TypeMismatch);
}

// Marks a table row that does not match the program's windows or state, not bad stored data.
[[noreturn]] void tableError(const SettingRow &row, const char *problem) {
    throw std::logic_error(std::string("settings key ") + row.key + ": " + problem);
}

QWidget &windowOf(const Program &program, const SettingRow &row) {
    // Only these six windows are searched, by object name; a row naming any other window reaches
    // tableError.
    QWidget *const windows[] = {program.frmControl.get(),      program.frmDetails.get(),
                                program.frmProcess.get(),      program.frmBloomRemoval.get(),
                                program.frmAlignCombine.get(), program.frmLibrary.get()};
    for (QWidget *window : windows)
        if (window->objectName() == QLatin1String(row.window))
            return *window;
    tableError(row, "unknown window");
}

// The option windows are children of the main window and have controls of the same names
// (Text1, Combo1), so the search stays inside the window: it enters menus, whose actions are
// the menu ticks, but no other window.
QObject *findControl(const QObject &parent, const QString &name) {
    // Searches depth-first in child order, so the first control of that name found wins.
    for (QObject *child : parent.children()) {
        const auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget->isWindow() && !qobject_cast<QMenu *>(child))
            continue;
        if (child->objectName() == name)
            return child;
        if (QObject *found = findControl(*child, name))
            return found;
    }
    return nullptr;
}

QObject &controlOf(const Program &program, const SettingRow &row) {
    QObject *control = findControl(windowOf(program, row), QLatin1String(row.control));
    if (!control)
        tableError(row, "unknown control");
    return *control;
}

template <class Control>
Control &controlAs(const Program &program, const SettingRow &row) {
    // qobject_cast yields null for a control of another class, which counts as a table fault here.
    auto *control = qobject_cast<Control *>(&controlOf(program, row));
    if (!control)
        tableError(row, "control of another kind");
    return *control;
}

// A template, so that the same lookup returns a writable QString for loading and a const one for
// saving.
template <class AnyProgram> // Program or const Program
auto &stateTextOf(AnyProgram &program, const SettingRow &row) {
    if (!row.stateText)
        tableError(row, "no program value");
    // row.stateText is a pointer to a QString member of ProgramState and selects which value the
    // row stands for.
    return program.state.*row.stateText;
}

bool isDriveRootName(const QString &folder) {
    // Case is ignored, so "c:\" also counts as the drive root name.
    return folder.compare(QLatin1String("C:\\"), Qt::CaseInsensitive) == 0;
}

void setChoice(QObject &control, bool selected, const SettingRow &row) {
    // QRadioButton is itself a QAbstractButton, so it must be tested before the generic button
    // branch, or its stored choice would act as a press.
    if (auto *option = qobject_cast<QRadioButton *>(&control)) {
        setOption(*option, selected);
    } else if (auto *menuTick = qobject_cast<QAction *>(&control)) {
        menuTick->setChecked(selected);
    } else if (auto *button = qobject_cast<QAbstractButton *>(&control)) {
        // A stored press runs the button's action even while its group is disabled.
        if (selected)
            emit button->clicked();
    } else {
        tableError(row, "no choice control");
    }
}

bool choiceOf(const QObject &control, const SettingRow &row) {
    if (const auto *option = qobject_cast<const QRadioButton *>(&control))
        return option->isChecked();
    if (const auto *menuTick = qobject_cast<const QAction *>(&control))
        return menuTick->isChecked();
    // A push button is stored by its pressed state, which it never has while a save runs.
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        return button->isDown();
    tableError(row, "no choice control");
}

void setText(QObject &control, const QString &text, const SettingRow &row) {
    // On a combo box that is not editable, setCurrentText selects only an item with that text and
    // otherwise leaves the selection unchanged.
    if (auto *edit = qobject_cast<QLineEdit *>(&control))
        edit->setText(text);
    else if (auto *list = qobject_cast<QComboBox *>(&control))
        list->setCurrentText(text);
    else
        tableError(row, "no text control");
}

QString textOf(const QObject &control, const SettingRow &row) {
    if (const auto *edit = qobject_cast<const QLineEdit *>(&control))
        return edit->text();
    if (const auto *list = qobject_cast<const QComboBox *>(&control))
        return list->currentText();
    tableError(row, "no text control");
}

// Window geometry is stored in twips as a single-precision number.
int storedTwips(const QString &stored) {
    // Narrowing to float first means the stored value is held at single precision; lround then
    // rounds halves away from zero, so "1440.5" gives 1441.
    const float twips = static_cast<float>(toStoredNumber(stored));
    // A size or position beyond any screen cannot be a window's; refusing it keeps the
    // conversion to whole twips defined.
    if (!(std::fabs(twips) <= 1.0e8f))
        throw engine::standardError(engine::err::Overflow);
    return static_cast<int>(std::lround(twips));
}

// Width and height are the window's outer size; top and left its frame position.
void setGeometry(QWidget &window, const SettingRow &row, int value) {
    // For Geometry rows, row.control holds the measure name rather than a control name.
    const std::string_view part = row.control;
    // outerSize is in twips, as setOuterSize takes the stored value beside it; positions are
    // pixels and are converted.
    const QSize outer = twips::outerSize(window);
    if (part == "width")
        twips::setOuterSize(window, value, outer.height());
    else if (part == "height")
        twips::setOuterSize(window, outer.width(), value);
    else if (part == "top")
        window.move(window.x(), twips::toPixels(value));
    else if (part == "left")
        window.move(twips::toPixels(value), window.y());
    else
        tableError(row, "unknown window measure");
}

int geometryOf(const QWidget &window, const SettingRow &row) {
    const std::string_view part = row.control;
    if (part == "width")
        return twips::outerSize(window).width();
    if (part == "height")
        return twips::outerSize(window).height();
    if (part == "top")
        return twips::fromPixels(window.y());
    if (part == "left")
        return twips::fromPixels(window.x());
    tableError(row, "unknown window measure");
}

void setFolder(Program &program, const SettingRow &row, const QString &folder) {
    // A row with a ProgramState member keeps the folder there and never touches a control.
    if (row.stateText) {
        stateTextOf(program, row) = folder;
        return;
    }
    QObject &control = controlOf(program, row);
    // A FileListBox takes the folder as its path; any other control must take text.
    if (auto *files = qobject_cast<FileListBox *>(&control))
        files->setPath(folder);
    else
        setText(control, folder, row);
}

QString folderOf(const Program &program, const SettingRow &row) {
    if (row.stateText)
        return stateTextOf(program, row);
    const QObject &control = controlOf(program, row);
    if (const auto *files = qobject_cast<const FileListBox *>(&control))
        return files->path();
    return textOf(control, row);
}

} // namespace

bool toTruth(const QString &stored) {
    // "True", " FALSE " and the like are words; anything else must be a number, so "-1" is true,
    // "0" is false and "yes" throws TypeMismatch.
    const QString word = stored.trimmed();
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return toStoredNumber(stored) != 0.0;
}

double toStoredNumber(const QString &stored) {
    // A store written on a system of the other decimal mark still reads.
    const std::optional<double> number =
        numbers::toNumber(numbers::normalizeDecimal(stored, numbers::systemDecimalSeparator()));
    if (!number)
        typeMismatch();
    return *number;
}

QString existingFolderOrDriveRoot(const Program &program, const QString &folder) {
    // A stored "C:\", or a folder that no longer exists, is replaced by the program's own drive
    // root folder.
    if (isDriveRootName(folder) || !QFileInfo(folder).isDir())
        return program.folders.driveRoot;
    return folder;
}

QString readStored(const Program &program, const SettingRow &row) {
    // Reads under kApplication with the row's section, key and default value.
    return program.settings.getSetting(kApplication, QLatin1String(row.section), QLatin1String(row.key),
                                       QLatin1String(row.defaultValue));
}

void applyStored(Program &program, const SettingRow &row, const QString &stored) {
    switch (row.form) {
    case Form::Tick:
        // The stored number is rounded, so "0.4" unticks and "0.6" ticks; a word such as "True"
        // throws TypeMismatch.
        controlAs<QCheckBox>(program, row).setChecked(std::round(toStoredNumber(stored)) != 0.0);
        return;
    case Form::Choice:
        setChoice(controlOf(program, row), toTruth(stored), row);
        return;
    case Form::CombineMethod:
        // Only a stored "true", in any case, acts; any other text, including a number, leaves the
        // option as it is.
        if (stored.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            setOption(controlAs<QRadioButton>(program, row), true);
        return;
    case Form::Text:
        setText(controlOf(program, row), stored, row);
        return;
    case Form::StretchPercent: // a store written on a system of the other decimal mark still loads
    case Form::NormalisedText:
        // The text is normalised to the decimal separator that the program state holds, not the
        // one the system reports now.
        setText(controlOf(program, row), numbers::normalizeDecimal(stored, program.state.decimalSeparator), row);
        return;
    case Form::Geometry:
        setGeometry(windowOf(program, row), row, storedTwips(stored));
        return;
    case Form::Folder:
        setFolder(program, row, existingFolderOrDriveRoot(program, stored));
        return;
    case Form::StateText:
    case Form::SessionText:
        // SessionText rows load like StateText but are saved as an empty text, so the next load
        // reads an empty text for them.
        stateTextOf(program, row) = stored;
        return;
    }
}

void loadRow(Program &program, const SettingRow &row) {
    applyStored(program, row, readStored(program, row));
}

// Rows load in span order; a throw from one row leaves the later rows unloaded.
void loadRows(Program &program, std::span<const SettingRow> rows) {
    for (const SettingRow &row : rows)
        loadRow(program, row);
}

QString currentText(const Program &program, const SettingRow &row) {
    switch (row.form) {
    case Form::Tick:
        // Ticks are stored as "1" or "0", which the Tick load reads back through its rounding.
        return controlAs<QCheckBox>(program, row).isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case Form::Choice:
        return truthText(choiceOf(controlOf(program, row), row));
    case Form::CombineMethod:
        return truthText(controlAs<QRadioButton>(program, row).isChecked());
    case Form::Text:
    case Form::NormalisedText:
        return textOf(controlOf(program, row), row);
    case Form::StretchPercent:
        if (!row.stateNumber)
            tableError(row, "no program value");
        // Saved as a percentage of the state value, so 0.996 is written as "99.6"; loading puts
        // that text in the row's control, not back in the state value.
        return numbers::toText(100.0 * (program.state.*row.stateNumber));
    case Form::Geometry:
        return numbers::toText(geometryOf(windowOf(program, row), row));
    case Form::Folder:
        return folderOf(program, row);
    case Form::StateText:
        return stateTextOf(program, row);
    case Form::SessionText:
        return QString();
    }
    // Reached only for a form value outside the enumeration.
    tableError(row, "unknown form");
}

void saveGroup(Program &program, SaveGroup group) {
    // Every row of the whole table is visited, and only those of the given group are written.
    for (const SettingRow &row : allRows())
        if (row.group == group)
            program.settings.saveSetting(kApplication, QLatin1String(row.section), QLatin1String(row.key),
                                         currentText(program, row));
    // One flush after all of the group's rows, not one per row.
    program.settings.flush();
}

} // namespace settings
