#pragma once

#include <QString>
#include <QStringList>

class Program;

/// Shows the file's header cards in the header viewer, modal; empty when the file is missing.
void showFitsHeader(Program &program, const QString &path);

/// Where reading a header without END stops: far beyond any real header (1000 FITS blocks),
/// and short of loading a large file that is no FITS file into the header viewer.
inline constexpr int kMaxHeaderCards = 36000;

/// The file's header read directly in 80-byte cards (Latin-1), up to and including the END
/// card, or to the end of the file or kMaxHeaderCards when there is none; a short last piece
/// is kept as it is. Empty when the file cannot be read.
QStringList readHeaderCards(const QString &path);
