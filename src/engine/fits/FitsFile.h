#pragma once

#include "engine/core/Image.h"
#include "engine/fits/FitsHeader.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

/// Reads the first image of a FITS file: the primary HDU, or the first IMAGE extension
/// when the primary HDU is empty (its header then includes the primary's cards, see
/// FitsHeader::inheritFrom). Plain or gzip-compressed files, any BITPIX; BSCALE and BZERO
/// are applied; float pixels keep NaN and +-Inf. A 3-D cube gives its first plane (the
/// header then says so in a HISTORY card), except a colour image of three planes (NAXIS3 =
/// 3: red, green, blue), whose planes readPlanes gives. Axes that do not fit the file are refused
/// before anything is allocated.
/// Every failure is an AutomationError naming the file: 53 missing, err::NotFits,
/// err::BadFits (truncated or malformed), err::NoImage.
class FitsImageReader {
public:
    explicit FitsImageReader(const std::string &path);
    ~FitsImageReader();
    FitsImageReader(FitsImageReader &&) noexcept;
    FitsImageReader &operator=(FitsImageReader &&) noexcept;

    int width() const;
    int height() const;
    /// 3 for a colour image (NAXIS3 = 3), else 1.
    int planeCount() const;
    const FitsHeader &header() const;

    /// Reads rows [firstRow, firstRow + rowCount) of a plane into out (rowCount * width floats).
    /// Several threads may read one reader at once.
    void readRows(int firstRow, int rowCount, float *out, int plane = 0) const;

    /// Reads the whole of plane 0 (a colour image's red), on all cores.
    Image readImage() const;
    /// Reads every plane: one, or red, green and blue.
    std::vector<Image> readPlanes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Writes an image as 16-bit unsigned FITS (BITPIX 16, BZERO 32768), each pixel rounded
/// to the nearest whole number and clipped to 0..65535, followed by the header's cards and
/// the display limits as CBLACK and CWHITE. The file is written under a temporary name
/// in the same folder and renamed over the target only when complete, so a failed save
/// never damages an existing file. NaN is stored as 0; when pixels are blank, negative or
/// above 65535 a HISTORY card says how many. A read-only target is refused. Failures raise
/// 75 naming the file.
void writeFits16(const std::string &path, const Image &image, const FitsHeader &header,
                 double displayBlack, double displayWhite);
/// The planes of a document, all of one size: one is written as above, three (red, green,
/// blue) as a colour image with NAXIS3 = 3. Another count raises 5.
void writeFits16(const std::string &path, const std::vector<const Image *> &planes, const FitsHeader &header,
                 double displayBlack, double displayWhite);

/// Writes an image as 32-bit floating-point FITS (BITPIX -32), every value as it is (NaN
/// stays NaN), with the header's cards and the display limits, safely as writeFits16 does.
void writeFitsFloat(const std::string &path, const Image &image, const FitsHeader &header,
                    double displayBlack, double displayWhite);
/// One plane or three, as writeFits16 takes them.
void writeFitsFloat(const std::string &path, const std::vector<const Image *> &planes, const FitsHeader &header,
                    double displayBlack, double displayWhite);

/// True when writeFits16 would store every pixel exactly: whole numbers from 0 to 65535.
/// Rewriting a frame in place is safe only then.
bool survivesSixteenBitSave(const Image &image);

} // namespace engine
