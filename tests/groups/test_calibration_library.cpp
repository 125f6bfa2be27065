/*
 * Tests the calibration library: picking the group a light frame's header calls for, naming frame
 * types, reading group files into LibraryGroup records, and the library window's input check,
 * tolerance field and double-click. Pure matching tests build headers in memory from Cards and
 * match them against the fixed six-group library(), with no files or program. File tests use the
 * GroupsTest fixture to write group .dat files and FITS frames. They then point the main window's
 * group list File1 at the home folder before calling readLibrary, checkInputFolder or
 * fillLibraryTable, so the files exist before the list is set.
 */
#include "GroupsFixture.h"

#include "forms/CalibrationLibraryWindow.h"
#include "groups/CalibrationLibrary.h"
#include "groups/CalibrationLibraryActions.h"
#include "groups/LightHeader.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTableWidget>

#include <optional>

namespace {

using Cards = std::vector<std::pair<std::string, engine::FitsValue>>;

// Builds the header that lightHeaderOf reads from a literal card list, so matching is tested
// without writing FITS files.
engine::FitsHeader headerOf(const Cards &cards) {
    engine::FitsHeader header;
    for (const auto &[keyword, value] : cards)
        header.set(keyword, value);
    return header;
}

// Builds a LibraryGroup as if read from a group file: the three texts come from groupNameFields of
// the name (for "Ha_-20_1x1_300" the test's why texts show "-20" as the temperature text), while
// the numeric values are passed separately. A negative masterAgeDays leaves every master date
// invalid.
LibraryGroup group(const char *name, double temperature, int bin, double exposure, int scaleType, const char *filter,
                   int masterAgeDays) {
    LibraryGroup g;
    g.name = QString::fromLatin1(name);
    const QStringList fields = groupNameFields(g.name);
    g.temperatureText = fields[1];
    g.binText = fields[2];
    g.exposureText = fields[3];
    g.temperature = temperature;
    g.xbin = g.ybin = bin;
    g.exposure = exposure;
    g.scaleType = scaleType;
    g.flatFilter = QString::fromLatin1(filter);
    // Only slot 1 of masterDates is stamped here, that many days before now; an age of 1 is thus
    // newer than an age of 10, which settles the temperature tie between the two Ha groups.
    if (masterAgeDays >= 0)
        g.masterDates[1] = QDateTime::currentDateTime().addDays(-masterAgeDays);
    return g;
}

// colourFlats is otherwise left unset, which lets a group serve colour and monochrome lights
// alike, as the 2x2 L group does in the matching cases.
LibraryGroup colourGroup(LibraryGroup g, bool colour) {
    g.colourFlats = colour;
    return g;
}

// Six groups: two Ha groups a degree apart (the colder one with newer masters), an OIII
// group whose dark scales with duration, a 2x2 group without a flat filter, and a
// colour group at 0 C and a monochrome one at 1 C.
const std::vector<LibraryGroup> &library() {
    // Static, so every call returns the same vector; the indices that matchGroup returns are
    // looked up in it again below.
    static const std::vector<LibraryGroup> groups{
        group("Ha_-20_1x1_300", -20, 1, 300, 0, "Ha", 10),
        group("Ha_-21_1x1_300", -21, 1, 300, 0, "Ha", 1),
        group("O3_-20_1x1_300", -20, 1, 300, 1, "OIII", -1),
        group("L_-10_2x2_60", -10, 2, 60, 2, "", -1),
        colourGroup(group("OSC_0_1x1_120", 0, 1, 120, 0, "", -1), true),
        colourGroup(group("Mono_1_1x1_120", 1, 1, 120, 0, "", -1), false),
    };
    return groups;
}

} // namespace

