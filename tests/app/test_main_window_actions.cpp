/*
 * Drives the main window through label clicks, menu triggers, button clicks and list edits, and
 * checks what its actions do to the folder fields, program state, file list, viewers and recorded
 * dialogs. A fixture wraps a TestProgram prepared without its startup step and builds real FITS
 * images and folders inside the test's temporary folder. The dialog double in t.dialogs records
 * every folder request, message and modal window, and hands out folder answers and question
 * answers that a test queues beforehand. Each test arranges folders and files, queues any answers,
 * performs one action and then inspects the window, the state and those records.
 */
#include "MouseInput.h"
#include "TestProgram.h"
#include "app/MainWindowActions.h"
#include "fits/SyntheticFits.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/MainWindow.h"
#include "processing/OptionsSummary.h"
#include "state/StatusLog.h"
#include "viewer/ImageViewer.h"

#include "engine/automation/Document.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Fixture shared by every test below; window() and state() reach the program's main window and its
// state through t.
class MainWindowActionsTest : public ::testing::Test {
protected:
    // Each test starts from a program prepared without its startup step; folders, files and list
    // paths are then set by the test itself.
    void SetUp() override { t.prepareWithoutStartup(); }

    MainWindow &window() { return *t.program->frmControl; }
    ProgramState &state() { return t.program->state; }

    /// A folder in the test's temporary folder, native, ending with the separator.
    QString folder(const QString &name) {
        // mkpath creates the folder and any missing parents and also succeeds when the folder
        // already exists. The separator appended on return lets callers join file names by plain
        // concatenation, as writeImage and the tests do.
        QDir(t.dir.path()).mkpath(name);
        return QDir::toNativeSeparators(t.path(name)) + QDir::separator();
    }

    // Writes a 6 by 4 image whose pixel at (x, y) holds 100 + x + y, so 100 at (0, 0) and 108 at
    // (5, 3), with IMAGETYP and EXPTIME header cards, and returns the full path. The Open tests
    // check this size and the header tests look for EXPTIME.
    static QString writeImage(const QString &inFolder, const QString &name) {
        const QString path = inFolder + name;
        testfits::writeFits(path.toStdString(), testfits::makeImage(6, 4, [](int x, int y) { return 100 + x + y; }), 16,
                            {{"IMAGETYP", "'LIGHT   '"}, {"EXPTIME", "60"}});
        return path;
    }

    /// An input folder with two images and a file the list does not show, listed in File2.
    QString listInputFolder() {
        const QString input = folder("input");
        writeImage(input, "a.fit");
        writeImage(input, "b.fts");
        // The text file is left empty; it is there so that File2, which counts two entries
        // afterwards, is seen to list the images alone.
        QFile notes(input + "notes.txt");
        EXPECT_TRUE(notes.open(QIODevice::WriteOnly));
        // Setting the path makes File2 show this folder; tests then choose rows by index, 0 for
        // a.fit and 1 for b.fts.
        window().File2->setPath(input);
        return input;
    }

    // Returns the newest recorded message, or a default-constructed one when none was recorded, so
    // a test can read its text without checking the list first. The function-local static keeps
    // the returned reference valid.
    const MessageRequest &lastMessage() {
        static const MessageRequest none;
        return t.dialogs.messages.empty() ? none : t.dialogs.messages.back();
    }

    TestProgram t;
};

