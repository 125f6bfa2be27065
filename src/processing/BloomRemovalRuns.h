#pragma once

namespace engine { class Document; }
class Program;

/// The Starizona plug-in ("Remove_Blooming.Plugin") over the ticked passes of the bloom
/// removal window, in pass order, on one image in place. One plug-in object per image; a
/// missing plug-in is reported in the log and a message (once per image) and the passes are
/// skipped. Nothing else that fails inside the passes is reported: the failing pass is
/// skipped and the next one runs. Yields after the log's " bloom removal..." piece, before
/// each pass's call and after each pass, and returns at a yield that finds a cancel.
void runStarizonaPasses(Program &program, engine::Document &document);

/// The Quillon plug-in ("Quillon.Plugin") with the parameters of the bloom removal window,
/// on one image in place. Every failure (no plug-in, an entry that is no number, the plug-in's
/// own) reaches the caller.
void runQuillonPlugin(Program &program, engine::Document &document);
