#pragma once

#include "engine/fits/FitsValue.h"

#include <string>
#include <vector>

namespace engine {

/// The header cards of an image, kept in file order so that a save writes back every card
/// it read (COMMENT, HISTORY, long-string CONTINUE cards included). The structural
/// keywords (SIMPLE, XTENSION, BITPIX, NAXISn, EXTEND, PCOUNT, GCOUNT, BSCALE, BZERO, END)
/// are not kept: the writer produces them for the data it writes.
class FitsHeader {
public:
    /// The value of the first card with this keyword; empty when there is none.
    /// Numbers come back as numbers, quoted strings without quotes and trailing blanks,
    /// logicals as "T" or "F". Long keywords are found by their full name, with or without
    /// the HIERARCH prefix ("HIERARCH ESO DET TEMP" or "ESO DET TEMP").
    FitsValue get(const std::string &keyword) const;

    /// Replaces the value of the first card with this keyword, keeping its comment,
    /// or appends a new card. Raises error 5 for a keyword FITS does not allow
    /// (longer than 8 characters, or characters other than A-Z 0-9 - _).
    void set(const std::string &keyword, const FitsValue &value);

    /// Removes every card with this keyword.
    void remove(const std::string &keyword);

    /// The cards, each exactly 80 characters.
    const std::vector<std::string> &cards() const { return cards_; }

    /// Adds a card as read from a file (padded or cut to 80 characters).
    void appendCard(const std::string &card);

    /// Adds the keyword cards of `primary` (with their CONTINUE cards) ahead of this header's
    /// own, except those whose keyword this header already has: an extension's cards win.
    /// COMMENT and HISTORY cards describe the primary HDU itself and are not taken.
    void inheritFrom(const FitsHeader &primary);

    /// The keyword of a card: its first 8 characters without trailing blanks.
    static std::string keywordOf(const std::string &card);

    /// The keyword a card's value is found by: keywordOf, or for a HIERARCH card the full
    /// name before its '=' in capitals with single blanks ("HIERARCH ESO DET TEMP").
    static std::string fullKeywordOf(const std::string &card);

    /// True for the keywords that describe how the data is stored (the structural ones
    /// above, plus BLANK, CHECKSUM, DATASUM and INHERIT): a reader drops them, a writer
    /// produces its own, and they cannot be set.
    static bool isDataLayoutKeyword(const std::string &keyword);

private:
    std::vector<std::string> cards_;
};

} // namespace engine