// Checks where each folder chooser starts, depending on the modifiers held during the click on its
// label.
TEST_F(MainWindowActionsTest, FolderChoosersStartInTheirFolderAndShiftAloneSwitchesToTheAlternative) {
    const QString input = listInputFolder();
    const QString output = folder("out");
    const QString combine = folder("combine");
    window().Text2->setText(input);
    window().Text1->setText(output);
    state().combineOutputFolder = combine;

    struct Case {
        ClickableLabel *label;
        Qt::KeyboardModifiers modifiers;
        QString title, startFolder;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // Without modifiers each chooser starts in its own folder. Shift alone moves the input chooser
    // to the drive root and the output and combine choosers to the input folder, while Shift
    // together with Control or Alt behaves like no modifier at all.
    const Case cases[] = {
        {window().Label10, Qt::NoModifier, "Select input folder", input},
        {window().Label10, shift, "Select input folder", t.driveRoot},
        {window().Label10, shift | Qt::ControlModifier, "Select input folder", input},
        {window().Label11, Qt::NoModifier, "Select output folder", output},
        {window().Label11, shift, "Select output folder", input},
        {window().Label11, shift | Qt::AltModifier, "Select output folder", output},
        {window().Label12, Qt::NoModifier, "Select Combine Output Folder", combine},
        {window().Label12, shift, "Select Combine Output Folder", input},
    };
    for (const Case &c : cases) {
        // The trace names the label and the modifier bits, so a failure points at its case.
        SCOPED_TRACE((c.label->objectName() + " " + QString::number(c.modifiers.toInt())).toStdString());
        // Cleared so the size check below counts only the request made by this click.
        t.dialogs.folderRequests.clear();
        mouseinput::click(*c.label, c.modifiers); // no answer queued: the dialog is cancelled
        ASSERT_EQ(t.dialogs.folderRequests.size(), 1u);
        EXPECT_EQ(t.dialogs.folderRequests[0].title, c.title);
        EXPECT_EQ(t.dialogs.folderRequests[0].startFolder, c.startFolder);
        // A cancel uses up the Shift request and changes nothing.
        EXPECT_FALSE(state().startInInputFolder);
        EXPECT_EQ(window().Text2->text(), input);
        EXPECT_EQ(window().Text1->text(), output);
        EXPECT_EQ(state().combineOutputFolder, combine);
        // The list still shows its two images after each cancelled chooser.
        EXPECT_EQ(window().File2->count(), 2);
    }
}

// The first click holds Shift and is cancelled; the second, plain click must start in the output
// folder again, so the Shift request does not carry over to a later chooser.
TEST_F(MainWindowActionsTest, ShiftRequestIsUsedUpByTheCancelledChooser) {
    const QString output = folder("out");
    window().Text1->setText(output);
    window().Text2->setText(folder("input"));
    mouseinput::click(*window().Label11, Qt::ShiftModifier);
    mouseinput::click(*window().Label11);
    ASSERT_EQ(t.dialogs.folderRequests.size(), 2u);
    EXPECT_EQ(t.dialogs.folderRequests[1].startFolder, output);
}

// The three File menu actions open the same choosers as the labels, each with its own title, in
// the order triggered.
TEST_F(MainWindowActionsTest, FileMenuOpensTheThreeChoosers) {
    window().file_input->trigger();
    window().file_output->trigger();
    window().file_combine->trigger();
    ASSERT_EQ(t.dialogs.folderRequests.size(), 3u);
    EXPECT_EQ(t.dialogs.folderRequests[0].title, "Select input folder");
    EXPECT_EQ(t.dialogs.folderRequests[1].title, "Select output folder");
    EXPECT_EQ(t.dialogs.folderRequests[2].title, "Select Combine Output Folder");
}

// Text1 and the combine folder are unset here, so picking an input folder that holds images copies
// it into both. Both images are listed and selected, and Command5 is enabled.
TEST_F(MainWindowActionsTest, ChosenInputFolderIsListedSelectedAndFillsEmptyOutputFolders) {
    const QString input = folder("input");
    writeImage(input, "a.fit");
    writeImage(input, "b.fts");
    // The next chooser takes this queued answer, standing for the user picking the folder.
    t.dialogs.folderAnswers.push_back(input);
    mouseinput::click(*window().Label10);

    EXPECT_EQ(window().File2->count(), 2);
    EXPECT_EQ(window().File2->selectedCount(), 2);
    EXPECT_TRUE(window().Command5->isEnabled());
    EXPECT_EQ(window().Text2->text(), input);
    EXPECT_EQ(window().Text1->text(), input);
    EXPECT_EQ(state().combineOutputFolder, input);
    EXPECT_EQ(window().txtCombineFolder->text(), input);
}

TEST_F(MainWindowActionsTest, ChosenInputFolderWithoutImagesKeepsSetFoldersAndDisablesProcess) {
    const QString output = folder("out");
    const QString combine = folder("combine");
    window().Text1->setText(output);
    state().combineOutputFolder = combine;
    // Enabled by hand first so that the check below proves the empty folder turns it off.
    window().Command5->setEnabled(true);
    const QString empty = folder("empty");
    // A folder handed back without its separator still ends with one once chosen.
    t.dialogs.folderAnswers.push_back(empty.chopped(1));
    window().file_input->trigger();

    // A folder without images leaves the list empty and does not copy itself into the output or
    // combine folders already set.
    EXPECT_EQ(window().File2->count(), 0);
    EXPECT_FALSE(window().Command5->isEnabled());
    EXPECT_EQ(window().Text2->text(), empty);
    EXPECT_EQ(window().Text1->text(), output);
    EXPECT_EQ(state().combineOutputFolder, combine);
}

// Picking output and combine folders fills their own fields only; the input field stays empty.
TEST_F(MainWindowActionsTest, ChosenOutputAndCombineFoldersAreShown) {
    const QString output = folder("out");
    const QString combine = folder("combine");
    t.dialogs.folderAnswers.push_back(output);
    t.dialogs.folderAnswers.push_back(combine);
    mouseinput::click(*window().Label11);
    mouseinput::click(*window().Label12);
    EXPECT_EQ(window().Text1->text(), output);
    EXPECT_EQ(state().combineOutputFolder, combine);
    EXPECT_EQ(window().txtCombineFolder->text(), combine);
    EXPECT_TRUE(window().Text2->text().isEmpty());
}

TEST_F(MainWindowActionsTest, OutputPrefixNeedsTwoCharacters) {
    struct Case {
        QString text, prefix;
    };
    // Text under two characters gives no prefix; otherwise the text, spaces included, gets an
    // underscore appended, so "M3" gives "M3_". Only the text is set, so the edit itself updates
    // state().outputPrefix.
    for (const Case &c : {Case{"M", ""}, Case{"M3", "M3_"}, Case{"M31 night", "M31 night_"}, Case{"", ""}}) {
        SCOPED_TRACE(c.text.toStdString());
        window().txtOutputPrefix->setText(c.text);
        EXPECT_EQ(state().outputPrefix, c.prefix);
    }
}

TEST_F(MainWindowActionsTest, StageSwitchesTickThemselvesAndRefreshTheSummary) {
    for (QAction *stageSwitch : {window().options_processing_after_combine, window().option_disable_combine,
                                 window().options_disabled_cal, window().options_disable_processing,
                                 window().options_disabled_ac}) {
        SCOPED_TRACE(stageSwitch->objectName().toStdString());
        const bool before = stageSwitch->isChecked();
        // Stale text is written first so that the check proves the trigger rewrites the summary.
        window().txtListOptions->setPlainText("stale");
        stageSwitch->trigger();
        EXPECT_NE(stageSwitch->isChecked(), before);
        // The expectation turns the kCrLf line ends of optionsSummary into "\n" before comparing
        // it with the edit's text.
        EXPECT_EQ(window().txtListOptions->toPlainText(),
                  QString(optionsSummary(*t.program)).replace(kCrLf, "\n"));
    }
}

TEST_F(MainWindowActionsTest, DisablingProcessingGreysTheSummaryAndEnablingTurnsItBlack) {
    // Reads the text colour from the summary edit's palette at the time of the call.
    const auto textColour = [&] { return window().txtListOptions->palette().color(QPalette::Text); };
    // Two triggers toggle the switch on and then off again, and the colour follows each time: grey
    // (100, 100, 100) while disabled, black after.
    window().options_disable_processing->trigger();
    EXPECT_EQ(textColour(), QColor(100, 100, 100));
    window().options_disable_processing->trigger();
    EXPECT_EQ(textColour(), QColor(Qt::black));
}

// The Label7 click and the Processing menu item both open frmProcess; the recorded names show each
// window opened modally, in call order.
TEST_F(MainWindowActionsTest, OptionWindowsOpenModal) {
    mouseinput::click(*window().Label7);
    window().options_processing->trigger();
    window().options_align_combine->trigger();
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmProcess", "frmProcess", "frmAlignCombine"}));
}

// No question answer is queued, so the reset question goes unanswered as No; the test checks only
// that a Yes/No question was asked.
TEST_F(MainWindowActionsTest, ResetFromTheMenuAsksFirst) {
    window().options_reset->trigger(); // answered No
    ASSERT_FALSE(t.dialogs.messages.empty());
    EXPECT_EQ(t.dialogs.messages.back().buttons, MessageButtons::YesNo);
}

// The path points at an empty folder, so every file action has nothing to act on and only reports.
TEST_F(MainWindowActionsTest, FileActionsOnAnEmptyListOnlyExplain) {
    window().File2->setPath(folder("empty"));
    window().Command12->click();
    mouseinput::doubleClick(*window().File2->viewport());
    window().Command13->click();
    window().Command14->click();
    // Messages arrive in action order: Info, double-click, Open, Del. Only the double-click uses
    // its own wording.
    EXPECT_EQ(t.dialogs.messageTexts(),
              QStringList({"No files in this folder, can't do that!",
                           "No files in this folder! Cannot get information about files that don't exist. <g>",
                           "No files in this folder, can't do that!", "No files in this folder, can't do that!"}));
    EXPECT_TRUE(t.dialogs.modalWindows.isEmpty());
    // Open on the empty list leaves no document behind.
    EXPECT_EQ(state().viewedDoc, nullptr);
}

TEST_F(MainWindowActionsTest, InfoShowsTheCurrentFilesHeaderUnderItsName) {
    listInputFolder();
    window().File2->setCurrentRow(1);
    window().Command12->click();
    // Info opens frmFITS with the bare file name as title and the header cards as text, starting
    // at SIMPLE.
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmFITS"}));
    EXPECT_EQ(t.program->frmFITS->windowTitle(), "b.fts");
    EXPECT_TRUE(t.program->frmFITS->Text1->toPlainText().startsWith("SIMPLE"));
    EXPECT_TRUE(t.program->frmFITS->Text1->toPlainText().contains("EXPTIME"));
}

TEST_F(MainWindowActionsTest, WithoutCurrentEntryInfoUsesTheFirstSelectedFileOrRefuses) {
    listInputFolder();
    // Listing a folder leaves no current row, and nothing is selected yet, so Info has no file and
    // only reports.
    ASSERT_EQ(window().File2->currentRow(), -1);
    window().Command12->click();
    EXPECT_TRUE(t.dialogs.modalWindows.isEmpty());
    EXPECT_FALSE(lastMessage().text.isEmpty());

    // Selecting row 1 without making it current makes Info fall back to the first selected file.
    window().File2->setSelected(1, true);
    ASSERT_EQ(window().File2->currentRow(), -1);
    window().Command12->click();
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmFITS"}));
    EXPECT_EQ(t.program->frmFITS->windowTitle(), "b.fts");
}

TEST_F(MainWindowActionsTest, DoubleClickShowsTheHeaderOfTheClickedFile) {
    listInputFolder();
    window().File2->setCurrentRow(0);
    // With row 0 current, the double-click on the list shows a.fit's header.
    mouseinput::doubleClick(*window().File2->viewport());
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmFITS"}));
    EXPECT_EQ(t.program->frmFITS->windowTitle(), "a.fit");
}

TEST_F(MainWindowActionsTest, OpenShowsTheFileInTheViewerAndKeepsItsDocument) {
    listInputFolder();
    window().File2->setCurrentRow(0);
    window().Command13->click();
    ASSERT_NE(state().viewedDoc, nullptr);
    // The 6 by 4 size is the one writeImage wrote, so the viewed document holds the file's image.
    EXPECT_EQ(state().viewedDoc->XSize(), 6);
    EXPECT_EQ(state().viewedDoc->YSize(), 4);
    const auto viewers = window().findChildren<ImageViewer *>();
    ASSERT_EQ(viewers.size(), 1);
    // The one viewer holds the same shared document as state().viewedDoc.
    EXPECT_EQ(viewers[0]->document(), state().viewedDoc);

    // The next Open replaces the document.
    const std::weak_ptr<engine::Document> first = state().viewedDoc;
    window().File2->setCurrentRow(1);
    window().Command13->click();
    EXPECT_NE(state().viewedDoc, first.lock());
    EXPECT_TRUE(t.dialogs.messages.empty());
}

TEST_F(MainWindowActionsTest, ViewersHeaderButtonShowsTheHeaderOfItsFile) {
    const QString input = listInputFolder();
    window().File2->setCurrentRow(1);
    window().Command13->click();
    const auto viewers = window().findChildren<ImageViewer *>();
    ASSERT_EQ(viewers.size(), 1);
    viewers[0]->findChild<QPushButton *>("header")->click();
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmFITS"}));
    // The viewer's button titles the header window with the full path, where Info uses the bare
    // name.
    EXPECT_EQ(t.program->frmFITS->windowTitle(), input + "b.fts");
    EXPECT_TRUE(t.program->frmFITS->Text1->toPlainText().contains("EXPTIME"));
}

TEST_F(MainWindowActionsTest, OpenOfAFileGoneOrUnreadableIsReportedWithItsPath) {
    const QString input = listInputFolder();
    // a.fit is removed and b.fts overwritten with text that is no image. The list was read before,
    // so rows 0 and 1 still name them.
    QFile::remove(input + "a.fit");
    QFile broken(input + "b.fts");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not an image");
    broken.close();

    for (const QString name : {"a.fit", "b.fts"}) {
        SCOPED_TRACE(name.toStdString());
        window().File2->setCurrentRow(name == "a.fit" ? 0 : 1);
        window().Command13->click();
        // Each failure is reported as an "Error #" message carrying the full path of the file.
        EXPECT_TRUE(lastMessage().text.startsWith("Error #"));
        EXPECT_TRUE(lastMessage().text.contains(input + name));
    }
    // Neither failed Open leaves a viewer behind.
    EXPECT_TRUE(window().findChildren<ImageViewer *>().isEmpty());
}

TEST_F(MainWindowActionsTest, FilesOfTheCommandLineOpenEachInAViewerAndAMissingOneIsNamed) {
    const QString night = folder("night");
    writeImage(night, "M42_001.fit");
    writeImage(night, "M42_002.fts");
    // Relative names are resolved against the current folder, so it is switched to night for the
    // call and restored after.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(night));
    openCommandLineFiles(*t.program, {"M42_001.fit", "gone.fit", night + "M42_002.fts"});
    QDir::setCurrent(previous);

    // Only the missing file gives a message, and it names the path the relative name resolved to.
    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    EXPECT_TRUE(lastMessage().text.startsWith("Error #"));
    EXPECT_TRUE(lastMessage().text.contains(night + "gone.fit")) << lastMessage().text.toStdString();
    QStringList shown;
    for (const ImageViewer *viewer : window().findChildren<ImageViewer *>()) {
        EXPECT_TRUE(viewer->isVisible());
        shown.append(QString::fromStdString(viewer->document()->filePath()));
    }
    // Sorted because the order of findChildren need not follow the order of the names passed.
    shown.sort();
    EXPECT_EQ(shown, QStringList({night + "M42_001.fit", night + "M42_002.fts"}));
}

TEST_F(MainWindowActionsTest, DelAsksAboutTheCurrentFileAndNoKeepsIt) {
    const QString input = listInputFolder();
    window().File2->setCurrentRow(1);
    // With no queued answer the Del question is answered No, so nothing is deleted.
    window().Command14->click(); // answered No
    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    const MessageRequest &question = t.dialogs.messages[0];
    EXPECT_EQ(question.text, "This will permanently delete the file b.fts. Are you sure you want to do this?");
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::Critical);
    EXPECT_EQ(question.defaultButton, MessageAnswer::No);
    EXPECT_EQ(question.title, kProgramTitle);
    EXPECT_TRUE(QFile::exists(input + "b.fts"));
    EXPECT_EQ(window().File2->count(), 2);
}

