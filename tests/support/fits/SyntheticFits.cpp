/*
 * Writes FITS files through cfitsio in the shapes the tests need, and reads them back with cfitsio
 * as an independent reference for the engine's reader. Each writer deletes any old file, threads
 * one status through all its cfitsio calls and checks it after closing. This relies on cfitsio
 * returning at once when status is already nonzero, so the first error is the one reported.
 */
#include "fits/SyntheticFits.h"

#include <fitsio.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace testfits {
namespace {

// Turns a nonzero cfitsio status into an exception carrying cfitsio's own text and the step that
// failed.
void check(int status, const std::string &what) {
    if (status != 0) {
        char text[FLEN_STATUS];
        fits_get_errstatus(status, text);
        throw std::runtime_error(what + ": " + text);
    }
}

} // namespace

void writeFits(const std::string &path, const engine::Image &image, int bitpix,
               const std::vector<Card> &cards, double bzero, double bscale) {
    // Removes any old file first, so the create call does not meet one at the same path.
    std::filesystem::remove(path);
    fitsfile *file = nullptr;
    int status = 0;
    fits_create_file(&file, path.c_str(), &status);
    // Checked at once, because every later call needs the file pointer this call sets.
    check(status, "create " + path);
    long axes[2] = {image.width, image.height};
    fits_create_img(file, bitpix, 2, axes, &status);
    // Writing the keys records the scaling in the header; fits_set_bscale makes cfitsio apply it
    // to the values written below.
    if (bzero != 0.0 || bscale != 1.0) {
        fits_write_key(file, TDOUBLE, "BSCALE", &bscale, nullptr, &status);
        fits_write_key(file, TDOUBLE, "BZERO", &bzero, nullptr, &status);
        fits_set_bscale(file, bscale, bzero, &status);
    }
    // Extra cards are written as raw records with the value text exactly as given, so string
    // values must arrive with their quotes.
    for (const auto &[keyword, value] : cards) {
        std::string card = keyword;
        card.resize(8, ' ');
        card += "= " + value;
        fits_write_record(file, card.c_str(), &status);
    }
    std::vector<double> values(image.pixels.begin(), image.pixels.end());
    // For integer BITPIX the pixels are rounded to whole numbers before they are written.
    if (bitpix > 0)
        for (double &v : values)
            v = std::nearbyint(v);
    // An image with no pixels is written as a header alone.
    if (!values.empty())
        fits_write_img(file, TDOUBLE, 1, static_cast<LONGLONG>(values.size()), values.data(), &status);
    fits_close_file(file, &status);
    check(status, "write " + path);
}

// An empty primary HDU, then the image in the first extension, so a reader must look past the
// primary.
void writeFitsExtension(const std::string &path, const engine::Image &image) {
    std::filesystem::remove(path);
    fitsfile *file = nullptr;
    int status = 0;
    fits_create_file(&file, path.c_str(), &status);
    fits_create_img(file, FLOAT_IMG, 0, nullptr, &status);
    long axes[2] = {image.width, image.height};
    fits_create_img(file, FLOAT_IMG, 2, axes, &status);
    std::vector<float> values(image.pixels.begin(), image.pixels.end());
    fits_write_img(file, TFLOAT, 1, static_cast<LONGLONG>(values.size()), values.data(), &status);
    fits_close_file(file, &status);
    check(status, "write " + path);
}

void writeFitsCube(const std::string &path, const std::vector<engine::Image> &planes) {
    std::filesystem::remove(path);
    fitsfile *file = nullptr;
    int status = 0;
    fits_create_file(&file, path.c_str(), &status);
    // The size comes from the first plane, and the plane count becomes the third axis; the planes
    // are concatenated in order.
    long axes[3] = {planes.front().width, planes.front().height, static_cast<long>(planes.size())};
    fits_create_img(file, FLOAT_IMG, 3, axes, &status);
    std::vector<float> values;
    for (const auto &plane : planes)
        values.insert(values.end(), plane.pixels.begin(), plane.pixels.end());
    fits_write_img(file, TFLOAT, 1, static_cast<LONGLONG>(values.size()), values.data(), &status);
    fits_close_file(file, &status);
    check(status, "write " + path);
}

