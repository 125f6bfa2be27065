/*
 * Parses and edits the 80-character cards of a FITS header, held as a vector in file order.
 * Reading goes through valueIndicator, which finds a card's '=', and parseCard, which turns what
 * follows into a number, a text or nothing. parseCard also joins a long string with the CONTINUE
 * cards after it and reports how many cards it spans. Writing goes the other way: checkKeyword and
 * checkPrintable refuse what a card cannot hold, then valueCards or commentaryCards build finished
 * cards before the vector changes. set, remove and inheritFrom use each value's card span, so a
 * long string is moved or dropped as one unit.
 */
#include "engine/fits/FitsHeader.h"

#include "engine/core/ErrorNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace engine {
namespace {

constexpr std::size_t CardLength = 80;
constexpr std::size_t KeywordLength = 8;
constexpr std::size_t ValueStart = 10;        // the value field begins in column 11
constexpr std::size_t FixedValueWidth = 20;   // fixed-format numbers end in column 30
constexpr std::size_t MinStringLength = 8;    // FITS pads short strings to 8 characters
constexpr std::size_t MaxStringField = 70;    // columns 11 to 80
constexpr std::size_t MaxCommentaryText = 72; // columns 9 to 80

constexpr const char *ContinueKeyword = "CONTINUE";
// Matched exactly by isDataLayoutKeyword; numbered NAXISn keywords are recognised there
// separately.
constexpr std::array<std::string_view, 14> DataLayoutKeywords = {
    "SIMPLE", "XTENSION", "BITPIX", "NAXIS", "EXTEND", "PCOUNT", "GCOUNT",
    "BSCALE", "BZERO",    "END",    "BLANK", "CHECKSUM", "DATASUM", "INHERIT"};

// An empty keyword counts as commentary, so a card whose first 8 columns are blank is read as free
// text.
bool isCommentary(const std::string &keyword) {
    return keyword.empty() || keyword == "COMMENT" || keyword == "HISTORY";
}

constexpr const char *HierarchKeyword = "HIERARCH";

/// Where a card's value indicator '=' stands, or npos for a card without a value. Lenient:
/// some writers omit the blank after the '=' of column 9. HIERARCH cards have theirs after
/// the long name.
std::size_t valueIndicator(const std::string &card) {
    const std::string keyword = FitsHeader::keywordOf(card);
    if (keyword == HierarchKeyword)
        return card.find('=', KeywordLength);
    // Otherwise the '=' must stand exactly in column 9, and a COMMENT, HISTORY or blank card with
    // '=' there still has no value.
    return card.size() > KeywordLength && card[KeywordLength] == '=' && !isCommentary(keyword) ? KeywordLength
                                                                                              : std::string::npos;
}

std::string trimRight(std::string text) {
    // On an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string trim(const std::string &text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : trimRight(text.substr(first));
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return text;
}

/// The words of a text in capitals, joined by single blanks.
std::string normalizedName(const std::string &text) {
    std::string name;
    std::size_t i = 0;
    // Blanks before, between and after words collapse: '  eso  det temp' becomes 'ESO DET TEMP'.
    while ((i = text.find_first_not_of(' ', i)) != std::string::npos) {
        const auto end = std::min(text.find(' ', i), text.size());
        if (!name.empty())
            name += ' ';
        name.append(text, i, end - i);
        i = end;
    }
    return upper(name);
}

std::string padded(std::string text, std::size_t length) {
    text.resize(std::max(text.size(), length), ' ');
    return text;
}

/// Reads the quoted string that opens at card[open] (a quote), undoing doubled quotes.
/// Returns the position after the closing quote (the card's end when it has none).
std::size_t readQuoted(const std::string &card, std::size_t open, std::string &text) {
    std::size_t i = open + 1;
    while (i < card.size()) {
        if (card[i] == '\'') {
            // Two quotes in a row stand for one quote inside the string: 'O''HARA' reads as
            // O'HARA.
            if (i + 1 < card.size() && card[i + 1] == '\'') {
                text += '\'';
                i += 2;
                continue;
            }
            return i + 1;
        }
        text += card[i++];
    }
    // A string with no closing quote runs to the end of the card.
    return i;
}

std::string commentAfter(const std::string &card, std::size_t position) {
    // The first '/' at or after position starts the comment; for an unquoted value that is the
    // first slash after the value.
    const auto slash = card.find('/', position);
    return slash == std::string::npos ? std::string() : trim(card.substr(slash + 1));
}

FitsValue parseToken(const std::string &token) {
    // Logicals stay as the texts T and F rather than becoming numbers.
    if (token == "T" || token == "F")
        return token;
    std::string number = token;
    // FITS allows a D exponent (double precision) and a leading plus sign.
    std::replace(number.begin(), number.end(), 'D', 'E');
    std::replace(number.begin(), number.end(), 'd', 'E');
    // std::from_chars refuses a leading '+', so it is dropped: '+1.5D3' becomes '1.5E3' and reads
    // as 1500.
    if (!number.empty() && number.front() == '+')
        number.erase(0, 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole token must be one finite number; anything else, such as 'INF' or '12 m', comes
    // back unchanged as text.
    if (error == std::errc() && end == number.data() + number.size() && std::isfinite(value))
        return value;
    return token;
}

/// A card's value with its comment and the number of cards it spans (long strings
/// continue on CONTINUE cards).
struct CardValue {
    FitsValue value;
    std::string comment;
    // 1 for an ordinary card; each CONTINUE card joined to a long string adds 1.
    std::size_t cardCount = 1;
};

CardValue parseCard(const std::vector<std::string> &cards, std::size_t index) {
    const std::string &card = cards[index];
    CardValue result;
    const auto indicator = valueIndicator(card);
    if (indicator == std::string::npos) {
        // Commentary cards (COMMENT, HISTORY, blank) carry free text instead of a value.
        result.value = trim(card.substr(KeywordLength));
        return result;
    }
    const auto start = card.find_first_not_of(' ', indicator + 1);
    // Nothing after the '=': the value stays empty.
    if (start == std::string::npos)
        return result;
    // A comment with no value before it leaves the value empty but keeps the comment.
    if (card[start] == '/') {
        result.comment = commentAfter(card, start);
        return result;
    }
    if (card[start] != '\'') {
        const auto slash = card.find('/', start);
        // With no slash, npos as the length takes the rest of the card.
        result.value = parseToken(trim(card.substr(start, slash == std::string::npos ? slash : slash - start)));
        result.comment = commentAfter(card, start);
        return result;
    }
    std::string text;
    std::size_t end = readQuoted(card, start, text);
    const std::string *last = &card;
    // Trailing blanks go before the '&' test, so 'NAME&   ' still continues.
    text = trimRight(text);
    // A string ending in '&' continues only while the next card is CONTINUE with a quoted value;
    // otherwise the loop stops and the '&' stays in the text.
    while (!text.empty() && text.back() == '&' && index + result.cardCount < cards.size()) {
        const std::string &next = cards[index + result.cardCount];
        const auto open = next.find_first_not_of(' ', KeywordLength);
        if (FitsHeader::keywordOf(next) != ContinueKeyword || open == std::string::npos || next[open] != '\'')
            break;
        // The '&' only marks the continuation and is not part of the value.
        text.pop_back();
        std::string more;
        end = readQuoted(next, open, more);
        text += trimRight(more);
        last = &next;
        ++result.cardCount;
    }
    result.value = text;
    // A long string's comment is read from its last card, after the closing quote.
    result.comment = commentAfter(*last, end);
    return result;
}

void checkKeyword(const std::string &keyword) {
    const bool allowedCharacters = std::all_of(keyword.begin(), keyword.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    // Lowercase letters and names over 8 characters fail here, so set takes only short keywords in
    // capitals, never HIERARCH names.
    if (keyword.empty() || keyword.size() > KeywordLength || !allowedCharacters)
        throw standardError(err::InvalidCall, "\"" + keyword +
                                                  "\" is not a FITS keyword (1 to 8 characters of A-Z, 0-9, - and _)");
    // CONTINUE is refused too, since its cards are produced only for long strings.
    if (FitsHeader::isDataLayoutKeyword(keyword) || keyword == ContinueKeyword)
        throw standardError(err::InvalidCall,
                            keyword + " describes the file layout and is written by the engine itself");
}

void checkPrintable(const std::string &keyword, const std::string &text) {
    // Only characters 32 to 126 pass; tabs, line breaks and non-ASCII bytes are refused.
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (!printable)
        throw standardError(err::InvalidCall, "the text for " + keyword +
                                                  " holds characters a FITS header cannot store (plain ASCII only)");
}

std::string escapeQuotes(const std::string &text) {
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

/// Splits a text into pieces whose quoted form fits one card, never splitting a doubled quote.
std::vector<std::string> longStringPieces(const std::string &text) {
    // A full card is the 10-column prefix, a quote, up to 67 characters, '&' and a quote: 10 + 1 +
    // 67 + 2 = 80.
    constexpr std::size_t MaxPiece = MaxStringField - 3; // room for the quotes and the '&'
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        // A quote is counted as the two characters it becomes, so a doubled quote always lands
        // within one piece.
        const std::size_t width = c == '\'' ? 2 : 1;
        if (piece.size() + width > MaxPiece) {
            pieces.push_back(piece);
            piece.clear();
        }
        piece += c == '\'' ? std::string("''") : std::string(1, c);
    }
    pieces.push_back(piece);
    return pieces;
}

std::vector<std::string> valueCards(const std::string &keyword, const FitsValue &value, const std::string &comment) {
    const std::string prefix = padded(keyword, KeywordLength) + "= ";
    std::vector<std::string> cards;
    if (const auto *number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number))
            throw standardError(err::InvalidCall, "a FITS header cannot store the value of " + keyword +
                                                      " (not a finite number)");
        std::string text = toText(value);
        std::replace(text.begin(), text.end(), 'e', 'E');
        // Numbers are right-justified to end in column 30: '300' gets 17 blanks before it. A text
        // over 20 characters is not padded.
        cards.push_back(prefix + std::string(FixedValueWidth - std::min(FixedValueWidth, text.size()), ' ') + text);
    } else if (const auto *text = std::get_if<std::string>(&value)) {
        checkPrintable(keyword, *text);
        const std::string escaped = escapeQuotes(*text);
        // A string fits one card when its escaped form plus two quotes takes at most 70 columns; a
        // shorter one is padded inside the quotes to 8 characters, as 'M31     '.
        if (escaped.size() + 2 <= MaxStringField) {
            cards.push_back(prefix + "'" + padded(escaped, MinStringLength) + "'");
        } else {
            // The pieces come from the raw text, since longStringPieces doubles quotes itself.
            const auto pieces = longStringPieces(*text);
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const std::string &head = i == 0 ? prefix : padded(ContinueKeyword, ValueStart);
                cards.push_back(head + "'" + pieces[i] + (i + 1 < pieces.size() ? "&'" : "'"));
            }
        }
    } else {
        // An empty value gives a card with the keyword, '= ' and blanks only.
        cards.push_back(prefix + std::string(FixedValueWidth, ' '));
    }
    std::string &last = cards.back();
    // The comment goes on the last card only, and only when ' / ' and at least one character fit;
    // the resize below cuts a longer comment at column 80.
    if (!comment.empty() && last.size() + 3 < CardLength)
        last += " / " + comment;
    for (std::string &card : cards)
        card.resize(CardLength, ' ');
    return cards;
}

