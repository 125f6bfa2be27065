/*
 * Tests the group file: writing the editor's name fields, scaling options and three frame lists to
 * "<name>.dat" in the home folder, and reading such a file back into the editor and the program
 * state. The format, fixed byte for byte by kExampleFile, is a group line, a scale line of
 * type|flag|manual text, then section headers each followed by one path per line, then [endgroup]
 * and a blank line, all ending in CRLF. Reading splits the group name on underscores into root,
 * temperature, bin mode and exposure, fills the lists by section, and reports a bad name or scale
 * type with a message. Saving also deletes master frames that the save makes stale, and both
 * saving and loading refuse names that would lead outside the home folder, throwing error 75.
 */
#include "GroupsFixture.h"

#include "engine/core/AutomationError.h"
#include "groups/FrameKind.h"
#include "groups/GroupEditorClearing.h"
#include "state/StatusLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using GroupFile = GroupsTest;

// Name fields are joined as root_temperature_bin_exposure. "1|0|1" holds duration scaling, the
// darks-to-flats option off, and manual text "1", matching fillExample. The empty flat list writes
// no [flat] section.
const QByteArray kExampleFile = "[group: M42_-20_2x2_300]\r\n"
                                "[scale: 1|0|1]\r\n"
                                "[bias]\r\n"
                                "C:\\Frames\\Bias\\bias001.fit\r\n"
                                "C:\\Frames\\Bias\\bias002.fit\r\n"
                                "[dark]\r\n"
                                "C:\\Frames\\Dark\\dark300.fit\r\n"
                                "[endgroup]\r\n"
                                "\r\n";

// Combo1's edit text is the bin mode. A value outside its items is kept as typed.
void fillEditor(GroupEditorWindow &editor, const QString &root, const QString &temperature, const QString &bin,
                const QString &exposure) {
    editor.Text5->setText(root);
    editor.Text1->setText(temperature);
    editor.Combo1->setEditText(bin);
    editor.Text2->setText(exposure);
}

void fillExample(GroupEditorWindow &editor) {
    fillEditor(editor, "M42", "-20", "2x2", "300");
    editor.optScale_Duration->setChecked(true);
    editor.chkScale_flats->setChecked(false);
    editor.txtScale_manual->setText("1");
    editor.List1->addItems({"C:\\Frames\\Bias\\bias001.fit", "C:\\Frames\\Bias\\bias002.fit"});
    editor.List2->addItem("C:\\Frames\\Dark\\dark300.fit");
}

// Returns the checked button's index in the order None, Duration, DurationTemp, Manual, which is
// the scale type number in the file, or 4 when none is checked.
int checkedScaleType(const GroupEditorWindow &editor) {
    const QRadioButton *buttons[] = {editor.optScale_None, editor.optScale_Duration, editor.optScale_DurationTemp,
                                     editor.optScale_Manual};
    for (int type = 0; type < 4; ++type) {
        if (buttons[type]->isChecked())
            return type;
    }
    return 4;
}

