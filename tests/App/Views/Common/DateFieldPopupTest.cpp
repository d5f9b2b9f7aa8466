// The calendar of a date field opens whole on the screen, whether from its button or from Alt+Down: below the
// field where there is room, above it at the screen's bottom edge, and moved left at its right edge.

#include "Views/Common/DateField.h"
#include "Views/ViewTestSupport.h"

#include "QtPrinters.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QScreen>

#include <functional>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

struct PlaceCase
{
    const char *name;
    // Where the field's window stands on the screen's free area, given the window's size.
    std::function<QPoint(const QRect &screen, const QSize &window)> place;
    bool opensAbove;
};

struct OpenerCase
{
    const char *name;
    std::function<void(DateField &)> open;
};

TEST(DateFieldPopupTest, TheCalendarOpensWholeOnTheScreen)
{
    // 40 pixels below the field's window to the screen's bottom edge, as a form low on the screen has.
    constexpr int belowField = 40;
    const PlaceCase places[] = {
        { "with room below", [](const QRect &screen, const QSize &) { return screen.topLeft() + QPoint(60, 60); },
            false },
        { "at the screen's bottom edge",
            [](const QRect &screen, const QSize &window) {
                return QPoint(screen.left() + 60, screen.bottom() + 1 - belowField - window.height());
            },
            true },
        { "at the screen's right edge",
            [](const QRect &screen, const QSize &window) {
                return QPoint(screen.right() + 1 - window.width(), screen.top() + 60);
            },
            false },
        { "in the screen's bottom right corner",
            [](const QRect &screen, const QSize &window) {
                return QPoint(screen.right() + 1 - window.width(), screen.bottom() + 1 - belowField - window.height());
            },
            true },
    };
    const OpenerCase openers[] = {
        { "its button",
            [](DateField &field) {
                ASSERT_FALSE(field.actions().isEmpty());
                field.actions().front()->trigger();
            } },
        { "Alt+Down", [](DateField &field) { QTest::keyClick(&field, Qt::Key_Down, Qt::AltModifier); } },
    };
    for (const PlaceCase &place : places) {
        for (const OpenerCase &opener : openers) {
            SCOPED_TRACE(std::string(place.name) + ", from " + opener.name);
            QWidget window(nullptr, Qt::FramelessWindowHint);
            auto *layout = new QHBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *field = new DateField(QStringLiteral("No Date"), &window);
            field->setDate(QDate(2024, 5, 17));
            layout->addWidget(field);
            window.resize(160, field->sizeHint().height());
            const QRect screen = window.screen()->availableGeometry();
            window.move(place.place(screen, window.size()));
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            field->setFocus();

            opener.open(*field);
            QCalendarWidget *calendar = field->calendar();
            ASSERT_TRUE(calendar);
            const QRect popup = calendar->window()->frameGeometry();
            const QRect fieldAt(field->mapToGlobal(QPoint()), field->size());
            const auto shown = [](const QRect &rect) { return ::testing::PrintToString(rect); };
            EXPECT_TRUE(screen.contains(popup)) << shown(popup) << " on " << shown(screen);
            EXPECT_GT(popup.height(), belowField + 20) << "a calendar that did not fit below";
            if (place.opensAbove)
                EXPECT_EQ(popup.bottom(), fieldAt.top() - 1) << shown(popup) << " for the field at " << shown(fieldAt);
            else
                EXPECT_EQ(popup.top(), fieldAt.bottom() + 1) << shown(popup) << " for the field at " << shown(fieldAt);
            EXPECT_EQ(calendar->selectedDate(), QDate(2024, 5, 17));
            calendar->window()->hide();
        }
    }
}

} // namespace
