/*
 * Derives the badge's text, colour, font and size from the condition through static functions.
 * Because of this, the widget's sizeHint and paintEvent and any delegate calling paint measure and
 * draw the same capsule.
 */
#include "ConditionBadge.h"

#include "ViewStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Kestrova {

namespace {

// Padding on each side of the text, so the capsule is twice these wider and taller than the text.
constexpr qreal kHorizontalPadding = 8;
constexpr qreal kVerticalPadding = 3;

} // namespace

ConditionBadge::ConditionBadge(KestrovaCore::OverallCondition condition, QWidget *parent)
    : QWidget(parent)
    , m_condition(condition)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateAccessibleName();
}

void ConditionBadge::setCondition(KestrovaCore::OverallCondition condition)
{
    if (condition == m_condition)
        return;
    m_condition = condition;
    // The text width depends on the condition, so updateGeometry lets layouts fetch the new
    // sizeHint. The accessible name is kept in step.
    updateAccessibleName();
    updateGeometry();
    update();
}

void ConditionBadge::setOnSelection(const std::optional<QColor> &color)
{
    if (color == m_onSelection)
        return;
    m_onSelection = color;
    // Only the colour changes, so the size stays and a repaint is enough.
    update();
}

QString ConditionBadge::text(KestrovaCore::OverallCondition condition)
{
    return QString::fromUtf8(KestrovaCore::displayName(condition));
}

QColor ConditionBadge::color(KestrovaCore::OverallCondition condition)
{
    // Any condition other than new_ is drawn blue.
    return condition == KestrovaCore::OverallCondition::new_ ? ViewStyle::green() : ViewStyle::blue();
}

QString ConditionBadge::accessibleText(KestrovaCore::OverallCondition condition)
{
    return qtTrId("accessibility.condition.%@").arg(text(condition));
}

QFont ConditionBadge::font()
{
    QFont font = ViewStyle::caption();
    font.setBold(true);
    return font;
}

// Text 40 px wide with a 14 px line gives a 56 by 20 badge.
QSizeF ConditionBadge::badgeSize(KestrovaCore::OverallCondition condition)
{
    const QFontMetricsF metrics(font());
    return QSizeF(
        metrics.horizontalAdvance(text(condition)) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding);
}

void ConditionBadge::paint(QPainter *painter, const QPointF &origin, KestrovaCore::OverallCondition condition,
    const std::optional<QColor> &onSelection)
{
    const QRectF capsule(origin, badgeSize(condition));
    const QColor full = onSelection.value_or(color(condition));
    QColor fill = full;
    // The pale fill is a translucent copy of the text colour, a little stronger on a selected row;
    // the text uses the full colour.
    fill.setAlphaF(onSelection ? 0.25 : 0.15);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    // A radius of half the height rounds the ends fully; a 20 px badge uses radius 10.
    const qreal radius = capsule.height() / 2;
    painter->drawRoundedRect(capsule, radius, radius);
    painter->setFont(font());
    painter->setPen(full);
    painter->drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text(condition));
    painter->restore();
}

QSize ConditionBadge::sizeHint() const
{
    const QSizeF size = badgeSize(m_condition);
    // Rounding up keeps a fractional width such as 56.3 from clipping the text; it becomes 57.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void ConditionBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF size = badgeSize(m_condition);
    // The badge sits at the left edge, centred vertically in whatever height the widget gets.
    paint(&painter, QPointF(0, (height() - size.height()) / 2), m_condition, m_onSelection);
}

void ConditionBadge::updateAccessibleName()
{
    setAccessibleName(accessibleText(m_condition));
}

} // namespace Kestrova
