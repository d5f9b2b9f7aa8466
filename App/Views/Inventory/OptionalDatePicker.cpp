#include "OptionalDatePicker.h"

#include "ViewModels/DateText.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/WheelGuard.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

namespace Kestrova {

OptionalDatePicker::OptionalDatePicker(
    const QString &label, const std::optional<QDateTime> &date, const QDateTime &pickerDate, QWidget *parent)
    : QWidget(parent)
    , m_checkBox(new QCheckBox(label, this))
    , m_pickerDate(pickerDate)
{
    m_checkBox->setFont(ViewStyle::caption());
    m_checkBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_checkBox);
    connect(m_checkBox, &QCheckBox::toggled, this, &OptionalDatePicker::onToggled);
    if (date && date->isValid()) {
        m_pickerDate = *date;
        m_checkBox->setChecked(true); // reports the same date back
    }
}

bool OptionalDatePicker::isChecked() const
{
    return m_checkBox->isChecked();
}

void OptionalDatePicker::onToggled(bool checked)
{
    if (checked && !m_field) {
        m_field = new QDateEdit(m_pickerDate.toLocalTime().date(), this);
        m_field->setCalendarPopup(true);
        // The locale's short numeric day with a four-digit year (a two-digit year would be read into another
        // century); ISO order where the short form spells the month, which the narrow field cannot hold.
        m_field->setDisplayFormat(DateText::fieldFormat());
        m_field->setFixedWidth(fieldWidth);
        m_field->setAccessibleName(m_checkBox->text());
        guardWheel(m_field); // the wheel steps the day only once the collector focused the field
        layout()->addWidget(m_field);
        connect(m_field, &QDateEdit::dateChanged, this, &OptionalDatePicker::onFieldChanged);
    } else if (!checked && m_field) {
        m_field->deleteLater();
        m_field = nullptr;
    }
    emit dateChanged(checked ? std::optional<QDateTime>(m_pickerDate) : std::nullopt);
}

void OptionalDatePicker::onFieldChanged()
{
    const QDateTime local = m_pickerDate.toLocalTime();
    m_pickerDate = QDateTime(m_field->date(), local.time());
    if (!m_pickerDate.isValid()) // a time of day that the new day skips
        m_pickerDate = m_field->date().startOfDay();
    emit dateChanged(m_pickerDate);
}

} // namespace Kestrova
