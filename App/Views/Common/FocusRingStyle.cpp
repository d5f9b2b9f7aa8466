#include "FocusRingStyle.h"

#include "ViewStyle.h"

#include <QStyleOptionButton>

namespace Kestrova {

namespace {

constexpr qreal kRadius = 3;
// A ring inside a button filled with the accent colour keeps off its edge, where the fill would swallow it.
constexpr qreal kFilledInset = 3;

} // namespace

void FocusRingStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !qstyleoption_cast<const QStyleOptionButton *>(option))
        return;
    const QStyle::State keyboardFocus = State_HasFocus | State_KeyboardFocusChange;
    if ((option->state & keyboardFocus) != keyboardFocus)
        return;
    const QPalette &palette = option->palette;
    // A prominent button is filled with the accent colour: its ring takes the colour of its text.
    const bool filled = palette.color(QPalette::Button) == ViewStyle::accent(palette);
    const QRectF rect = QRectF(option->rect).adjusted(0, 1, 0, 0);
    if (filled) {
        ViewStyle::paintFocusRing(painter, rect.adjusted(kFilledInset, kFilledInset, -kFilledInset, -kFilledInset),
            kRadius, palette, palette.color(QPalette::ButtonText));
    } else {
        ViewStyle::paintFocusRing(painter, rect, kRadius, palette);
    }
}

} // namespace Kestrova
