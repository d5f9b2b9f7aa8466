/*
 * Builds the settings tab that turns the sidebar's optional smart lists on and off. toggles()
 * pairs each sidebar row's label key with its boolean setting key, and the constructor makes one
 * checkbox per pair, named after that setting. showSettings() copies the stored values into the
 * boxes. A flip by the user writes to Settings at once. A Settings::changed whose key starts with
 * the sidebar prefix runs showSettings() again, with the boxes' signals blocked so that the reload
 * does not write back.
 */
#include "SidebarSettingsTab.h"

#include "Foundation/Settings.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/ViewStyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace Kestrova {

// A function-local static builds the list once, on first use. The table's order is the order of
// the switches on the tab.
const QList<SidebarSettingsTab::Toggle> &SidebarSettingsTab::toggles()
{
    // The labels are the sidebar rows' keys, worded in the sidebar's own texts.
    static const QList<Toggle> list = {
        { QT_TRID_NOOP("sidebar.recentlyAdded"), &SettingKeys::showRecentlyAdded },
        { QT_TRID_NOOP("sidebar.unknownAcquisition"), &SettingKeys::showUnknownAcquisition },
        { QT_TRID_NOOP("sidebar.unknownCondition"), &SettingKeys::showUnknownCondition },
        { QT_TRID_NOOP("sidebar.retired"), &SettingKeys::showRetired },
        { QT_TRID_NOOP("sidebar.noPricing"), &SettingKeys::showNoPricing },
        { QT_TRID_NOOP("sidebar.outdatedPricing"), &SettingKeys::showOutdatedPricing },
    };
    return list;
}

SidebarSettingsTab::SidebarSettingsTab(Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("sidebarSettingsTab"));
    //% "Smart Lists"
    auto *section = new QGroupBox(qtTrId("settings.sidebar.visibility"));
    auto *sectionLayout = new QVBoxLayout(section);
    for (const Toggle &toggle : toggles()) {
        auto *box = new QCheckBox(qtTrId(toggle.labelKey));
        // The reference points into the static list, so the lambda below can keep it for the life
        // of the program.
        const SettingKey<bool> &setting = *toggle.setting;
        box->setObjectName(setting.name);
        connect(box, &QCheckBox::toggled, this, [this, &setting](bool on) {
            // Writes when the value differs or the key has never been stored. This way a value
            // already saved is not set again.
            if (m_settings.value(setting) != on || !m_settings.contains(setting.name))
                m_settings.setValue(setting, on);
        });
        sectionLayout->addWidget(box);
        m_switches.append(box);
    }
    //% "Choose which smart lists the sidebar shows in every window."
    auto *hint = new PlainLabel(qtTrId("settings.sidebar.visibilityHint"));
    hint->setObjectName(QStringLiteral("sidebarHint"));
    hint->setWordWrap(true);
    ViewStyle::dimText(hint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin);
    layout->addWidget(section);
    layout->addWidget(hint);
    layout->addStretch();

    // Fills the boxes from the current values; later changes come in through the connection below.
    showSettings();
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key.startsWith(SettingKeys::sidebarShowPrefix))
            showSettings();
    });
}

QCheckBox *SidebarSettingsTab::toggle(const QString &settingKey) const
{
    // A linear search by objectName, which the constructor set to the setting's name; there are
    // six boxes.
    for (QCheckBox *box : m_switches)
        if (box->objectName() == settingKey)
            return box;
    return nullptr;
}

void SidebarSettingsTab::showSettings()
{
    for (QCheckBox *box : m_switches) {
        // Blocking toggled() during the reload means that showing a stored value never writes it
        // back.
        const QSignalBlocker blocker(box);
        // A key missing from the store reads as true, so an unset list shows as switched on.
        box->setChecked(m_settings.value(box->objectName(), true).toBool());
    }
}

} // namespace Kestrova
