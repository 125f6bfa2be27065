/*
 * Drives the calibration library window: it lists the groups of the main window's group list with
 * their values, masters and dark scaling, and shows which group each selected input file would
 * take. Every fill rebuilds its table from readLibrary, so nothing is kept between calls. The
 * temperature tolerance exists only as the window's text, read through enteredTolerance.
 */
#include "groups/CalibrationLibraryActions.h"

#include "engine/fits/FitsFile.h"
#include "forms/CalibrationLibraryWindow.h"
#include "forms/MainWindow.h"
#include "groups/CalibrationLibrary.h"
#include "groups/GroupManagement.h"
#include "state/CurrentError.h"
#include "state/EnginePath.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "toolkit/Dialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr double kDefaultTolerance = 2.0;

// Non-numeric text and negative numbers give nullopt, e.g. "-1" makes the tolerance fall back to
// 2; "0" is kept.
std::optional<double> enteredTolerance(const Program &program) {
    const auto tolerance = numbers::toNumber(program.frmLibrary->txtTempTolerance->text());
    return tolerance && *tolerance >= 0 ? tolerance : std::nullopt;
}

// A valid entry is left alone; otherwise the field is overwritten with the default after the
// message, so later reads find a number.
void toleranceEdited(Program &program) {
    if (enteredTolerance(program))
        return;
    program.dialogs.inform(QStringLiteral("The temperature tolerance must be a number of degrees, 0 or more; it is "
                                          "set back to ") +
                           numbers::toText(kDefaultTolerance) + QLatin1Char('.'));
    program.frmLibrary->txtTempTolerance->setText(numbers::toText(kDefaultTolerance));
}

// The table takes each new item and replaces any item already in that cell; columns past
// cells.size() are left as they were.
void setRow(QTableWidget &table, int row, const QStringList &cells) {
    for (int column = 0; column < cells.size(); ++column)
        table.setItem(row, column, new QTableWidgetItem(cells[column]));
}

QString numberOrBlank(const std::optional<double> &value) {
    return value ? numbers::toText(*value) : QString();
}

// Kinds are listed in bias, dark, flat order, followed by the newest master's time in yyyy-MM-dd
// HH:mm; e.g. masters for bias and flat only give "bias, flat (" then that time and ")". A group
// with no master shows "none".
QString mastersText(const LibraryGroup &group) {
    static const char *const kKinds[] = {"bias", "dark", "flat"};
    QStringList kinds;
    for (std::size_t kind = 0; kind < 3; ++kind)
        if (group.masterDates[kind].isValid())
            kinds << QLatin1String(kKinds[kind]);
    if (kinds.isEmpty())
        return QStringLiteral("none");
    return kinds.join(QStringLiteral(", ")) + QStringLiteral(" (") +
           group.newestMaster().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(')');
}

// A scale type outside 0 to 3 shows as "None" rather than indexing past the table.
QString scaleText(int scaleType) {
    static const char *const kTypes[] = {"None", "Auto scale duration", "Auto scale duration/Temp.", "Manual scaling"};
    return QLatin1String(kTypes[scaleType >= 0 && scaleType <= 3 ? scaleType : 0]);
}

} // namespace

// Each connection has the window as its context, so it ends with the window; the lambdas hold
// program by reference.
void connectCalibrationLibrary(Program &program) {
    CalibrationLibraryWindow &window = *program.frmLibrary;
    QObject::connect(program.frmControl->tool_calibration_library, &QAction::triggered, &window,
                     [&program] { showCalibrationLibrary(program); });
    QObject::connect(window.cmdCheckInput, &QPushButton::clicked, &window, [&program] { checkInputFolder(program); });
    QObject::connect(window.tblGroups, &QTableWidget::cellDoubleClicked, &window,
                     [&program](int row, int) { editLibraryGroup(program, row); });
    QObject::connect(window.txtTempTolerance, &QLineEdit::editingFinished, &window,
                     [&program] { toleranceEdited(program); });
}

