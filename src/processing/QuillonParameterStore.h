#pragma once

#include "engine/plugins/ParameterStore.h"

class SettingsStore;

/// The Quillon plug-in's own keeping of its parameters: the "Veltrane Quillon" settings
/// application, section "Resume", the same keys the bloom removal window reads, so what the
/// plug-in stores with saveSettings is what the window shows at the next start.
class QuillonParameterStore : public engine::ParameterStore {
public:
    explicit QuillonParameterStore(SettingsStore &settings) : settings_(settings) {}
    std::optional<std::string> read(const std::string &key) const override;
    void write(const std::string &key, const std::string &value) override;

private:
    SettingsStore &settings_;
};
