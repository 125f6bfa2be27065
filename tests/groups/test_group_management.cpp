/*
 * Drives the group window and its editor dialog through their buttons to check how groups are
 * created, loaded, shown in Properties, started afresh with New Group and deleted. Before each
 * click, canned answers are queued on t.dialogs: file lists for the Add presses in the order they
 * happen, Yes/No answers for questions, and modal actions that are handed the editor when it opens
 * as a dialog. Assertions and clicks inside such an action therefore run while the editor is open.
 * After each step the tests compare the home folder's files, the group list selection, whether
 * Command3 and Command9 are enabled, the shared state and the status log.
 */
#include "GroupEditingFixture.h"

#include "groups/FrameKind.h"
#include "state/StatusLog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The status log's text when nothing is logged; deleting or starting a new group is expected to
// bring the log back to this, even over earlier text.
const QString kIdleLog = "Status messages appear here.";

class GroupManagement : public GroupEditingTest {
protected:
    // The editor is expected to open 33 pixels right of and below the main window's outer top-left
    // corner; a window framed at (100, 50) puts it at (133, 83).
    QPoint expectedEditorPlace() { return window().frameGeometry().topLeft() + QPoint(33, 33); }

    // True as soon as one frame kind's Create Master box is ticked, false only when every kind's
    // box is cleared.
    bool anyCreateMasterBoxTicked() {
        for (FrameKind kind : kFrameKinds) {
            if (createMasterBox(editor(), kind).isChecked())
                return true;
        }
        return false;
    }
};

TEST_F(GroupManagement, NewGroupAddFramesSaveWithMastersPropertiesAndDelete) {
    // The two frames of each kind share type, temperature and exposure and differ only in their
    // last argument, so each pair can be combined into a master.
    const QStringList bias = {writeFrame("bias1.fit", "BIAS", "-20", "0", 100),
                              writeFrame("bias2.fit", "BIAS", "-20", "0", 104)};
    const QStringList darks = {writeFrame("dark1.fit", "DARK", "-20", "300", 400),
                               writeFrame("dark2.fit", "DARK", "-20", "300", 404)};
    const QStringList flats = {writeFrame("flat1.fit", "FLAT", "-20", "2", 20000),
                               writeFrame("flat2.fit", "FLAT", "-20", "2", 21000)};
    // Root name, temperature, binning and the darks' exposure joined by underscores; the .dat file
    // and the three master files are all named from it.
    const QString name = "M31_-20_1x1_300";

    // New Group, three Add presses (the first frame fills temperature and bin, the first
    // dark the exposure: the group is named after its darks' 300 s, not the bias's 0 s),
    // the root name typed, Save with the masters built at once.
    t.dialogs.openFilesAnswers = {bias, darks, flats};
    // Runs with the editor open; its three Add presses take the three openFilesAnswers lists in
    // order, so List1 gets bias, List2 darks and List3 flats.
    t.dialogs.modalActions.push_back([&](QDialog &) {
        EXPECT_EQ(editor().pos(), expectedEditorPlace());
        editor().Command1->click();
        editor().Command2->click();
        editor().Command3->click();
        editor().Text5->setText("M31");
        // With this ticked, Save also builds the masters, which is why three master files are
        // expected beside the .dat.
        editor().chkSetCalOnSave->setChecked(true);
        editor().Command16->click();
    });
    // New Group opens the editor, and the queued action above runs inside it.
    window().Command8->click();

    // No window may stay open and no message may have been raised; any texts are printed if one
    // was.
    EXPECT_TRUE(t.dialogs.windowsLeftOpen.isEmpty());
    EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.messageTexts().join("\n").toStdString();
    EXPECT_EQ(homeFiles(), QStringList({name + ".dat", name + "_master_BIAS.fit", name + "_master_DARK.fit",
                                        name + "_master_FLAT.fit"}));
    EXPECT_EQ(state().activeGroup, name);
    ASSERT_GE(window().File1->currentRow(), 0);
    EXPECT_EQ(window().File1->currentItem()->text(), name + ".dat");
    EXPECT_TRUE(window().Command3->isEnabled());
    EXPECT_TRUE(window().Command9->isEnabled());
    // After Save the editor still holds the group it just wrote.
    EXPECT_EQ(entries(*editor().List1), bias);
    EXPECT_EQ(entries(*editor().List3), flats);
    const QString log = statuslog::text(*t.program);
    EXPECT_TRUE(log.contains("Creating master bias from 2 input files...saved.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Creating master flat from 2 input files...saved.")) << log.toStdString();
    // NCOMBINE is read from the file with cfitsio, independently of the program's own reader, and
    // must count both bias frames.
    EXPECT_EQ(testfits::readKeywordWithCfitsio((t.home + name + "_master_BIAS.fit").toStdString(), "NCOMBINE"), "2");

    // Properties shows which masters exist, with the Create Master boxes cleared.
    QString mastersText;
    // Starts true so that a Properties action that never ran fails the check below.
    bool boxTicked = true;
    t.dialogs.modalActions.push_back([&](QDialog &) {
        mastersText = editor().lblMasters->text();
        boxTicked = anyCreateMasterBoxTicked();
        // Closes the editor from inside its own action so the Properties click returns.
        editor().Command17->click();
    });
    window().Command3->click();
    EXPECT_EQ(mastersText, "Masters: Bias - created; Dark - created; Flat - created.");
    EXPECT_FALSE(boxTicked);

    // Delete Group removes the group file and its masters, never the raw frames.
    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    window().Command9->click();
    // The confirmation is the last message raised; it must be a critical Yes/No question that
    // defaults to No.
    const MessageRequest &question = t.dialogs.messages.back();
    EXPECT_EQ(question.text, "This will permanently delete the group " + name + ". Are you sure you want to do this?");
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::Critical);
    EXPECT_EQ(question.defaultButton, MessageAnswer::No);
    EXPECT_TRUE(homeFiles().isEmpty());
    for (const QString &frame : bias + darks + flats)
        EXPECT_TRUE(QFileInfo::exists(frame)) << frame.toStdString();
    EXPECT_EQ(window().File1->count(), 0);
    EXPECT_FALSE(window().Command9->isEnabled());
    EXPECT_FALSE(window().Command3->isEnabled());
    EXPECT_TRUE(state().activeGroup.isEmpty());
    // Deleting the active group also empties all three editor lists and the root name.
    EXPECT_EQ(editor().List1->count() + editor().List2->count() + editor().List3->count(), 0);
    EXPECT_TRUE(editor().Text5->text().isEmpty());
    EXPECT_EQ(statuslog::text(*t.program), kIdleLog);
}

