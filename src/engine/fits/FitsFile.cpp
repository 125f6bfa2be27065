#include "engine/fits/FitsFile.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/core/MemoryPolicy.h"
#include "engine/core/ParallelRows.h"
#include "engine/fits/PixelFile.h"
#include "engine/fits/StoredPixels.h"

#include <fitsio.h>
#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {

struct FitsCloser {
    void operator()(fitsfile *file) const {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsHandle = std::unique_ptr<fitsfile, FitsCloser>;

std::string cfitsioText(int status) {
    char text[FLEN_STATUS] = "";
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    return text;
}

AutomationError badFits(const std::string &path, int status) {
    return AutomationError(err::BadFits,
                           "FITS file is truncated or damaged: " + path + " (" + cfitsioText(status) + ")");
}

enum class Signature { Fits, Gzip, Other };

/// How the file starts: like every FITS file, gzip-compressed (as archives serve FITS
/// files; cfitsio unpacks them in memory), or otherwise, not worth handing to cfitsio.
Signature signatureOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw standardError(err::PathFileAccess, "cannot read " + path);
    char start[9] = {};
    in.read(start, sizeof start);
    const auto count = static_cast<std::size_t>(in.gcount());
    if (count >= 2 && start[0] == '\x1f' && start[1] == '\x8b')
        return Signature::Gzip;
    return count == sizeof start && std::memcmp(start, "SIMPLE  =", sizeof start) == 0 ? Signature::Fits
                                                                                        : Signature::Other;
}

/// Deflate packs at most 1032 bytes into one; no real file packs better than that.
constexpr std::uint64_t MaxPackingRatio = 1032;

/// cfitsio allocates the unpacked size a gzip file's last four bytes claim before it
/// unpacks anything, plus 4 GiB when the claim is below the packed size (it takes the
/// file for one over 4 GiB), so a damaged small file could make it take gigabytes. Deflate
/// packs at most MaxPackingRatio to 1, and FITS headers always pack; a claim outside that is refused.
void checkGzipClaim(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    unsigned char trailer[4] = {};
    if (size >= sizeof trailer) {
        in.seekg(-static_cast<std::streamoff>(sizeof trailer), std::ios::end);
        in.read(reinterpret_cast<char *>(trailer), sizeof trailer);
    }
    const std::uint64_t claimed = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | std::uint64_t(trailer[3]) << 24;
    constexpr std::uint64_t Slack = 65536, FitsBlock = 2880;
    if (!in || size < sizeof trailer || claimed < std::max(FitsBlock, size) || claimed > size * MaxPackingRatio + Slack)
        throw AutomationError(err::BadFits, "gzip-compressed FITS file is damaged: " + path);
}

/// Opens the file with cfitsio, saying how it starts.
FitsHandle openFits(const std::string &path, Signature &signature) {
    std::error_code error;
    if (!fs::exists(path, error))
        throw standardError(err::FileNotFound, path);
    if (fs::is_directory(path, error))
        throw standardError(err::PathFileAccess, path + " is a folder, not a file");
    signature = signatureOf(path);
    if (signature == Signature::Other)
        throw AutomationError(err::NotFits, "Not a FITS file: " + path);
    if (signature == Signature::Gzip)
        checkGzipClaim(path);
    fitsfile *raw = nullptr;
    int status = 0;
    // The disk-file call takes the name literally: no extended syntax, so names with
    // brackets or a leading '!' are just names.
    fits_open_diskfile(&raw, path.c_str(), READONLY, &status);
    FitsHandle file(raw);
    if (status != 0)
        throw badFits(path, status);
    return file;
}

/// cfitsio reports an extension of a type it does not know (XTENSION = 'XZQ-EXTN') as an
/// image; only a standard IMAGE extension, or a tile-compressed image, holds one.
bool isImageExtension(fitsfile *file, int &status) {
    int hdu = 1;
    if (fits_get_hdu_num(file, &hdu) == 1)
        return true;
    if (fits_is_compressed_image(file, &status))
        return true;
    char xtension[FLEN_VALUE] = "";
    fits_read_key(file, TSTRING, "XTENSION", xtension, nullptr, &status);
    if (status != 0)
        return false;
    std::string type(xtension);
    type.erase(type.find_last_not_of(' ') + 1);
    return type == "IMAGE";
}

/// Moves to the first HDU holding an image of at least two axes and returns its axes.
/// HDUs are visited one by one rather than counted first: counting reads to the end of
/// the file, and junk after the image would then spoil a perfectly readable image.
std::vector<long> moveToFirstImage(fitsfile *file, const std::string &path) {
    int status = 0;
    for (int type = IMAGE_HDU; status == 0; fits_movrel_hdu(file, 1, &type, &status)) {
        int naxis = 0;
        if (type != IMAGE_HDU || !isImageExtension(file, status) || fits_get_img_dim(file, &naxis, &status) != 0 ||
            naxis < 2)
            continue;
        std::vector<long> axes(static_cast<std::size_t>(naxis));
        fits_get_img_size(file, naxis, axes.data(), &status);
        if (status == 0 && std::all_of(axes.begin(), axes.end(), [](long n) { return n > 0; }))
            return axes;
    }
    if (status != END_OF_FILE)
        throw badFits(path, status);
    fits_clear_errmsg();
    throw AutomationError(err::NoImage, "FITS file holds no image: " + path);
}

/// The bytes the image's pixels take as stored (every axis); nothing when the axes of a
/// hostile header multiply past 2^64.
std::optional<std::uint64_t> storedImageBytes(int bitpix, const std::vector<long> &axes) {
    std::uint64_t bytes = static_cast<std::uint64_t>(std::abs(bitpix) / 8);
    for (long n : axes)
        if (__builtin_mul_overflow(bytes, static_cast<std::uint64_t>(n), &bytes))
            return std::nullopt;
    return bytes;
}

/// cfitsio reads lazily, so a cut-off data unit would only show up half way through the
/// pixels; the size check makes it an error at open instead. Every product is checked: the
/// image must be refused before anything is allocated for it.
void checkDataComplete(fitsfile *file, const std::string &path, const std::vector<long> &axes) {
    int status = 0;
    const bool compressed = fits_is_compressed_image(file, &status);
    int bitpix = 0;
    fits_get_img_type(file, &bitpix, &status);
    LONGLONG headerStart = 0, dataStart = 0, paddedEnd = 0;
    fits_get_hduaddrll(file, &headerStart, &dataStart, &paddedEnd, &status);
    if (status != 0)
        throw badFits(path, status);
    const std::optional<std::uint64_t> imageBytes = storedImageBytes(bitpix, axes);
    // The logical size, not the size on disk: a gzip-compressed file is read unpacked in memory.
    const auto fileSize = static_cast<std::uint64_t>(file->Fptr->logfilesize);
    if (compressed) {
        // Tiles are checked as they are read, but the image is allocated first: its claimed
        // size must be one the file can hold. HCOMPRESS packs a flat frame far better than
        // deflate (an 8192 x 8192 one into 26 KB), so up to 256 MiB pass whatever the file's
        // size: that much a damaged small file may cost, never more.
        constexpr std::uint64_t Slack = std::uint64_t(256) << 20;
        if (!imageBytes || *imageBytes > fileSize * MaxPackingRatio + Slack)
            throw AutomationError(err::BadFits, "compressed FITS image claims more pixels than the file can hold: " +
                                                    path);
        return;
    }
    std::uint64_t dataEnd = 0;
    if (!imageBytes || __builtin_add_overflow(*imageBytes, static_cast<std::uint64_t>(dataStart), &dataEnd) ||
        fileSize < dataEnd)
        throw AutomationError(err::BadFits, "FITS file is truncated: " + path);
}

FitsHeader readCurrentHeader(fitsfile *file, const std::string &path) {
    char *text = nullptr;
    int cardCount = 0;
    int status = 0;
    // The converting variant shows a tile-compressed image's header as a plain image's.
    fits_convert_hdr2str(file, 0, nullptr, 0, &text, &cardCount, &status);
    if (status != 0)
        throw badFits(path, status);
    std::unique_ptr<char, void (*)(char *)> owned(text, [](char *p) {
        int freeStatus = 0;
        fits_free_memory(p, &freeStatus);
    });
    FitsHeader header;
    for (int i = 0; i < cardCount; ++i) {
        const std::string card(text + static_cast<std::size_t>(i) * 80, 80);
        if (!FitsHeader::isDataLayoutKeyword(FitsHeader::keywordOf(card)))
            header.appendCard(card);
    }
    return header;
}

/// An image in an extension carries its own cards over the primary header's, which holds
/// the observation (EXPTIME, DATE-OBS, CCD-TEMP) in multi-extension camera files; the FITS
/// INHERIT convention merges them unless the extension says INHERIT = F.
FitsHeader readHeader(fitsfile *file, const std::string &path) {
    FitsHeader header = readCurrentHeader(file, path);
    int hdu = 1;
    if (fits_get_hdu_num(file, &hdu) == 1)
        return header;
    int inherit = 1;
    int status = 0;
    fits_read_key(file, TLOGICAL, "INHERIT", &inherit, nullptr, &status);
    if (status == 0 && !inherit)
        return header;
    status = 0;
    fits_clear_errmsg();
    int type = 0;
    fits_movabs_hdu(file, 1, &type, &status);
    if (status != 0)
        throw badFits(path, status);
    const FitsHeader primary = readCurrentHeader(file, path);
    fits_movabs_hdu(file, hdu, &type, &status);
    if (status != 0)
        throw badFits(path, status);
    header.inheritFrom(primary);
    return header;
}

std::optional<double> keywordNumber(fitsfile *file, const char *keyword, const std::string &path) {
    double value = 0.0;
    int status = 0;
    fits_read_key(file, TDOUBLE, keyword, &value, nullptr, &status);
    if (status == KEY_NO_EXIST) {
        fits_clear_errmsg();
        return std::nullopt;
    }
    if (status != 0)
        throw badFits(path, status);
    return value;
}

} // namespace

