#include "Views/ViewTestSupport.h"

#include "Views/Common/KeyboardHandOff.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// A window of a pane with a button that goes, a line to wait on, the button that takes its place and a field
// the collector may move to meanwhile.
class KeyboardHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        pane = new QWidget(&window);
        auto *paneLayout = new QVBoxLayout(pane);
        pressed = new QPushButton(QStringLiteral("Add"), pane);
        paneLayout->addWidget(pressed);
        waiting = new QLabel(QStringLiteral("Adding…"), &window);
        next = new QPushButton(QStringLiteral("View"), &window);
        field = new QLineEdit(&window);
        for (QWidget *widget :
            { pane, static_cast<QWidget *>(waiting), static_cast<QWidget *>(next), static_cast<QWidget *>(field) })
            layout->addWidget(widget);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    }

    QWidget *keyboard() const { return window.focusWidget(); }

    QWidget window;
    QWidget *pane = nullptr;
    QPushButton *pressed = nullptr;
    QLabel *waiting = nullptr;
    QPushButton *next = nullptr;
    QLineEdit *field = nullptr;
};

// The button waits while what it started runs, then the keyboard goes on: where depends on where the keyboard
// was at the press and where the collector moved it meanwhile.
TEST_F(KeyboardHandOffTest, TheKeyboardWaitsOnlyWhenItWasOnTheControlAndGoesOnOnlyWhenItStillWaits)
{
    enum class Where { control, next, field };
    const auto widget = [&](Where where) -> QWidget * {
        return where == Where::control ? static_cast<QWidget *>(pressed)
            : where == Where::next     ? static_cast<QWidget *>(next)
                                       : field;
    };
    const struct
    {
        const char *name;
        bool onControl; // the keyboard on the pressed button (else on the field)
        bool movedMeanwhile; // the collector takes the keyboard to the field while it waits
        bool toNext; // the wait ends with the other button taking the control's place (else the control itself)
        Where expected;
    } cases[] = {
        { "to what takes its place", true, false, true, Where::next },
        { "back to the control", true, false, false, Where::control },
        { "moved meanwhile", true, true, true, Where::field },
        { "never on the control", false, false, true, Where::field },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pressed->setEnabled(true);
        (c.onControl ? static_cast<QWidget *>(pressed) : field)->setFocus(Qt::TabFocusReason);
        KeyboardHandOff handOff(waiting);
        EXPECT_EQ(handOff.wait(pressed), c.onControl);
        pressed->setEnabled(false);
        EXPECT_EQ(keyboard(), c.onControl ? static_cast<QWidget *>(waiting) : field);
        EXPECT_EQ(handOff.isWaiting(), c.onControl);
        if (c.movedMeanwhile)
            field->setFocus(Qt::TabFocusReason);
        pressed->setEnabled(true);
        handOff.resume(c.toNext ? next : nullptr);
        EXPECT_EQ(keyboard(), widget(c.expected));
        EXPECT_FALSE(handOff.isWaiting());
    }
}

// A widget that cannot take the keyboard leaves it waiting; a hand-over from a pane takes it from any control
// inside the pane.
TEST_F(KeyboardHandOffTest, OnlyAShownAndEnabledWidgetTakesTheKeyboard)
{
    KeyboardHandOff handOff(waiting);
    pressed->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(handOff.wait(pane));
    next->hide();
    EXPECT_FALSE(handOff.resume(next));
    EXPECT_EQ(keyboard(), waiting);

    pressed->setFocus(Qt::TabFocusReason);
    next->show();
    next->setEnabled(false);
    EXPECT_FALSE(KeyboardHandOff::handOver(pane, next));
    next->setEnabled(true);
    EXPECT_FALSE(KeyboardHandOff::handOver(next, field)) << "the keyboard is not on it";
    EXPECT_EQ(keyboard(), pressed);
    EXPECT_TRUE(KeyboardHandOff::handOver(pane, next));
    EXPECT_EQ(keyboard(), next);
}

} // namespace
