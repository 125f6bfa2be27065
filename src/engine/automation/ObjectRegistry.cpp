/*
 * Maps class names to factories; registering a name again replaces its factory. createObject calls
 * the factory on each creation and raises the can't-create error for an unknown name, an empty
 * factory or a null result.
 */
#include "engine/automation/ObjectRegistry.h"

namespace engine {

void ObjectRegistry::registerClass(const std::string &className, Factory factory) {
    factories_[className] = std::move(factory);
}

void ObjectRegistry::removeClass(const std::string &className) { factories_.erase(className); }

std::shared_ptr<AutomationObject> ObjectRegistry::createObject(const std::string &className) const {
    const auto found = factories_.find(className);
    std::shared_ptr<AutomationObject> object = found == factories_.end() || !found->second ? nullptr : found->second();
    if (!object)
        throw standardError(err::CantCreateObject, className);
    return object;
}

} // namespace engine
