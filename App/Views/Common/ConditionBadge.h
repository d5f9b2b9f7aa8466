#pragma once

#include <KestrovaCore/ConditionVocabulary.h>

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace Kestrova {

// A small capsule naming an owned copy's overall condition: "New/Sealed" in green, "Used" in blue, on a
// pale fill of the same colour. The widget and the delegates that draw the badge in table cells share
// `paint`, so the badge looks the same everywhere. GUI thread only.
class ConditionBadge : public QWidget
{
    Q_OBJECT

public:
    explicit ConditionBadge(KestrovaCore::OverallCondition condition, QWidget *parent = nullptr);

    KestrovaCore::OverallCondition condition() const { return m_condition; }
    void setCondition(KestrovaCore::OverallCondition condition);
    // Drawn in `color` (a selected row's highlight text colour) instead of its own, or in its own again.
    void setOnSelection(const std::optional<QColor> &color);
    const std::optional<QColor> &onSelection() const { return m_onSelection; }

    static QString text(KestrovaCore::OverallCondition condition);
    static QColor color(KestrovaCore::OverallCondition condition);
    // "accessibility.condition.%@" with the display name.
    static QString accessibleText(KestrovaCore::OverallCondition condition);
    static QFont font();
    // The badge's size for its text: 8 px left and right, 3 px above and below.
    static QSizeF badgeSize(KestrovaCore::OverallCondition condition);
    // Draws the badge with its top-left corner at `origin`.
    // `onSelection`: the badge sits on a selected row's highlight; it is then drawn in the highlight's
    // text colour, so that a badge of the highlight's own hue (blue "Used") stays readable.
    static void paint(QPainter *painter, const QPointF &origin, KestrovaCore::OverallCondition condition,
        const std::optional<QColor> &onSelection = std::nullopt);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleName();

    KestrovaCore::OverallCondition m_condition;
    std::optional<QColor> m_onSelection;
};

} // namespace Kestrova
