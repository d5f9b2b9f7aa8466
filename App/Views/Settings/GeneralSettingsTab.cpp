/*
 * Shows the preferred-currency setting as a combo box of the supported codes and keeps the two in
 * step in both directions. Choosing an entry writes the code to the setting, and a
 * Settings::changed signal for that key selects the stored code again.
 */
#include "GeneralSettingsTab.h"

#include "Foundation/Settings.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/ViewStyle.h"

#include <ViewModels/Formatters.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace Kestrova {

GeneralSettingsTab::GeneralSettingsTab(Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_picker(new QComboBox)
{
    setObjectName(QStringLiteral("generalSettingsTab"));
    //% "Currency"
    auto *section = new QGroupBox(qtTrId("settings.general.currency"));
    auto *form = new QFormLayout(section);
    m_picker->setObjectName(QStringLiteral("currencyPicker"));
    // The entries are the codes themselves, in the order Formatters gives them.
    m_picker->addItems(Formatters::supportedCurrencyCodes());
    //% "Default currency"
    form->addRow(new PlainLabel(qtTrId("settings.general.defaultCurrency")), m_picker);
    //% "The currency proposed for new prices, such as the price paid for a set."
    auto *hint = new PlainLabel(qtTrId("settings.general.currencyHint"));
    hint->setObjectName(QStringLiteral("currencyHint"));
    hint->setWordWrap(true);
    hint->setFont(ViewStyle::caption());
    ViewStyle::dimText(hint);
    form->addRow(hint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin);
    layout->addWidget(section);
    layout->addStretch();

    // activated fires only on a choice the user makes, so this selection by code never writes the
    // setting back.
    showSetting();
    connect(m_picker, &QComboBox::activated, this,
        [this](int index) { m_settings.setValue(SettingKeys::preferredCurrency, m_picker->itemText(index)); });
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        // Changes to other settings leave the picker as it is.
        if (key == SettingKeys::preferredCurrency.name)
            showSetting();
    });
}

void GeneralSettingsTab::showSetting()
{
    // A stored code that is not offered selects nothing rather than pretending to be another.
    m_picker->setCurrentIndex(m_picker->findText(m_settings.preferredCurrency()));
}

} // namespace Kestrova
