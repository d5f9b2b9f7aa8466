#pragma once

#include <QFrame>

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

private:
    QHBoxLayout *m_layout = nullptr;
    PlainLabel *m_message = nullptr;
};

} // namespace Kestrova
