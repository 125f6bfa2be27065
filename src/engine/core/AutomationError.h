#pragma once

#include <stdexcept>
#include <string>

namespace engine {

/// The one failure type of the engine: an automation error number and its description.
/// Callers quote both exactly in their messages ("Error #" + number + ": " + description).
class AutomationError : public std::runtime_error {
public:
    AutomationError(int number, std::string description)
        : std::runtime_error(description), number_(number), description_(std::move(description)) {}

    int number() const { return number_; }
    const std::string &description() const { return description_; }

private:
    int number_;
    std::string description_;
};

} // namespace engine
