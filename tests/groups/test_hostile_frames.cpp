// Odd and hostile files chosen with Add Dark: each is listed, the header checks read what
// header there is, and every message names the file it is about; nothing crashes.
#include "GroupEditingFixture.h"

#include "fits/HostileFiles.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using HostileFrames = GroupEditingTest;

TEST_F(HostileFrames, AddListsEachAndItsMessagesNameIt) {
    const QString good = writeFrame("good dark.fit", "DARK", "-20", "300", 100);
    const engine::Image sample = testfits::makeImage(8, 6, [](int x, int y) { return 100 + x + 2 * y; });
    editor().show();
    for (const auto &file : hostilefiles::table(sample)) {
        SCOPED_TRACE(file.name);
        const QString path = frames + QString::fromStdString(file.name);
        file.write(path.toStdString());
        // A loaded group: its fields are not filled from the frames.
        editor().Text1->setText("-20");
        editor().Text2->setText("300");

        // Alone: the engine reads it first; a file it refuses ends the press without a message.
        editor().List2->clear();
        t.dialogs.messages.clear();
        t.dialogs.openFilesAnswers.push_back(QStringList{path});
        editor().Command2->click();
        EXPECT_EQ(entries(*editor().List2), QStringList{path});
        if (file.error == 0) {
            EXPECT_FALSE(t.dialogs.messages.empty()) << "its image type is missing";
        } else {
            EXPECT_TRUE(t.dialogs.messages.empty()) << t.dialogs.lastMessage().toStdString();
        }
        for (const QString &message : t.dialogs.messageTexts())
            EXPECT_TRUE(message.contains(path)) << message.toStdString();

        // First of a selection: its header cards are read directly and found incomplete.
        editor().List2->clear();
        t.dialogs.messages.clear();
        t.dialogs.openFilesAnswers.push_back(QStringList{path, good});
        editor().Command2->click();
        EXPECT_EQ(entries(*editor().List2), QStringList({path, good}));
        ASSERT_FALSE(t.dialogs.messages.empty());
        EXPECT_TRUE(t.dialogs.messageTexts().first().startsWith("The first image loaded\r\n\r\n'" + path + "'"))
            << t.dialogs.messageTexts().first().toStdString();
        for (const QString &message : t.dialogs.messageTexts())
            EXPECT_TRUE(message.contains(path) || message.contains(good)) << message.toStdString();
    }
}

} // namespace
