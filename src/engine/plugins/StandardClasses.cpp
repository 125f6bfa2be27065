/*
 * Builds the registry that maps each scriptable class name to a factory. One Application is
 * created up front and shared: asking for the application returns it, and each document comes from
 * it. Each request for a plugin class makes a new plugin; Quillon plugins all share the given
 * parameter store.
 */
#include "engine/automation/Application.h"
#include "engine/automation/ObjectRegistry.h"
#include "engine/plugins/QuillonPlugin.h"
#include "engine/plugins/RemoveBloomingPlugin.h"
#include "engine/plugins/ScrubberPlugin.h"

namespace engine {

ObjectRegistry standardRegistry(std::shared_ptr<ParameterStore> quillonStore) {
    ObjectRegistry registry;
    auto application = std::make_shared<Application>();
    registry.registerClass("MaxIm.Application", [application] { return application; });
    registry.registerClass("MaxIm.Document", [application] { return application->newDocument(); });
    registry.registerClass("Scrubber.Plugin", [] { return std::make_shared<ScrubberPlugin>(); });
    registry.registerClass("Remove_Blooming.Plugin", [] { return std::make_shared<RemoveBloomingPlugin>(); });
    registry.registerClass("Quillon.Plugin", [quillonStore] { return std::make_shared<QuillonPlugin>(quillonStore); });
    return registry;
}

} // namespace engine
