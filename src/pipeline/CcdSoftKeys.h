#pragma once

namespace engine { class Document; }
class Program;

/// Copies CCDSoft's "EXPOSURE" and "TEMPERAT" to "EXPTIME" and "CCD-TEMP" in an open
/// document when it has "EXPOSURE". Each failing call is reported in a message box and the
/// next one is still made; nothing is passed to the caller.
void convertCcdSoftKeys(Program &program, engine::Document &document);

/// The Tools command "Convert CCDSoft FITS headers": asks before rewriting anything, then
/// converts every selected input file that has "EXPOSURE", rewrites it in place through the
/// engine's safe save, and ends with a log line of the files checked and changed. A file that
/// cannot be opened, read or saved is reported by name and the next file is converted;
/// files without "EXPOSURE" are not rewritten, nor files whose pixels a 16-bit rewrite
/// would change (values that are not whole numbers from 0 to 65535), which are reported.
void convertCcdSoftFiles(Program &program);
