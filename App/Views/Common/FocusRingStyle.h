#pragma once

#include <QProxyStyle>

namespace Kestrova {

// The application's style: the platform's (Fusion here) with a focus ring on every push button that has the
// keyboard focus. Fusion shows a button's focus only by the outline it also gives a default button, so a
// default (prominent) button looks the same with the focus as without, and it draws nothing around a flat
// button. The ring follows the base style's rule: only after the keyboard moved the focus in the window.
// Set on the application once (KestrovaApp::installStyle()); GUI thread only.
class FocusRingStyle : public QProxyStyle
{
    Q_OBJECT

public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
};

} // namespace Kestrova
