#pragma once

#include "engine/automation/AutomationObject.h"
#include "engine/core/ErrorNumbers.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class ParameterStore;

/// Creates automation objects by class name ("MaxIm.Application", "MaxIm.Document",
/// "Scrubber.Plugin", ...). Tests remove a class to simulate a missing installation, or
/// register a recording fake under the same name.
class ObjectRegistry {
public:
    using Factory = std::function<std::shared_ptr<AutomationObject>()>;

    void registerClass(const std::string &className, Factory factory);
    void removeClass(const std::string &className);

    /// Raises 429 "Can't create object" for a class that is not registered.
    std::shared_ptr<AutomationObject> createObject(const std::string &className) const;

    /// createObject, typed; an object of another type is also a 429.
    template <class T>
    std::shared_ptr<T> create(const std::string &className) const {
        auto typed = std::dynamic_pointer_cast<T>(createObject(className));
        if (!typed)
            throw standardError(err::CantCreateObject, className);
        return typed;
    }

private:
    std::map<std::string, Factory> factories_;
};

/// A registry with the engine's own classes: one shared application object (every
/// "MaxIm.Application" creation returns it, as a single-instance server does), documents
/// attached to that application, and the plug-ins. The Quillon plug-in keeps its parameters
/// in `quillonStore` when there is one.
ObjectRegistry standardRegistry(std::shared_ptr<ParameterStore> quillonStore = nullptr);

} // namespace engine
