/*
 * Checks the test harness: TestProgram builds a program in its own temporary folder, and
 * ScriptedDialogs records every request while answering from queues that tests fill beforehand.
 */
#include "TestProgram.h"

#include "forms/FitsHeaderWindow.h"
#include "forms/MainWindow.h"

#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(TestProgram, BuildsAProgramInItsOwnFolders) {
    TestProgram test;
    ASSERT_TRUE(test.dir.isValid());
    EXPECT_TRUE(QFileInfo(test.home).isDir());
    EXPECT_TRUE(QFileInfo(test.driveRoot).isDir());
    // home uses native separators and ends in a separator, so file names can be appended to it
    // directly.
    EXPECT_TRUE(test.home.startsWith(QDir::toNativeSeparators(test.dir.path())));
    EXPECT_TRUE(test.home.endsWith(QDir::separator()));
    test.prepareWithoutStartup();
    EXPECT_EQ(test.program->state.homeFolder, test.home);
    EXPECT_NE(test.program->state.maximApp, nullptr);
}

TEST(ScriptedDialogs, AnswersQuestionsFromTheQueueAndOkBoxesWithOk) {
    ScriptedDialogs dialogs;
    dialogs.questionAnswers = {MessageAnswer::Yes};
    dialogs.inform(QStringLiteral("first"));
    // The one queued Yes answers this question; the inform box took nothing from the queue, and
    // with the queue now empty the next question gets No.
    EXPECT_TRUE(dialogs.askYesNo(QStringLiteral("second"), MessageIcon::Critical));
    EXPECT_FALSE(dialogs.askYesNo(QStringLiteral("third"), MessageIcon::Warning, QStringLiteral("Title")));
    EXPECT_EQ(dialogs.messageTexts(), QStringList({"first", "second", "third"}));
    EXPECT_EQ(dialogs.messages[2].title, QStringLiteral("Title"));
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Critical);
    EXPECT_EQ(dialogs.messages[1].defaultButton, MessageAnswer::No);
}

TEST(ScriptedDialogs, FileAndFolderDialogsCancelWhenNothingIsQueued) {
    ScriptedDialogs dialogs;
    dialogs.folderAnswers = {QStringLiteral("/data/")};
    EXPECT_EQ(dialogs.chooseFolder(QStringLiteral("Pick"), QStringLiteral("/start/")), QStringLiteral("/data/"));
    // With no folder queued the dialog is cancelled, yet the request is still recorded, as the
    // count of two below shows.
    EXPECT_EQ(dialogs.chooseFolder(QStringLiteral("Again"), QString()), std::nullopt);
    OpenFilesRequest request;
    request.title = QStringLiteral("Files");
    EXPECT_EQ(dialogs.openFiles(request), std::nullopt);
    ASSERT_EQ(dialogs.folderRequests.size(), 2u);
    EXPECT_EQ(dialogs.folderRequests[0].startFolder, QStringLiteral("/start/"));
    ASSERT_EQ(dialogs.openFilesRequests.size(), 1u);
    EXPECT_EQ(dialogs.openFilesRequests[0].title, QStringLiteral("Files"));
}

TEST(ScriptedDialogs, ModalWindowRunsItsActionAndReturnsHidden) {
    ScriptedDialogs dialogs;
    FitsHeaderWindow viewer;
    bool visibleInside = false;
    // Each showModal takes the next action: the first only looks at the window and leaves it open,
    // while the second clicks Command1, which closes it.
    dialogs.modalActions.push_back([&](QDialog &window) { visibleInside = window.isVisible(); });
    dialogs.modalActions.push_back([](QDialog &window) { window.findChild<QPushButton *>("Command1")->click(); });
    dialogs.showModal(viewer);
    dialogs.showModal(viewer);
    EXPECT_TRUE(visibleInside);
    EXPECT_FALSE(viewer.isVisible());
    // The window's object name is recorded once per showModal.
    EXPECT_EQ(dialogs.modalWindows, QStringList({"frmFITS", "frmFITS"}));
    EXPECT_EQ(dialogs.windowsLeftOpen, QStringList({"frmFITS"})); // only the first stayed open
}