// Creates or truncates a one-byte file. A failed ASSERT only returns from this helper, not from
// the calling test.
void touch(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST_F(GroupFile, WritesTheDocumentedExampleByteForByte) {
    fillExample(editor());
    writeGroupFile(*program);
    EXPECT_EQ(readBytes(home + "M42_-20_2x2_300.dat"), kExampleFile);
}

// Radio buttons are auto-exclusive by default, so the checked one cannot be unchecked until that
// is turned off. With nothing checked, type 4 is written and the manual text " 0,85 " is copied
// with its spaces and comma.
TEST_F(GroupFile, NoScalingOptionSelectedWritesTypeFourAndTheManualTextUnchanged) {
    fillEditor(editor(), "G", "-10", "1x1", "60");
    for (QRadioButton *button : {editor().optScale_None, editor().optScale_Duration, editor().optScale_DurationTemp,
                                 editor().optScale_Manual}) {
        button->setAutoExclusive(false);
        button->setChecked(false);
    }
    editor().chkScale_flats->setChecked(true);
    editor().txtScale_manual->setText(" 0,85 ");
    editor().List3->addItem("/flats/f1.fit");
    writeGroupFile(*program);
    EXPECT_EQ(readBytes(home + "G_-10_1x1_60.dat"), QByteArray("[group: G_-10_1x1_60]\r\n[scale: 4|1| 0,85 ]\r\n"
                                                                "[flat]\r\n/flats/f1.fit\r\n[endgroup]\r\n\r\n"));
}

// Loading checks every kind's create-master box and marks every master as needed, even the dark
// box that was cleared beforehand, and it marks the editor as holding a loaded group.
TEST_F(GroupFile, ReadsTheExampleBackIntoTheEditor) {
    writeBytes(home + "M42_-20_2x2_300.dat", kExampleFile);
    editor().chkCreateDark->setChecked(false);
    program->state.editorHoldsNewGroup = true;
    loadGroupFile(*program, "M42_-20_2x2_300.dat");

    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(program->state.activeGroup, "M42_-20_2x2_300");
    EXPECT_EQ(editor().Text5->text(), "M42");
    EXPECT_EQ(editor().Text1->text(), "-20");
    EXPECT_EQ(editor().Combo1->currentText(), "2x2");
    EXPECT_EQ(editor().Text2->text(), "300");
    EXPECT_EQ(checkedScaleType(editor()), 1);
    EXPECT_FALSE(editor().chkScale_flats->isChecked());
    EXPECT_EQ(editor().txtScale_manual->text(), "1");
    EXPECT_EQ(entries(*editor().List1), QStringList({"C:\\Frames\\Bias\\bias001.fit", "C:\\Frames\\Bias\\bias002.fit"}));
    EXPECT_EQ(entries(*editor().List2), QStringList({"C:\\Frames\\Dark\\dark300.fit"}));
    EXPECT_EQ(editor().List3->count(), 0);
    for (FrameKind kind : kFrameKinds) {
        EXPECT_TRUE(createMasterBox(editor(), kind).isChecked());
        EXPECT_TRUE(needMaster(program->state, kind));
    }
    EXPECT_FALSE(program->state.editorHoldsNewGroup);
    // After a load, the control window's Command3 is enabled.
    EXPECT_TRUE(program->frmControl->Command3->isEnabled());
}

// The round trip keeps spaces, a leading space in the temperature, "Other" as the bin mode and a
// non-ASCII é. Reading also moves each kind's last folder to the folder of its listed frames.
TEST_F(GroupFile, WrittenGroupReadsBackTheSame) {
    fillEditor(editor(), "NGC 7000 é", " -19.5", "Other", "5 min");
    editor().optScale_Manual->setChecked(true);
    editor().chkScale_flats->setChecked(true);
    editor().txtScale_manual->setText("0.85");
    const QStringList bias{frames + "b 1.fit", frames + "b2é.fit"};
    const QStringList flats{test.path("other/flat1.fit")};
    editor().List1->addItems(bias);
    editor().List3->addItems(flats);
    writeGroupFile(*program);
    // The fields are joined by underscores exactly as typed, spaces included.
    const QString name = "NGC 7000 é_ -19.5_Other_5 min";
    // é is written as the single Latin-1 byte E9, not as a UTF-8 pair.
    EXPECT_TRUE(readBytes(home + name + ".dat").contains("b2\xe9.fit\r\n")) << "Latin-1, one byte a character";

    loadGroupFile(*program, name + ".dat");
    EXPECT_EQ(groupName(editor()), name);
    EXPECT_EQ(program->state.activeGroup, name);
    EXPECT_EQ(checkedScaleType(editor()), 3);
    EXPECT_TRUE(editor().chkScale_flats->isChecked());
    EXPECT_EQ(editor().txtScale_manual->text(), "0.85");
    EXPECT_EQ(entries(*editor().List1), bias);
    EXPECT_EQ(entries(*editor().List3), flats);
    EXPECT_EQ(program->state.bias_path, frames);
    EXPECT_EQ(program->state.flat_path, test.path("other") + "/");
}

TEST_F(GroupFile, ParsesEdgeCasesSoundly) {
    struct Case {
        const char *label;
        QByteArray content;
        QString activeGroup, root, temperature, bin, exposure;
        int scaleType;
        QStringList bias, dark, flat;
        QStringList messages;
    };
    const QString badName = "Badly formated name for this group; may not load correctly.";
    const QString badScale = "Invalid scale type found; set to None.";
    // Splitting yields at most four fields, and any further underscores stay in the exposure. For
    // example, "my_group_-20_2x2_300" gives root my, temperature group, bin "-20" shown as Other
    // because it is unknown, and exposure "2x2_300". Names without an underscore leave root empty,
    // keep the bin at 1x1, and raise the bad-name message.
    const Case cases[] = {
        {"underscore in the root name shifts the fields", "[group: my_group_-20_2x2_300]\r\n[scale: 2|0|1]\r\n",
         "my_group_-20_2x2_300", "my", "group", "Other", "2x2_300", 2, {}, {}, {}, {}},
        {"unknown bin mode shows Other", "[group: A_-20_6x6_300]\r\n", "A_-20_6x6_300", "A", "-20", "Other", "300",
         1, {}, {}, {}, {}},
        {"scale type 4 is refused", "[group: A_1_1x1_2]\r\n[scale: 4|0|1]\r\n", "A_1_1x1_2", "A", "1", "1x1", "2",
         0, {}, {}, {}, {badScale}},
        {"manual scaling with darks to flats", "[scale: 3|1|0.85]\r\n[group: A_1_3x3_2]\r\n", "A_1_3x3_2", "A", "1",
         "3x3", "2", 3, {}, {}, {}, {}},
        {"paths after endgroup go to the last section, empty lines are skipped",
         "[group: A_1_1x1_2]\r\n[bias]\r\n\r\n/b/1.fit\r\n[flat]\r\n/f/1.fit\r\n[endgroup]\r\n/f/2.fit\r\n\r\n",
         "A_1_1x1_2", "A", "1", "1x1", "2", 1, {"/b/1.fit"}, {}, {"/f/1.fit", "/f/2.fit"}, {}},
        {"line feeds alone", "[group: A_1_2x2_2]\n[dark]\n/d/1.fit\n/d/2.fit\n[endgroup]\n", "A_1_2x2_2", "A", "1",
         "2x2", "2", 1, {}, {"/d/1.fit", "/d/2.fit"}, {}, {}},
        {"a path before any section is ignored", "/stray.fit\r\n[group: A_1_1x1_2]\r\n[bias]\r\n/b/1.fit\r\n",
         "A_1_1x1_2", "A", "1", "1x1", "2", 1, {"/b/1.fit"}, {}, {}, {}},
        {"one underscore fills root and temperature", "[group: A_-5]\r\n", "A_-5", "A", "-5", "", "", 1, {}, {}, {},
         {}},
        {"two underscores fill up to the bin mode", "[group: A_-5_4x4]\r\n", "A_-5_4x4", "A", "-5", "4x4", "", 1, {},
         {}, {}, {}},
        {"no underscore", "[group: Lonely]\r\n[scale: 0]\r\n", "Lonely", "", "", "1x1", "", 1, {}, {}, {},
         {badName}},
        {"bare prefixes", "[group: \r\n[scale: \r\n[\r\n", "", "", "", "1x1", "", 1, {}, {}, {}, {badName}},
    };
    // Each case overwrites case.dat, so it reads only its own content. A scale line with no
    // separators, as in the no-underscore case, leaves the preset Duration scaling in place.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.messages.clear();
        editor().optScale_Duration->setChecked(true); // scaling is kept when the file has no scale line
        writeBytes(home + "case.dat", c.content);
        loadGroupFile(*program, "case.dat");
        EXPECT_EQ(program->state.activeGroup, c.activeGroup);
        EXPECT_EQ(editor().Text5->text(), c.root);
        EXPECT_EQ(editor().Text1->text(), c.temperature);
        EXPECT_EQ(editor().Combo1->currentText(), c.bin);
        EXPECT_EQ(editor().Text2->text(), c.exposure);
        EXPECT_EQ(checkedScaleType(editor()), c.scaleType);
        EXPECT_EQ(entries(*editor().List1), c.bias);
        EXPECT_EQ(entries(*editor().List2), c.dark);
        EXPECT_EQ(entries(*editor().List3), c.flat);
        EXPECT_EQ(dialogs.messageTexts(), c.messages);
    }
}

