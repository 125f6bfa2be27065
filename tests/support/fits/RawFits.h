#pragma once

#include <fstream>
#include <string>
#include <vector>

/// Hand-made FITS bytes for files no well-behaved writer would produce (hostile axes,
/// unknown extension types): cards padded to 80 characters, END added, blocks of 2880.
namespace rawfits {

constexpr std::size_t BlockSize = 2880;

inline std::string padToBlock(std::string bytes, char fill) {
    bytes.resize((bytes.size() + BlockSize - 1) / BlockSize * BlockSize, fill);
    return bytes;
}

inline std::string header(const std::vector<std::string> &cards) {
    std::string text;
    for (std::string card : cards) {
        card.resize(80, ' ');
        text += card;
    }
    text += std::string("END").append(77, ' ');
    return padToBlock(text, ' ');
}

/// A data unit of `bytes` zero bytes, padded to whole blocks.
inline std::string zeroData(std::size_t bytes) { return padToBlock(std::string(bytes, '\0'), '\0'); }

inline void write(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace rawfits