struct FitsImageReader::Impl {
    std::string path;
    FitsHandle file;
    int width = 0;
    int height = 0;
    int planes = 1;
    FitsHeader header;
    int bitpix = FLOAT_IMG;
    bool compressed = false;
    /// Set when this reader scales plain stored integers itself.
    std::optional<IntegerScaling> integerScaling;
    /// A plain file of stored integers (not gzip- or tile-compressed) opened once more: its
    /// pixels are read where they lie, dataStart on, by any number of threads at once.
    std::optional<PixelFile> pixelFile;
    std::uint64_t dataStart = 0;
    /// cfitsio's handle serves one thread at a time.
    mutable std::mutex cfitsioMutex;

    /// Stored integers are converted in chunks whose bytes are still in the cache.
    static constexpr LONGLONG chunkPixels = 32768;

    void prepareIntegerScaling() {
        int status = 0;
        fits_get_img_type(file.get(), &bitpix, &status);
        if (status != 0)
            throw badFits(path, status);
        compressed = fits_is_compressed_image(file.get(), &status);
        if (bitpix < 0 || compressed)
            return; // floats and compressed tiles: cfitsio converts
        IntegerScaling scaling;
        scaling.scale = keywordNumber(file.get(), "BSCALE", path).value_or(1.0);
        scaling.zero = keywordNumber(file.get(), "BZERO", path).value_or(0.0);
        if (const auto blank = keywordNumber(file.get(), "BLANK", path))
            scaling.blank = static_cast<long long>(*blank);
        integerScaling = scaling;
    }

