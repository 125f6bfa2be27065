/*
 * Checks the object registry that creates automation objects by class name. A registered factory
 * replaces the standard one, and a removed, unknown or wrongly typed class raises 429 naming the
 * class. The standard registry hands out a single shared application whose document list holds
 * each document the registry creates.
 */
#include "engine/automation/Application.h"
#include "engine/automation/ObjectRegistry.h"

#include <gtest/gtest.h>

using engine::AutomationError;
using engine::ObjectRegistry;

namespace {

// Records the paths it is asked to open instead of reading any file.
class RecordingDocument : public engine::Document {
public:
    void OpenFile(const std::string &path) override { opened.push_back(path); }
    std::vector<std::string> opened;
};

/// The error number and description a creation raises, or 0 and "" when it succeeds.
std::pair<int, std::string> creationError(const ObjectRegistry &registry, const std::string &className) {
    // Returns 0 and an empty description when creation raises nothing.
    try {
        registry.createObject(className);
    } catch (const AutomationError &error) {
        return {error.number(), error.description()};
    }
    return {0, ""};
}

} // namespace

TEST(ObjectRegistry, RegisteredFakeIsWhatCreationReturns) {
    ObjectRegistry registry = engine::standardRegistry();
    auto fake = std::make_shared<RecordingDocument>();
    // The factory returns the same fake on every call, so the test can compare pointers.
    registry.registerClass("MaxIm.Document", [fake] { return fake; });

    const auto document = registry.create<engine::Document>("MaxIm.Document");
    document->OpenFile("/data/a.fit");
    EXPECT_EQ(document, fake);
    EXPECT_EQ(fake->opened, std::vector<std::string>{"/data/a.fit"});
}

TEST(ObjectRegistry, MissingClassesRaise429NamingTheClass) {
    ObjectRegistry registry = engine::standardRegistry();
    // Removing a standard class makes its creation raise as an unknown one would.
    registry.removeClass("Scrubber.Plugin");

    EXPECT_EQ(creationError(registry, "Scrubber.Plugin"),
              (std::pair<int, std::string>{429, "Can't create object: Scrubber.Plugin"}));
    EXPECT_EQ(creationError(registry, "No.Such.Class").first, 429);
    EXPECT_EQ(creationError(registry, "MaxIm.Document").first, 0);
    try {
        // Asking for a document under the application's class raises 429 rather than handing back
        // a null pointer.
        registry.create<engine::Document>("MaxIm.Application");
        ADD_FAILURE() << "an application passed for a document";
    } catch (const AutomationError &error) {
        EXPECT_EQ(error.number(), 429);
    }
}

TEST(ObjectRegistry, StandardClassesShareOneApplicationThatListsTheDocuments) {
    const ObjectRegistry registry = engine::standardRegistry();
    const auto application = registry.create<engine::Application>("MaxIm.Application");
    // A second creation returns the same application.
    EXPECT_EQ(registry.create<engine::Application>("MaxIm.Application"), application);

    const auto first = registry.create<engine::Document>("MaxIm.Document");
    const auto second = registry.create<engine::Document>("MaxIm.Document");
    EXPECT_NE(first, second);
    // Documents made through the registry join the shared application's list in creation order.
    EXPECT_EQ(application->Documents().Count(), 2);
    EXPECT_EQ(application->Documents().Item(0), first);
}
