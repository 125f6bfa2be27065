#pragma once

#include "groups/LightHeader.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class Program;

/// One group of the library as the matching sees it: the values of its name, its dark
/// scaling, its flats' filter, and what it holds.
struct LibraryGroup {
    QString name;      // the group line's name; masters are named after it
    QString fileName;  // the group file in the home folder
    QString temperatureText, binText, exposureText; // the name's fields as written
    std::optional<double> temperature, exposure;    // those fields as numbers
    int xbin = 0, ybin = 0;                         // from "2x2" or "2"; 0 when the text is neither
    int scaleType = 0;                              // 0 none, 1 duration, 2 duration/temperature, 3 manual
    QString flatFilter;                             // FILTER of the first flat, else of the master flat
    std::optional<bool> colourFlats;                // those flats are raw colour mosaics; unknown without flats
    std::array<int, 3> frameCounts{};               // bias, dark, flat frames listed
    std::array<QDateTime, 3> masterDates;           // when each master was written; invalid when none

    /// Duration and duration/temperature scaling scale the dark to any exposure.
    bool scalesDark() const { return scaleType == 1 || scaleType == 2; }
    /// The date of the newest master; invalid when the group has none.
    QDateTime newestMaster() const;
};

/// The groups of the main window's group list, in its order. A file that cannot be read is
/// left out.
std::vector<LibraryGroup> readLibrary(const Program &program);

/// The group a light takes, or why none does.
struct GroupMatch {
    std::optional<std::size_t> group; // index into the library
    QString why;      // "bin 1, -19.8 C for -20, 300 s, filter Ha"
    QString problem;  // "no group with bin 2"; empty when a group matched
};

/// Chooses the group for a light: bin mode equal; temperature within `tolerance` degrees;
/// the flats' filter equal to the light's (letter case ignored) unless either has none;
/// colour (Bayer) flats for a colour light, monochrome ones for a monochrome light;
/// exposure equal within 1 %, else the nearest exposure of a group that scales its dark.
/// Ties go to the closest temperature, then to the newest masters. A light whose header
/// names a calibration frame, or that states no temperature or exposure, matches nothing.
GroupMatch matchGroup(const LightHeader &light, const std::vector<LibraryGroup> &library, double tolerance);

/// The light's type as a table shows it: the header's word, or "LIGHT" when it has none.
QString imageTypeText(const LightHeader &light);