    /// Keeps `pixels` (opened before cfitsio opened the file) for reading the stored
    /// integers of a plain file, unless the name has come to stand for another file since.
    void keepPixelFile(PixelFile pixels, Signature signature) {
        if (!integerScaling || signature != Signature::Fits || !pixels.isStill(path))
            return;
        LONGLONG headerStart = 0, start = 0, end = 0;
        int status = 0;
        fits_get_hduaddrll(file.get(), &headerStart, &start, &end, &status);
        if (status != 0)
            throw badFits(path, status);
        dataStart = static_cast<std::uint64_t>(start);
        pixelFile = std::move(pixels);
    }

    /// Pixels [first, first + count) of the data unit (1-based, as cfitsio counts).
    void read(LONGLONG first, LONGLONG count, float *out) const {
        if (integerScaling)
            return readIntegers(first, count, out);
        // Plain floats are taken as stored: a null value would make cfitsio turn +-Inf
        // into it too. Compressed tiles need it for their undefined pixels (NaN).
        float undefined = std::numeric_limits<float>::quiet_NaN();
        int anyUndefined = 0;
        int status = 0;
        {
            const std::lock_guard<std::mutex> lock(cfitsioMutex);
            fits_read_img(file.get(), TFLOAT, first, count, compressed ? &undefined : nullptr, out, &anyUndefined,
                          &status);
        }
        if (status != 0)
            throw badFits(path, status);
    }