TEST_F(MainWindowActionsTest, DelYesDeletesOnlyTheNamedFileAndResetsTheLog) {
    const QString input = listInputFolder();
    // Command5 is enabled and the log given text first so that the checks show what a deletion
    // changes and what it keeps.
    window().Command5->setEnabled(true);
    statuslog::set(*t.program, "earlier text");
    window().File2->setCurrentRow(0);
    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    window().Command14->click();
    EXPECT_FALSE(QFile::exists(input + "a.fit"));
    EXPECT_TRUE(QFile::exists(input + "b.fts"));
    EXPECT_EQ(window().File2->count(), 1);
    // A deletion resets the status log to its starting text and leaves Command5 enabled while
    // b.fts remains.
    EXPECT_EQ(statuslog::text(*t.program), "Status messages appear here.");
    EXPECT_TRUE(window().Command5->isEnabled());
}

TEST_F(MainWindowActionsTest, DelOfAFileDeletedMeanwhileSaysSoAndRereadsTheList) {
    const QString input = listInputFolder();
    window().File2->setCurrentRow(0);
    // The file disappears after it was listed, so the list still offers it when Del is pressed.
    QFile::remove(input + "a.fit");
    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    window().Command14->click();
    EXPECT_EQ(lastMessage().text, "Cannot locate file to delete: " + input + "a.fit");
    // After reporting the missing file the list is read again and shows only b.fts; the log is
    // reset as after a deletion.
    EXPECT_EQ(window().File2->count(), 1);
    EXPECT_EQ(statuslog::text(*t.program), "Status messages appear here.");
}

TEST_F(MainWindowActionsTest, DelWithoutCurrentEntryRefusesWithoutAsking) {
    const QString input = listInputFolder();
    // Selecting all rows still leaves no current row, which Del requires.
    window().File2->selectAll();
    ASSERT_EQ(window().File2->currentRow(), -1);
    // A Yes is queued to show it goes unused: Del answers with an Ok message instead of a question
    // and keeps both files.
    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    window().Command14->click();
    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    EXPECT_EQ(t.dialogs.messages[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(QFile::exists(input + "a.fit"));
    EXPECT_TRUE(QFile::exists(input + "b.fts"));
}

} // namespace
