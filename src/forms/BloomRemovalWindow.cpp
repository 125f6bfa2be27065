/*
 * Builds the modal bloom removal options dialog: the method choice on top, the two methods'
 * parameter groups side by side below it, and Done at the bottom right. The constructor builds
 * every group before connectRules, because the rules capture the member pointers that the create
 * functions fill in. connectRules ties the two method radio buttons to quillonControls and
 * starizonaControls. Selecting a method enables its own list and disables the other one. It also
 * keeps the four pass saturations equal while chkSatLinked is ticked. The title-only window flags
 * leave no close button, and the header's empty reject() ignores Escape.
 */
#include "forms/BloomRemovalWindow.h"

#include "toolkit/ControlStyle.h"
#include "toolkit/FormRows.h"
#include "toolkit/Version.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using formrows::check;
using formrows::entry;
using formrows::option;

namespace {

// The two limits whose captions offer a suggested value (nothing is suggested yet).
void markSuggestionCaption(QGridLayout &grid, int row) {
    // Needs a QLabel at column 0 of the given row, which is where the captions of createQuillon's
    // entries sit. On any other widget the cast gives null, so call this only after the row has
    // been filled. The caption turns bold at its own point size and shows a pointing hand.
    auto *caption = qobject_cast<QLabel *>(grid.itemAtPosition(row, 0)->widget());
    caption->setFont(controlstyle::boldFont(caption->font().pointSizeF()));
    caption->setCursor(Qt::PointingHandCursor);
    caption->setToolTip(QStringLiteral("Click to get a suggested value for this term."));
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons.
BloomRemovalWindow::BloomRemovalWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmBloomRemoval"));
    setWindowTitle(QStringLiteral("Bloom Removal Options"));
    setModal(true);

    auto *window = new QVBoxLayout(this);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it, and
    // it follows the contents if they change size.
    window->setSizeConstraint(QLayout::SetFixedSize);
    window->addWidget(createMethod());
    auto *halves = new QHBoxLayout;
    halves->addWidget(createQuillon());
    // AlignTop gives this group its own height at the top of the row, instead of stretching it to
    // fill the cell.
    halves->addWidget(createStarizona(), 0, Qt::AlignTop);
    window->addLayout(halves);

    Command1 = namedControl<QPushButton>(this, "Command1", QStringLiteral("Done"));
    // As the default button, Done takes Enter from anywhere in the dialog. Command3 gives up
    // auto-default below, so that focus on it cannot take Enter away.
    Command1->setDefault(true);
    window->addWidget(Command1, 0, Qt::AlignRight);
    // This call must come last: the rules read member pointers that the create functions set. Any
    // toggle emitted while the groups were built came before the connections existed, so it
    // reached no rule.
    connectRules();
}

// Returns nineteen controls: every entry and check box made by createQuillon, plus Command3.
// lblVersion, the icon, the captions and the note are not listed, so they keep their state under
// either method.
QList<QWidget *> BloomRemovalWindow::quillonControls() const {
    return {txtBloomLimit, txtStarLimit,  txtFillDistance, txtBloomIterations, txtNoiseFactor, Command3,
            chkFixTopBottom, chkFuzzy,    chkAuto,         chkRegistry,        txtStarSize,    txtBloomIncrement,
            txtStarAdjust,   txtLeftAdjust, txtRightAdjust, chkRotate,         chkNoStars,     txtMinStarSize,
            txtStarFactor};
}

// Returns eighteen controls: each pass's check box and its three entries, plus chkSatLinked and
// chkAutoBloomRemoval. The pass frames themselves are not listed and stay enabled.
QList<QWidget *> BloomRemovalWindow::starizonaControls() const {
    return {chkEnable1, chkEnable2, chkEnable3, chkEnable4, txtSat1,   txtSat2,  txtSat3,   txtSat4,
            txtLen1,    txtLen2,    txtLen3,    txtLen4,    txtWidth1, txtWidth2, txtWidth3, txtWidth4,
            chkSatLinked, chkAutoBloomRemoval};
}

// Index i is pass i + 1, matching the number in each box's name.
QList<QCheckBox *> BloomRemovalWindow::passBoxes() const {
    return {chkEnable1, chkEnable2, chkEnable3, chkEnable4};
}

void BloomRemovalWindow::connectRules() {
    // Enables one list and disables the other. The two lists share no control, so the order of the
    // two loops does not matter.
    const auto chooseMethod = [](const QList<QWidget *> &enabled, const QList<QWidget *> &disabled) {
        for (QWidget *control : enabled)
            control->setEnabled(true);
        for (QWidget *control : disabled)
            control->setEnabled(false);
    };
    // Switching method sends toggled(false) to the old radio button and toggled(true) to the new
    // one. Acting only on true applies each switch once.
    connect(optBuiltIn, &QRadioButton::toggled, this, [this, chooseMethod](bool selected) {
        if (selected)
            chooseMethod(quillonControls(), starizonaControls());
    });
    connect(optStarizona, &QRadioButton::toggled, this, [this, chooseMethod](bool selected) {
        if (selected)
            chooseMethod(starizonaControls(), quillonControls());
    });

    // Linked levels: a saturation typed into one pass goes into the other three. An entry
    // that already holds the text is left alone, so the change does not echo back.
    const QList<QLineEdit *> saturations = {txtSat1, txtSat2, txtSat3, txtSat4};
    // Each of the four entries gets its own handler over the same list. Typing 40000 into txtSat2
    // sets txtSat1, whose own handler then sets txtSat3, whose handler in turn sets txtSat4. When
    // control returns, every entry already reads 40000, so nothing more is set. While chkSatLinked
    // is clear the entries stay independent, and ticking it does not align them until the next
    // edit.
    for (QLineEdit *changed : saturations)
        connect(changed, &QLineEdit::textChanged, this, [this, saturations](const QString &text) {
            if (!chkSatLinked->isChecked())
                return;
            for (QLineEdit *other : saturations)
                if (other->text() != text)
                    other->setText(text);
        });
}

QGroupBox *BloomRemovalWindow::createMethod() {
    // Both radio buttons end up as children of this box, so Qt's auto-exclusivity lets only one of
    // them be checked at a time.
    auto *box = new QGroupBox(QStringLiteral("Select Bloom removal method"), this);
    auto *grid = new QGridLayout(box);
    optBuiltIn = option(*grid, 0, 0, "optBuiltIn", QStringLiteral("Quillon"), true);
    optStarizona = option(*grid, 0, 1, "optStarizona", QStringLiteral("Starizona Utility"));
    return box;
}

QGroupBox *BloomRemovalWindow::createQuillon() {
    auto *box = new QGroupBox(QStringLiteral("Quillon"), this);
    auto *grid = new QGridLayout(box);

    auto *picture = new QLabel(box);
    // A 48 by 48 pixmap of the style's computer icon sits left of the version text, which spans
    // columns 1 to 3.
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    grid->addWidget(picture, 0, 0);
    lblVersion = namedControl<QLabel>(box, "lblVersion", QStringLiteral("Version ") + programVersion());
    grid->addWidget(lblVersion, 0, 1, 1, 3);

    // The struct holds a reference to each member pointer, so assigning e.member in the loop fills
    // the member itself.
    struct Entry { QLineEdit *&member; const char *name, *caption, *value, *tip; };
    const Entry entries[] = {
        {txtBloomLimit, "txtBloomLimit", "Blooming limit", "50000",
         "Must be set to about 1000-5000 below the saturation level of the bloms in the image. Click 'Blooming "
         "limit' text to get a suggested value."},
        {txtStarLimit, "txtStarLimit", "Star limit", "3000",
         "Should be set to about 2-3000 higher than the background level. Too high, it will chop off star tops and "
         "bottoms. Too low, blooms or portions of blooms will remain.  Click 'Star limitt' text to get a suggested "
         "value."},
        {txtFillDistance, "txtFillDistance", "Fuzzy distance", "6",
         "Defines how far from the bloom to apply softening. Larger numbers better preserve round stars. Values of "
         "3-8 are typical."},
        {txtBloomIterations, "txtBloomIterations", "Iterations", "1", "Number of times to apply quillonizing."},
        {txtNoiseFactor, "txtNoiseFactor", "Noise factor", "20",
         "Adjust this to match the noise level of the fill data. Values of 10 (low noise) to 35 (noisy) are typical."},
        {txtStarSize, "txtStarSize", "Scan length", "9",
         "Determiens how far the program searches for finding stars and blooms. Larger values permit removal of "
         "larger blooms, but could compromise stars. Values of 5-15 are usually good."},
        {txtBloomIncrement, "txtBloomIncrement", "Auto increment", "50",
         "How much to increase scan length from one interation to the next."},
        {txtStarAdjust, "txtStarAdjust", "Star limit adjust", "3200", ""},
        {txtLeftAdjust, "txtLeftAdjust", "Left adjustment", "0", ""},
        {txtRightAdjust, "txtRightAdjust", "Right adjustment", "0", ""},
        {txtMinStarSize, "txtMinStarSize", "Min. star size", "3", ""},
        {txtStarFactor, "txtStarFactor", "Star factor", "15", ""},
    };
    // Entries take rows 1 to 12 in table order, so the row is the table index plus one. Row 1 is
    // txtBloomLimit, row 2 txtStarLimit and row 8 txtStarAdjust.
    int row = 1;
    for (const Entry &e : entries) {
        e.member = entry(*grid, row++, 0, e.name, QString::fromLatin1(e.caption), QString::fromLatin1(e.value));
        // An empty tip leaves an empty tool tip, which Qt does not show.
        e.member->setToolTip(QString::fromLatin1(e.tip));
    }
    // Rows 1 and 2 follow from the table order above; moving an entry in the table moves the bold
    // caption to a different term.
    markSuggestionCaption(*grid, 1);
    markSuggestionCaption(*grid, 2);
    // Row 8 holds txtStarAdjust, so this tip goes on its caption; the entry itself keeps its empty
    // tip.
    grid->itemAtPosition(8, 0)->widget()->setToolTip(
        QStringLiteral("The automatic star limit will be set to the background plus this value."));
    auto *note = new QLabel(QStringLiteral("Note: left and right adjustments are not saved to the registry."), box);
    note->setWordWrap(true);
    // After the loop, row is 13, so the note spans columns 0 and 1 under the last entry, and row
    // ends at 14.
    grid->addWidget(note, row++, 0, 1, 2);

    // Check boxes in the second column, beside the entries.
    chkFixTopBottom = check(*grid, 1, 2, "chkFixTopBottom", QStringLiteral("Star rounding active"), true, 2);
    chkFixTopBottom->setToolTip(QStringLiteral("When checked, star tops and bottoms will be brightened to retain a "
                                               "rounder profile. Cannot conpensate for extreme aggressiveness, however."));
    chkFuzzy = check(*grid, 2, 2, "chkFuzzy", QStringLiteral("Fuzzy fill active"), true, 2);
    chkFuzzy->setToolTip(QStringLiteral("When checked, will soften the edges of blooms. Helps keep stars round."));
    chkAuto = check(*grid, 3, 2, "chkAuto", QStringLiteral("Automatic limits"), true, 2);
    chkRotate = check(*grid, 4, 2, "chkRotate", QStringLiteral("Fix stars by rotation"), true, 2);
    chkNoStars = check(*grid, 5, 2, "chkNoStars", QStringLiteral("Rotate without showing stars first"), false, 2);
    chkRegistry = check(*grid, 6, 2, "chkRegistry", QStringLiteral("Save to registry"), false, 2);
    Command3 = namedControl<QPushButton>(box, "Command3", QStringLiteral("Reset"));
    // With auto-default off, focus on Reset does not make Enter press Reset instead of Done.
    Command3->setAutoDefault(false);
    grid->addWidget(Command3, 7, 2);
    return box;
}

QGroupBox *BloomRemovalWindow::createStarizona() {
    auto *box = new QGroupBox(QStringLiteral("Starizona Blooming Removal"), this);
    auto *grid = new QGridLayout(box);

    // These are references to the members, as in createQuillon, so the loop assigns each pass's
    // controls directly.
    struct Pass { QCheckBox *&enable; QLineEdit *&saturation, *&length, *&width; };
    const Pass passes[] = {{chkEnable1, txtSat1, txtLen1, txtWidth1},
                           {chkEnable2, txtSat2, txtLen2, txtWidth2},
                           {chkEnable3, txtSat3, txtLen3, txtWidth3},
                           {chkEnable4, txtSat4, txtLen4, txtWidth4}};
    // Pass i goes to grid cell (i / 2, i % 2): passes 1 and 2 on row 0, passes 3 and 4 on row 1.
    // Rows 2 and 3 are left for the two shared boxes.
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        auto *frame = new QGroupBox(QStringLiteral("Pass %1").arg(i + 1), box);
        auto *passGrid = new QGridLayout(frame);
        // Joining the char literal with the QString n gives chkEnable1 to chkEnable4, and likewise
        // txtSat, txtLen and txtWidth, matching the members each pass assigns.
        passes[i].enable = check(*passGrid, 0, 0, "chkEnable" + n, QStringLiteral("Enable pass %1").arg(i + 1), false, 2);
        // Every pass starts at 45000, so the linked saturations agree from the start.
        passes[i].saturation = entry(*passGrid, 1, 0, "txtSat" + n, QStringLiteral("Saturation"), QStringLiteral("45000"));
        passes[i].length = entry(*passGrid, 2, 0, "txtLen" + n, QStringLiteral("Length"), QStringLiteral("15"));
        passes[i].width = entry(*passGrid, 3, 0, "txtWidth" + n, QStringLiteral("WIdth"), QStringLiteral("3"));
        grid->addWidget(frame, i / 2, i % 2);
    }
    chkSatLinked = check(*grid, 2, 0, "chkSatLinked", QStringLiteral("Link Saturation levels"), true, 2);
    chkAutoBloomRemoval = check(*grid, 3, 0, "chkAutoBloomRemoval", QStringLiteral("Auto enable bloom removal"), true, 2);
    return box;
}
