#pragma once

namespace engine {

/// Base of every object that the registry creates by class name.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
};

} // namespace engine