void writeFitsCompressed(const std::string &path, const engine::Image &image, const std::vector<Card> &cards) {
    std::filesystem::remove(path);
    fitsfile *file = nullptr;
    int status = 0;
    fits_create_file(&file, path.c_str(), &status);
    // RICE_1 tile compression; pixels are stored as unsigned 16-bit, each rounded to the nearest
    // whole number.
    fits_set_compression_type(file, RICE_1, &status);
    long axes[2] = {image.width, image.height};
    fits_create_img(file, USHORT_IMG, 2, axes, &status);
    for (const auto &[keyword, value] : cards) {
        std::string card = keyword;
        card.resize(8, ' ');
        card += "= " + value;
        fits_write_record(file, card.c_str(), &status);
    }
    std::vector<unsigned short> values;
    for (float v : image.pixels)
        values.push_back(static_cast<unsigned short>(std::nearbyint(v)));
    fits_write_img(file, TUSHORT, 1, static_cast<LONGLONG>(values.size()), values.data(), &status);
    fits_close_file(file, &status);
    check(status, "write " + path);
}

void writeFitsTableOnly(const std::string &path) {
    std::filesystem::remove(path);
    fitsfile *file = nullptr;
    int status = 0;
    fits_create_file(&file, path.c_str(), &status);
    // An empty primary and a binary table "STARS" of two rows in one float column, so the file
    // holds no image anywhere.
    fits_create_img(file, FLOAT_IMG, 0, nullptr, &status);
    char name[] = "FLUX", format[] = "1E";
    char *names[] = {name}, *formats[] = {format};
    fits_create_tbl(file, BINARY_TBL, 2, 1, names, formats, nullptr, "STARS", &status);
    float flux[2] = {1.0f, 2.0f};
    fits_write_col(file, TFLOAT, 1, 1, 1, 2, flux, &status);
    fits_close_file(file, &status);
    check(status, "write " + path);
}

namespace {

// The first HDU that holds an image, opened by the file's literal name (no extended
// syntax: folders named "[x]" or "a*b" are just names).
fitsfile *openFirstImage(const std::string &path) {
    fitsfile *file = nullptr;
    int status = 0;
    // fits_open_diskfile takes the path literally, with no bracket or wildcard syntax.
    fits_open_diskfile(&file, path.c_str(), READONLY, &status);
    check(status, "open " + path);
    int naxis = 0, type = 0;
    // Skips HDUs with no axes; stepping past the last HDU sets status, which ends the loop and
    // leads to the throw below.
    while (fits_get_img_dim(file, &naxis, &status) == 0 && naxis == 0)
        fits_movrel_hdu(file, 1, &type, &status);
    if (status != 0) {
        int closeStatus = 0;
        fits_close_file(file, &closeStatus);
        check(status, "find an image in " + path);
    }
    return file;
}

} // namespace

std::vector<double> readPixelsWithCfitsio(const std::string &path, int *width, int *height, int *bitpix) {
    fitsfile *file = openFirstImage(path);
    int status = 0;
    int type = 0, naxis = 0;
    long axes[3] = {0, 0, 0};
    // Up to three axes are read, but values holds width times height pixels, so a cube yields only
    // its first plane.
    fits_get_img_param(file, 3, &type, &naxis, axes, &status);
    std::vector<double> values(static_cast<std::size_t>(axes[0]) * static_cast<std::size_t>(axes[1]));
    int anyNull = 0;
    fits_read_img(file, TDOUBLE, 1, static_cast<LONGLONG>(values.size()), nullptr, values.data(), &anyNull, &status);
    fits_close_file(file, &status);
    check(status, "read " + path);
    // Each out-parameter is optional and filled only when given.
    if (width) *width = static_cast<int>(axes[0]);
    if (height) *height = static_cast<int>(axes[1]);
    if (bitpix) *bitpix = type;
    return values;
}

std::string readKeywordWithCfitsio(const std::string &path, const std::string &keyword) {
    fitsfile *file = openFirstImage(path);
    int status = 0;
    char value[FLEN_VALUE] = "";
    // The value field comes back as cfitsio gives it, with quotes kept on strings; a missing
    // keyword or failed read gives an empty string.
    fits_read_keyword(file, keyword.c_str(), value, nullptr, &status);
    int closeStatus = 0;
    fits_close_file(file, &closeStatus);
    return status == 0 ? std::string(value) : std::string();
}

} // namespace testfits