TEST_F(GroupManagement, SelectingAGroupLoadsItExceptWhileStartupSelects) {
    const QString frameA = writeFrame("a.fit", "BIAS", "-20", "0", 100);
    const QString frameB = writeFrame("b.fit", "BIAS", "-10", "0", 100);
    writeGroup("A_-20_1x1_300", {frameA});
    writeGroup("B_-10_2x2_60", {frameB});
    window().File1->refresh();
    // Disabled first so the check below can show that a startup selection leaves it disabled.
    window().Command9->setEnabled(false);

    // While the group list is being filled at startup, selecting a row must neither load the group
    // nor enable Delete.
    state().groupListLoading = true;
    selectGroupFile("A_-20_1x1_300.dat");
    EXPECT_EQ(editor().List1->count(), 0);
    EXPECT_FALSE(window().Command9->isEnabled());
    state().groupListLoading = false;

    selectGroupFile("B_-10_2x2_60.dat");
    EXPECT_EQ(entries(*editor().List1), QStringList({frameB}));
    EXPECT_EQ(state().activeGroup, "B_-10_2x2_60");
    // Loading the group sets the binning combo to that group's 2x2.
    EXPECT_EQ(editor().Combo1->currentText(), "2x2");
    EXPECT_TRUE(window().Command3->isEnabled());
    EXPECT_TRUE(window().Command9->isEnabled());
}

TEST_F(GroupManagement, PropertiesNamesOnlyTheMastersThatExist) {
    writeGroup("A_-20_1x1_300", {});
    // Only a flat master exists beside the group, so Properties must report Bias and Dark as "no"
    // and Flat as "created".
    touchHomeFile("A_-20_1x1_300_master_FLAT.fit");
    window().File1->refresh();
    selectGroupFile("A_-20_1x1_300.dat");
    window().Command3->click();
    // Properties opens exactly one modal window, the editor form.
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmDetails"}));
    EXPECT_EQ(editor().lblMasters->text(), "Masters: Bias - no; Dark - no; Flat - created.");
    EXPECT_EQ(editor().pos(), expectedEditorPlace());
}

TEST_F(GroupManagement, DoubleClickInTheGroupListActsAsProperties) {
    writeGroup("A_-20_1x1_300", {});
    window().File1->refresh();
    // With Properties disabled, double-clicking a row must open nothing.
    window().Command3->setEnabled(false);
    emit window().File1->itemDoubleClicked(window().File1->item(0)); // Properties is closed: nothing
    EXPECT_TRUE(t.dialogs.modalWindows.isEmpty());
    // Selecting the group enables Properties, after which the same double-click opens the editor.
    selectGroupFile("A_-20_1x1_300.dat");
    emit window().File1->itemDoubleClicked(window().File1->item(0));
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmDetails"}));
}

