/*
 * Joins the three version macros of the build with dots, e.g. 1, 1 and 13 give "1.1.13".
 */
#include "toolkit/Version.h"

QString programVersion() {
    return QStringLiteral("%1.%2.%3")
        .arg(MORVANE_VERSION_MAJOR)
        .arg(MORVANE_VERSION_MINOR)
        .arg(MORVANE_VERSION_REVISION);
}