std::vector<std::string> commentaryCards(const std::string &keyword, const std::string &text) {
    checkPrintable(keyword, text);
    std::vector<std::string> cards;
    // cards.empty() in the condition gives one card even for an empty text; 150 characters give
    // three cards of 72, 72 and 6.
    for (std::size_t start = 0; start < text.size() || cards.empty(); start += MaxCommentaryText) {
        const std::string piece = text.substr(std::min(start, text.size()), MaxCommentaryText);
        std::string card = padded(keyword, KeywordLength) + piece;
        card.resize(CardLength, ' ');
        cards.push_back(card);
    }
    return cards;
}

} // namespace

std::string FitsHeader::keywordOf(const std::string &card) {
    // A card shorter than 8 characters works too, since substr stops at the card's end.
    return trimRight(card.substr(0, KeywordLength));
}

bool FitsHeader::isDataLayoutKeyword(const std::string &keyword) {
    if (std::find(DataLayoutKeywords.begin(), DataLayoutKeywords.end(), keyword) != DataLayoutKeywords.end())
        return true;
    // NAXIS1, NAXIS2, ...
    return keyword.size() > 5 && keyword.compare(0, 5, "NAXIS") == 0 &&
           std::all_of(keyword.begin() + 5, keyword.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string FitsHeader::fullKeywordOf(const std::string &card) {
    // A HIERARCH card without '=' falls back to keywordOf and is named just HIERARCH.
    const auto indicator = keywordOf(card) == HierarchKeyword ? valueIndicator(card) : std::string::npos;
    if (indicator == std::string::npos)
        return keywordOf(card);
    return normalizedName(card.substr(0, indicator));
}

FitsValue FitsHeader::get(const std::string &keyword) const {
    // Both sides are normalized, so case and extra blanks do not matter: 'eso det temp' finds a
    // card 'HIERARCH ESO DET TEMP = ...'.
    const std::string wanted = normalizedName(keyword);
    const std::string hierarch = std::string(HierarchKeyword) + " " + wanted;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const std::string name = fullKeywordOf(cards_[i]);
        if (name == wanted || name == hierarch)
            return parseCard(cards_, i).value;
    }
    return {};
}

void FitsHeader::inheritFrom(const FitsHeader &primary) {
    std::vector<std::string> own;
    // The keywords this header already has, by full name, so HIERARCH names are compared whole.
    for (const std::string &card : cards_)
        if (!isCommentary(keywordOf(card)) && keywordOf(card) != ContinueKeyword)
            own.push_back(fullKeywordOf(card));
    std::vector<std::string> merged;
    const auto &cards = primary.cards_;
    for (std::size_t i = 0; i < cards.size();) {
        const std::string name = fullKeywordOf(cards[i]);
        // A value card is copied or skipped together with its CONTINUE cards; a CONTINUE card met
        // on its own is skipped.
        const std::size_t span = isCommentary(name) ? 1 : parseCard(cards, i).cardCount;
        // Only keywords this header lacks are taken; a keyword repeated in the primary is taken
        // each time it occurs.
        if (!isCommentary(name) && name != ContinueKeyword && std::find(own.begin(), own.end(), name) == own.end())
            merged.insert(merged.end(), cards.begin() + static_cast<std::ptrdiff_t>(i),
                          cards.begin() + static_cast<std::ptrdiff_t>(i + span));
        i += span;
    }
    // Inherited cards go first, then this header's own cards in their order.
    merged.insert(merged.end(), cards_.begin(), cards_.end());
    cards_ = std::move(merged);
}

void FitsHeader::set(const std::string &keyword, const FitsValue &value) {
    checkKeyword(keyword);
    if (isCommentary(keyword)) {
        // COMMENT and HISTORY always append, never replace: each set adds one card, or more for a
        // text over 72 characters.
        const auto cards = commentaryCards(keyword, toText(value));
        cards_.insert(cards_.end(), cards.begin(), cards.end());
        return;
    }
    // The match is on the 8-character keyword, exact; checkKeyword has already required capitals.
    const auto found = std::find_if(cards_.begin(), cards_.end(),
                                    [&](const std::string &card) { return keywordOf(card) == keyword; });
    const std::size_t index = static_cast<std::size_t>(found - cards_.begin());
    CardValue old;
    // With no existing card, a count of 0 and an index equal to the size make the erase remove
    // nothing and the insert append.
    old.cardCount = 0;
    if (found != cards_.end())
        old = parseCard(cards_, index);
    // Built before anything changes, so a rejected value leaves the header as it was.
    const auto cards = valueCards(keyword, value, old.comment);
    const auto at = cards_.begin() + static_cast<std::ptrdiff_t>(index);
    // erase returns the position of the removed cards, so the new cards go where the old card and
    // its CONTINUE cards stood.
    cards_.insert(cards_.erase(at, at + static_cast<std::ptrdiff_t>(old.cardCount)), cards.begin(), cards.end());
}

void FitsHeader::remove(const std::string &keyword) {
    // The comparison is with the 8-character keyword in capitals, so a HIERARCH card is matched
    // only by 'HIERARCH', which removes all of them.
    const std::string unwanted = upper(keyword);
    for (std::size_t i = 0; i < cards_.size();) {
        if (keywordOf(cards_[i]) == unwanted) {
            const auto at = cards_.begin() + static_cast<std::ptrdiff_t>(i);
            // i stays put after an erase, because the next card has moved into position i.
            cards_.erase(at, at + static_cast<std::ptrdiff_t>(parseCard(cards_, i).cardCount));
        } else {
            ++i;
        }
    }
}

void FitsHeader::appendCard(const std::string &card) {
    // Longer input is cut at 80 characters and shorter input padded with blanks.
    std::string kept = card.substr(0, CardLength);
    kept.resize(CardLength, ' ');
    cards_.push_back(std::move(kept));
}

} // namespace engine
