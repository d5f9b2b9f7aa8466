// The wheel over a guarded value control that the collector did not focus scrolls the view it lies in and
// leaves the value; a focused control takes the wheel. Real widgets in an active window, the wheel delivered as
// the platform delivers it.

#include "Views/Common/WheelGuard.h"
#include "Views/ViewTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace KestrovaTest;

namespace {

// A window with a line edit that holds the focus and, below it, a scroll area `height` high over a column that
// holds the control, 250 pixels below the column's top and `below` pixels above its end.
struct ScrollingForm
{
    explicit ScrollingForm(QWidget *control, int height = 200, int below = 250)
        : window(std::make_unique<QWidget>())
    {
        auto *layout = new QVBoxLayout(window.get());
        focused = new QLineEdit(window.get());
        layout->addWidget(focused);
        area = new QScrollArea(window.get());
        area->setWidgetResizable(true);
        area->setFixedHeight(height);
        layout->addWidget(area);
        content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addSpacing(250);
        column->addWidget(control);
        column->addSpacing(below);
        area->setWidget(content);
        window->resize(300, 260);
    }

    bool show()
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        focused->setFocus(Qt::TabFocusReason);
        return focused->hasFocus();
    }

    QScrollBar *bar() const { return area->verticalScrollBar(); }

    std::unique_ptr<QWidget> window;
    QLineEdit *focused = nullptr;
    QScrollArea *area = nullptr;
    QWidget *content = nullptr;
};

struct Control
{
    const char *name;
    // The control, holding a value that the wheel can step both ways.
    std::function<QWidget *()> make;
    std::function<QVariant(QWidget *)> value;
};

template <typename W, typename V> std::function<QVariant(QWidget *)> read(V (W::*getter)() const)
{
    return [getter](QWidget *w) { return QVariant::fromValue((static_cast<W *>(w)->*getter)()); };
}

const Control controls[] = {
    { "combo box",
        [] {
            auto *box = new QComboBox;
            box->addItems({ "one", "two", "three" });
            box->setCurrentIndex(1);
            return box;
        },
        read(&QComboBox::currentIndex) },
    { "spin box",
        [] {
            auto *box = new QSpinBox;
            box->setValue(50);
            return box;
        },
        read(&QSpinBox::value) },
    { "double spin box",
        [] {
            auto *box = new QDoubleSpinBox;
            box->setValue(50);
            return box;
        },
        read(&QDoubleSpinBox::value) },
    { "date edit",
        [] {
            auto *edit = new QDateEdit(QDate(2020, 5, 5));
            edit->setCalendarPopup(true);
            return edit;
        },
        read(&QDateEdit::date) },
    { "slider",
        [] {
            auto *slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            slider->setValue(50);
            return slider;
        },
        read(&QSlider::value) },
};

TEST(WheelGuardTest, AnUnfocusedControlKeepsItsValueAndTheViewScrolls)
{
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *control = c.make();
        ScrollingForm form(control);
        Kestrova::guardWheel(form.window.get());
        ASSERT_TRUE(form.show());
        form.area->ensureWidgetVisible(control);
        const QVariant value = c.value(control);
        const int place = form.bar()->value();
        ASSERT_LT(place, form.bar()->maximum());

        EXPECT_TRUE(turnWheel(control)) << "the view takes the wheel";
        EXPECT_EQ(c.value(control), value);
        EXPECT_GT(form.bar()->value(), place);
        EXPECT_TRUE(form.focused->hasFocus()) << "the wheel gives the control no focus";
        EXPECT_TRUE(turnWheel(control, -1));
        EXPECT_EQ(c.value(control), value);
        EXPECT_EQ(form.bar()->value(), place);

        // Tabbed into, it takes the wheel, and the view stays.
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_TRUE(turnWheel(control));
        EXPECT_NE(c.value(control), value);
        EXPECT_EQ(form.bar()->value(), place);
    }
}

// Where the nearest view cannot scroll (at its end, or there is none), the wheel goes on to the parents as
// for a control that takes no wheel. A scroll bar is no value control: it scrolls its view.
TEST(WheelGuardTest, TheWheelGoesOnWhereNoViewTakesIt)
{
    auto *box = new QComboBox;
    box->addItems({ "one", "two", "three" });
    ScrollingForm inner(box, 120, 20);
    ScrollingForm outer(inner.window.release());
    auto *loose = new QComboBox(outer.window.get()); // in no view
    loose->addItems({ "one", "two" });
    outer.window->layout()->addWidget(loose);
    outer.window->resize(320, 300);
    Kestrova::guardWheel(outer.window.get());
    ASSERT_TRUE(outer.show());

    outer.area->ensureWidgetVisible(inner.area, 0, 0);
    const int outerPlace = outer.bar()->value();
    ASSERT_LT(outerPlace, outer.bar()->maximum());
    EXPECT_TRUE(turnWheel(inner.bar()));
    EXPECT_GT(inner.bar()->value(), 0);
    EXPECT_EQ(outer.bar()->value(), outerPlace);

    inner.bar()->setValue(inner.bar()->maximum());
    outer.area->ensureWidgetVisible(box);
    const int place = outer.bar()->value();
    ASSERT_LT(place, outer.bar()->maximum());
    EXPECT_TRUE(turnWheel(box));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(inner.bar()->value(), inner.bar()->maximum());
    EXPECT_GT(outer.bar()->value(), place) << "the outer view scrolls";

    EXPECT_FALSE(turnWheel(loose)) << "nothing takes it";
    EXPECT_EQ(loose->currentIndex(), 0);
    EXPECT_TRUE(outer.focused->hasFocus());
}

} // namespace