// A missing file still clears the editor, resetting the bin combo to 1x1. The active group keeps
// its old name, and neither the log nor the dialogs get a message.
TEST_F(GroupFile, MissingFileLeavesTheEditorClearedAndTheLogEmpty) {
    fillExample(editor());
    program->state.activeGroup = "kept";
    loadGroupFile(*program, "gone.dat");
    EXPECT_EQ(editor().List1->count(), 0);
    EXPECT_EQ(editor().Text5->text(), "");
    EXPECT_EQ(editor().Combo1->currentText(), "1x1");
    EXPECT_EQ(program->state.activeGroup, "kept");
    EXPECT_EQ(statuslog::text(*program), "");
    EXPECT_TRUE(dialogs.messages.empty());
}

// Traced cases: for a loaded group, the masters under its active name are deleted, whether it is
// saved under that name or renamed. For a new group, the other loaded group's masters are kept. In
// every case, the masters already present under the written name are deleted.
TEST_F(GroupFile, SaveDeletesOnlyStaleMasters) {
    struct Case {
        const char *label;
        bool newGroup;
        QString activeGroup;
        bool existingFile;
        bool activeMastersKept, newNameMastersKept;
    };
    const QString written = "M42_-20_2x2_300";
    const Case cases[] = {
        {"loaded group saved under its own name", false, written, true, false, false},
        {"loaded group renamed: the old name's masters go", false, "Old_1_1x1_1", false, false, false},
        {"new group beside another loaded group", true, "Other_1_1x1_1", false, true, false},
        {"new group replacing an existing group file", true, "Other_1_1x1_1", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The home folder is rebuilt for each case so earlier masters and files cannot affect it.
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        for (const QString &group : {c.activeGroup, written}) {
            for (FrameKind kind : kFrameKinds)
                touch(masterPath(*program, group, kind));
        }
        if (c.existingFile)
            writeBytes(home + written + ".dat", "[group: " + written.toLatin1() + "]\r\n");
        program->state.activeGroup = c.activeGroup;
        program->state.editorHoldsNewGroup = c.newGroup;
        clearAll(*program);
        fillEditor(editor(), "M42", "-20", "2x2", "300");
        editor().List1->addItem("/b/1.fit"); // empty dark and flat lists delete their masters too

        writeGroupFile(*program);
        // Only the start of the file is compared, to confirm that the save wrote a group file
        // before the masters are checked.
        EXPECT_EQ(readBytes(home + written + ".dat").left(9), "[group: M");
        for (FrameKind kind : kFrameKinds) {
            // When the two names match, this check is skipped because it would test the same files
            // as the one below.
            if (c.activeGroup != written) {
                EXPECT_EQ(QFileInfo::exists(masterPath(*program, c.activeGroup, kind)), c.activeMastersKept);
            }
            EXPECT_EQ(QFileInfo::exists(masterPath(*program, written, kind)), c.newNameMastersKept);
        }
    }
}

// Each name is refused with error 75 before anything is written or deleted, and groupNameProblem
// gives the reason shown to the user.
TEST_F(GroupFile, RefusesNamesThatLeaveTheHomeFolderAndChangesNothing) {
    struct Case {
        const char *root;
        const char *reason;
    };
    const Case cases[] = {
        {"../evil", "it holds a path separator ('/' or '\\')."},
        {"a\\b", "it holds a path separator ('/' or '\\')."},
        {"..", "it holds \"..\"."},
        {"tab\there", "it holds control characters."},
        {".hidden", "it starts with \".\"."},
    };
    program->state.activeGroup = "Loaded_1_1x1_1";
    for (FrameKind kind : kFrameKinds)
        touch(masterPath(*program, program->state.activeGroup, kind));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.root);
        fillEditor(editor(), c.root, "-20", "1x1", "60");
        editor().List1->addItem("/b/1.fit");
        const QString name = groupName(editor());
        EXPECT_EQ(groupNameProblem(*program, name),
                  QString("The group name \"%1\" cannot be used: %2").arg(name, c.reason));
        try {
            writeGroupFile(*program);
            ADD_FAILURE() << "no error";
        } catch (const engine::AutomationError &error) {
            EXPECT_EQ(error.number(), 75);
        }
    }
    EXPECT_EQ(QDir(home).entryList(QDir::Files).size(), 3) << "only the loaded group's masters, untouched";
    EXPECT_EQ(QDir(test.dir.path()).entryList({"*.dat"}, QDir::Files).size(), 0);
    // Spaces, parentheses and a dot that is not leading are allowed, so this name gives no
    // problem.
    EXPECT_EQ(groupNameProblem(*program, "M42_-20_2x2_300 (new.)"), "");
}

