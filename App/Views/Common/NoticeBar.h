#pragma once

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QPushButton;

namespace Kestrova {

class PlainLabel;

// The frame of a bar along an edge of a window that tells of a failure without blocking it: a warning symbol,
// a message that wraps, and the buttons added after it, in order.
//
// GUI thread only.
class NoticeBar : public QFrame
{
    Q_OBJECT

public:
    explicit NoticeBar(QWidget *parent = nullptr);

    PlainLabel *messageLabel() const { return m_message; }
    // A button after the message (and the buttons before it), named `objectName`.
    QPushButton *addButton(const QString &text, const QString &objectName);
    // Where the keyboard goes when the bar, or the button that has it, goes (its own press took it away): the
    // window's choice, asked then. Without one, Qt hands it to the next control of the window.
    void setKeyboardHome(std::function<QWidget *()> home) { m_keyboardHome = std::move(home); }

protected:
    // Hands the keyboard on the bar or inside it to its home; true when it moved.
    bool keepKeyboard();
    void hideEvent(QHideEvent *event) override;

private:
    QHBoxLayout *m_layout = nullptr;
    PlainLabel *m_message = nullptr;
    std::function<QWidget *()> m_keyboardHome;
};

} // namespace Kestrova
