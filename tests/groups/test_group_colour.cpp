/*
 * Tests how the group editor checks the Bayer pattern of added calibration frames against the
 * pattern taken from the frames already listed in the group. Each test writes small FITS darks
 * through the fixture and fills or clears the editor's lists directly. It then adds frames through
 * addFrames and reads back the list contents, the refusal message captured by the fixture's
 * dialogs, and the pattern label. Because the pattern comes from whatever is already listed, the
 * tests empty the lists before each case so every case starts from a known pattern.
 */
#include "GroupEditingFixture.h"

#include "groups/FrameHeaders.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Fixture that adds a dark-frame writer and a way to blank the editor's name fields before adding
// frames.
class GroupColour : public GroupEditingTest {
protected:
    /// An 8 x 6 dark of a colour camera (BAYERPAT `pattern`, stored 'TOP-DOWN'), or of a
    /// monochrome one when `pattern` is empty.
    QString writeDark(const QString &name, const std::string &pattern, const std::string &rowOrder = "'TOP-DOWN'") {
        // frames is joined directly to name, so every file lands in the fixture's frame folder,
        // and a repeated name overwrites the earlier file.
        const QString path = frames + name;
        // All darks share type, temperature, exposure, binning and filter, so the Bayer pattern
        // and row order are the only things that differ between them.
        std::vector<testfits::Card> cards = {{"IMAGETYP", "'DARK'"}, {"CCD-TEMP", "-10"}, {"EXPTIME", "60"},
                                             {"XBINNING", "1"},      {"YBINNING", "1"},   {"FILTER", "'Clear'"}};
        // An empty pattern leaves out both BAYERPAT and ROWORDER, which is how a monochrome frame
        // is written.
        if (!pattern.empty()) {
            cards.push_back({"BAYERPAT", "'" + pattern + "'"});
            cards.push_back({"ROWORDER", rowOrder});
        }
        // Pixel values are 100 plus the column and row, so the 8 x 6 image runs from 100 at (0,0)
        // to 112 at (7,5).
        testfits::writeFits(path.toStdString(), testfits::makeImage(8, 6, [](int x, int y) { return 100.0f + x + y; }),
                            16, cards);
        return path;
    }

    // Blanks the temperature (Text1) and exposure (Text2) fields, as a group that has not yet been
    // given name fields would have them.
    void startNewGroup() {
        editor().Text1->clear();
        editor().Text2->clear();
    }
};

// Frames are tried in the order rggb1, bggr, rggb2, mono, bottomUp. The first accepted frame sets
// RGGB, and each later mismatch is refused and reported in that same order.
TEST_F(GroupColour, FramesOfAnotherColourAreRefusedWithTheirPatterns) {
    const QString rggb1 = writeDark("rggb1.fit", "RGGB");
    const QString rggb2 = writeDark("rggb2.fit", "RGGB");
    const QString bggr = writeDark("bggr.fit", "BGGR");
    const QString mono = writeDark("mono.fit", "");
    // Stored bottom-up, an RGGB sensor's first stored row is its last: GBRG over the pixels.
    const QString bottomUp = writeDark("bottomup.fit", "RGGB", "'BOTTOM-UP'");
    startNewGroup();

    addFrames(*t.program, {rggb1, bggr, rggb2, mono, bottomUp}, FrameKind::Dark);

    // Only the two RGGB frames reach the dark list, and they keep the order in which they were
    // added.
    EXPECT_EQ(entries(*editor().List2), QStringList({rggb1, rggb2}));
    // All refusals are gathered into one message. Each refused path is followed by CRLF, its
    // reason, and a blank CRLF line, and a monochrome frame is reported as "none (monochrome)".
    const QString refusal = "Frames not added to the group:\r\n\r\n" + bggr +
                            "\r\nBayer pattern does not match. Expected: RGGB; actual: BGGR\r\n\r\n" + mono +
                            "\r\nBayer pattern does not match. Expected: RGGB; actual: none (monochrome)\r\n\r\n" +
                            bottomUp + "\r\nBayer pattern does not match. Expected: RGGB; actual: GBRG\r\n\r\n";
    ASSERT_FALSE(t.dialogs.messages.empty());
    EXPECT_EQ(t.dialogs.messages.front().text, refusal);
    // The label shows the pattern set by the accepted frames.
    EXPECT_EQ(editor().lblPattern->text(), "Bayer: RGGB");
}

// The pattern is read from a frame listed in one list (List1) and enforced on frames added to
// another list (List3), so the rule spans all of the group's lists.
TEST_F(GroupColour, TheGroupsListedFramesSetThePatternForLaterAdds) {
    struct Case {
        const char *name;
        std::string listed, added;
        bool accepted;
        const char *label;
    };
    const Case cases[] = {
        {"colour frames to a monochrome group", "", "RGGB", false, ""},
        {"monochrome frames to a colour group", "GRBG", "", false, "Bayer: GRBG"},
        {"same pattern", "GRBG", "GRBG", true, "Bayer: GRBG"},
        {"monochrome to monochrome", "", "", true, ""},
    };
    // Each case empties the messages and both lists it uses. It also rewrites listed.fit and
    // added.fit, so no case sees an earlier case's frames.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.dialogs.messages.clear();
        editor().List1->clear();
        editor().List3->clear();
        editor().List1->addItem(writeDark("listed.fit", c.listed));
        const QString added = writeDark("added.fit", c.added);
        addFrames(*t.program, {added}, FrameKind::Flat);
        // A refused frame leaves the flat list empty. For example, an RGGB flat added to a group
        // whose only listed frame is monochrome gives a count of 0.
        EXPECT_EQ(editor().List3->count(), c.accepted ? 1 : 0);
        // A monochrome group shows an empty label rather than "Bayer:" followed by nothing.
        EXPECT_EQ(editor().lblPattern->text(), c.label);
        // A case counts as refused only when the first captured message is the refusal list, not
        // just any message.
        const bool refused = !t.dialogs.messages.empty() &&
                             t.dialogs.messages.front().text.startsWith("Frames not added to the group:");
        EXPECT_EQ(refused, !c.accepted);
    }
}

// The first listed frame cannot be read, so it gives no pattern and the next listed frame sets it.
// Once that frame is removed, only the unreadable one is left and the label goes empty.
TEST_F(GroupColour, AnUnreadableListedFrameLeavesThePatternToTheNextOne) {
    // QFile only names the path here. gone.fit is never created.
    QFile gone(frames + "gone.fit");
    editor().List1->addItem(gone.fileName());
    editor().List2->addItem(writeDark("listed.fit", "GBRG"));
    EXPECT_EQ(editor().lblPattern->text(), "Bayer: GBRG");
    editor().List2->clear();
    EXPECT_EQ(editor().lblPattern->text(), "");
}

} // namespace