    /// cfitsio converts stored integers pixel by pixel through doubles, after copying and
    /// swapping them in steps of its own. Instead the stored bytes are fetched as the file
    /// holds them and converted in one pass, a chunk at a time.
    void readIntegers(LONGLONG first, LONGLONG count, float *out) const {
        const auto bytesPerPixel = static_cast<LONGLONG>(std::abs(bitpix) / 8);
        thread_local std::vector<unsigned char> stored;
        stored.resize(static_cast<std::size_t>(std::min(count, chunkPixels) * bytesPerPixel));
        for (LONGLONG done = 0; done < count; done += chunkPixels) {
            const LONGLONG n = std::min(chunkPixels, count - done);
            readStored((first - 1 + done) * bytesPerPixel, n * bytesPerPixel, stored.data());
            scaleStoredIntegers(bitpix, stored.data(), static_cast<std::size_t>(n), *integerScaling, out + done);
        }
    }

    /// `count` stored bytes from `offset` in the data unit: where they lie in a plain file,
    /// else through cfitsio, to which the data unit is a table of one row.
    void readStored(LONGLONG offset, LONGLONG count, unsigned char *out) const {
        if (pixelFile) {
            if (!pixelFile->read(dataStart + static_cast<std::uint64_t>(offset), out, static_cast<std::size_t>(count)))
                throw AutomationError(err::BadFits, "FITS file is truncated or damaged: " + path +
                                                        " (its pixels cannot be read)");
            return;
        }
        int status = 0;
        {
            const std::lock_guard<std::mutex> lock(cfitsioMutex);
            fits_read_tblbytes(file.get(), 1, offset + 1, count, out, &status);
        }
        if (status != 0)
            throw badFits(path, status);
    }

    /// A whole plane: in chunks on all cores when threads can read the file at once, unless
    /// the caller is one of a loop's threads already (each reading a frame of its own).
    void readPlane(int plane, float *out) const {
        const LONGLONG count = static_cast<LONGLONG>(width) * height;
        const LONGLONG first = plane * count + 1;
        if (!pixelFile || omp_in_parallel())
            return read(first, count, out);
        parallelRows(static_cast<int>((count + chunkPixels - 1) / chunkPixels), [&](int chunk) {
            const LONGLONG done = chunk * chunkPixels;
            read(first + done, std::min(chunkPixels, count - done), out + done);
        });
    }
};

FitsImageReader::FitsImageReader(const std::string &path) : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    // Opened before cfitsio opens the file, so that isStill tells whether both stand for one file.
    PixelFile pixels(path);
    Signature signature = Signature::Other;
    impl_->file = openFits(path, signature);
    const auto axes = moveToFirstImage(impl_->file.get(), path);
    checkDataComplete(impl_->file.get(), path, axes);
    if (axes[0] > INT_MAX || axes[1] > INT_MAX)
        throw standardError(err::Overflow, "image too large in " + path);
    impl_->width = static_cast<int>(axes[0]);
    impl_->height = static_cast<int>(axes[1]);
    impl_->header = readHeader(impl_->file.get(), path);
    impl_->prepareIntegerScaling();
    impl_->keepPixelFile(std::move(pixels), signature);
    // The size check has refused axes whose product overflows.
    std::uint64_t planes = 1;
    for (std::size_t i = 2; i < axes.size(); ++i)
        planes *= static_cast<std::uint64_t>(axes[i]);
    if (axes.size() == 3 && planes == 3)
        impl_->planes = 3;
    else if (planes > 1)
        impl_->header.appendCard("HISTORY Plane 1 of " + std::to_string(planes) +
                                 " of a 3-D image was read; the other planes were left out.");
}

