/*
 * Checks FitsHeader as a list of 80-column cards. Set values must read back, with the card text
 * checked against cfitsio's parser. It also covers camera-written cards, strings continued on
 * CONTINUE cards, replacement in place and removal, and commentary keywords. Rejected keywords or
 * values must leave the header unchanged. toText and the standard error numbers are checked last.
 */
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FitsHeader.h"

#include <gtest/gtest.h>

#include <fitsio.h>

#include <cmath>
#include <limits>

using engine::FitsHeader;
using engine::FitsValue;

namespace {

FitsValue text(const std::string &value) { return value; }

/// The value text cfitsio parses out of a card, e.g. "'O''Brien'" or "300".
std::string cfitsioValue(const std::string &card) {
    char value[FLEN_VALUE] = "", comment[FLEN_COMMENT] = "";
    int status = 0;
    std::string copy = card;
    fits_parse_value(copy.data(), value, comment, &status);
    return status == 0 ? value : "<error " + std::to_string(status) + ">";
}

FitsHeader headerOf(const std::vector<std::string> &cards) {
    FitsHeader header;
    for (const auto &card : cards)
        header.appendCard(card);
    return header;
}

} // namespace

TEST(FitsHeader, ValuesComeBackAsTheyWereSet) {
    // Quotes are placed where the long value is split into continued pieces, so quote doubling has
    // to survive the split.
    const std::string quoteAtPieceBoundary = std::string(66, 'a') + "'" + std::string(80, 'b') + "''";
    struct Case {
        const char *label;
        FitsValue value;
        const char *cfitsioSees; // nullptr for long strings, which span several cards
    };
    const Case cases[] = {
        {"whole number", 300.0, "300"},
        {"negative fraction", -19.5, "-19.5"},
        {"tiny", 1.0e-12, "1E-12"},
        {"huge", 6.02e23, "6.02E+23"},
        {"zero", 0.0, "0"},
        {"text", text("Red"), "'Red     '"},
        {"quotes inside", text("O'Brien's 'scope'"), "'O''Brien''s ''scope'''"},
        {"leading blanks kept", text("  x"), "'  x     '"},
        {"empty text", text(""), "'        '"},
        {"long text", text(std::string(200, 'z')), nullptr},
        {"long text with quotes at the piece boundaries", text(quoteAtPieceBoundary), nullptr},
        {"empty value", FitsValue{}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FitsHeader header;
        header.set("KEY", c.value);
        // A card set after KEY shows that KEY's cards, however many, leave the next card readable.
        header.set("NEXT", 1.0);
        EXPECT_EQ(header.get("KEY"), c.value);
        EXPECT_EQ(header.get("NEXT"), FitsValue(1.0));
        for (const auto &card : header.cards())
            EXPECT_EQ(card.size(), 80u);
        if (c.cfitsioSees) {
            // cfitsio sees text padded to eight characters inside the quotes, with quotes doubled.
            // Empty text becomes eight blanks yet reads back empty, while leading blanks are kept;
            // an empty value has no value text at all.
            EXPECT_EQ(cfitsioValue(header.cards().front()), c.cfitsioSees);
        }
    }
}

TEST(FitsHeader, ReadsCardsAsCamerasWriteThem) {
    struct Case {
        std::string card;
        FitsValue expected;
    };
    // 3.0D+2 is 300 with a D exponent, and +2 is 2. T and complex pairs come back as text, and a
    // slash inside quotes is not a comment. Trailing blanks inside quotes are dropped, and the
    // value may follow = with no blank.
    const Case cases[] = {
        {"EXPTIME =                300.0 / exposure in seconds", 300.0},
        {"EXPTIME =               3.0D+2", 300.0},
        {"CCD-TEMP=               -19.50", -19.5},
        {"XBINNING=                   +2", 2.0},
        {"OBJECT  = 'M31 ''core''  '      / target", text("M31 'core'")},
        {"SWCREATE= 'Cam / Driver 2.1'", text("Cam / Driver 2.1")},
        {"SIMULATE=                    T", text("T")},
        {"UNDEF   =                      / nothing known", FitsValue{}},
        {"PHASE   =           (1.0, 2.0)", text("(1.0, 2.0)")},
        {"NOSPACE =42", 42.0},
        {"HISTORY calibrated with BDF", text("calibrated with BDF")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.card);
        const FitsHeader header = headerOf({c.card});
        EXPECT_EQ(header.get(FitsHeader::keywordOf(c.card)), c.expected);
    }
}

TEST(FitsHeader, JoinsLongStringsContinuedOnLaterCards) {
    // A piece ending in & continues on the next CONTINUE card. The third piece has no &, so the
    // fourth CONTINUE is not joined, and the third's comment is not part of the value.
    const FitsHeader header = headerOf({"NOTES   = 'first part &'", "CONTINUE  'second &'", "CONTINUE  'third' / c",
                                        "CONTINUE  'not part of it'"});
    EXPECT_EQ(header.get("NOTES"), text("first part second third"));
}

TEST(FitsHeader, ReplacingKeepsPositionAndCommentAndDropsOldContinuations) {
    FitsHeader header = headerOf({"FIRST   =                    1", "NOTES   = 'aaa&'", "CONTINUE  'bbb' / remarks",
                                  "EXPTIME =                   10 / seconds", "LAST    =                    2"});
    // NOTES shrinks from two cards to one, leaving four. The comment from its CONTINUE card stays
    // on the NOTES card. EXPTIME keeps its place and comment, with 300 right-aligned to end at
    // column 30.
    header.set("EXPTIME", 300.0);
    header.set("NOTES", text("short"));

    ASSERT_EQ(header.cards().size(), 4u);
    EXPECT_EQ(FitsHeader::keywordOf(header.cards()[1]), "NOTES");
    EXPECT_NE(header.cards()[1].find("/ remarks"), std::string::npos) << header.cards()[1];
    EXPECT_EQ(header.cards()[2].substr(0, 40), "EXPTIME =                  300 / seconds");
    EXPECT_EQ(FitsHeader::keywordOf(header.cards()[3]), "LAST");

    // A 100-character value grows NOTES back to two cards without disturbing LAST.
    header.set("NOTES", text(std::string(100, 'n')));
    EXPECT_EQ(header.cards().size(), 5u);
    EXPECT_EQ(header.get("NOTES"), text(std::string(100, 'n')));
    EXPECT_EQ(header.get("LAST"), FitsValue(2.0));
}

TEST(FitsHeader, RemoveTakesEveryCardOfTheKeywordWithItsContinuations) {
    FitsHeader header = headerOf({"NOTES   = 'aaa&'", "CONTINUE  'bbb'", "KEEP    =                    1",
                                  "NOTES   =                    2"});
    // Both NOTES entries go, the first taking its CONTINUE card with it.
    header.remove("NOTES");
    ASSERT_EQ(header.cards().size(), 1u);
    EXPECT_EQ(FitsHeader::keywordOf(header.cards()[0]), "KEEP");
}

TEST(FitsHeader, CommentaryKeywordsAddCards) {
    FitsHeader header;
    // HISTORY is appended each time rather than replaced, its text starting at column 9 with no =
    // sign.
    header.set("HISTORY", text("first step"));
    header.set("HISTORY", text("second step"));
    ASSERT_EQ(header.cards().size(), 2u);
    EXPECT_EQ(header.cards()[1].substr(0, 19), "HISTORY second step");
}

TEST(FitsHeader, RejectsKeywordsAndValuesFitsCannotHold) {
    struct Case {
        const char *label;
        std::string keyword;
        FitsValue value;
    };
    // Keywords must be at most eight upper-case characters with no blank or =, and not NAXIS1 or
    // BITPIX. Numbers must be finite, and text must be printable ASCII.
    const Case cases[] = {
        {"longer than 8", "EXPOSURES", 1.0},
        {"blank inside", "EXP TIME", 1.0},
        {"lower case", "exptime", 1.0},
        {"equals sign", "A=B", 1.0},
        {"empty", "", 1.0},
        {"accented", "TEMP\xc3\xa9", 1.0},
        {"data layout", "NAXIS1", 1.0},
        {"data layout", "BITPIX", 1.0},
        {"not a finite number", "VALUE", std::numeric_limits<double>::quiet_NaN()},
        {"control character", "OBSERVER", text("tab\there")},
        {"not ASCII", "OBSERVER", text("M\xc3\xbcller")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FitsHeader header;
        header.set("OBSERVER", text("before"));
        try {
            header.set(c.keyword, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const engine::AutomationError &error) {
            EXPECT_EQ(error.number(), engine::err::InvalidCall);
            EXPECT_EQ(error.description().rfind("Invalid procedure call or argument: ", 0), 0u) << error.description();
        }
        // A refused set leaves the header untouched: one card, with OBSERVER still "before".
        EXPECT_EQ(header.cards().size(), 1u);
        EXPECT_EQ(header.get("OBSERVER"), text("before"));
    }
}

TEST(FitsValue, TextIsTheShortestExactForm) {
    // Numbers print in the shortest form that reads back exactly, so 0.1 rather than its full
    // binary expansion.
    EXPECT_EQ(engine::toText(300.0), "300");
    EXPECT_EQ(engine::toText(-19.5), "-19.5");
    EXPECT_EQ(engine::toText(0.1), "0.1");
    EXPECT_EQ(engine::toText(text("Red")), "Red");
    EXPECT_EQ(engine::toText(FitsValue{}), "");
}

TEST(ErrorNumbers, StandardErrorsCarryTheirDescriptionAndDetail) {
    // Number 53 pairs with its description, joined to the detail by ": ". Calls without a detail
    // give the description alone.
    const auto error = engine::standardError(engine::err::FileNotFound, "/data/a.fit");
    EXPECT_EQ(error.number(), 53);
    EXPECT_EQ(error.description(), "File not found: /data/a.fit");
    EXPECT_EQ(engine::standardError(91).description(), "Object variable or With block variable not set");
    EXPECT_EQ(engine::standardDescription(429), "Can't create object");
}