TEST_F(GroupManagement, NewGroupClearsTheEditorAndKeepsTheActiveGroup) {
    const QString frame = writeFrame("a.fit", "BIAS", "-20", "0", 100);
    writeGroup("A_-20_1x1_300", {frame});
    window().File1->refresh();
    selectGroupFile("A_-20_1x1_300.dat");
    // Set by hand so the check below shows New Group leaves the masters label as it was.
    editor().lblMasters->setText("Masters: Bias - created; Dark - no; Flat - no.");
    // Cleared so New Group can be seen to tick every box again.
    for (FrameKind kind : kFrameKinds)
        createMasterBox(editor(), kind).setChecked(false);

    window().file_new->trigger();
    EXPECT_EQ(t.dialogs.modalWindows, QStringList({"frmDetails"}));
    EXPECT_EQ(statuslog::text(*t.program), kIdleLog);
    EXPECT_EQ(editor().List1->count(), 0);
    EXPECT_TRUE(editor().Text5->text().isEmpty());
    EXPECT_TRUE(editor().Text1->text().isEmpty());
    EXPECT_EQ(editor().Combo1->currentText(), "1x1");
    for (FrameKind kind : kFrameKinds)
        EXPECT_TRUE(createMasterBox(editor(), kind).isChecked());
    EXPECT_EQ(editor().lblMasters->text(), "Masters: Bias - created; Dark - no; Flat - no.");
    // The editor holds a new group, yet the selected group stays the active one until the new one
    // is saved.
    EXPECT_TRUE(state().editorHoldsNewGroup);
    EXPECT_EQ(state().activeGroup, "A_-20_1x1_300");
    EXPECT_EQ(editor().pos(), expectedEditorPlace());
}

TEST_F(GroupManagement, DeletingOneGroupRemovesItsMastersByFileNameAndLoadsTheFirstLeft) {
    const QString frame = writeFrame("a.fit", "BIAS", "-20", "0", 100);
    writeGroup("A_-20_1x1_300", {frame});
    // Both groups list the same raw frame, which must survive deleting either.
    writeGroup("B_-10_2x2_60", {frame});
    // The two groups have masters of different kinds, so the surviving B master shows deletion
    // goes by A's file-name prefix only.
    touchHomeFile("A_-20_1x1_300_master_FLAT.fit");
    touchHomeFile("B_-10_2x2_60_master_BIAS.fit");
    window().File1->refresh();
    selectGroupFile("A_-20_1x1_300.dat");

    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    window().Command9->click();
    EXPECT_EQ(homeFiles(), QStringList({"B_-10_2x2_60.dat", "B_-10_2x2_60_master_BIAS.fit"}));
    // After deleting, the first remaining row is selected and its group loaded.
    EXPECT_EQ(window().File1->currentRow(), 0);
    EXPECT_EQ(state().activeGroup, "B_-10_2x2_60");
    EXPECT_TRUE(window().Command3->isEnabled());
    EXPECT_TRUE(window().Command9->isEnabled());
    EXPECT_EQ(statuslog::text(*t.program), kIdleLog);
    EXPECT_TRUE(QFileInfo::exists(frame));
}

TEST_F(GroupManagement, DeleteAnsweredNoDeletesNothing) {
    writeGroup("A_-20_1x1_300", {});
    touchHomeFile("A_-20_1x1_300_master_BIAS.fit");
    window().File1->refresh();
    selectGroupFile("A_-20_1x1_300.dat");
    // Even when the question is answered No, this text is expected to be replaced by the idle
    // text.
    statuslog::set(*t.program, "earlier text");
    window().Command9->click(); // answered No
    EXPECT_EQ(homeFiles(), QStringList({"A_-20_1x1_300.dat", "A_-20_1x1_300_master_BIAS.fit"}));
    EXPECT_EQ(statuslog::text(*t.program), kIdleLog);
    EXPECT_EQ(state().activeGroup, "A_-20_1x1_300");
}

TEST_F(GroupManagement, DeleteWithNoGroupSelectedRefusesWithoutAsking) {
    writeGroup("A_-20_1x1_300", {});
    writeGroup("B_-10_2x2_60", {});
    window().File1->refresh();
    // Enabled by hand so Delete can be pressed with no row selected.
    window().Command9->setEnabled(true);
    ASSERT_TRUE(window().File1->selectedItems().isEmpty());
    // A Yes is queued so a confirmation, had one been asked, would proceed; the single Ok message
    // shows none was asked.
    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    window().Command9->click();
    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    EXPECT_EQ(t.dialogs.messages[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(t.dialogs.messages[0].text.contains("No calibration group is selected"));
    EXPECT_EQ(homeFiles(), QStringList({"A_-20_1x1_300.dat", "B_-10_2x2_60.dat"}));
}

} // namespace
