#include "QuillonPlugin.h"
#include "ErrorNumbers.h"

// Placeholder until bloom removal lands.
namespace engine {
void QuillonPlugin::quillonize(Document &) { throw standardError(err::InvalidCall, "quillonize"); }
} // namespace engine
