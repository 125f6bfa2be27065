// Odd and hostile files in the input folder, through Info and Open of the main window:
// each header is shown as far as the file has one, each image opens in the viewer or is
// refused with a message naming the file; nothing crashes.
#include "TestProgram.h"
#include "fits/HostileFiles.h"
#include "fits/SyntheticFits.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/MainWindow.h"
#include "viewer/ImageViewer.h"

#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every entry of the hostile table is written into a fresh input folder, and the file list must
// show exactly as many files. Each listed row is then matched back to its table entry by name, not
// by index.
TEST(HostileInputFiles, InfoShowsWhatHeaderThereIsAndOpenShowsOrNamesTheFile) {
    TestProgram t;
    t.prepareWithoutStartup();
    MainWindow &window = *t.program->frmControl;
    QDir(t.dir.path()).mkpath("input");
    const QString input = QDir::toNativeSeparators(t.path("input")) + QDir::separator();
    const engine::Image sample = testfits::makeImage(8, 6, [](int x, int y) { return 100 + x + 8 * y; });
    const auto files = hostilefiles::table(sample);
    for (const auto &file : files)
        file.write((input + QString::fromStdString(file.name)).toStdString());
    window.File2->setPath(input);
    ASSERT_EQ(window.File2->count(), int(files.size()));

    for (int row = 0; row < window.File2->count(); ++row) {
        const QString name = window.File2->fileName(row);
        const QString path = window.File2->filePath(row);
        SCOPED_TRACE(name.toStdString());
        const auto file = std::find_if(files.begin(), files.end(),
                                       [&](const auto &f) { return QString::fromStdString(f.name) == name; });
        ASSERT_NE(file, files.end());
        // Recorded dialogs are cleared for each file, so each check sees only that file's
        // messages.
        t.dialogs.messages.clear();
        t.dialogs.modalWindows.clear();
        window.File2->setCurrentRow(row);

        // Info must open the header window modally, titled with the file name. A file flagged
        // NotFits yields no END card, while any other file's header runs from SIMPLE to END.
        window.Command12->click();
        EXPECT_EQ(t.dialogs.modalWindows, QStringList{"frmFITS"});
        EXPECT_EQ(t.program->frmFITS->windowTitle(), name);
        const QString header = t.program->frmFITS->Text1->toPlainText();
        if (file->error == engine::err::NotFits) {
            EXPECT_FALSE(header.contains("END")) << header.toStdString();
        } else {
            const QStringList lines = header.split('\n', Qt::SkipEmptyParts);
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(lines.first().startsWith("SIMPLE  =")) << lines.first().toStdString();
            EXPECT_EQ(lines.last().left(3), "END");
        }
        EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();

        // Clearing viewedDoc first means a non-null document after Open can only come from this
        // file.
        t.program->state.viewedDoc.reset();
        window.Command13->click();
        // An image that opens must keep its width and raise no message. A refused file gives
        // exactly one message, starting with its error number and containing its full path.
        if (file->error == 0) {
            ASSERT_NE(t.program->state.viewedDoc, nullptr);
            EXPECT_EQ(t.program->state.viewedDoc->XSize(), file->width);
            EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();
        } else {
            ASSERT_EQ(t.dialogs.messages.size(), 1u);
            EXPECT_TRUE(t.dialogs.lastMessage().startsWith("Error #" + QString::number(file->error) + ": "))
                << t.dialogs.lastMessage().toStdString();
            EXPECT_TRUE(t.dialogs.lastMessage().contains(path)) << t.dialogs.lastMessage().toStdString();
        }
    }
    // Viewers are children of the main window; failed opens must leave none behind, so one viewer
    // exists for each file that opened.
    const auto opened = std::count_if(files.begin(), files.end(), [](const auto &f) { return f.error == 0; });
    EXPECT_EQ(window.findChildren<ImageViewer *>().size(), opened) << "one viewer for each file that opened";
}

} // namespace
