/*
 * Tests FileListBox against real files in a temporary folder: each test creates empty files with
 * touch, points the list at the folder with setPath and reads the names back through listed. A
 * semicolon-separated pattern must match whole extensions in any letter case, skip folders and
 * sort by name. Paths must come back with native separators and no trailing separator. The listing
 * must stay as it is until refresh, and a selection must follow file names through a refresh.
 */
#include "toolkit/FileListBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An ASSERT in a void helper returns only from this helper, not from the test, so a file that
// cannot be created shows up as a later listing mismatch.
void touch(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Collects the names in row order so that a whole listing compares with one EXPECT_EQ.
QStringList listed(const FileListBox &list) {
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.fileName(i);
    return names;
}

} // namespace

TEST(FileListBox, ListsMatchingFilesOfAnyLetterCaseSortedByName) {
    QTemporaryDir dir;
    // "e.txt", "g.fit.bak" and "Group_1.dat" check that a pattern matches the whole extension:
    // "g.fit.bak" must not pass "*.fit".
    for (const char *name : {"c.fts", "B.FIT", "a.fit", "d.FTS", "e.txt", "f.fits", "F2.FITS", "g.fit.bak", "Group_1.dat"})
        touch(dir.filePath(name));
    // A folder whose name matches a pattern must still stay out of the list.
    QDir(dir.path()).mkdir("h.fit"); // a folder, not a file

    struct Case { const char *pattern; QStringList expected; };
    // The expected order a, B, c, d ignores letter case. A case-sensitive sort would put "B.FIT"
    // before "a.fit".
    for (const Case &c : {Case{"*.fit;*.fts", {"a.fit", "B.FIT", "c.fts", "d.FTS"}},
                          Case{"*.fit;*.fts;*.fits", {"a.fit", "B.FIT", "c.fts", "d.FTS", "f.fits", "F2.FITS"}},
                          Case{"*.dat", {"Group_1.dat"}}}) {
        SCOPED_TRACE(c.pattern);
        // The pattern is fixed at construction, and setPath then fills the rows.
        FileListBox list(QString::fromLatin1(c.pattern));
        list.setPath(dir.path());
        EXPECT_EQ(listed(list), c.expected);
    }
}

TEST(FileListBox, PathsWithAndWithoutTrailingSeparator) {
    QTemporaryDir dir;
    touch(dir.filePath("a.fit"));
    FileListBox list(QStringLiteral("*.fit;*.fts"));
    // A native path with a trailing separator is given; path() must return it without that
    // separator.
    list.setPath(QDir::toNativeSeparators(dir.path()) + QDir::separator());
    EXPECT_EQ(list.path(), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(list.filePath(0), QDir::toNativeSeparators(dir.filePath("a.fit")));
    // The root keeps its one separator instead of being cut to an empty path.
    list.setPath(QStringLiteral("/"));
    EXPECT_EQ(list.path(), QDir::toNativeSeparators(QStringLiteral("/")));
}

TEST(FileListBox, RefreshReadsTheFolderAfresh) {
    QTemporaryDir dir;
    touch(dir.filePath("b.fit"));
    FileListBox list(QStringLiteral("*.fit;*.fts"));
    list.setPath(dir.path());
    // This file is created after the listing was read, so it must not appear until refresh.
    touch(dir.filePath("a.fts"));
    EXPECT_EQ(listed(list), QStringList({"b.fit"}));
    list.refresh();
    EXPECT_EQ(listed(list), QStringList({"a.fts", "b.fit"}));
    QFile::remove(dir.filePath("b.fit"));
    list.refresh();
    EXPECT_EQ(listed(list), QStringList({"a.fts"}));

    // A folder that does not exist gives an empty list, not a failure.
    list.setPath(dir.filePath("missing"));
    EXPECT_EQ(list.count(), 0);
}

TEST(FileListBox, RefreshKeepingSelectionKeepsTheChosenFilesThatRemain) {
    QTemporaryDir dir;
    for (const char *name : {"a.fit", "b.fit", "c.fit"})
        touch(dir.filePath(name));
    FileListBox list(QStringLiteral("*.fit;*.fts"));
    list.setPath(dir.path());
    // a.fit and c.fit are chosen, and row 2 is made current with NoUpdate so that making it
    // current does not change the selection.
    list.setSelected(0, true);
    list.setSelected(2, true);
    list.setCurrentRow(2, QItemSelectionModel::NoUpdate);
    touch(dir.filePath("a_CAL.fit"));
    QFile::remove(dir.filePath("a.fit"));

    // Row 0 was selected before and now holds the new a_CAL.fit unselected, so selection must
    // follow names, not row numbers. c.fit keeps both its selection and the current row.
    list.refreshKeepingSelection();
    EXPECT_EQ(listed(list), QStringList({"a_CAL.fit", "b.fit", "c.fit"}));
    EXPECT_FALSE(list.isSelected(0)); // a new file comes unselected
    EXPECT_FALSE(list.isSelected(1));
    EXPECT_TRUE(list.isSelected(2));
    EXPECT_EQ(list.currentRow(), 2);
}

TEST(FileListBox, SelectsAllNoneAndSingleEntries) {
    QTemporaryDir dir;
    for (const char *name : {"a.fit", "b.fit", "c.fit"})
        touch(dir.filePath(name));
    FileListBox list(QStringLiteral("*.fit"));
    // A multi-row selection mode is needed for selectAll to leave all three rows selected.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setPath(dir.path());
    list.selectAll();
    EXPECT_EQ(list.selectedCount(), 3);
    list.setSelected(1, false);
    EXPECT_FALSE(list.isSelected(1));
    EXPECT_TRUE(list.isSelected(2));
    EXPECT_EQ(list.selectedCount(), 2);
    list.selectNone();
    EXPECT_EQ(list.selectedCount(), 0);
    // Row 7 lies past the three rows: both reads answer as for an unselected, unnamed row instead
    // of failing.
    EXPECT_FALSE(list.isSelected(7)); // out of range is simply not selected
    EXPECT_EQ(list.fileName(7), QString());
}