// A group line holding "..", an absolute path or a leading dot is refused with error 75, whose
// description names the file. The active group and lists are cleared, the outside file survives,
// and no masters are created in home.
TEST_F(GroupFile, AGroupLineLeadingOutsideTheFolderIsRefusedAtLoadAndNothingIsTouched) {
    const QString outside = QDir(test.dir.path()).filePath("outside_master_BIAS.fit");
    touch(outside);
    for (const QByteArray &line : {QByteArray("[group: ../outside]"), QByteArray("[group: /tmp/x_1_1x1_1]"),
                                   QByteArray("[group: .hidden_1_1x1_1]")}) {
        SCOPED_TRACE(line.toStdString());
        writeBytes(home + "evil.dat", line + "\r\n[bias]\r\n/b/1.fit\r\n[endgroup]\r\n");
        program->state.activeGroup = "Previous_1_1x1_1";
        try {
            loadGroupFile(*program, "evil.dat");
            ADD_FAILURE() << "no error";
        } catch (const engine::AutomationError &error) {
            EXPECT_EQ(error.number(), 75);
            EXPECT_NE(error.description().find("evil.dat"), std::string::npos) << error.description();
        }
        EXPECT_EQ(program->state.activeGroup, "");
        EXPECT_EQ(editor().List1->count(), 0);
        EXPECT_TRUE(QFileInfo::exists(outside));
        EXPECT_EQ(QDir(home).entryList(QDir::Files), QStringList{"evil.dat"});
    }
}

