#pragma once

#include <optional>
#include <string>

namespace engine {

/// Where a plug-in keeps its parameters between objects: one text per key. The program
/// supplies a store backed by its settings file; the engine itself stores nothing.
class ParameterStore {
public:
    virtual ~ParameterStore() = default;
    /// The stored text, or nullopt when the key has none.
    virtual std::optional<std::string> read(const std::string &key) const = 0;
    virtual void write(const std::string &key, const std::string &value) = 0;
};

} // namespace engine
