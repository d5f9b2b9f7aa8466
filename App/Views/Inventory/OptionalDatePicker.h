#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QCheckBox;
class QDateEdit;

namespace Kestrova {

// Edits a date that may be absent (a bound of the inventory spreadsheet's date range): a checkbox with a
// label and, while it is ticked, a date field 110 points wide that shows the calendar day only. An unticked
// box means no date.
//
// Its own state is the tick and the picker date (what the field shows, time of day included). At creation,
// a given date ticks the box and becomes the picker date; without one the box is unticked and the picker
// date is `pickerDate` (the caller passes the current moment). Ticking the box reports the picker date,
// clearing it reports none (the picker date stays for the next tick), and a day picked in the field
// reports the new picker date (the time of day kept). The reported date is only read at creation: a later
// change from outside leaves the box and the field as they are.
class OptionalDatePicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fieldWidth = 110;

    OptionalDatePicker(const QString &label, const std::optional<QDateTime> &date, const QDateTime &pickerDate,
        QWidget *parent = nullptr);

    bool isChecked() const;
    const QDateTime &pickerDate() const { return m_pickerDate; }
    QCheckBox *checkBox() const { return m_checkBox; }
    // The date field while the box is ticked, else null.
    QDateEdit *dateField() const { return m_field; }

signals:
    void dateChanged(const std::optional<QDateTime> &date);

private:
    void onToggled(bool checked);
    void onFieldChanged();

    QCheckBox *m_checkBox;
    QDateEdit *m_field = nullptr;
    QDateTime m_pickerDate;
};

} // namespace Kestrova
