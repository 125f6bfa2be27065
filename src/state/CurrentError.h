#pragma once

#include <QString>

/// An error as the program reports it: "Error #" + number + ": " + description.
struct ReportedError {
    int number = 0;
    QString description;
};

/// The error being handled, for use inside a catch block: an engine AutomationError keeps
/// its number and description; running out of memory is 7 "Out of memory"; any other
/// failure is 51 "Internal error" with what is known of it, so that it is reported like
/// the others instead of ending the program.
ReportedError currentError();
