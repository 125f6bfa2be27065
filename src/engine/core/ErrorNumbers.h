#pragma once

#include "engine/core/AutomationError.h"

#include <string>

namespace engine {

/// Every error number the engine raises. The fixed numbers keep their automation meaning;
/// the engine's own failures count from 1000.
namespace err {
constexpr int InvalidCall = 5;          // unknown code or argument
constexpr int Overflow = 6;             // value too large for its type
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;        // text that is not a number where one is needed
constexpr int FileNotFound = 53;
constexpr int PathFileAccess = 75;      // file cannot be read, written or deleted
constexpr int ObjectNotSet = 91;        // member used on no document
constexpr int CantCreateObject = 429;   // class name not registered
constexpr int Calibration = 65535;      // calibration cannot be applied (description says why)

constexpr int NotFits = 1000;           // file is not a FITS file
constexpr int BadFits = 1001;           // FITS file truncated or malformed
constexpr int NoImage = 1002;           // FITS file holds no image
constexpr int NoMatchingFiles = 1003;   // a combine pattern matched no file
constexpr int NoAlignment = 1004;       // alignment found no solution
constexpr int BadPixelMap = 1005;       // a bad-pixel map cannot be read
constexpr int FrameSizeMismatch = 1006; // frames to combine differ in size
} // namespace err

/// The standard description of a fixed error number ("File not found" for 53).
std::string standardDescription(int number);

/// An error with its standard description.
AutomationError standardError(int number);

/// An error with its standard description followed by detail, e.g. "File not found: /data/a.fit".
AutomationError standardError(int number, const std::string &detail);

} // namespace engine