// With no group line, the group name is the file name without ".dat".
TEST_F(GroupFile, AFileWithoutAGroupLineIsKnownByItsFileName) {
    writeBytes(home + "Plain_5_1x1_60.dat", "[bias]\r\n/b/1.fit\r\n[endgroup]\r\n");
    program->state.activeGroup = "Previous_1_1x1_1";
    loadGroupFile(*program, "Plain_5_1x1_60.dat");
    EXPECT_EQ(program->state.activeGroup, "Plain_5_1x1_60");
    EXPECT_EQ(editor().List1->count(), 1);
}

// A path with characters outside Latin-1, or with a line feed that would split it across lines,
// makes the save throw. The earlier file stays byte for byte, and its flat master is not deleted.
TEST_F(GroupFile, TextTheFileCannotHoldLeavesTheOldFileInPlace) {
    fillExample(editor());
    writeGroupFile(*program);
    program->state.activeGroup = "M42_-20_2x2_300";
    for (FrameKind kind : kFrameKinds)
        touch(masterPath(*program, program->state.activeGroup, kind));
    for (const QString &path : {QString::fromUtf8("/frames/\u043f\u043b\u043e\u0441\u043a\u0438\u0439.fit"),
                                QString("/frames/two\nlines.fit")}) {
        SCOPED_TRACE(path.toStdString());
        editor().List3->clear();
        editor().List3->addItem(path);
        EXPECT_THROW(writeGroupFile(*program), engine::AutomationError);
        EXPECT_EQ(readBytes(home + "M42_-20_2x2_300.dat"), kExampleFile);
        EXPECT_TRUE(QFileInfo::exists(masterPath(*program, "M42_-20_2x2_300", FrameKind::Flat)));
    }
}

} // namespace
