/*
 * Maps the fixed automation error numbers to their standard descriptions and builds
 * AutomationError values from them, with or without a detail appended.
 */
#include "engine/core/ErrorNumbers.h"

namespace engine {

std::string standardDescription(int number) {
    switch (number) {
    case err::InvalidCall: return "Invalid procedure call or argument";
    case err::Overflow: return "Overflow";
    case err::OutOfMemory: return "Out of memory";
    case err::SubscriptOutOfRange: return "Subscript out of range";
    case err::TypeMismatch: return "Type mismatch";
    case err::FileNotFound: return "File not found";
    case err::PathFileAccess: return "Path/File access error";
    case err::ObjectNotSet: return "Object variable or With block variable not set";
    case err::CantCreateObject: return "Can't create object";
    // Numbers with no case here, among them Calibration (65535) and the engine's own from 1000,
    // get a generic text.
    default: return "Engine error " + std::to_string(number);
    }
}

AutomationError standardError(int number) {
    return AutomationError(number, standardDescription(number));
}

AutomationError standardError(int number, const std::string &detail) {
    // The detail follows a colon: standardError(1003, "a*.fit") describes itself as "Engine error
    // 1003: a*.fit".
    return AutomationError(number, standardDescription(number) + ": " + detail);
}

} // namespace engine