FitsImageReader::~FitsImageReader() = default;
FitsImageReader::FitsImageReader(FitsImageReader &&) noexcept = default;
FitsImageReader &FitsImageReader::operator=(FitsImageReader &&) noexcept = default;

int FitsImageReader::width() const { return impl_->width; }
int FitsImageReader::height() const { return impl_->height; }
int FitsImageReader::planeCount() const { return impl_->planes; }
const FitsHeader &FitsImageReader::header() const { return impl_->header; }

void FitsImageReader::readRows(int firstRow, int rowCount, float *out, int plane) const {
    if (plane < 0 || plane >= impl_->planes)
        throw standardError(err::SubscriptOutOfRange, "plane " + std::to_string(plane) + " of " + impl_->path);
    if (firstRow < 0 || rowCount < 0 || firstRow > impl_->height - rowCount)
        throw standardError(err::SubscriptOutOfRange, "rows " + std::to_string(firstRow) + " to " +
                                                          std::to_string(firstRow + rowCount - 1) + " of " +
                                                          impl_->path);
    if (rowCount == 0)
        return;
    const auto width = static_cast<LONGLONG>(impl_->width);
    const LONGLONG planeStart = plane * width * impl_->height;
    impl_->read(planeStart + firstRow * width + 1, rowCount * width, out);
}

Image FitsImageReader::readImage() const {
    Image image;
    try {
        image = Image::unfilled(impl_->width, impl_->height);
    } catch (const std::bad_alloc &) {
        throw standardError(err::OutOfMemory, "reading " + impl_->path);
    }
    impl_->readPlane(0, image.pixels.data());
    return image;
}

std::vector<Image> FitsImageReader::readPlanes() const {
    std::vector<Image> planes;
    planes.push_back(readImage());
    try {
        for (int plane = 1; plane < impl_->planes; ++plane)
            planes.push_back(Image::unfilled(impl_->width, impl_->height));
    } catch (const std::bad_alloc &) {
        throw standardError(err::OutOfMemory, "reading " + impl_->path);
    }
    for (int plane = 1; plane < impl_->planes; ++plane)
        impl_->readPlane(plane, planes[static_cast<std::size_t>(plane)].pixels.data());
    return planes;
}

namespace {

/// A temporary file that is deleted unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const std::string &path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::string path_;
};

AutomationError saveError(const std::string &path, const std::string &reason) {
    return standardError(err::PathFileAccess, "cannot write " + path + " (" + reason + ")");
}

/// Creates a new FITS file under a fresh hidden name beside the target; the ".tmp" ending
/// keeps it out of "*.fit" listings while it is written.
FitsHandle createTemporaryFits(const fs::path &target, std::unique_ptr<TemporaryFile> &temporary) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Appended piece by piece: GCC 12 reports a false -Wrestrict on the chained form.
        std::string name = ".";
        name += target.filename().string();
        name += '.';
        name += std::to_string(random());
        name += ".tmp";
        const fs::path candidate = target.parent_path() / name;
        fitsfile *raw = nullptr;
        int status = 0;
        fits_create_diskfile(&raw, candidate.c_str(), &status);
        FitsHandle file(raw);
        if (status == 0) {
            temporary = std::make_unique<TemporaryFile>(candidate.string());
            return file;
        }
        std::error_code error;
        if (status != FILE_NOT_CREATED || !fs::exists(candidate, error)) {
            fits_clear_errmsg();
            const auto folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
            throw saveError(target.string(), fs::is_directory(folder, error) ? "cannot create a file in its folder"
                                                                             : "the folder does not exist");
        }
    }
    throw saveError(target.string(), "no free temporary name");
}

/// An image's planes as a 16-bit data unit's bytes, one plane after the other, and how many
/// pixels that could not store as they were.
struct Stored16 {
    std::unique_ptr<unsigned char[]> bytes; // not zeroed first: every byte is written
    std::size_t size = 0;
    ClippedPixels clipped;
};

