#include "FixedLinesLabel.h"

#include "TextLines.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace Kestrova {

FixedLinesLabel::FixedLinesLabel(int lines, QWidget *parent)
    : PlainLabel(parent)
    , m_lines(std::max(1, lines))
{
    setWordWrap(false); // wrapped by paintEvent(), within the fixed height
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

QSize FixedLinesLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(
        margins.left() + margins.right(), m_lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom());
}

QSize FixedLinesLabel::minimumSizeHint() const
{
    return sizeHint();
}

int FixedLinesLabel::fittingLines() const
{
    return std::max(1, contentsRect().height() / std::max(1, fontMetrics().lineSpacing()));
}

QStringList FixedLinesLabel::shownLines() const
{
    return TextLines::wrapped(text(), font(), contentsRect().width(), fittingLines());
}

bool FixedLinesLabel::isElided() const
{
    // Lines drawn together give the text's words back unless something was left out.
    const QString whole = QString(text()).replace(u'\n', u' ').simplified();
    return shownLines().join(u' ').simplified() != whole;
}

void FixedLinesLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    const int flags = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine;
    int top = area.top();
    for (const QString &line : shownLines()) {
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), spacing), flags, palette(), isEnabled(),
            line, foregroundRole());
        top += spacing;
    }
}

bool FixedLinesLabel::event(QEvent *event)
{
    // A text cut short shows whole on hover (unless the label was given a tool tip of its own).
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return PlainLabel::event(event);
}

} // namespace Kestrova
