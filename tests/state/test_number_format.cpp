/*
 * Checks numbers::normalizeDecimal on a table of texts and separators: a number written with the
 * other decimal mark takes the given one, while texts that already hold it, words and the empty
 * text come back unchanged.
 */
#include "state/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(NormalizeDecimal, AdaptsOnlyTextsWithoutTheSystemsMark) {
    struct Case { const char *text, *separator, *expected; };
    for (const Case &c : {Case{"98.22", ",", "98,22"}, Case{"1,5", ",", "1,5"}, Case{"1.234,5", ",", "1.234,5"},
                          Case{"12,5", ".", "12.5"}, Case{"12.5", ".", "12.5"}, Case{"auto", ",", "auto"},
                          Case{"", ",", ""}}) {
        SCOPED_TRACE(std::string(c.text) + " with " + c.separator);
        EXPECT_EQ(numbers::normalizeDecimal(QString::fromLatin1(c.text), QString::fromLatin1(c.separator)),
                  QString::fromLatin1(c.expected));
    }
}

} // namespace
