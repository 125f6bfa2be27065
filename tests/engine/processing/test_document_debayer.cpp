/*
 * Checks that a Document turns a one-plane raw mosaic into red, green and blue planes through
 * Debayer, and refuses the calls it cannot carry out. fillMosaic lays down a uniformly coloured
 * field under a named pattern, records the pattern in the header only on request, and names the
 * document. errorNaming runs an action and returns the number of the AutomationError it throws, so
 * the refusal tests can check both the number and that the message names the document.
 */
#include "engine/automation/Application.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/BayerPattern.h"
#include "engine/processing/Debayer.h"

#include <gtest/gtest.h>

#include <functional>

using engine::AutomationError;
using engine::BayerPattern;
using engine::Document;
using engine::FitsHeader;
using engine::Image;

namespace {

// Three distinct levels, so a plane read the wrong way round (red taken as blue) shows in the
// values.
constexpr float Red = 1000.0f, Green = 500.0f, Blue = 250.0f;

/// A raw mosaic of a uniformly coloured field under the named pattern, its header saying so
/// when `inHeader`.
void fillMosaic(Document &document, const std::string &pattern, bool inHeader) {
    // The optional is dereferenced unchecked, so only pattern names that fromName accepts may be
    // passed here.
    const auto cell = *BayerPattern::fromName(pattern);
    Image mosaic(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const auto colour = cell.colourAt(x, y);
            mosaic.at(x, y) = colour == engine::CfaColour::Red ? Red : colour == engine::CfaColour::Green ? Green : Blue;
        }
    FitsHeader header;
    if (inHeader)
        engine::writeBayerPattern(header, cell, 4);
    document.assign(mosaic, header);
    // This name is what errorNaming looks for in every refusal's description.
    document.setDisplayName("raw_001.fit");
}

/// The error number raised, with a check that its description names the document.
int errorNaming(const std::string &name, const std::function<void()> &action) {
    try {
        action();
    } catch (const AutomationError &error) {
        EXPECT_NE(error.description().find(name), std::string::npos) << error.description();
        return error.number();
    }
    // Reached only when nothing was thrown: 0 then fails any comparison against an expected error
    // number.
    return 0;
}

} // namespace

TEST(DocumentDebayer, GivesRedGreenAndBluePlanesAndForgetsThePattern) {
    struct Case {
        const char *headerPattern; // "" for none
        const char *chosen;        // the argument
        engine::DebayerMethod method;
        float red, blue;           // what the planes then hold
    };
    using engine::DebayerMethod;
    const Case cases[] = {
        {"RGGB", "", DebayerMethod::Bilinear, Red, Blue},
        {"GBRG", "", DebayerMethod::RCD, Red, Blue},
        {"", "BGGR", DebayerMethod::Bilinear, Red, Blue},
        // A chosen pattern wins over the header's: the same pixels read the other way round.
        {"RGGB", "BGGR", DebayerMethod::RCD, Blue, Red},
    };
    const auto application = std::make_shared<engine::Application>();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.headerPattern) + "/" + c.chosen);
        const auto document = application->newDocument();
        // The pixels are laid down under the header's pattern when there is one, otherwise under
        // the chosen one.
        const std::string truth = *c.headerPattern ? c.headerPattern : c.chosen;
        fillMosaic(*document, truth, *c.headerPattern != '\0');
        EXPECT_EQ(document->bayerPattern().has_value(), *c.headerPattern != '\0');
        // The method goes in as its int value, the form the automation member takes.
        document->Debayer(static_cast<int>(c.method), c.chosen);

        ASSERT_EQ(document->planeCount(), 3);
        EXPECT_EQ(document->XSize(), 6);
        for (const float v : document->plane(0).pixels)
            EXPECT_NEAR(v, c.red, 1e-3);
        for (const float v : document->plane(1).pixels)
            EXPECT_NEAR(v, Green, 1e-3);
        for (const float v : document->plane(2).pixels)
            EXPECT_NEAR(v, c.blue, 1e-3);
        // The pattern is dropped both from the document and from its BAYERPAT key, so a later
        // Debayer finds no header pattern to use.
        EXPECT_FALSE(document->bayerPattern());
        EXPECT_TRUE(engine::isEmpty(document->GetFITSKey("BAYERPAT")));
        // A non-empty argument wins: in the last case the history reads "Debayered (BGGR, RCD)".
        const std::string used = *c.chosen ? c.chosen : c.headerPattern;
        EXPECT_EQ(std::get<std::string>(document->GetFITSKey("HISTORY")),
                  "Debayered (" + used + ", " + engine::debayerMethodName(c.method) + ")");
    }
}

TEST(DocumentDebayer, RefusesWhatItCannotDebayerNamingTheDocument) {
    const auto application = std::make_shared<engine::Application>();
    const auto document = application->newDocument();
    const int bilinear = static_cast<int>(engine::DebayerMethod::Bilinear);

    fillMosaic(*document, "RGGB", false);
    // No header pattern and no argument: there is nothing to debayer with.
    EXPECT_EQ(errorNaming("raw_001.fit", [&] { document->Debayer(bilinear); }), engine::err::InvalidCall);
    EXPECT_EQ(errorNaming("raw_001.fit", [&] { document->Debayer(bilinear, "RGBG"); }), engine::err::InvalidCall);
    EXPECT_EQ(document->planeCount(), 1); // left as it was

    fillMosaic(*document, "RGGB", true);
    // Method numbers outside the enumeration are refused even with a valid header pattern.
    EXPECT_EQ(errorNaming("raw_001.fit", [&] { document->Debayer(99); }), engine::err::InvalidCall);
    EXPECT_EQ(errorNaming("raw_001.fit", [&] { document->Debayer(-1); }), engine::err::InvalidCall);
    EXPECT_EQ(document->planeCount(), 1);

    // Succeeds with the header's pattern; the three-plane result then refuses a second Debayer
    // even when given a pattern.
    document->Debayer(bilinear);
    EXPECT_EQ(errorNaming("raw_001.fit", [&] { document->Debayer(bilinear, "RGGB"); }), engine::err::InvalidCall);
    EXPECT_EQ(document->planeCount(), 3);
}
