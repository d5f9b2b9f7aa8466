#include "DateField.h"

#include "Symbols.h"
#include "ViewModels/DateText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace Kestrova {

namespace {

// Where a popup of `size` opens for a field at `field` on a screen whose free area is `screen` (global
// coordinates): below the field, or above it when only there it fits (else on the side with more room, kept
// within the screen); its left edge at the field's, moved left so that its right edge stays on the screen, and
// never past the screen's left edge.
QPoint popupPosition(const QRect &field, const QSize &size, const QRect &screen)
{
    const int below = field.bottom() + 1;
    const int above = field.top() - size.height();
    int y = below;
    if (below + size.height() > screen.bottom() + 1) {
        const bool moreRoomAbove = field.top() - screen.top() > screen.bottom() - field.bottom();
        y = above >= screen.top() || moreRoomAbove ? above : below;
        y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    }
    const int x = std::max(screen.left(), std::min(field.left(), screen.right() + 1 - size.width()));
    return QPoint(x, y);
}

} // namespace

DateField::DateField(const QString &noDateText, QWidget *parent)
    : QLineEdit(parent)
    , m_noDateText(noDateText)
{
    auto *calendarButton = new QAction(this);
    Symbols::apply(calendarButton, QStringLiteral("calendar"));
    //% "Choose a date from the calendar"
    //: Tooltip and VoiceOver label of the calendar button at the end of a date field
    calendarButton->setText(qtTrId("dateField.chooseDate"));
    calendarButton->setToolTip(calendarButton->text());
    addAction(calendarButton, QLineEdit::TrailingPosition);
    connect(calendarButton, &QAction::triggered, this, &DateField::showCalendar);
    connect(this, &QLineEdit::editingFinished, this, &DateField::finishTyping);
    showDate();
}

void DateField::setDate(const std::optional<QDate> &date)
{
    if (date == m_date)
        return;
    m_date = date;
    showDate();
}

void DateField::showDate()
{
    setText(m_date ? DateText::show(*m_date) : m_noDateText);
}

void DateField::take(const std::optional<QDate> &date)
{
    const bool changed = date != m_date;
    m_date = date;
    showDate();
    if (changed)
        emit dateEdited(date);
}

void DateField::finishTyping()
{
    const QString typed = text().trimmed();
    if (typed.compare(m_noDateText, Qt::CaseInsensitive) == 0) {
        take(std::nullopt);
    } else if (const auto day = DateText::read(typed)) {
        take(day);
    } else {
        showDate(); // not a date: the field's date stays
    }
}

void DateField::step(int days, int months)
{
    std::optional<QDate> from = DateText::read(text());
    if (!from)
        from = m_date;
    if (!from) {
        if (days > 0 || months > 0)
            take(QDate::currentDate());
        return;
    }
    const QDate next = from->addMonths(months).addDays(days);
    if (next < DateText::lowest())
        take(std::nullopt);
    else
        take(std::min(next, DateText::highest()));
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
            return step(1, 0);
        case Qt::Key_Down:
            return step(-1, 0);
        case Qt::Key_PageUp:
            return step(0, 1);
        case Qt::Key_PageDown:
            return step(0, -1);
        case Qt::Key_F4:
            return showCalendar();
        default:
            break;
        }
    } else if (modifiers == Qt::AltModifier && event->key() == Qt::Key_Down) {
        return showCalendar();
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // Typing over the no-date text replaces it.
    if (!m_date && text() == m_noDateText)
        selectAll();
}

QCalendarWidget *DateField::calendar() const
{
    return m_popup && m_popup->isVisible() ? m_calendar : nullptr;
}

void DateField::showCalendar()
{
    if (!m_popup) {
        // Without a frame of the platform's: its place is worked out from its own size before it shows.
        m_popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setDateRange(DateText::lowest(), DateText::highest());
        layout->addWidget(m_calendar);
        auto pick = [this](const QDate &day) {
            m_popup->hide();
            take(day);
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
    }
    // A field without a date opens the calendar on today.
    const QDate shown = DateText::read(text()).value_or(m_date.value_or(QDate::currentDate()));
    m_calendar->setSelectedDate(shown);
    m_popup->adjustSize();
    // On the screen whole, as the platform's own date fields open theirs.
    const QRect field(mapToGlobal(QPoint(0, 0)), size());
    const QScreen *fieldScreen = QGuiApplication::screenAt(field.center());
    const QRect free = (fieldScreen ? fieldScreen : screen())->availableGeometry();
    m_popup->move(popupPosition(field, m_popup->size(), free));
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

} // namespace Kestrova
