#pragma once

#include "RecordingEngine.h"
#include "TestProgram.h"

#include "app/Startup.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/ProcessingWindow.h"
#include "processing/ProcessingApplier.h"
#include "state/StatusLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

/// A program with its options at their defaults (settings loaded from an empty store and
/// validated), recording plug-ins, and a recording image "M42_001.fit". The status log
/// holds "log:" before the applier runs, so `pieces()` is what the applier appended.
struct ApplierFixture {
    explicit ApplierFixture(bool quillonSaveSettings = false) {
        t.prepareWithoutStartup();
        setGlobalVariables(program);
        t.dialogs.messages.clear();
        registerRecordingPlugins(t.registry, calls, quillonSaveSettings);
        statuslog::set(program, QStringLiteral("log:"));
    }

    void apply() { applyProcessingOptions(program, *document); }
    QString pieces() const { return statuslog::text(program).mid(4); }

    TestProgram t;
    Program &program = *t.program;
    ProcessingWindow &process = *program.frmProcess;
    BloomRemovalWindow &bloom = *program.frmBloomRemoval;
    std::shared_ptr<EngineCalls> calls = std::make_shared<EngineCalls>();
    std::shared_ptr<RecordingProcessingDocument> document =
        std::make_shared<RecordingProcessingDocument>(calls, "M42_001.fit");
};

using Calls = std::vector<std::string>;
