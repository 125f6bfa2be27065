/*
 * Tests reading and checking FITS frame headers: checkFrameHeaders compares later frames of a
 * selection with values kept from the first, readHeaderCards and the viewer read 80-byte cards up
 * to END or a cap, readFrameAttributes stores a frame's temperature, bin and filter for its kind
 * and fills a new group in the editor, and addFrames lists frames and runs those steps. Headers
 * are built byte by byte with card() and header(), so tests control padding, comments, Latin-1
 * text and truncation. The third argument of checkFrameHeaders sets the frame's role: 2 stores
 * references for a selection, 3 compares with them, and 1 stores them for a lone frame. Messages
 * are caught by the fixture's ScriptedDialogs.
 */
#include "GroupsFixture.h"

#include "engine/core/AutomationError.h"
#include "forms/FitsHeaderWindow.h"
#include "groups/FrameHeaders.h"
#include "groups/FrameKind.h"
#include "viewer/FitsHeaderView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <map>

namespace {

using FrameHeaders = GroupsTest;

// Shared middle part of both incomplete-header messages, kept exactly as the program builds it.
const QString kIncomplete =
    "has an incomplete FITS header, or it uses keywords that are not supported in MaxIm DL.\r\n";

// One 80-byte header card: keyword in columns 1-8, "= " in 9-10, then the value.
QByteArray card(const QByteArray &keyword, const QByteArray &value) {
    // A null value gives two spaces instead of "= ", as the END card needs; the result is padded
    // or cut to exactly 80 bytes, so card("EXPTIME", "300") is "EXPTIME = 300" and 67 spaces.
    QByteArray text = keyword.leftJustified(8, ' ') + (value.isNull() ? "  " : "= ") + value;
    return text.leftJustified(80, ' ', true);
}

using Cards = std::map<QByteArray, QByteArray>; // keyword -> value; an empty value removes the card

// FILTER and IMAGETYP are padded inside their quotes; the checks read them as "Red" and "DARK".
const Cards kDarkHeader{{"EXPTIME", "300"},    {"CCD-TEMP", "-20"},     {"XBINNING", "1"},   {"YBINNING", "1"},
                        {"FILTER", "'Red     '"}, {"IMAGETYP", "'DARK    '"}, {"NAXIS1", "8"}, {"NAXIS2", "6"}};

// Works on a copy, so kDarkHeader itself is never changed.
Cards with(Cards cards, const Cards &changes) {
    for (const auto &[keyword, value] : changes) {
        if (value.isEmpty())
            cards.erase(keyword);
        else
            cards[keyword] = value;
    }
    return cards;
}

// SIMPLE, BITPIX and NAXIS always lead; with end false the END card is left out, and no data
// follows the header.
QByteArray header(const Cards &cards, bool end = true) {
    QByteArray bytes = card("SIMPLE", "T") + card("BITPIX", "16") + card("NAXIS", "2");
    for (const auto &[keyword, value] : cards)
        bytes += card(keyword, value);
    if (end)
        bytes += card("END", QByteArray());
    return bytes;
}

TEST_F(FrameHeaders, LaterFramesOfASelectionAreComparedWithTheFirst) {
    struct Case {
        const char *label;
        Cards firstChanges, laterChanges;
        QString warnings; // empty: no message
    };
    // "300." equals 300 as a number; texts compare with case; a temperature passes within 0.5 C
    // either way, so -19.5 and -20.5 pass and -19.4 fails; -20.3 against -19.8 is 0.5 apart in
    // decimal but not exactly in binary and must still pass; a slash inside quotes ends the value,
    // so 'R/G' and 'R/B' both read as "R"; byte E9 reads as Latin-1 é.
    const Case cases[] = {
        {"300. is the number 300", {}, {{"EXPTIME", "300."}}, ""},
        {"exposure differs", {}, {{"EXPTIME", "600"}}, "Exposure time does not match. Expected: 300; actual: 600\r\n\r\n"},
        {"case counts in texts", {}, {{"FILTER", "'red'"}}, "Filter does not match. Expected: Red; actual: red\r\n\r\n"},
        {"half a degree warmer passes", {}, {{"CCD-TEMP", "-19.5"}}, ""},
        {"half a degree colder passes", {}, {{"CCD-TEMP", "-20.5"}}, ""},
        {"binary rounding stays inside the band", {{"CCD-TEMP", "-20.3"}}, {{"CCD-TEMP", "-19.8"}}, ""},
        {"0.6 degrees off fails", {}, {{"CCD-TEMP", "-19.4"}},
         "Temperature setting does not match. Expected: -20; actual: -19.4\r\n\r\n"},
        {"binning through its fragment", {}, {{"XBINNING", "2"}, {"YBINNING", "2"}},
         "X bin mode does not match. Expected: 1; actual: 2\r\n\r\nY bin mode does not match. Expected: 1; actual: 2\r\n\r\n"},
        {"image type", {}, {{"IMAGETYP", "'BIAS'"}}, "YImage type does not match. Expected: DARK; actual: BIAS\r\n\r\n"},
        {"dimensions", {}, {{"NAXIS1", "16"}, {"NAXIS2", "12"}},
         "Image dimension 1 does not match. Expected: 8; actual: 16\r\n\r\n"
         "Image dimension 2 does not match. Expected: 6; actual: 12\r\n\r\n"},
        {"a slash inside a quoted value cuts it", {{"FILTER", "'R/G'"}}, {{"FILTER", "'R/B' / comment"}}, ""},
        {"comment after the value", {}, {{"EXPTIME", "300 / seconds"}}, ""},
        {"non-ASCII text is read as Latin-1", {{"FILTER", "'Rot\xe9'"}}, {{"FILTER", "'Rote'"}},
         QString::fromUtf8("Filter does not match. Expected: Rot\u00e9; actual: Rote\r\n\r\n")},
        {"same non-ASCII text matches", {{"FILTER", "'Rot\xe9'"}}, {{"FILTER", "'Rot\xe9'"}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Messages are cleared per case; references are reset too, because each case first calls
        // with role 2.
        dialogs.messages.clear();
        const QString first = frames + "first.fit", later = frames + "later.fit";
        writeBytes(first, header(with(kDarkHeader, c.firstChanges)));
        writeBytes(later, header(with(kDarkHeader, c.laterChanges)));
        checkFrameHeaders(*program, first, 2);
        // Every mismatch of the later frame goes into one message under a "Warnings for file"
        // line, each followed by a blank line.
        checkFrameHeaders(*program, later, 3);
        const QStringList expected = c.warnings.isEmpty() ? QStringList()
                                                          : QStringList{"Warnings for file " + later + ":\r\n\r\n" + c.warnings};
        EXPECT_EQ(dialogs.messageTexts(), expected);
    }
}

TEST_F(FrameHeaders, IncompleteReferencesAreReported) {
    const QString first = frames + "bias1.fit", later = frames + "bias2.fit";
    // A bias without FILTER counts as incomplete, so both frames get the incomplete notice.
    const Cards bias = with(kDarkHeader, {{"FILTER", ""}, {"IMAGETYP", "'BIAS'"}});
    writeBytes(first, header(bias));
    writeBytes(later, header(with(bias, {{"EXPTIME", "600"}})));
    checkFrameHeaders(*program, first, 2);
    checkFrameHeaders(*program, later, 3);
    // The first frame's notice warns for the whole set; the later frame's notice also carries its
    // own mismatches in the same message.
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList({"The first image loaded\r\n\r\n'" + first + "'\r\n\r\n" + kIncomplete +
                               "Error checking of this set of files may not be meaningful.\r\n\r\n",
                           "The image\r\n\r\n'" + later + "'\r\n\r\n" + kIncomplete +
                               "Error checking may not be meaningful for this iamge.\r\n\r\n"
                               "Exposure time does not match. Expected: 300; actual: 600\r\n\r\n"}));
}

TEST_F(FrameHeaders, ALoneFrameOnlyStoresReferencesAndKeepsEarlierOnes) {
    const QString full = frames + "full.fit", noFilter = frames + "nofilter.fit";
    writeBytes(full, header(kDarkHeader));
    writeBytes(noFilter, header(with(kDarkHeader, {{"FILTER", ""}, {"EXPTIME", "1"}})));

    // A lone frame is not compared, but an incomplete one is still reported.
    checkFrameHeaders(*program, noFilter, 1);
    EXPECT_EQ(dialogs.messageTexts(), QStringList({"The image\r\n\r\n'" + noFilter + "'\r\n\r\n" + kIncomplete +
                                             "Error checking may not be meaningful for this iamge.\r\n\r\n"}));
    dialogs.messages.clear();
    checkFrameHeaders(*program, full, 1);
    // A missing keyword keeps the earlier reference, while a present one replaces it: refExptime
    // becomes 1 from this frame, and the filter stays "Red".
    checkFrameHeaders(*program, noFilter, 1); // FILTER keeps the value of the earlier frame
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(program->state.refExptime, engine::FitsValue(1.0));
    EXPECT_EQ(program->state.frameFilter, engine::FitsValue(std::string("Red")));
}

TEST_F(FrameHeaders, OddFilesAreReadWithoutFailing) {
    struct Case {
        const char *label;
        QByteArray bytes;
        bool incomplete;
    };
    // The cut case keeps 10 whole cards and 30 bytes of the 11th, YBINNING, whose "= 1" falls
    // inside those bytes, so nothing is missing.
    const Case cases[] = {
        {"shorter than one card", "SIMPLE  =                    T", true},
        {"empty", "", true},
        {"no END card", header(kDarkHeader, false), false},
        {"cut inside the last card", header(kDarkHeader, false).left(80 * 10 + 30), false},
        {"binary data after END is not read", header(kDarkHeader) + QByteArray(400, '\xff'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.messages.clear();
        const QString path = frames + "odd.fit";
        writeBytes(path, c.bytes);
        checkFrameHeaders(*program, path, 2);
        EXPECT_EQ(dialogs.messages.size(), c.incomplete ? 1 : 0);
        if (c.incomplete) {
            EXPECT_TRUE(dialogs.messageTexts().value(0).startsWith("The first image loaded"));
        }
    }
    // refExptime still holds the 300 from the last case, so a file that cannot be opened leaves
    // the references as they were.
    checkFrameHeaders(*program, frames + "missing.fit", 2);
    EXPECT_EQ(program->state.refExptime, engine::FitsValue(300.0)) << "a missing file resets nothing";
}

TEST_F(FrameHeaders, HeaderCardsEndWithTheEndCard) {
    const QString path = frames + "cards.fit";
    // ENDTIME must not be taken for END, and the 80 bytes after END must not be returned.
    writeBytes(path, card("SIMPLE", "T") + card("ENDTIME", "'22:10'") + card("FILTER", "'\xc4'") +
                         card("END", QByteArray()) + QByteArray(80, 'x'));
    const QStringList cards = readHeaderCards(path);
    // SIMPLE, ENDTIME, FILTER and END.
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[2], QString::fromLatin1(card("FILTER", "'\xc4'")));
    EXPECT_EQ(cards[3].left(3), "END");

    // A trailing partial card is returned as is, shorter than 80 bytes, and no END is needed.
    writeBytes(path, card("SIMPLE", "T") + "EXPTIME =  3");
    EXPECT_EQ(readHeaderCards(path), QStringList({QString::fromLatin1(card("SIMPLE", "T")), "EXPTIME =  3"}));
    EXPECT_TRUE(readHeaderCards(frames + "missing.fit").isEmpty());
}

TEST_F(FrameHeaders, ViewerShowsOneCardALine) {
    const QString path = frames + "view.fit";
    writeBytes(path, header({{"EXPTIME", "300"}}) + QByteArray(80, 'x'));
    program->frmFITS->Text1->setPlainText("old");
    showFitsHeader(*program, path);
    const QStringList lines = program->frmFITS->Text1->toPlainText().split('\n');
    // Each card ends with a line break, so splitting gives one more piece than there are cards.
    ASSERT_EQ(lines.size(), 6); // SIMPLE, BITPIX, NAXIS, EXPTIME, END and the empty line after the last break
    EXPECT_EQ(lines[3], QString::fromLatin1(card("EXPTIME", "300")));
    EXPECT_EQ(lines[4].left(3), "END");
    // The viewer is opened as a modal window once per call.
    EXPECT_EQ(dialogs.modalWindows.size(), 1);

    showFitsHeader(*program, frames + "missing.fit");
    // A missing file empties the old text but still opens the viewer.
    EXPECT_EQ(program->frmFITS->Text1->toPlainText(), "");
    EXPECT_EQ(dialogs.modalWindows.size(), 2);
}

TEST_F(FrameHeaders, AFileWithoutEndIsReadOnlyUpToTheCapAndTheViewerSaysSo) {
    const QString path = frames + "video.fit";
    // 500 cards more than the cap, with no END anywhere.
    writeBytes(path, QByteArray(80 * (kMaxHeaderCards + 500), 'v'));
    EXPECT_EQ(readHeaderCards(path).size(), kMaxHeaderCards);
    showFitsHeader(*program, path);
    // One line break per shown card, so the count equals the cap.
    EXPECT_EQ(program->frmFITS->Text1->toPlainText().count('\n'), kMaxHeaderCards);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"The file " + path + " has no END card in its first 36000 header cards; it is probably not "
                          "a FITS file. Only those cards are shown."});
}

TEST_F(FrameHeaders, AttributesAreKeptPerKindAndFillANewGroup) {
    using engine::FitsValue;
    // tempField points at the ProgramState member for the frame's kind; nullptr means no kind's
    // fields may be set.
    struct Case {
        const char *label;
        std::vector<testfits::Card> cards;
        FitsValue imageType, temperature, bin, filter;
        FitsValue ProgramState::*tempField;
        QString binMode, temperatureText, exposureText;
        bool typeMissingMessage;
    };
    // Worked values: halves go to the even neighbour, so 0.5 s shows as "0", 2.5 s as "2" and
    // -20.25 C as "-20.2"; -0.04 C shows as "0"; a bias never fills the exposure; LIGHT is stored
    // as FLAT; CCDSFPT 2 is a bias, while 7 is kept as the number 7 with no kind; the bin mode
    // comes from the x binning alone.
    const Case cases[] = {
        {"dark", {{"IMAGETYP", "'DARK'"}, {"XBINNING", "2"}, {"CCD-TEMP", "-20.04"}, {"EXPTIME", "0.5"}},
         std::string("DARK"), -20.04, 2.0, FitsValue(), &ProgramState::darkTemp, "2x2", "-20", "0", false},
        {"light taken as flat, alternative keywords",
         {{"IMAGETYP", "'LIGHT'"}, {"CCDXBIN", "3"}, {"TEMPERAT", "-20.25"}, {"EXPOSURE", "2.5"}, {"FILTER", "'V'"}},
         std::string("FLAT"), -20.25, 3.0, std::string("V"), &ProgramState::flatTemp, "3x3", "-20.2", "2", false},
        {"CCDSoft bias code", {{"CCDSFPT", "2"}, {"XBINNING", "1"}, {"CCD-TEMP", "-0.04"}, {"EXPTIME", "3.5"}},
         std::string("BIAS"), -0.04, 1.0, FitsValue(), &ProgramState::biasTemp, "1x1", "0", "", false},
        {"unknown CCDSoft code stays as read", {{"CCDSFPT", "7"}, {"XBINNING", "4"}, {"CCD-TEMP", "5"}, {"EXPTIME", "1"}},
         7.0, FitsValue(), FitsValue(), FitsValue(), nullptr, "4x4", "5", "1", false},
        {"no image type", {{"XBINNING", "6"}, {"CCD-TEMP", "5"}, {"EXPTIME", "1"}},
         FitsValue(), FitsValue(), FitsValue(), FitsValue(), nullptr, "6x6", "5", "1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh program per case, since stored values and editor fields would carry over.
        createProgram();
        dialogs.messages.clear();
        const QString path = writeFrame("attributes.fit", c.cards);
        readFrameAttributes(*program, path);
        const ProgramState &state = program->state;
        // Only the frame's own kind takes its values.
        const std::pair<FitsValue ProgramState::*, FitsValue ProgramState::*> kindFields[] = {
            {&ProgramState::biasTemp, &ProgramState::biasBin},
            {&ProgramState::darkTemp, &ProgramState::darkBin},
            {&ProgramState::flatTemp, &ProgramState::flatBin}};
        // Only the fields of the frame's own kind are set; the other kinds stay empty.
        for (const auto &[temperature, bin] : kindFields) {
            const bool own = temperature == c.tempField;
            EXPECT_EQ(state.*temperature, own ? c.temperature : FitsValue());
            EXPECT_EQ(state.*bin, own ? c.bin : FitsValue());
        }
        EXPECT_EQ(state.flatFilter, c.filter);
        EXPECT_EQ(state.frameImageType, c.imageType);
        EXPECT_EQ(editor().Combo1->currentText(), c.binMode);
        EXPECT_EQ(editor().Text1->text(), c.temperatureText);
        EXPECT_EQ(editor().Text2->text(), c.exposureText);
        EXPECT_EQ(editor().Text5->text(), "") << "the root name is never filled";
        EXPECT_EQ(dialogs.messageTexts(),
                  c.typeMissingMessage
                      ? QStringList{"Image type (IMAGETYP/CCDSFPT keywords) not found for \r\n" + path +
                                    ". This file may not be usable as a calibration frame until\r\n"
                                    "you add an IMAGETYP keyword and value to the image header."}
                      : QStringList());
    }
}

TEST_F(FrameHeaders, FieldsOfALoadedGroupAreNotOverwritten) {
    editor().Text1->setText("-10");
    // A filled temperature field marks a loaded group, so neither the bin mode nor the exposure is
    // filled from the frame.
    readFrameAttributes(*program, writeFrame("f.fit", {{"IMAGETYP", "'FLAT'"}, {"XBINNING", "2"}, {"CCD-TEMP", "-20"}}));
    EXPECT_EQ(editor().Combo1->currentText(), "1x1");
    EXPECT_EQ(editor().Text1->text(), "-10");
    EXPECT_EQ(editor().Text2->text(), "");
}

TEST_F(FrameHeaders, NewGroupTakesItsExposureFromTheFirstDarkNeverFromABias) {
    const QString bias = writeFrame("bias.fit", {{"IMAGETYP", "'Bias Frame'"}, {"XBINNING", "2"},
                                                 {"CCD-TEMP", "-20"}, {"EXPTIME", "0"}});
    // As many cameras word it; the list it is added to says the kind.
    const QString dark = writeFrame("dark.fit", {{"IMAGETYP", "'Dark Frame'"}, {"XBINNING", "1"},
                                                 {"CCD-TEMP", "-10"}, {"EXPTIME", "300"}});
    const QString longDark = writeFrame("dark600.fit", {{"IMAGETYP", "'DARK'"}, {"XBINNING", "1"}, {"CCD-TEMP", "-10"},
                                                        {"EXPTIME", "600"}});
    const QString flat = writeFrame("flat.fit", {{"IMAGETYP", "'FLAT'"}, {"XBINNING", "1"}, {"CCD-TEMP", "-10"},
                                                 {"EXPTIME", "5"}});
    struct Add {
        QString path;
        FrameKind kind;
    };
    struct Case {
        const char *label;
        std::vector<Add> adds;
        QString binMode, temperature, exposure;
    };
    const Case cases[] = {
        {"bias, then darks", {{bias, FrameKind::Bias}, {dark, FrameKind::Dark}, {longDark, FrameKind::Dark}},
         "2x2", "-20", "300"},
        {"bias, flat, then dark", {{bias, FrameKind::Bias}, {flat, FrameKind::Flat}, {dark, FrameKind::Dark}},
         "2x2", "-20", "300"},
        {"bias and flat only", {{bias, FrameKind::Bias}, {flat, FrameKind::Flat}}, "2x2", "-20", "5"},
        {"dark, then flat", {{dark, FrameKind::Dark}, {flat, FrameKind::Flat}}, "1x1", "-10", "300"},
        {"bias only", {{bias, FrameKind::Bias}}, "2x2", "-20", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        createProgram();
        // Filling the editor from frames needs this flag; without it the loaded-group case below
        // keeps its exposure.
        program->state.editorHoldsNewGroup = true;
        for (const Add &add : c.adds)
            addFrames(*program, {add.path}, add.kind);
        EXPECT_EQ(editor().Combo1->currentText(), c.binMode);
        EXPECT_EQ(editor().Text1->text(), c.temperature);
        EXPECT_EQ(editor().Text2->text(), c.exposure);
    }

    // A loaded group's exposure stays, whatever is added.
    createProgram();
    editor().Text1->setText("-20");
    editor().Text2->setText("5");
    addFrames(*program, {dark}, FrameKind::Dark);
    EXPECT_EQ(editor().Text2->text(), "5");
}

TEST_F(FrameHeaders, TemperatureThatIsNoNumberEndsTheFillAfterTheBinMode) {
    const QString path = writeFrame("f.fit", {{"IMAGETYP", "'DARK'"}, {"XBINNING", "2"}, {"CCD-TEMP", "'cold'"},
                                              {"EXPTIME", "30"}});
    try {
        readFrameAttributes(*program, path);
        // CCD-TEMP 'cold' is a string, so reading it as a number raises automation error 13.
        ADD_FAILURE() << "no error";
    } catch (const engine::AutomationError &error) {
        EXPECT_EQ(error.number(), 13);
    }
    // The bin mode was already set when the temperature failed, and the later fields stay empty.
    EXPECT_EQ(editor().Combo1->currentText(), "2x2");
    EXPECT_EQ(editor().Text1->text(), "");
    EXPECT_EQ(editor().Text2->text(), "");
}

TEST_F(FrameHeaders, AddingSeveralFramesChecksEachAgainstTheFirst) {
    const std::vector<testfits::Card> light{{"IMAGETYP", "'LIGHT'"}, {"EXPTIME", "10"},  {"CCD-TEMP", "-20"},
                                            {"XBINNING", "1"},       {"YBINNING", "1"}, {"FILTER", "'R'"}};
    const QStringList paths{writeFrame("b.fit", light), writeFrame("a.fit", light), writeFrame("c.fit", light)};
    addFrames(*program, paths, FrameKind::Flat);
    // The list keeps the order of the paths passed in, b, a, c, and flat_path becomes their
    // folder.
    EXPECT_EQ(entries(*editor().List3), paths) << "dialog order, not sorted";
    EXPECT_EQ(program->state.flat_path, frames);
    // The last frame's type was read through the engine (LIGHT taken as FLAT) just before its check.
    EXPECT_EQ(dialogs.messageTexts(), QStringList({"Warnings for file " + paths[2] +
                                             ":\r\n\r\nYImage type does not match. Expected: FLAT; actual: LIGHT\r\n\r\n"}));
    // With no dark added, the flat's exposure fills the new group.
    EXPECT_EQ(editor().Text2->text(), "10");
    EXPECT_EQ(program->state.flatFilter, engine::FitsValue(std::string("R")));
}

TEST_F(FrameHeaders, AddingOneFrameReadsItAndComparesNothing) {
    const QString path = writeFrame("d.fit", {{"IMAGETYP", "'DARK'"}, {"EXPTIME", "300"}, {"CCD-TEMP", "-15"},
                                              {"XBINNING", "2"}, {"YBINNING", "2"}, {"FILTER", "'C'"}});
    // A stale reference, overwritten when the frame is read.
    program->state.refExptime = 1.0;
    addFrames(*program, {path}, FrameKind::Dark);
    EXPECT_EQ(entries(*editor().List2), QStringList({path}));
    EXPECT_EQ(program->state.dark_path, frames);
    // A single frame is only read: nothing is compared and no message appears.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(program->state.refExptime, engine::FitsValue(300.0));
    EXPECT_EQ(program->state.darkBin, engine::FitsValue(2.0));
    EXPECT_EQ(editor().Combo1->currentText(), "2x2");
}

} // namespace
