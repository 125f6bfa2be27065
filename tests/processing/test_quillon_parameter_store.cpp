#include "TestProgram.h"

#include "engine/automation/Document.h"
#include "engine/plugins/QuillonPlugin.h"
#include "forms/BloomRemovalWindow.h"
#include "processing/BloomSettings.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// What the plug-in keeps with saveSettings is what the bloom removal window reads, and the
// next plug-in object starts from it.
TEST(QuillonParameterStore, ThePluginKeepsItsParametersWhereTheWindowReadsThem) {
    TestProgram t;
    t.prepareWithoutStartup();
    const auto plugin = t.registry.create<engine::QuillonPlugin>("Quillon.Plugin");
    plugin->saveSettings = true;
    plugin->starAdjustment = 2500;
    plugin->iterations = 3;
    const auto document = t.registry.create<engine::Document>("MaxIm.Document");
    document->assign(engine::Image(32, 32, 1000.0f), {});
    plugin->quillonize(*document);

    EXPECT_EQ(t.settings.getSetting(kQuillonApplication, "Resume", "txtStarAdjust", "?"), "2500");
    EXPECT_DOUBLE_EQ(t.registry.create<engine::QuillonPlugin>("Quillon.Plugin")->iterations, 3);
    getBloomSettings(*t.program);
    EXPECT_EQ(t.program->frmBloomRemoval->txtBloomIterations->text(), "3");
}

} // namespace
