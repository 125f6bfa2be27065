#pragma once

#include <QString>

/// The running version as major "." minor "." revision, without leading zeros ("1.1.13"),
/// from the project version the build was configured with.
QString programVersion();
