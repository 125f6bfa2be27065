// Odd and hostile files as a user's disk holds them: each opens, or is refused with a
// numbered error that names the file; none crashes or allocates what the file cannot hold.
#include "TemporaryFolder.h"

#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "fits/HostileFiles.h"
#include "fits/SyntheticFits.h"

#include <gtest/gtest.h>

using engine::AutomationError;
using engine::Document;

TEST(HostileFiles, EachOpensOrIsRefusedWithAnErrorNamingIt) {
    const engine::Image ramp = testfits::makeImage(8, 6, [](int x, int y) { return x + 8 * y; });
    TemporaryFolder folder;
    for (const auto &file : hostilefiles::table(ramp)) {
        SCOPED_TRACE(file.name);
        const std::string path = folder.file(file.name);
        file.write(path);
        Document document;
        try {
            document.OpenFile(path);
            EXPECT_EQ(file.error, 0) << "opened";
            EXPECT_EQ(document.XSize(), file.width);
            EXPECT_EQ(document.YSize(), file.height);
            file.check(document, path);
        } catch (const AutomationError &error) {
            EXPECT_EQ(error.number(), file.error) << error.description();
            EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
        }
    }
}