/// The planes' stored bytes, rows on all cores; the counts of clipped pixels cover every plane.
Stored16 toStored16(const std::vector<const Image *> &planes) {
    const int width = planes.front()->width, height = planes.front()->height;
    const int rows = height * static_cast<int>(planes.size());
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    Stored16 stored;
    stored.size = rowBytes * static_cast<std::size_t>(rows);
    stored.bytes.reset(new unsigned char[stored.size]);
    std::vector<ClippedPixels> clipped(static_cast<std::size_t>(rows));
    parallelRows(rows, [&](int r) {
        const auto i = static_cast<std::size_t>(r);
        clipped[i] = storeUnsigned16(planes[i / static_cast<std::size_t>(height)]->row(r % height),
                                     static_cast<std::size_t>(width), stored.bytes.get() + i * rowBytes);
    });
    for (const ClippedPixels &row : clipped) {
        stored.clipped.blank += row.blank;
        stored.clipped.below += row.below;
        stored.clipped.above += row.above;
    }
    return stored;
}

/// A HISTORY text saying how many pixels a 16-bit save could not store as they were;
/// empty when every pixel fits. Calibrated frames often hold negative pixels, and a user
/// must be able to see in the header that they were clipped.
std::string clippingHistory(const ClippedPixels &clipped) {
    if (clipped.blank + clipped.below + clipped.above == 0)
        return {};
    return "16-bit save: " + std::to_string(clipped.blank) + " blank and " + std::to_string(clipped.below) +
           " negative pixels stored as 0, " + std::to_string(clipped.above) + " above 65535 as 65535";
}

/// The stored bytes go to the data unit as they are (a table of one row to cfitsio), not
/// through cfitsio's conversion and byte swap; a piece at a time, as cfitsio writes a large
/// piece in one go.
void writePixels(fitsfile *file, const Stored16 &stored, int &status) {
    for (std::size_t done = 0; done < stored.size && status == 0; done += fileWritePiece)
        fits_write_tblbytes(file, 1, static_cast<LONGLONG>(done) + 1,
                            static_cast<LONGLONG>(std::min(fileWritePiece, stored.size - done)), stored.bytes.get() + done,
                            &status);
}

/// The cards cfitsio writes itself when it creates an image (e.g. its two COMMENT lines
/// about the FITS standard); copying them again would repeat them on every save.
std::set<std::string> cardsAlreadyWritten(fitsfile *file, int &status) {
    std::set<std::string> cards;
    int count = 0;
    fits_get_hdrspace(file, &count, nullptr, &status);
    for (int i = 1; i <= count && status == 0; ++i) {
        char card[FLEN_CARD] = "";
        fits_read_record(file, i, card, &status);
        std::string text(card);
        text.resize(80, ' ');
        cards.insert(text);
    }
    return cards;
}

void writeCards(fitsfile *file, const FitsHeader &header, int &status) {
    const auto existing = cardsAlreadyWritten(file, status);
    for (const std::string &card : header.cards()) {
        if (status != 0)
            return;
        if (existing.count(card) || FitsHeader::isDataLayoutKeyword(FitsHeader::keywordOf(card)))
            continue;
        fits_write_record(file, card.c_str(), &status);
        if (status == BAD_KEYCHAR) {
            // A card with a malformed keyword (read from a non-conforming file) is kept as a
            // comment rather than lost or allowed to fail the whole save.
            status = 0;
            fits_clear_errmsg();
            fits_write_comment(file, card.c_str(), &status);
        }
    }
}

void syncToDisk(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int failure = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw std::system_error(failure, std::generic_category());
}

} // namespace

