/*
 * Tests makeBadPixelMapFromDark. It asks for a dark through the open-files dialog and finds its
 * hot pixels. It writes them to a map file in mapFolder named after the map chosen in Combo1, with
 * Map1.map used when "None" is chosen, and then reports the count. Another test checks that an
 * existing map is replaced only after a Yes and that a dark that cannot be read leaves the map
 * unchanged.
 */
#include "TestProgram.h"

#include "engine/automation/Document.h"
#include "engine/automation/ObjectRegistry.h"
#include "fits/SyntheticFits.h"
#include "forms/ProcessingWindow.h"
#include "processing/BadPixelMapCommand.h"

#include <QComboBox>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a comparison fails instead of
// throwing.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A dark with noise-free structure and three hot pixels.
QString writeDark(TestProgram &t) {
    const QString path = t.path("master_DARK.fit");
    // The background varies from 300 to 304 through (x*7+y*3) % 5. The three pixels at 9000 are
    // the only outliers, matching the "3 hot pixels" the message expects.
    testfits::writeFits(path.toStdString(), testfits::makeImage(24, 16, [](int x, int y) {
                            if ((x == 3 && y == 4) || (x == 20 && y == 1) || (x == 7 && y == 15))
                                return 9000.0;
                            return 300.0 + (x * 7 + y * 3) % 5;
                        }));
    return path;
}

TEST(BadPixelMapCommand, HotPixelsOfTheChosenDarkBecomeTheChosenMapWhichTheNextRunRepairs) {
    TestProgram t;
    t.prepareWithoutStartup();
    const QString dark = writeDark(t);
    struct Case { const char *chosen, *file; };
    // With "None" chosen the map goes to Map1.map, while a named choice such as Map3 is written
    // under its own name.
    for (const Case &c : {Case{"None", "Map1.map"}, Case{"Map3", "Map3.map"}}) {
        SCOPED_TRACE(c.chosen);
        t.dialogs.messages.clear();
        t.program->frmProcess->Combo1->setCurrentText(QString::fromLatin1(c.chosen));
        // Each queued answer is taken by the next open-files prompt, so each run needs one pushed.
        t.dialogs.openFilesAnswers.push_back(QStringList{dark});
        makeBadPixelMapFromDark(*t.program);
        const QString map = mapFolder(*t.program) + QString::fromLatin1(c.file);
        EXPECT_EQ(t.dialogs.messageTexts(),
                  QStringList{"3 hot pixels of " + dark + " were written to " + map + ". Choose \"" +
                              QString(c.file).chopped(4) + "\" as the bad-pixel map in the processing options to "
                              "repair them."});
    }
    // The map repairs a light through the engine's own lookup.
    const auto light = t.registry.create<engine::Document>("MaxIm.Document");
    light->assign(testfits::makeImage(24, 16, [](int x, int y) { return x == 20 && y == 1 ? 60000.0 : 1000.0; }), {});
    light->RemoveBadPixels("Map1", 1);
    EXPECT_EQ(light->imageArray().at(20, 1), 1000.0f);
}

TEST(BadPixelMapCommand, AnExistingMapIsReplacedOnlyWhenTheUserAgrees) {
    TestProgram t;
    t.prepareWithoutStartup();
    const QString dark = writeDark(t);
    QDir().mkpath(mapFolder(*t.program));
    const QString map = mapFolder(*t.program) + "Map1.map";
    QFile file(map);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# kept\n1 1\n");
    file.close();

    t.dialogs.openFilesAnswers.push_back(QStringList{dark});
    t.dialogs.questionAnswers.push_back(MessageAnswer::No);
    makeBadPixelMapFromDark(*t.program);
    EXPECT_EQ(readAll(map), "# kept\n1 1\n");
    ASSERT_EQ(t.dialogs.messages.size(), 1u);
    // The replace question defaults to No, and answering No keeps the old file byte for byte.
    EXPECT_EQ(t.dialogs.messages[0].defaultButton, MessageAnswer::No);

    // Even with Yes queued, a dark path that does not exist ends in a message naming that file and
    // leaves the map as it was.
    t.dialogs.openFilesAnswers.push_back(QStringList{t.path("missing.fit")});
    t.dialogs.questionAnswers.push_back(MessageAnswer::Yes);
    makeBadPixelMapFromDark(*t.program);
    EXPECT_EQ(readAll(map), "# kept\n1 1\n") << "a dark that cannot be read leaves the map alone";
    EXPECT_TRUE(t.dialogs.lastMessage().contains("missing.fit")) << t.dialogs.lastMessage().toStdString();
}

} // namespace
