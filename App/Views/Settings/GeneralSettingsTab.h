#pragma once

#include <QWidget>

class QComboBox;

namespace Kestrova {

class Settings;

// The settings window's general tab: the preferred currency, a picker of the ten supported codes (shown as
// bare codes, in their fixed order) bound to "preferredCurrency" ("USD" while it holds no value). Choosing
// an entry writes the setting at once; the picker follows the setting when another window changes it.
// GUI thread only; the settings must outlive the tab.
class GeneralSettingsTab : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralSettingsTab(Settings &settings, QWidget *parent = nullptr);

    QComboBox *currencyPicker() const { return m_picker; }

private:
    void showSetting();

    Settings &m_settings;
    QComboBox *m_picker;
};

} // namespace Kestrova
