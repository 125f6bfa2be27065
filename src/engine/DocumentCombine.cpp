#include "Document.h"
#include "ErrorNumbers.h"

// Placeholder until alignment and combining land.
namespace engine {
void Document::CombineImages(int, bool, int, bool) { throw standardError(err::InvalidCall, "CombineImages"); }
void Document::CombineFiles(const std::string &, int, bool, int, bool) {
    throw standardError(err::InvalidCall, "CombineFiles");
}
} // namespace engine
