/*
 * Lists the readable files of one folder that match semicolon-separated name patterns, sorted by
 * name without regard to case, and reads and sets the selection by row index. setPath normalises
 * the folder and calls refresh, which clears the list and reads the folder again.
 * refreshKeepingSelection saves the names of the selected and current entries first and restores
 * them by name afterwards. The index accessors give an empty name or false for a row that does not
 * exist.
 */
#include "toolkit/FileListBox.h"

#include <QDir>

FileListBox::FileListBox(const QString &pattern, QWidget *parent) : QListWidget(parent) {
    // "*.fit; *.fts;" gives {"*.fit", "*.fts"}: the trimming removes the space, and SkipEmptyParts
    // drops the empty piece after the last ";".
    for (const QString &filter : pattern.split(u';', Qt::SkipEmptyParts))
        nameFilters_.append(filter.trimmed());
}

void FileListBox::setPath(const QString &folder) {
    // Kept with forward slashes and no trailing separator; path() and filePath() convert back to
    // native separators.
    folder_ = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    refresh();
}

QString FileListBox::path() const {
    return QDir::toNativeSeparators(folder_);
}

void FileListBox::refresh() {
    clear();
    // With no folder set the list stays empty; an empty QDir would list the working directory.
    if (folder_.isEmpty())
        return;
    // No CaseSensitive flag: "*.fit" also lists ".FIT" files, as cameras often write them.
    const QDir dir(folder_);
    addItems(dir.entryList(nameFilters_, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase));
}

void FileListBox::refreshKeepingSelection() {
    QStringList selected;
    for (const QListWidgetItem *entry : selectedItems())
        selected.append(entry->text());
    const QString current = currentItem() ? currentItem()->text() : QString();
    // Entries are matched by name, because rows can shift when files appear or vanish. NoUpdate
    // moves the current row without touching the selection, which the next line then sets from the
    // saved names.
    refresh();
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text() == current)
            setCurrentRow(i, QItemSelectionModel::NoUpdate);
        item(i)->setSelected(selected.contains(item(i)->text()));
    }
}

QString FileListBox::fileName(int index) const {
    const QListWidgetItem *entry = item(index);
    return entry ? entry->text() : QString();
}

QString FileListBox::filePath(int index) const {
    return QDir::toNativeSeparators(QDir(folder_).filePath(fileName(index)));
}

bool FileListBox::isSelected(int index) const {
    const QListWidgetItem *entry = item(index);
    return entry && entry->isSelected();
}

void FileListBox::setSelected(int index, bool selected) {
    if (QListWidgetItem *entry = item(index))
        entry->setSelected(selected);
}

void FileListBox::selectAll() {
    for (int i = 0; i < count(); ++i)
        item(i)->setSelected(true);
}

void FileListBox::selectNone() {
    clearSelection();
}

int FileListBox::selectedCount() const {
    return static_cast<int>(selectedItems().size());
}