namespace {

/// A document's planes: one, or three (red, green, blue) of one size, none of them empty.
void checkPlanes(const std::string &path, const std::vector<const Image *> &planes) {
    if (planes.size() != 1 && planes.size() != 3)
        throw standardError(err::InvalidCall, "an image has 1 or 3 planes, not " + std::to_string(planes.size()) +
                                                  ", to save in " + path);
    for (const Image *plane : planes)
        if (plane->empty())
            throw standardError(err::InvalidCall, "no image to save in " + path);
    for (const Image *plane : planes)
        if (plane->width != planes.front()->width || plane->height != planes.front()->height)
            throw standardError(err::InvalidCall, "the planes to save in " + path + " differ in size");
}

/// Writes the file under a temporary name beside the target and renames it over the target
/// once complete: an image HDU of imageType (cfitsio's), the cards, then writePixels.
template <class WritePixels>
void writeFitsSafely(const std::string &path, const std::vector<const Image *> &planes, const FitsHeader &cards,
                     int imageType, WritePixels writePixels) {
    checkPlanes(path, planes);
    const Image &image = *planes.front();
    std::error_code error;
    // Replace what a link points to, not the link itself.
    fs::path target = fs::is_symlink(path, error) ? fs::weakly_canonical(path, error) : fs::path(path);
    if (error)
        target = path;

    // Replacing goes by rename, which would happily put a new file (with a new owner) in
    // place of one the user made read-only. Root passes every access check: the mode says it.
    if (fs::exists(target, error) && (::access(target.c_str(), W_OK) != 0 ||
                                      (fs::status(target, error).permissions() &
                                       (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
                                          fs::perms::none))
        throw saveError(path, "the file is read-only");

    std::unique_ptr<TemporaryFile> temporary;
    FitsHandle file = createTemporaryFits(target, temporary);
    int status = 0;
    long axes[3] = {image.width, image.height, static_cast<long>(planes.size())};
    fits_create_img(file.get(), imageType, planes.size() == 1 ? 2 : 3, axes, &status);
    if (status == 0)
        writeCards(file.get(), cards, status);
    if (status == 0)
        writePixels(file.get(), status);
    fits_close_file(file.release(), &status);
    if (status != 0)
        throw saveError(path, cfitsioText(status));

    try {
        // Only a file being replaced needs its successor on disk before the rename: after a
        // power cut, the old file or the new one, never an empty one. A new file loses nothing.
        if (fs::exists(target, error)) {
            syncToDisk(temporary->path());
            fs::permissions(temporary->path(), fs::status(target).permissions());
        }
        fs::rename(temporary->path(), target);
    } catch (const std::system_error &failure) {
        throw saveError(path, failure.code().message());
    }
    temporary->release();
}

FitsHeader withDisplayLimits(const FitsHeader &header, double displayBlack, double displayWhite) {
    FitsHeader cards = header;
    cards.set("CBLACK", displayBlack);
    cards.set("CWHITE", displayWhite);
    return cards;
}

} // namespace

void writeFits16(const std::string &path, const Image &image, const FitsHeader &header, double displayBlack,
                 double displayWhite) {
    writeFits16(path, std::vector<const Image *>{&image}, header, displayBlack, displayWhite);
}

void writeFits16(const std::string &path, const std::vector<const Image *> &planes, const FitsHeader &header,
                 double displayBlack, double displayWhite) {
    checkPlanes(path, planes);
    FitsHeader cards = withDisplayLimits(header, displayBlack, displayWhite);
    const Stored16 stored = toStored16(planes);
    if (const std::string history = clippingHistory(stored.clipped); !history.empty())
        cards.set("HISTORY", history);
    writeFitsSafely(path, planes, cards, USHORT_IMG, [&](fitsfile *file, int &status) { writePixels(file, stored, status); });
}

void writeFitsFloat(const std::string &path, const Image &image, const FitsHeader &header, double displayBlack,
                    double displayWhite) {
    writeFitsFloat(path, std::vector<const Image *>{&image}, header, displayBlack, displayWhite);
}

void writeFitsFloat(const std::string &path, const std::vector<const Image *> &planes, const FitsHeader &header,
                    double displayBlack, double displayWhite) {
    writeFitsSafely(path, planes, withDisplayLimits(header, displayBlack, displayWhite), FLOAT_IMG,
                    [&](fitsfile *file, int &status) {
                        LONGLONG first = 1;
                        for (const Image *plane : planes) {
                            const auto count = static_cast<LONGLONG>(plane->pixels.size());
                            fits_write_img(file, TFLOAT, first, count, const_cast<float *>(plane->pixels.data()),
                                           &status);
                            first += count;
                        }
                    });
}

bool survivesSixteenBitSave(const Image &image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [](float value) { return value >= 0.0f && value <= 65535.0f && std::nearbyint(value) == value; });
}

} // namespace engine
