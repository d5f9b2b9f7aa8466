#pragma once

#include <QWidget>

namespace Kestrova {

// The settings window: one per application, brought to the front when asked for again. Its tabs come in
// a later version; until then it shows an empty state. Esc and Ctrl+W close it; the main windows' menu
// commands do not act here.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(QWidget *parent = nullptr);
};

} // namespace Kestrova
