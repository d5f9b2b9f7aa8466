#pragma once

#include <QDate>
#include <QLineEdit>

#include <optional>

class QCalendarWidget;

namespace Kestrova {

// A field for a calendar date that may be absent. It shows its date in DateText's field form, or the given
// no-date text while it holds none (and only then).
//
// The collector changes it in three ways, each reported once by dateEdited():
// - typing: the text is free while the collector types and nothing is taken; when the editing ends (Enter, or
//   the field loses focus) a text that reads (DateText::read) becomes the date, the no-date text makes it
//   absent, and any other text gives way to the date shown before;
// - stepping with the keys: Up and Down move a day, Page Up and Page Down a month, from the typed date when
//   the text reads, else from the field's date; a step below DateText::lowest() gives no date, a step up
//   from no date gives today, a step down from no date does nothing;
// - the calendar popup (the button at the field's end, or Alt+Down): the clicked day.
// setDate() reports nothing. GUI thread only.
class DateField : public QLineEdit
{
    Q_OBJECT

public:
    DateField(const QString &noDateText, QWidget *parent = nullptr);

    const std::optional<QDate> &date() const { return m_date; }
    // Shows the date (none: the no-date text). The same date leaves a text being typed as it is.
    void setDate(const std::optional<QDate> &date);

    // The popup's calendar, while it is open; null when it is closed.
    QCalendarWidget *calendar() const;
    void showCalendar();

signals:
    // The collector settled on another date (none: no date).
    void dateEdited(const std::optional<QDate> &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void finishTyping();
    void step(int days, int months);
    // Takes the collector's date: shows it and reports it when it differs.
    void take(const std::optional<QDate> &date);
    void showDate();

    QString m_noDateText;
    std::optional<QDate> m_date;
    QWidget *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace Kestrova
