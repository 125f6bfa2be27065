#include "Application.h"
#include "ObjectRegistry.h"
#include "QuillonPlugin.h"
#include "RemoveBloomingPlugin.h"
#include "ScrubberPlugin.h"

namespace engine {

// Builds the registry mapping automation class names to factories. All of them share one
// Application instance, so every document the document class name creates is listed in that
// application's collection.
ObjectRegistry standardRegistry() {
    ObjectRegistry registry;
    auto application = std::make_shared<Application>();
    // Each request for the application returns this same instance rather than a new one.
    registry.registerClass("MaxIm.Application", [application] { return application; });
    registry.registerClass("MaxIm.Document", [application] { return application->newDocument(); });
    // Each plugin request builds a new object.
    registry.registerClass("Scrubber.Plugin", [] { return std::make_shared<ScrubberPlugin>(); });
    registry.registerClass("Remove_Blooming.Plugin", [] { return std::make_shared<RemoveBloomingPlugin>(); });
    registry.registerClass("Quillon.Plugin", [] { return std::make_shared<QuillonPlugin>(); });
    return registry;
}

} // namespace engine
