/*
 * Writes the group editor's content to a group file named after the group, and reads such files
 * back either into the editor or into a GroupFileContent. A file is Latin-1 text in CR LF lines: a
 * "[group: name]" line, a "[scale: type|flag|manual]" line, then a [bias], [dark] or [flat]
 * section for each non-empty list with one frame path per line, ending with [endgroup] and an
 * empty line. The name root_temperature_bin_exposure names both the file and its masters in the
 * home folder, so groupNameProblem guards each name before it is used. Writing removes masters
 * that may be stale; loading clears the editor and marks every master as needed.
 */
#include "groups/GroupFile.h"

#include "engine/core/ErrorNumbers.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "groups/GroupEditorClearing.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

const QString kGroupPrefix = QStringLiteral("[group: ");
const QString kScalePrefix = QStringLiteral("[scale: ");

// This is plain concatenation, so homeFolder is expected to end with a separator; for example,
// "C:/cal/" and "M_-10_1x1_60" give "C:/cal/M_-10_1x1_60.dat".
QString groupFilePath(const Program &program, const QString &name) {
    return program.state.homeFolder + name + QStringLiteral(".dat");
}

// The index of a button in this array is the scale type that is written to the file and read back
// from it.
std::array<QRadioButton *, 4> scaleButtons(const GroupEditorWindow &editor) {
    return {editor.optScale_None, editor.optScale_Duration, editor.optScale_DurationTemp, editor.optScale_Manual};
}

// 0 to 3 for the selected scaling button, 4 when none is selected.
int scaleType(const GroupEditorWindow &editor) {
    const auto buttons = scaleButtons(editor);
    for (int type = 0; type < int(buttons.size()); ++type) {
        if (buttons[type]->isChecked())
            return type;
    }
    return 4;
}

// For example, the second button selected, scale-flats ticked and a manual value of "1.2" give
// "1|1|1.2".
QString scaleText(const GroupEditorWindow &editor) {
    return QString::number(scaleType(editor)) + QLatin1Char('|') +
           QString::number(editor.chkScale_flats->isChecked() ? 1 : 0) + QLatin1Char('|') +
           editor.txtScale_manual->text();
}

// The group file is single-byte and line by line: a character beyond Latin-1 would be
// written as "?", a line break would split the line, and what is read back would differ.
std::optional<QString> firstUnwritableText(const GroupEditorWindow &editor, const QString &name) {
    // Code points above 0xFF, CR and LF count as unwritable. The first offending text is returned
    // whole so the error can quote it, and texts are checked in order: the name, the manual scale,
    // then the bias, dark and flat entries in row order.
    const auto unwritable = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() > 0xFF || c == QLatin1Char('\r') || c == QLatin1Char('\n');
        });
    };
    if (unwritable(name))
        return name;
    if (unwritable(editor.txtScale_manual->text()))
        return editor.txtScale_manual->text();
    for (FrameKind kind : kFrameKinds) {
        const QListWidget &list = frameList(editor, kind);
        for (int row = 0; row < list.count(); ++row) {
            if (unwritable(list.item(row)->text()))
                return list.item(row)->text();
        }
    }
    return std::nullopt;
}

void removeMasters(const Program &program, const QString &group) {
    if (group.isEmpty()) // no group is loaded: there are no masters of it
        return;
    for (FrameKind kind : kFrameKinds) {
        // Only regular files are removed; a missing master is skipped, and a failed remove is not
        // reported.
        const QString path = masterPath(program, group, kind);
        if (QFileInfo(path).isFile())
            QFile::remove(path);
    }
}

[[noreturn]] void raiseAccessError(const QString &detail) {
    // Every read or write failure in this file becomes the engine's PathFileAccess error, carrying
    // the detail text.
    throw engine::standardError(engine::err::PathFileAccess, detail.toStdString());
}

