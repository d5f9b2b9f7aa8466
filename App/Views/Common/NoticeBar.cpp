/*
 * Builds a non-blocking failure bar as a styled frame: a 16-pixel orange warning symbol, then a
 * wrapping message label that takes all spare width (stretch 1), then any buttons appended later
 * by addButton(). When the bar hides, it first tries to send keyboard focus to the home the window
 * supplied, and only then lets QFrame handle the hide.
 */
#include "NoticeBar.h"

#include "KeyboardHandOff.h"
#include "PlainLabel.h"
#include "SymbolView.h"
#include "ViewStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace Kestrova {

NoticeBar::NoticeBar(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(12, 6, 6, 6);
    m_layout->setSpacing(8);
    auto *warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 16, this);
    warning->setColor(ViewStyle::orange());
    m_message = new PlainLabel(this);
    m_message->setObjectName(QStringLiteral("failureMessage"));
    m_message->setWordWrap(true);
    m_layout->addWidget(warning);
    m_layout->addWidget(m_message, 1);
}

QPushButton *NoticeBar::addButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    m_layout->addWidget(button);
    return button;
}

bool NoticeBar::keepKeyboard()
{
    // Without a home set, the && stops before handOver and returns false. The home is asked for
    // only at this moment, so it can depend on the window's current state.
    return m_keyboardHome && KeyboardHandOff::handOver(this, m_keyboardHome());
}

void NoticeBar::hideEvent(QHideEvent *event)
{
    // Sent before Qt moves the keyboard off a hidden bar, which would hand it to the next control.
    keepKeyboard();
    QFrame::hideEvent(event);
}

} // namespace Kestrova
