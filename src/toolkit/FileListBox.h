#pragma once

#include <QListWidget>
#include <QStringList>

/// The FITS image files a user has: the classic extensions and the ".fits" of current
/// capture programs. Patterns match without regard to letter case ("M42_001.FIT").
inline QString fitsFilePattern() { return QStringLiteral("*.fit;*.fts;*.fits"); }

/// A list of the files of one folder that match a pattern such as "*.fit;*.fts",
/// sorted by name. Reads the folder afresh on setPath and refresh.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    FileListBox(const QString &pattern, QWidget *parent = nullptr);

    /// Lists `folder` (with or without a trailing separator).
    void setPath(const QString &folder);
    /// The listed folder without a trailing separator (the root stays "/").
    QString path() const;
    void refresh();
    /// Reads the folder afresh and keeps the selection and the current entry of the files
    /// that are still there (new files come unselected).
    void refreshKeepingSelection();

    QString fileName(int index) const;
    /// Folder and file name joined with the separator.
    QString filePath(int index) const;
    bool isSelected(int index) const;
    void setSelected(int index, bool selected);
    void selectAll();
    void selectNone();
    int selectedCount() const;

private:
    QString folder_;
    QStringList nameFilters_;
};
