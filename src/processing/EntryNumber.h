#pragma once

#include <QString>

#include <optional>

class QLineEdit;

/// An option entry read once as a number (the program's one numeric test,
/// numbers::toNumber), for the steps that quote a value and then pass it on.
struct EntryNumber {
    QString control;              // the entry's control name
    QString text;                 // the text as it was read
    std::optional<double> value;  // the number, when the text is one

    /// The number in the system's format, or the text as typed when it is no number.
    QString shown() const;
    /// The number; a text that is no number raises AutomationError 13 naming the control
    /// and its text.
    double required() const;
};

EntryNumber readEntry(const QLineEdit &entry);
