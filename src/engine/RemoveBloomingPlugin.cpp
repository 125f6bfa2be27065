#include "RemoveBloomingPlugin.h"
#include "ErrorNumbers.h"

// Placeholder until bloom removal lands.
namespace engine {
bool RemoveBloomingPlugin::RemoveBlooms(double, int, int, int &, Document &) {
    throw standardError(err::InvalidCall, "RemoveBlooms");
}
} // namespace engine