// The scale line without "[scale: " and its last character: type "|" darks-to-flats "|" manual.
void applyScaleLine(Program &program, const QString &scale) {
    // The text before the first bar is the type. After the bar, the first character is the flag
    // and everything from the third character on is the manual value, so "2|1|0.5" gives type 2,
    // the flag ticked and manual "0.5". With no bar, the scaling widgets are left as they were.
    const qsizetype bar = scale.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return;
    GroupEditorWindow &editor = *program.frmDetails;
    const QString type = scale.left(bar);
    const QString rest = scale.mid(bar + 1);
    const auto buttons = scaleButtons(editor);
    // Only the exact strings "0" to "3" are types. Anything else, including the 4 that scaleText
    // writes when no button is selected, reads back as None after the message.
    static const QStringList kTypes{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    const qsizetype code = kTypes.indexOf(type);
    if (code < 0) {
        program.dialogs.inform(QStringLiteral("Invalid scale type found; set to None."));
        buttons[0]->setChecked(true);
    } else {
        buttons[code]->setChecked(true);
    }
    editor.chkScale_flats->setChecked(rest.left(1) == QLatin1String("1"));
    editor.txtScale_manual->setText(rest.mid(2));
}

void selectBinMode(QComboBox &combo, const QString &binMode) {
    // An exact, case-sensitive match selects its entry; any other text selects the last entry, or
    // no entry when the combo is empty.
    const int entry = combo.findText(binMode, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo.setCurrentIndex(entry >= 0 ? entry : combo.count() - 1);
}

// The group line without "[group: " and its last character: root_temperature_bin_exposure.
// The name also names the masters that are looked up, deleted and written, so one that
// would lead outside the program's folder is refused before anything uses it.
void applyGroupLine(Program &program, const QString &name, const QString &path) {
    // On refusal the editor is emptied and activeGroup is cleared before the error is raised, so
    // nothing of the refused file stays loaded, including frames read from earlier lines.
    if (const QString problem = groupNameProblem(program, name); !problem.isEmpty()) {
        clearAll(program);
        program.state.activeGroup.clear();
        raiseAccessError(QStringLiteral("the group file %1 is refused. %2").arg(path, problem));
    }
    // activeGroup is set before the format check, so even a name without '_' becomes the active
    // group.
    program.state.activeGroup = name;
    if (!name.contains(QLatin1Char('_'))) {
        program.dialogs.inform(QStringLiteral("Badly formated name for this group; may not load correctly."));
        return;
    }
    // A name with fewer fields (never written by the program) fills the fields it has.
    const QStringList fields = groupNameFields(name);
    GroupEditorWindow &editor = *program.frmDetails;
    // fields.value gives an empty string past the end, so a name of two fields leaves the exposure
    // empty, and the combo is left with no entry and empty edit text rather than its first entry.
    editor.Text5->setText(fields.value(0));
    editor.Text1->setText(fields.value(1));
    if (fields.size() > 2) {
        selectBinMode(*editor.Combo1, fields[2]);
    } else {
        editor.Combo1->setCurrentIndex(-1);
        editor.Combo1->setEditText(QString());
    }
    editor.Text2->setText(fields.value(3));
}

// Lines of a group file: CR LF as written, LF alone tolerated.
QStringList readLines(QFile &file) {
    // Latin-1 matches the encoding writeGroupFile uses. A file ending in CR LF yields a last empty
    // line, which both readers skip.
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

std::optional<FrameKind> sectionOf(const QString &line) {
    for (FrameKind kind : kFrameKinds) {
        // Only the exact lines [bias], [dark] and [flat] open a section; any other bracket line
        // gives nothing, and the caller's current section stays.
        if (line == QLatin1Char('[') + kindText(kind) + QLatin1Char(']'))
            return kind;
    }
    return std::nullopt;
}

// The line without its opening prefix and its last character (normally the closing "]").
QString bracketContent(const QString &line, const QString &prefix) {
    // For example, "[group: A_B]" with the prefix "[group: " gives "A_B"; the last character is
    // dropped whatever it is.
    QString content = line.mid(prefix.size());
    content.chop(1);
    return content;
}

QString folderOf(const QString &path) {
    // The folder keeps its trailing separator, and a path without QDir::separator gives an empty
    // folder; for example, "C:\f\a.fit" on Windows gives "C:\f\".
    const qsizetype separator = path.lastIndexOf(QDir::separator());
    return separator < 0 ? QString() : path.left(separator + 1);
}

} // namespace

// For example, "M", "-10", "1x1" and "60" give "M_-10_1x1_60"; empty fields still get their
// underscores.
QString groupName(const GroupEditorWindow &editor) {
    const QChar bar = QLatin1Char('_');
    return editor.Text5->text() + bar + editor.Text1->text() + bar + editor.Combo1->currentText() + bar +
           editor.Text2->text();
}

// The checks run in this order and the first one that fails is returned; an empty result means the
// name can be used.
QString groupNameProblem(const Program &program, const QString &name) {
    const QString refused = QStringLiteral("The group name \"%1\" cannot be used: ").arg(name);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return refused + QStringLiteral("it holds a path separator ('/' or '\\').");
    if (name.contains(QLatin1String("..")))
        return refused + QStringLiteral("it holds \"..\".");
    // A name starting with "." makes a hidden file, which the group list never shows.
    if (name.startsWith(QLatin1Char('.')))
        return refused + QStringLiteral("it starts with \".\".");
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return refused + QStringLiteral("it holds control characters.");
    // The last check builds the file path and requires its folder, after cleanPath, to equal the
    // home folder itself, so a name that would resolve anywhere else is refused.
    const QFileInfo file(groupFilePath(program, name));
    if (QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(QFileInfo(program.state.homeFolder).absoluteFilePath()))
        return refused + QStringLiteral("it would name a file outside the folder %1.").arg(program.state.homeFolder);
    return {};
}

QString masterPath(const Program &program, const QString &group, FrameKind kind) {
    return program.state.homeFolder + group + masterSuffix(kind);
}

void writeFrameSection(Program &program, FrameKind kind, QTextStream &out) {
    const QListWidget &list = frameList(*program.frmDetails, kind);
    // An empty list writes no section header at all, so a file read back has no section for that
    // kind.
    if (list.count() == 0)
        return;
    out << QLatin1Char('[') << kindText(kind) << QLatin1Char(']') << kCrLf;
    for (int row = 0; row < list.count(); ++row)
        out << list.item(row)->text() << kCrLf;
}

void writeGroupFile(Program &program) {
    const GroupEditorWindow &editor = *program.frmDetails;
    const QString name = groupName(editor);
    if (const QString problem = groupNameProblem(program, name); !problem.isEmpty())
        raiseAccessError(problem);
    if (const auto text = firstUnwritableText(editor, name))
        raiseAccessError(QStringLiteral("\"%1\" holds characters a group file cannot store.").arg(*text));

    const QString path = groupFilePath(program, name);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any earlier group file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        raiseAccessError(QStringLiteral("cannot write %1 (%2)").arg(path, file.errorString()));
    QTextStream out(&file);
    // Latin-1 is the set firstUnwritableText checked against, so every character is stored as it
    // is.
    out.setEncoding(QStringConverter::Latin1);
    out << kGroupPrefix << name << QLatin1Char(']') << kCrLf;
    out << kScalePrefix << scaleText(editor) << QLatin1Char(']') << kCrLf;
    for (FrameKind kind : kFrameKinds)
        writeFrameSection(program, kind, out);
    out << QStringLiteral("[endgroup]") << kCrLf << kCrLf;
    out.flush();
    // When the stream reports an error, commit is never called, and the QSaveFile destructor
    // discards the temporary file.
    if (out.status() != QTextStream::Ok || !file.commit())
        raiseAccessError(QStringLiteral("cannot write %1 (%2)").arg(path, file.errorString()));

    // The masters of the loaded group no longer match what the editor saved. After New
    // Group the loaded group is another one, whose masters stay. Masters under the new name
    // were made from whatever content that name had before, so they go too.
    if (!program.state.editorHoldsNewGroup)
        removeMasters(program, program.state.activeGroup);
    // These masters are removed even when the name equals the active group, whose masters were
    // just removed; the second pass then finds nothing.
    removeMasters(program, name);
}

void loadGroup(Program &program) {
    const FileListBox &groups = *program.frmControl->File1;
    // No current row gives an empty name, which loadGroupFromFile treats as no file, so the editor
    // is just cleared.
    const int row = groups.currentRow();
    loadGroupFromFile(program, row >= 0 ? groups.fileName(row) : QString());
}

void loadGroupFromFile(Program &program, const QString &fileName) {
    ProgramState &state = program.state;
    // The editor is cleared and every master is marked as needed before the file is looked at, so
    // a missing file still leaves an empty editor.
    clearAll(program);
    state.editorHoldsNewGroup = false;
    for (FrameKind kind : kFrameKinds)
        needMaster(state, kind) = true;

    QFile file(state.homeFolder + fileName);
    // An empty name, or one that is not a regular file, clears the status line and returns without
    // error, leaving activeGroup untouched.
    if (fileName.isEmpty() || !QFileInfo(file).isFile()) {
        statuslog::set(program, QString());
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        raiseAccessError(QStringLiteral("cannot read %1 (%2)").arg(file.fileName(), file.errorString()));
    // A file without a group line is known by its file name, never by the group loaded before.
    state.activeGroup = QFileInfo(file).completeBaseName();

    std::optional<FrameKind> section;
    for (const QString &line : readLines(file)) {
        if (!line.startsWith(QLatin1Char('['))) {
            // A path before any section belongs to no list.
            if (line.isEmpty() || !section)
                continue;
            // Each path goes to the current section's list, and the kind's last folder follows it,
            // so after loading it holds the folder of that kind's last path.
            frameList(*program.frmDetails, *section).addItem(line);
            lastFolder(state, *section) = folderOf(line);
            continue;
        }
        if (const auto kind = sectionOf(line))
            section = kind;
        // These checks are not exclusive, so a line is tested against each of them, and a repeated
        // scale or group line is applied again, with the later one winning.
        if (line.startsWith(kScalePrefix))
            applyScaleLine(program, bracketContent(line, kScalePrefix));
        if (line.startsWith(kGroupPrefix))
            applyGroupLine(program, bracketContent(line, kGroupPrefix), file.fileName());
    }
    program.frmControl->Command3->setEnabled(true);
    statuslog::set(program, QString());
}

// The name is split on its first three underscores only, so the last field keeps any further ones:
// "M_-10_1x1_60_b" gives M, -10, 1x1 and 60_b, and a name without '_' gives one field.
QStringList groupNameFields(const QString &name) {
    QStringList fields;
    qsizetype start = 0;
    while (fields.size() < 3) {
        const qsizetype bar = name.indexOf(QLatin1Char('_'), start);
        if (bar < 0)
            break;
        fields << name.mid(start, bar - start);
        start = bar + 1;
    }
    fields << name.mid(start);
    return fields;
}

// Unlike loadGroupFromFile, this touches no widgets and runs no name check. An unreadable file
// gives nothing, and the name is the file's base name until a group line replaces it.
std::optional<GroupFileContent> readGroupFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    GroupFileContent content;
    content.name = QFileInfo(file).completeBaseName();
    std::optional<FrameKind> section;
    for (const QString &line : readLines(file)) {
        if (!line.startsWith(QLatin1Char('['))) {
            if (!line.isEmpty() && section)
                content.frames[static_cast<std::size_t>(*section)] << line;
            continue;
        }
        if (const auto kind = sectionOf(line))
            section = kind;
        if (line.startsWith(kScalePrefix)) {
            const QString scale = bracketContent(line, kScalePrefix);
            if (const qsizetype bar = scale.indexOf(QLatin1Char('|')); bar >= 0) {
                const int type = scale.left(bar).toInt();
                // The type is kept only when it is one character from 0 to 3, and any other type
                // gives 0; with no bar, scaleType is left as it was.
                content.scaleType = scale.left(bar).size() == 1 && type >= 0 && type <= 3 ? type : 0;
            }
        }
        if (line.startsWith(kGroupPrefix))
            content.name = bracketContent(line, kGroupPrefix);
    }
    return content;
}
