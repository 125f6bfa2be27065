/*
 * Tests setOption on radio buttons in two setups: plain auto-exclusive buttons sharing one parent,
 * and buttons in a QButtonGroup. Qt on its own refuses to uncheck the one checked button of an
 * exclusive set. These tests expect setOption to clear it anyway and to leave exclusivity working
 * afterwards. It must also emit toggled for a disabled button.
 */
#include "toolkit/OptionButtons.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>

namespace {

/// Three option buttons in one frame, optionally also in a QButtonGroup.
struct OptionGroup {
    // The buttons are children of frame, which deletes them; auto-exclusivity applies among
    // buttons that share one parent.
    explicit OptionGroup(bool withButtonGroup) {
        for (auto &button : buttons) {
            button = new QRadioButton(&frame);
            if (withButtonGroup)
                group.addButton(button);
        }
    }
    // Reads the three check states in button order, to compare with a State literal.
    std::array<bool, 3> state() const {
        return {buttons[0]->isChecked(), buttons[1]->isChecked(), buttons[2]->isChecked()};
    }
    QWidget frame;
    QButtonGroup group;
    std::array<QRadioButton *, 3> buttons{};
};

} // namespace

TEST(OptionButtons, SelectingOneDeselectsTheOthersAndAGroupMayHaveNoneSelected) {
    for (const bool withButtonGroup : {false, true}) {
        SCOPED_TRACE(withButtonGroup ? "button group" : "auto-exclusive");
        OptionGroup options(withButtonGroup);
        using State = std::array<bool, 3>;

        setOption(*options.buttons[1], true);
        EXPECT_EQ(options.state(), (State{false, true, false}));
        setOption(*options.buttons[2], true);
        EXPECT_EQ(options.state(), (State{false, false, true}));
        // This is the case a plain setChecked(false) would ignore.
        setOption(*options.buttons[2], false); // the only selected one
        EXPECT_EQ(options.state(), (State{false, false, false}));
        setOption(*options.buttons[0], false); // already clear
        EXPECT_EQ(options.state(), (State{false, false, false}));

        // Exclusivity is back afterwards: selecting still deselects the others.
        setOption(*options.buttons[0], true);
        // Plain setChecked, not setOption: button 0 must be cleared by Qt's own exclusivity, which
        // proves it was restored.
        options.buttons[1]->setChecked(true);
        EXPECT_EQ(options.state(), (State{false, true, false}));
        // Exclusivity lives on the group when there is one, and on each button otherwise.
        EXPECT_EQ(withButtonGroup ? options.group.exclusive() : options.buttons[1]->autoExclusive(), true);
    }
}

TEST(OptionButtons, DeselectingReportsTheChangeAndWorksOnDisabledButtons) {
    OptionGroup options(false);
    options.buttons[0]->setChecked(true);
    options.buttons[0]->setEnabled(false);
    int toggles = 0;
    // Counts only switches to off, so the one expected toggle is the deselection itself.
    QObject::connect(options.buttons[0], &QRadioButton::toggled, [&](bool on) { toggles += on ? 0 : 1; });
    setOption(*options.buttons[0], false);
    EXPECT_FALSE(options.buttons[0]->isChecked());
    EXPECT_EQ(toggles, 1);
}
