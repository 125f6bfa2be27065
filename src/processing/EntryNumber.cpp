/*
 * Reads a line edit once into its control name, raw text and parsed number. The number can then be
 * shown for display, or required, in which case text that is no number raises a type-mismatch
 * error naming the control.
 */
#include "processing/EntryNumber.h"

#include "engine/core/ErrorNumbers.h"
#include "state/NumberFormat.h"

#include <QLineEdit>

QString EntryNumber::shown() const {
    return value ? numbers::toText(*value) : text;
}

double EntryNumber::required() const {
    if (!value)
        throw engine::standardError(engine::err::TypeMismatch,
                                    ("the entry " + control + " holds \"" + text + "\", which is not a number")
                                        .toStdString());
    return *value;
}

EntryNumber readEntry(const QLineEdit &entry) {
    return {entry.objectName(), entry.text(), numbers::toNumber(entry.text())};
}
