#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;

namespace Kestrova {

class Settings;
template <typename T> struct SettingKey;

// The settings window's sidebar tab: six switches, one per optional smart list of the sidebar, each
// bound to its "sidebar.show.*" setting (true while unset). Flipping one writes the setting at once; every
// open main window's sidebar follows the setting, and the switches follow it when it changes elsewhere.
// GUI thread only; the settings must outlive the tab.
class SidebarSettingsTab : public QWidget
{
    Q_OBJECT

public:
    struct Toggle
    {
        const char *labelKey; // the sidebar row's own key
        const SettingKey<bool> *setting;
    };
    // The six switches, in their order.
    static const QList<Toggle> &toggles();

    explicit SidebarSettingsTab(Settings &settings, QWidget *parent = nullptr);

    // The switch of a setting key ("sidebar.show.retired"), or null.
    QCheckBox *toggle(const QString &settingKey) const;

private:
    void showSettings();

    Settings &m_settings;
    QList<QCheckBox *> m_switches;
};

} // namespace Kestrova
