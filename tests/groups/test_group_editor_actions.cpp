/*
 * Tests the group editor's actions through the fixture: saving with its validation, file writing
 * and optional calibration step, cancelling, the Add buttons and the folder each file dialog
 * starts in, the Clear buttons, and the list popup menu and double-click. Dialogs are scripted.
 * The fixture records each open-files request and message, and answers Add dialogs from a queue,
 * where an empty queue reads as cancel. Tests then check those records together with the editor's
 * lists, its visibility and the group files written to the home folder.
 */
#include "GroupEditingFixture.h"

#include "MouseInput.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/ProcessingWindow.h"
#include "groups/FrameKind.h"
#include "groups/GroupEditorActions.h"
#include "viewer/ImageViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Fixture adding a filled-editor set-up and a way to pick the Add button for a frame kind.
class GroupEditorActions : public GroupEditingTest {
protected:
    /// The editor as Properties or New Group leaves it: shown, name fields filled, one bias frame.
    void openFilledEditor(const QString &root = "M31", const QString &temperature = "-20",
                          const QString &exposure = "300") {
        // The bin-mode combo is left untouched, so the saved name carries the default 1x1, as in
        // "M31_-20_1x1_300".
        editor().show();
        editor().Text5->setText(root);
        editor().Text1->setText(temperature);
        editor().Text2->setText(exposure);
        editor().List1->addItem(writeFrame("bias1.fit", "BIAS", "-20", "0", 100));
    }

    QPushButton *addButton(FrameKind kind) {
        // The buttons are indexed by int(kind), so FrameKind must run Bias, Dark, Flat to match
        // Command1, Command2 and Command3.
        QPushButton *const buttons[] = {editor().Command1, editor().Command2, editor().Command3};
        return buttons[int(kind)];
    }
};

