// The checklist's colour and category chips under the keyboard: each takes the focus with Tab and shows it.
#include "Views/ViewTestSupport.h"

#include "Views/Checklist/CategoryFilterChip.h"
#include "Views/Checklist/ColorFilterChip.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include <functional>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// For each kind of chip, selected or not: a line edit takes the focus, Tab moves it to the chip,
// and Shift+Tab moves it back, with the chip's drawing compared each time.
TEST(FilterChipsTest, AChipReachedByTabShowsItHasTheFocus)
{
    const struct
    {
        const char *name;
        std::function<QAbstractButton *(bool selected)> make;
    } chips[] = {
        { "colour",
            [](bool selected) {
                // The colour is given as a hex value and a name.
                return new ColorFilterChip(QStringLiteral("C91A09"), QStringLiteral("Red"), selected);
            } },
        { "category", [](bool selected) { return new CategoryFilterChip(QStringLiteral("Bricks"), selected); } },
    };
    for (const auto &kind : chips) {
        for (const bool selected : { false, true }) {
            SCOPED_TRACE(std::string(kind.name) + (selected ? ", selected" : ", not selected"));
            QWidget window;
            auto *layout = new QHBoxLayout(&window);
            auto *before = new QLineEdit;
            QAbstractButton *chip = kind.make(selected);
            layout->addWidget(before);
            layout->addWidget(chip);
            window.show();
            window.activateWindow();
            // Focus and Tab handling only work once the window is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            before->setFocus(Qt::OtherFocusReason);
            drainEvents();
            // The chip as drawn without focus, the baseline for both later comparisons.
            const QImage unfocused = chip->grab().toImage();

            QTest::keyClick(before, Qt::Key_Tab);
            drainEvents();
            ASSERT_TRUE(chip->hasFocus()) << "Tab moves on to the chip";
            const QImage focused = chip->grab().toImage();
            EXPECT_NE(focused, unfocused) << "the focus is drawn";

            QTest::keyClick(chip, Qt::Key_Tab, Qt::ShiftModifier);
            drainEvents();
            ASSERT_TRUE(before->hasFocus());
            // Once the focus leaves, the chip must draw exactly as it did before it had it.
            EXPECT_EQ(chip->grab().toImage(), unfocused) << "the focus ring goes with the focus";
        }
    }
}

} // namespace