TEST(CalibrationLibrary, EachLightTakesTheGroupItsHeaderCallsFor) {
    // Each case names either the group and the match's why text, or no group and the problem text;
    // a match carries no problem, as the checks below require.
    struct Case {
        const char *label;
        Cards cards;
        const char *group;  // nullptr when none matches
        const char *text;   // the log's reason: the why of a match, or the problem
    };
    // Worked numbers: -19.8 C is 0.2 from -20 and 1.2 from -21; -20.5 ties at 0.5 and Ha_-21,
    // whose master is 1 day old against 10, wins; SET-TEMP -21 is used over CCD-TEMP -19; 302.9 s
    // is within 1 % of 300 s; 61 s is 1.7 % off 60 s, so only the L group's dark scaling reaches
    // it; -18 lies exactly 2 C from -20 and still matches; a colour light at 0.5 C ties between 0
    // and 1 and BAYERPAT decides.
    const Case cases[] = {
        {"closest temperature", {{"IMAGETYP", "LIGHT"}, {"CCD-TEMP", -19.8}, {"EXPTIME", 300.0}, {"FILTER", "Ha"}},
         "Ha_-20_1x1_300", "bin 1, -19.8 C for -20, 300 s, filter Ha"},
        {"filter case and spaces", {{"IMAGETYP", "Light Frame"}, {"CCD-TEMP", -20.6}, {"EXPTIME", 300.0},
                                    {"FILTER", "  ha "}},
         "Ha_-21_1x1_300", "bin 1, -20.6 C for -21, 300 s, filter ha"},
        {"tie goes to newest masters", {{"IMAGETYP", "Object"}, {"CCD-TEMP", -20.5}, {"EXPTIME", 300.0},
                                        {"FILTER", "Ha"}},
         "Ha_-21_1x1_300", "bin 1, -20.5 C for -21, 300 s, filter Ha"},
        {"SET-TEMP before CCD-TEMP", {{"SET-TEMP", -21.0}, {"CCD-TEMP", -19.0}, {"EXPTIME", 300.0}, {"FILTER", "Ha"}},
         "Ha_-21_1x1_300", "bin 1, -21 C for -21, 300 s, filter Ha"},
        {"exposure within 1 %", {{"CCD-TEMP", -20.0}, {"EXPTIME", 302.9}, {"FILTER", "OIII"}}, "O3_-20_1x1_300",
         "bin 1, -20 C for -20, 302.9 s, filter OIII"},
        {"dark scaled to another exposure", {{"CCD-TEMP", -20.0}, {"EXPOSURE", 600.0}, {"FILTER", "OIII"}},
         "O3_-20_1x1_300", "bin 1, -20 C for -20, 600 s scaled from 300 s, filter OIII"},
        {"no dark scaling", {{"CCD-TEMP", -20.0}, {"EXPTIME", 600.0}, {"FILTER", "Ha"}}, nullptr,
         "no group with exposure 600 s or a dark scaling to it"},
        {"no flat for the filter", {{"CCD-TEMP", -20.0}, {"EXPTIME", 300.0}, {"FILTER", "SII"}}, nullptr,
         "no flat for filter SII"},
        {"group without flat filter", {{"XBINNING", 2.0}, {"YBINNING", 2.0}, {"CCD-TEMP", -10.4}, {"EXP", "60"},
                                       {"FILTER", "R"}},
         "L_-10_2x2_60", "bin 2, -10.4 C for -10, 60 s, filter R"},
        {"nearest scaled exposure", {{"XBINNING", 2.0}, {"YBINNING", 2.0}, {"CCD-TEMP", -10.0}, {"EXPTIME", 61.0}},
         "L_-10_2x2_60", "bin 2, -10 C for -10, 61 s scaled from 60 s"},
        {"tolerance is inclusive", {{"CCD-TEMP", -18.0}, {"EXPTIME", 300.0}, {"FILTER", "Ha"}}, "Ha_-20_1x1_300",
         "bin 1, -18 C for -20, 300 s, filter Ha"},
        {"missing binning counts as 1 only in x", {{"YBINNING", 2.0}, {"CCD-TEMP", -10.0}, {"EXPTIME", 60.0}},
         nullptr, "no group with bin 1x2"},
        {"no group of that bin", {{"XBINNING", 3.0}, {"YBINNING", 3.0}, {"CCD-TEMP", -20.0}, {"EXPTIME", 300.0}},
         nullptr, "no group with bin 3"},
        {"too warm", {{"CCD-TEMP", -5.3}, {"EXPTIME", 300.0}}, nullptr, "no group within 2 C of -5.3"},
        {"no temperature", {{"EXPTIME", 300.0}}, nullptr, "no temperature in its header (SET-TEMP, CCD-TEMP)"},
        {"no exposure", {{"CCD-TEMP", -20.0}}, nullptr, "no exposure in its header (EXPTIME, EXPOSURE, EXP)"},
        {"a dark", {{"IMAGETYP", "Dark Frame"}, {"CCD-TEMP", -20.0}, {"EXPTIME", 300.0}}, nullptr,
         "its header says it is a calibration frame (Dark Frame)"},
        {"a flat", {{"IMAGETYP", "flat field"}, {"CCD-TEMP", -20.0}, {"EXPTIME", 300.0}}, nullptr,
         "its header says it is a calibration frame (flat field)"},
        {"a bias by CCDSoft's code", {{"CCDSFPT", 2.0}, {"CCD-TEMP", -20.0}, {"EXPTIME", 300.0}}, nullptr,
         "its header says it is a calibration frame (2)"},
        {"colour light takes the colour flats", {{"CCD-TEMP", 0.5}, {"EXPTIME", 120.0}, {"BAYERPAT", "RGGB"}},
         "OSC_0_1x1_120", "bin 1, 0.5 C for 0, 120 s"},
        {"monochrome light takes the monochrome flats", {{"CCD-TEMP", 0.5}, {"EXPTIME", 120.0}},
         "Mono_1_1x1_120", "bin 1, 0.5 C for 1, 120 s"},
        {"no colour flats at that bin", {{"XBINNING", 2.0}, {"YBINNING", 2.0}, {"CCD-TEMP", -10.0}, {"EXPTIME", 60.0},
                                         {"BAYERPAT", "GBRG"}},
         "L_-10_2x2_60", "bin 2, -10 C for -10, 60 s"},
        {"a light by CCDSoft's code", {{"CCDSFPT", 1.0}, {"CCD-TEMP", -20.0}, {"EXPTIME", 300.0}, {"FILTER", "Ha"}},
         "Ha_-20_1x1_300", "bin 1, -20 C for -20, 300 s, filter Ha"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Tolerance is 2.0 C throughout; match.group is an index into library(), not a copy of the
        // group.
        const GroupMatch match = matchGroup(lightHeaderOf(headerOf(c.cards)), library(), 2.0);
        if (c.group) {
            // An ASSERT failure returns from the whole test, so later cases are skipped; the
            // streamed problem text shows why nothing matched.
            ASSERT_TRUE(match.group.has_value()) << match.problem.toStdString();
            EXPECT_EQ(library()[*match.group].name, QString::fromLatin1(c.group));
            EXPECT_EQ(match.why, QString::fromLatin1(c.text));
            EXPECT_TRUE(match.problem.isEmpty());
        } else {
            EXPECT_FALSE(match.group.has_value());
            EXPECT_EQ(match.problem, QString::fromLatin1(c.text));
        }
    }
}

TEST(CalibrationLibrary, RecognisesTheFrameTypeWordsOfCapturePrograms) {
    struct Case {
        const char *word;
        ImageType type;
    };
    // Words are read without regard to case or surrounding spaces (" zero " is a bias); OBJECT
    // counts as a light, Offset and zero as biases, and "Dark Flat" or an empty word give Unknown.
    for (const Case &c : {Case{"LIGHT", ImageType::Light}, Case{"Light Frame", ImageType::Light},
                          Case{"light", ImageType::Light}, Case{"OBJECT", ImageType::Light},
                          Case{"DARK", ImageType::Dark}, Case{"dark frame", ImageType::Dark},
                          Case{"FLAT", ImageType::Flat}, Case{"Flat Frame", ImageType::Flat},
                          Case{"Flat Field", ImageType::Flat}, Case{"BIAS", ImageType::Bias},
                          Case{"Bias Frame", ImageType::Bias}, Case{"Offset", ImageType::Bias},
                          Case{" zero ", ImageType::Bias}, Case{"Dark Flat", ImageType::Unknown},
                          Case{"", ImageType::Unknown}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(imageTypeOfWord(QString::fromLatin1(c.word)), c.type);
    }
}

TEST(CalibrationLibrary, WiderToleranceReachesAWarmerGroup) {
    // -15 C is 5 C from Ha_-20 and 6 C from Ha_-21: outside a 2 C tolerance, and inside a 5 C one
    // only for the -20 group.
    const LightHeader light = lightHeaderOf(headerOf({{"CCD-TEMP", -15.0}, {"EXPTIME", 300.0}, {"FILTER", "Ha"}}));
    EXPECT_FALSE(matchGroup(light, library(), 2.0).group.has_value());
    const GroupMatch wide = matchGroup(light, library(), 5.0);
    ASSERT_TRUE(wide.group.has_value());
    EXPECT_EQ(library()[*wide.group].name, QStringLiteral("Ha_-20_1x1_300"));
}

// Adds a writer for group files to the shared fixture; tests call it before setting File1's path
// so the list sees the files.
class CalibrationLibraryFiles : public GroupsTest {
protected:
    // A group file as the editor writes it.
    void writeGroup(const QString &name, int scaleType, const QStringList &biases, const QStringList &darks,
                    const QStringList &flats) {
        // CRLF-ended lines, a "[group: name]" header and a "[scale: type|0|1]" line; for example
        // writeGroup("A", 0, {}, {}, {}) gives "[group: A]\r\n[scale:
        // 0|0|1]\r\n[endgroup]\r\n\r\n".
        QByteArray text = "[group: " + name.toLatin1() + "]\r\n[scale: " + QByteArray::number(scaleType) + "|0|1]\r\n";
        // A kind with no paths gets no section at all, not an empty one.
        const auto section = [&](const char *kind, const QStringList &paths) {
            if (paths.isEmpty())
                return;
            text += QByteArray("[") + kind + "]\r\n";
            for (const QString &path : paths)
                text += path.toLatin1() + "\r\n";
        };
        section("bias", biases);
        section("dark", darks);
        section("flat", flats);
        text += "[endgroup]\r\n\r\n";
        writeBytes(home + name + QStringLiteral(".dat"), text);
    }
};

TEST_F(CalibrationLibraryFiles, ReadsEachGroupsValuesMastersAndFlatFilter) {
    // The quoted filter carries trailing spaces; the group's flatFilter is expected as plain
    // "OIII".
    const QString flat = writeFrame(QStringLiteral("flat.fit"), {{"IMAGETYP", "'FLAT'"}, {"FILTER", "'OIII    '"}});
    // The bias and dark paths are never written; they are still counted in frameCounts.
    writeGroup(QStringLiteral("O3_-20_1x1_300"), 1, {frames + "b1.fit", frames + "b2.fit"}, {frames + "d.fit"}, {flat});
    writeGroup(QStringLiteral("Ha_-19.5_2x2_600"), 2, {}, {frames + "d.fit"}, {frames + "f.fit"});
    // The master flat's filter and pattern stand for the group's flats, which are gone.
    testfits::writeFits((home + QStringLiteral("Ha_-19.5_2x2_600_master_FLAT.fit")).toStdString(),
                        testfits::makeImage(4, 4, [](int, int) { return 1.0; }), -32,
                        {{"FILTER", "'Ha'"}, {"BAYERPAT", "'RGGB'"}});
    // A master flat stamped without FILTER does not hide the flats' own filter.
    testfits::writeFits((home + QStringLiteral("O3_-20_1x1_300_master_FLAT.fit")).toStdString(),
                        testfits::makeImage(4, 4, [](int, int) { return 1.0; }), -32, {{"IMAGETYP", "'FLAT'"}});
    // None of the name's fields after the first is a number, and scale type 7 is unknown.
    writeBytes(home + QStringLiteral("Odd.dat"), "[group: Odd_warm_Other_long]\r\n[scale: 7|0|1]\r\n[endgroup]\r\n");
    program->frmControl->File1->setPath(home);

    const std::vector<LibraryGroup> groups = readLibrary(*program);
    // Three groups, expected in the order of their file names: Ha_..., O3_..., Odd.dat.
    ASSERT_EQ(groups.size(), 3u);
    const LibraryGroup &ha = groups[0], &o3 = groups[1], &odd = groups[2];
    EXPECT_EQ(ha.name, QStringLiteral("Ha_-19.5_2x2_600"));
    EXPECT_EQ(ha.temperature, -19.5);
    EXPECT_EQ(ha.xbin, 2);
    EXPECT_EQ(ha.ybin, 2);
    EXPECT_EQ(ha.exposure, 600.0);
    EXPECT_EQ(ha.scaleType, 2);
    EXPECT_EQ(ha.flatFilter, QStringLiteral("Ha"));
    // Colour comes from the master flat's BAYERPAT, since the group's own flat file does not
    // exist.
    EXPECT_EQ(ha.colourFlats, true);
    // Slot 2 holds the master flat's date; no master bias file was written, so slot 0 stays
    // invalid.
    EXPECT_TRUE(ha.masterDates[2].isValid());
    EXPECT_FALSE(ha.masterDates[0].isValid());

    EXPECT_EQ(o3.flatFilter, QStringLiteral("OIII"));
    EXPECT_EQ(o3.colourFlats, false);
    // Counts per section in bias, dark, flat order, whether or not the listed files exist.
    EXPECT_EQ(o3.frameCounts, (std::array<int, 3>{2, 1, 1}));
    EXPECT_EQ(o3.scaleType, 1);
    EXPECT_TRUE(o3.newestMaster().isValid());

    // Fields that are no numbers match nothing; an unknown scale type reads as None.
    EXPECT_EQ(odd.fileName, QStringLiteral("Odd.dat"));
    EXPECT_FALSE(odd.colourFlats.has_value()) << "without flats the group may serve either";
    EXPECT_FALSE(odd.temperature.has_value());
    // A bin field that is no number reads as 0 rather than as unset.
    EXPECT_EQ(odd.xbin, 0);
    EXPECT_FALSE(odd.exposure.has_value());
    EXPECT_EQ(odd.scaleType, 0);
}

TEST_F(CalibrationLibraryFiles, CheckingTheInputFolderShowsEachLightsGroupOrReason) {
    // The group has no frames at all, so no flat filter restricts which light it takes.
    writeGroup(QStringLiteral("M42_-20_1x1_300"), 1, {}, {}, {});
    program->frmControl->File1->setPath(home);
    QDir().mkpath(test.path("in"));
    const QString in = test.path("in") + QDir::separator();
    // Numeric cards are written unquoted; a.fit should match the M42 group at -19.8 C.
    testfits::writeFits((in + "a.fit").toStdString(), testfits::makeImage(4, 4, [](int, int) { return 1.0; }), -32,
                        {{"IMAGETYP", "'Light Frame'"}, {"CCD-TEMP", "-19.8"}, {"EXPTIME", "300"}});
    testfits::writeFits((in + "b.fit").toStdString(), testfits::makeImage(4, 4, [](int, int) { return 1.0; }), -32,
                        {{"XBINNING", "2"}, {"YBINNING", "2"}, {"CCD-TEMP", "-20"}, {"EXPTIME", "300"}});
    // c.fit cannot be read as FITS; d.fit is deselected below, so it gets no row.
    writeBytes(in + "c.fit", "not a FITS file");
    writeBytes(in + "d.fit", "unselected");
    FileListBox &inputs = *program->frmControl->File2;
    inputs.setPath(in);
    inputs.selectAll();
    // Row 3 is d.fit, the last of a, b, c, d, leaving three selected inputs.
    inputs.setSelected(3, false);

    checkInputFolder(*program);
    const QTableWidget &table = *program->frmLibrary->tblInput;
    ASSERT_EQ(table.rowCount(), 3);
    // Column 0 holds the file name, 1 the image type word, 2 the bin, and 6 the group with its why
    // text or "none: " with the problem.
    const auto cell = [&](int row, int column) { return table.item(row, column)->text(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("a.fit"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Light Frame"));
    EXPECT_EQ(cell(0, 6), QStringLiteral("M42_-20_1x1_300 (bin 1, -19.8 C for -20, 300 s)"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("2"));
    EXPECT_EQ(cell(1, 6), QStringLiteral("none: no group with bin 2"));
    EXPECT_TRUE(cell(2, 6).startsWith(QStringLiteral("none: cannot be read: "))) << cell(2, 6).toStdString();
    // Problems, including an unreadable file, go to the table and never to a message box.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CalibrationLibraryFiles, AToleranceThatIsNoNumberIsRefusedAndSetBack) {
    QLineEdit &tolerance = *program->frmLibrary->txtTempTolerance;
    tolerance.setText(QStringLiteral("3.5"));
    // A valid text is read straight from the field.
    EXPECT_EQ(temperatureTolerance(*program), 3.5);
    // Both a non-number and a negative value are refused; the field goes back to "2", not to the
    // earlier valid 3.5.
    for (const char *bad : {"warm", "-1"}) {
        SCOPED_TRACE(bad);
        tolerance.setText(QString::fromLatin1(bad));
        // Validation runs on editingFinished; setText alone does not trigger it.
        emit tolerance.editingFinished();
        EXPECT_EQ(tolerance.text(), QStringLiteral("2"));
        EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("The temperature tolerance must be a number")));
    }
}

TEST_F(CalibrationLibraryFiles, DoubleClickOpensTheGroupInTheEditor) {
    writeGroup(QStringLiteral("A_-20_1x1_300"), 0, {}, {}, {});
    writeGroup(QStringLiteral("B_-10_2x2_60"), 0, {}, {}, {});
    program->frmControl->File1->setPath(home);
    // Rows follow the group list, so row 1 is B_-10_2x2_60.
    fillLibraryTable(*program);
    ASSERT_EQ(program->frmLibrary->tblGroups->rowCount(), 2);
    // Column 3 is clicked to show a cell other than the name still opens the group.
    emit program->frmLibrary->tblGroups->cellDoubleClicked(1, 3);
    ASSERT_EQ(dialogs.modalWindows, QStringList{QStringLiteral("frmDetails")});
    EXPECT_EQ(program->state.activeGroup, QStringLiteral("B_-10_2x2_60"));
    // The editor's temperature field shows the group's -10, so the group was loaded before the
    // editor opened.
    EXPECT_EQ(editor().Text1->text(), QStringLiteral("-10"));
}
