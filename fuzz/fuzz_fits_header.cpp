// libFuzzer target: header cards as a FITS file holds them, 80 bytes each, through every
// reading member (get by each card's own name, HIERARCH names, long strings) and the
// editing members that parse what they replace.
#include "engine/core/AutomationError.h"
#include "engine/fits/FitsHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    constexpr std::size_t CardLength = 80;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    // The first half's cards play an image extension's header, the rest the primary's.
    const std::size_t cardCount = (size + CardLength - 1) / CardLength;
    engine::FitsHeader extension, primary;
    for (std::size_t i = 0; i < cardCount; ++i)
        (i < cardCount / 2 ? extension : primary).appendCard(bytes.substr(i * CardLength, CardLength));
    extension.inheritFrom(primary);
    for (const std::string &card : extension.cards()) {
        (void)extension.get(engine::FitsHeader::fullKeywordOf(card));
        (void)extension.get(card.substr(0, 20));
    }
    try {
        extension.set("EXPTIME", 300.0);
        extension.set("OBJECT", std::string(100, '\''));
        extension.set("HISTORY", bytes.substr(0, 200));
    } catch (const engine::AutomationError &) {
        // A text a header cannot store is refused; that is the expected outcome here.
    }
    if (!extension.cards().empty())
        extension.remove(engine::FitsHeader::keywordOf(extension.cards().front()));
    return 0;
}