// Every case must stop with exactly one message, leave the editor open, and write no group file.
TEST_F(GroupEditorActions, SaveRefusesBlankFieldsEmptyListsAndUnsafeNamesBeforeWritingAnything) {
    const QString blank = "Name, temperature, bin mode, or exposure length is blank. Cannot create group file.";
    struct Case {
        QString root, temperature, exposure;
        bool frames;
        QString messageStart;
    };
    // Fields holding only spaces count as blank. A slash in the root or temperature ends up inside
    // the joined group name, and the name check refuses it.
    const Case cases[] = {
        {"", "-20", "300", true, blank},
        {"M31", "   ", "300", true, blank},
        {"M31", "-20", " ", true, blank},
        {"M31", "-20", "300", false, "All calibration lists are blank; cannot save a blank calibration group!"},
        {"../M31", "-20", "300", true, "The group name \"../M31_-20_1x1_300\" cannot be used"},
        {"M31", "-20/x", "300", true, "The group name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.root + "|" + c.temperature + "|" + c.exposure).toStdString());
        t.dialogs.messages.clear();
        // List1 is emptied before openFilledEditor adds bias1 again, so each case starts with
        // exactly one frame. The frameless case removes that frame afterwards.
        editor().List1->clear();
        openFilledEditor(c.root, c.temperature, c.exposure);
        if (!c.frames)
            editor().List1->clear();
        editor().Command16->click();
        ASSERT_EQ(t.dialogs.messages.size(), 1u);
        EXPECT_TRUE(t.dialogs.messages[0].text.startsWith(c.messageStart)) << t.dialogs.lastMessage().toStdString();
        EXPECT_TRUE(editor().isVisible());
        EXPECT_TRUE(homeFiles().isEmpty());
        // Beyond the home folder, the test folder's top level is checked too, so a name holding
        // ".." cannot have written a file one level up.
        EXPECT_TRUE(QDir(t.dir.path()).entryList({"*.dat"}, QDir::Files).isEmpty());
    }
}

// chkSetCalOnSave is cleared so that saving stops after writing and reloading the file, without
// the calibration step.
TEST_F(GroupEditorActions, SaveWritesTheGroupLoadsItAndHides) {
    openFilledEditor(" M31", "-20", "300");
    editor().chkSetCalOnSave->setChecked(false);
    editor().Command16->click();
    EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();
    EXPECT_FALSE(editor().isVisible());
    // A leading space passes the blank check and stays in the name.
    EXPECT_EQ(homeFiles(), QStringList({" M31_-20_1x1_300.dat"}));
    // After saving, the written group becomes the active one and is selected in the main window's
    // file list.
    EXPECT_EQ(state().activeGroup, " M31_-20_1x1_300");
    EXPECT_EQ(window().File1->currentItem()->text(), " M31_-20_1x1_300.dat");
    // Reloading the saved file brings back the single bias frame.
    EXPECT_EQ(editor().List1->count(), 1);
}

// Writing fails with error 75, and the message names the step that failed. Since the file is never
// created, the editor stays open for another try.
TEST_F(GroupEditorActions, SaveFailingToWriteIsReportedAndTheEditorStaysOpen) {
    openFilledEditor("M31\u03A9", "-20", "300"); // a name the single-byte group file cannot hold
    editor().Command16->click();
    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    const QString message = t.dialogs.messages[0].text;
    EXPECT_TRUE(message.startsWith("Error #75: ")) << message.toStdString();
    EXPECT_TRUE(message.contains("\r\nWriting the group file ")) << message.toStdString();
    EXPECT_TRUE(editor().isVisible());
    EXPECT_TRUE(homeFiles().isEmpty());
}

// Scrubbing is switched on and its plugin class is removed from the registry, so the calibration
// step fails with error 429 after the group file is already written.
TEST_F(GroupEditorActions, SaveFailingDuringCalibrationSetUpKeepsTheFileAndTheEditorUsable) {
    openFilledEditor();
    editor().chkSetCalOnSave->setChecked(true);
    t.program->frmProcess->chkScrub->setChecked(true);
    t.registry.removeClass("Scrubber.Plugin");
    editor().Command16->click();
    ASSERT_FALSE(t.dialogs.messages.empty());
    const QString message = t.dialogs.lastMessage();
    EXPECT_TRUE(message.startsWith("Error #429: ")) << message.toStdString();
    EXPECT_TRUE(message.contains("\r\nSetting calibration and creating the master frames")) << message.toStdString();
    EXPECT_TRUE(editor().isVisible());
    // After the failure, the status frame is hidden and the create-bias box is shown again, so the
    // editor can be used as before.
    EXPECT_FALSE(editor().frmStatus->isVisible());
    EXPECT_FALSE(editor().chkCreateBias->isHidden());
    // The file written before the calibration step stays in the home folder.
    EXPECT_EQ(homeFiles(), QStringList({"M31_-20_1x1_300.dat"}));
}

// Cancel reloads the selected group file and hides the editor, throwing away all edits to the
// lists and name fields.
TEST_F(GroupEditorActions, CancelRestoresTheListsFromTheFile) {
    const QString frame = writeFrame("a.fit", "BIAS", "-20", "0", 100);
    writeGroup("A_-20_1x1_300", {frame});
    window().File1->refresh();
    selectGroupFile("A_-20_1x1_300.dat");
    editor().show();
    editor().Command8->click(); // Clear Bias
    editor().List2->addItem(frame);
    editor().Text5->setText("edited");
    editor().Command17->click();
    EXPECT_FALSE(editor().isVisible());
    // The bias list cleared by Command8 is restored, the added dark is dropped, and the root
    // returns to "A" from the file's name.
    EXPECT_EQ(entries(*editor().List1), QStringList({frame}));
    EXPECT_EQ(editor().List2->count(), 0);
    EXPECT_EQ(editor().Text5->text(), "A");
}

// Each kind's Add dialog opens in that kind's last folder with a kind-specific title. A cancelled
// dialog adds nothing and leaves the kind's create-master box unchecked.
TEST_F(GroupEditorActions, AddDialogStartsInTheKindsLastFolderAndCancelAddsNothing) {
    struct Case {
        FrameKind kind;
        QString title;
    };
    for (const Case &c : {Case{FrameKind::Bias, "Select bias frames"}, Case{FrameKind::Dark, "Select dark frames"},
                          Case{FrameKind::Flat, "Select flat-field frames"}}) {
        SCOPED_TRACE(c.title.toStdString());
        lastFolder(state(), c.kind) = "/frames/" + kindText(c.kind) + "/";
        createMasterBox(editor(), c.kind).setChecked(false);
        addButton(c.kind)->click(); // no answer queued: cancelled
        const OpenFilesRequest &request = t.dialogs.openFilesRequests.back();
        EXPECT_EQ(request.title, c.title);
        EXPECT_EQ(request.fileName, "") << "a pattern in the name field reads as a missing file";
        EXPECT_EQ(request.filters, QStringList({"All Files (*.*)", "FITS Files (*.fit *.fts *.fits)",
                                                "FIT Files(*.fit *.fits)", "FTS Files (*.fts)"}));
        // 1 is a zero-based index into the filters, so the dialog preselects the FITS filter
        // rather than All Files.
        EXPECT_EQ(request.selectedFilter, 1);
        EXPECT_EQ(request.startFolder, "/frames/" + kindText(c.kind) + "/");
        EXPECT_EQ(frameList(editor(), c.kind).count(), 0);
        EXPECT_FALSE(createMasterBox(editor(), c.kind).isChecked());
    }
    EXPECT_TRUE(t.dialogs.messages.empty());
}

// Four dialogs are traced. Dark first opens at driveRoot because nothing has been added yet. Bias
// is answered with a frame from the frames folder. Dark then opens in that folder, since its own
// path still holds only the default. Flat, which has a folder of its own, opens there.
TEST_F(GroupEditorActions, AKindWithoutAFolderStartsWhereTheLastAddChose) {
    // As the settings leave them on a first start: the default that stands for the home folder.
    state().dark_path = t.program->folders.driveRoot;
    editor().Command2->click();
    t.dialogs.openFilesAnswers = {QStringList{writeFrame("bias.fit", "BIAS", "-20", "0", 100)}};
    editor().Command1->click();
    ASSERT_EQ(editor().List1->count(), 1);
    state().flat_path = "/frames/flat/";
    editor().Command2->click();
    editor().Command3->click();
    ASSERT_EQ(t.dialogs.openFilesRequests.size(), 4u);
    EXPECT_EQ(t.dialogs.openFilesRequests[0].startFolder, t.program->folders.driveRoot) << "no Add yet";
    EXPECT_EQ(t.dialogs.openFilesRequests[2].startFolder, frames) << "no dark folder yet";
    EXPECT_EQ(t.dialogs.openFilesRequests[3].startFolder, "/frames/flat/") << "the kind's own folder comes first";
}

// Shift with Ctrl acts as a plain press. Shift alone makes the next dialog start in the main
// window's input folder (Text2), and the flag is cleared afterwards, so the third press goes back
// to the dark folder.
TEST_F(GroupEditorActions, ShiftAloneOnAnAddButtonStartsTheNextDialogInTheInputFolder) {
    window().Text2->setText("/night/lights/");
    state().dark_path = "/frames/dark/";
    mouseinput::click(*editor().Command2, Qt::ShiftModifier | Qt::ControlModifier);
    mouseinput::click(*editor().Command2, Qt::ShiftModifier);
    editor().Command2->click();
    ASSERT_EQ(t.dialogs.openFilesRequests.size(), 3u);
    EXPECT_EQ(t.dialogs.openFilesRequests[0].startFolder, "/frames/dark/");
    EXPECT_EQ(t.dialogs.openFilesRequests[1].startFolder, "/night/lights/");
    EXPECT_EQ(t.dialogs.openFilesRequests[2].startFolder, "/frames/dark/");
    EXPECT_FALSE(state().startInInputFolder);
}

// The first Add fills the name fields of a group without them and ticks the kind's create box. The
// second Add brings a file that is not FITS: it is still listed, and no message is shown.
TEST_F(GroupEditorActions, AddTicksTheKindsBoxAndAnUnreadableFrameEndsThePressSilently) {
    const QString good = writeFrame("flat1.fit", "FLAT", "-20", "2", 20000);
    const QString broken = frames + "broken.fit";
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a FITS file");
    file.close();

    // The box starts unchecked, so the later check shows that Add ticked it.
    editor().chkCreateFlat->setChecked(false);
    t.dialogs.openFilesAnswers.push_back(QStringList{good});
    // Answers are used one per press, in queue order: the good flat for the first click, the
    // broken file for the second.
    t.dialogs.openFilesAnswers.push_back(QStringList{broken});
    editor().Command3->click();
    EXPECT_TRUE(editor().chkCreateFlat->isChecked());
    EXPECT_EQ(entries(*editor().List3), QStringList({good}));
    EXPECT_EQ(editor().Text1->text(), "-20"); // a new group's fields come from its first frame
    editor().Command3->click();
    EXPECT_EQ(entries(*editor().List3), QStringList({good, broken}));
    EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();
}

// Command8, Command9 and Command10 empty one whole list each. Command12, Command13 and Command14
// remove only the selected entry from one list. Command7 removes the selected entry from every
// list, and Command5 empties all three.
TEST_F(GroupEditorActions, ClearButtonsClearTheirOwnList) {
    struct Case {
        QPushButton *button;
        int bias, dark, flat; // entries left
    };
    // Puts two entries in each list with the first one selected, so a remove-selected button
    // leaves exactly one.
    const auto fill = [&] {
        for (QListWidget *list : {editor().List1, editor().List2, editor().List3}) {
            list->clear();
            list->addItems({"a", "b"});
            list->item(0)->setSelected(true);
        }
    };
    const Case cases[] = {{editor().Command8, 0, 2, 2},  {editor().Command9, 2, 0, 2},  {editor().Command10, 2, 2, 0},
                          {editor().Command12, 1, 2, 2}, {editor().Command13, 2, 1, 2}, {editor().Command14, 2, 2, 1},
                          {editor().Command7, 1, 1, 1},  {editor().Command5, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        fill();
        c.button->click();
        EXPECT_EQ(editor().List1->count(), c.bias);
        EXPECT_EQ(editor().List2->count(), c.dark);
        EXPECT_EQ(editor().List3->count(), c.flat);
    }
}

TEST_F(GroupEditorActions, PopupMenuOpensOverAListWithEntriesAndShowsTheHeaderUnderThePath) {
    const QString frame = writeFrame("bias1.fit", "BIAS", "-20", "0", 100);
    editor().show();
    int menusShown = 0;
    QListWidget *listDuringMenu = nullptr;
    // aboutToShow fires before the menu is on screen, so choosing the item is deferred with a
    // zero-delay timer that runs from the event loop while the menu is open.
    QObject::connect(editor().top_level, &QMenu::aboutToShow, [&] {
        ++menusShown;
        // Choose "Show header information" once the menu is up.
        QTimer::singleShot(0, [&] {
            // popupList is read while the menu is up, because it is reset once the menu closes.
            listDuringMenu = state().popupList;
            editor().popup_header_info->trigger();
            editor().top_level->close();
        });
    });

    // A click over an empty list shows no menu.
    mouseinput::click(*editor().List1->viewport()); // empty list: no menu
    EXPECT_EQ(menusShown, 0);

    editor().List1->addItem(frame);
    editor().List1->setCurrentRow(0);
    mouseinput::click(*editor().List1->viewport());
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(listDuringMenu, editor().List1);
    // Once the menu has closed, the popup list is cleared again.
    EXPECT_EQ(state().popupList, nullptr);
    // The header window opens modally, titled with the frame's path, and shows that frame's header
    // cards.
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmFITS"}));
    EXPECT_EQ(t.program->frmFITS->windowTitle(), frame);
    EXPECT_TRUE(t.program->frmFITS->Text1->toPlainText().contains("IMAGETYP= 'BIAS"));
}

// With no popup list set, both popup items refuse with the same message and open nothing in the
// viewer.
TEST_F(GroupEditorActions, PopupItemsWithoutAListWithEntriesSaySo) {
    editor().popup_header_info->trigger();
    editor().popup_open->trigger();
    EXPECT_EQ(t.dialogs.messageTexts(),
              QStringList({"No files in this list, can't do that!", "No files in this list, can't do that!"}));
    EXPECT_EQ(state().viewedDoc, nullptr);
}

TEST_F(GroupEditorActions, PopupOpenShowsTheFrameInTheViewer) {
    const QString frame = writeFrame("dark1.fit", "DARK", "-20", "300", 400);
    editor().List2->addItem(frame);
    editor().List2->setCurrentRow(0);
    // popupList is set directly, as the menu would set it, so the item acts on List2's current
    // row.
    state().popupList = editor().List2;
    editor().popup_open->trigger();
    ASSERT_NE(state().viewedDoc, nullptr);
    EXPECT_EQ(state().viewedDoc->XSize(), 8);
    // Exactly one image viewer is opened in the main window.
    EXPECT_EQ(window().findChildren<ImageViewer *>().size(), 1);
    EXPECT_TRUE(t.dialogs.messages.empty());
}

// Double-click shows the header of the current row, the -21 flat, but unlike the popup it leaves
// the window's earlier title in place.
TEST_F(GroupEditorActions, DoubleClickOnAListShowsTheCurrentHeaderUnderTheOldTitle) {
    editor().List3->addItems({writeFrame("flat1.fit", "FLAT", "-20", "2", 20000),
                              writeFrame("flat2.fit", "FLAT", "-21", "2", 21000)});
    t.program->frmFITS->setWindowTitle("earlier title");
    editor().List3->setCurrentRow(1);
    emit editor().List3->itemDoubleClicked(editor().List3->item(1));
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmFITS"}));
    EXPECT_EQ(t.program->frmFITS->windowTitle(), "earlier title");
    EXPECT_TRUE(t.program->frmFITS->Text1->toPlainText().contains("-21"));
}

} // namespace