double temperatureTolerance(const Program &program) {
    return enteredTolerance(program).value_or(kDefaultTolerance);
}

void showCalibrationLibrary(Program &program) {
    fillLibraryTable(program);
    // Rows from an earlier check are cleared.
    program.frmLibrary->tblInput->setRowCount(0);
    program.dialogs.showModal(*program.frmLibrary);
}

void fillLibraryTable(Program &program) {
    QTableWidget &table = *program.frmLibrary->tblGroups;
    const std::vector<LibraryGroup> library = readLibrary(program);
    table.setRowCount(static_cast<int>(library.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const LibraryGroup &group = library[static_cast<std::size_t>(row)];
        setRow(table, row,
               {group.name, group.temperatureText, group.binText, group.exposureText,
                group.flatFilter.isEmpty() ? QStringLiteral("(any)") : group.flatFilter,
                QString::number(group.frameCounts[0]), QString::number(group.frameCounts[1]),
                QString::number(group.frameCounts[2]), mastersText(group), scaleText(group.scaleType)});
        // The file, not the name in it, is what the group list selects.
        table.item(row, 0)->setData(Qt::UserRole, group.fileName);
    }
    table.resizeColumnsToContents();
}

// The tolerance is checked first, so an invalid entry is reported and reset before any file is
// matched.
void checkInputFolder(Program &program) {
    if (!enteredTolerance(program))
        toleranceEdited(program);
    const double tolerance = temperatureTolerance(program);
    const std::vector<LibraryGroup> library = readLibrary(program);
    const FileListBox &inputs = *program.frmControl->File2;
    QTableWidget &table = *program.frmLibrary->tblInput;
    table.setRowCount(0);
    for (int index = 0; index < inputs.count(); ++index) {
        if (!inputs.isSelected(index))
            continue;
        const int row = table.rowCount();
        table.insertRow(row);
        QStringList cells{inputs.fileName(index)};
        try {
            const engine::FitsImageReader reader(enginePath(inputs.filePath(index)));
            const LightHeader light = lightHeaderOf(reader.header());
            const GroupMatch match = matchGroup(light, library, tolerance);
            // Equal bins show as one number, e.g. "2"; unequal ones as "2x1".
            cells << imageTypeText(light)
                  << (light.xbin == light.ybin ? QString::number(light.xbin)
                                               : QStringLiteral("%1x%2").arg(light.xbin).arg(light.ybin))
                  << numberOrBlank(light.temperature) << numberOrBlank(light.exposure) << light.filter
                  << (match.group ? library[*match.group].name + QStringLiteral(" (") + match.why + QLatin1Char(')')
                                  : QStringLiteral("none: ") + match.problem);
        } catch (...) {
            // An unreadable file still gets seven cells: its name, five blanks and the error in
            // the group column.
            cells << QString() << QString() << QString() << QString() << QString()
                  << QStringLiteral("none: cannot be read: ") + currentError().description;
        }
        setRow(table, row, cells);
    }
    table.resizeColumnsToContents();
}

// The entry is found by the file name stored in the row, not by row position, because the library
// leaves out unreadable files and its rows need not line up with the group list.
void editLibraryGroup(Program &program, int row) {
    const QTableWidgetItem *item = program.frmLibrary->tblGroups->item(row, 0);
    if (!item)
        return;
    const QString fileName = item->data(Qt::UserRole).toString();
    FileListBox &groups = *program.frmControl->File1;
    for (int entry = 0; entry < groups.count(); ++entry) {
        if (groups.fileName(entry) != fileName)
            continue;
        // When the entry is already current, selectGroup is called directly so the group is loaded
        // either way.
        if (groups.currentRow() != entry)
            groups.setCurrentRow(entry);
        else
            selectGroup(program);
        showGroupProperties(program);
        break;
    }
    // Runs whether or not an entry matched, so the table reflects the group files as they now
    // stand.
    fillLibraryTable(program);
}
