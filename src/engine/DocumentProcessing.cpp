/*
 * Each of these Document members raises the standard InvalidCall error with its own name as the
 * description, through notBuilt, and changes nothing.
 */
#include "Document.h"
#include "ErrorNumbers.h"

// Placeholder until the processing operations land.
namespace engine {
namespace {
// Takes the member name so that the error says which call was refused.
[[noreturn]] void notBuilt(const char *member) { throw standardError(err::InvalidCall, member); }
} // namespace
void Document::RemoveBadPixels(const std::string &, int) { notBuilt("RemoveBadPixels"); }
void Document::KernelFilter(int, std::optional<double>) { notBuilt("KernelFilter"); }
void Document::FlattenBackground() { notBuilt("FlattenBackground"); }
void Document::RemoveGradient() { notBuilt("RemoveGradient"); }
void Document::Flip() { notBuilt("Flip"); }
void Document::Mirror() { notBuilt("Mirror"); }
void Document::DoubleSize() { notBuilt("DoubleSize"); }
void Document::Resize(double, double) { notBuilt("Resize"); }
// DDP needs no return statement because notBuilt is marked noreturn and always throws.
bool Document::DDP(int, bool, bool, double, double, double) { notBuilt("DDP"); }
void Document::FFTFilter(int, const std::string &, const std::string &) { notBuilt("FFTFilter"); }
void Document::UnsharpMask(int, double, bool, double) { notBuilt("UnsharpMask"); }
} // namespace engine
