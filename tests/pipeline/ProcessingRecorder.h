#pragma once

#include "NightFixture.h"

#include "engine/automation/Application.h"
#include "engine/automation/ObjectRegistry.h"

#include <memory>
#include <string>

/// A RecordingDocument that also records the processing steps the batch tests select,
/// "Flip <image>" and "DDP <image>", without changing the pixels.
class ProcessingRecordingDocument : public RecordingDocument {
public:
    ProcessingRecordingDocument(std::weak_ptr<engine::Application> application, std::shared_ptr<CallLog> log)
        : RecordingDocument(std::move(application), log), log_(std::move(log)) {}

    void Flip() override { log_->record("Flip " + DisplayName()); }
    bool DDP(int, bool, bool, double, double, double) override {
        log_->record("DDP " + DisplayName());
        return true;
    }

private:
    std::shared_ptr<CallLog> log_;
};

/// From here on the night's documents are ProcessingRecordingDocuments; returns their log.
inline std::shared_ptr<CallLog> recordProcessingCalls(Night &night) {
    auto log = std::make_shared<CallLog>();
    const auto application = night.test.registry.create<engine::Application>("MaxIm.Application");
    night.test.registry.registerClass("MaxIm.Document", [application, log] {
        auto document = std::make_shared<ProcessingRecordingDocument>(application, log);
        application->Documents().add(document);
        return document;
    });
    return log;
}
