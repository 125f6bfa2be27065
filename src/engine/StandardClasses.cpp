#include "Application.h"
#include "ObjectRegistry.h"
#include "ScrubberPlugin.h"

namespace engine {

ObjectRegistry standardRegistry() {
    ObjectRegistry registry;
    auto application = std::make_shared<Application>();
    registry.registerClass("MaxIm.Application", [application] { return application; });
    registry.registerClass("MaxIm.Document", [application] { return application->newDocument(); });
    registry.registerClass("Scrubber.Plugin", [] { return std::make_shared<ScrubberPlugin>(); });
    return registry;
}

} // namespace engine
