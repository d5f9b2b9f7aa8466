/*
 * Builds and refreshes one copy's row in the inventory list: a condition badge, the acquisition
 * text with its date and a source line under it, a bold price, a built capsule, a disposed
 * capsule, a green mark or a coloured parts ratio, and a marker for unsaved part counts. The
 * constructor creates and lays out every part once, then calls setData. setData alone decides each
 * part's text and visibility, so a later update reuses the widgets instead of rebuilding the row.
 * CapsuleLabel paints its rounded fill and then lets the label draw its text over it.
 */
#include "InventoryRow.h"

#include "ViewModels/Formatters.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/PriceLabel.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// A short text on a capsule of its own colour: text in `foreground`, the fill behind it in `fill`.
class CapsuleLabel : public PlainLabel
{
public:
    // Vertical padding is fixed at 2 px; callers pass the horizontal padding (6 for the built and
    // disposed capsules, 5 for the ratio).
    CapsuleLabel(const QFont &font, int horizontalPadding, QWidget *parent)
        : PlainLabel(parent)
    {
        setFont(font);
        setContentsMargins(horizontalPadding, 2, horizontalPadding, 2);
        setAlignment(Qt::AlignCenter);
    }

    void setColors(const QColor &foreground, const QColor &fill)
    {
        ViewStyle::setTextColor(this, foreground);
        m_fill = fill;
        update();
    }

protected:
    // The fill goes first and the base class paints the text over it; the painter is ended before
    // that, so only one painter is active on the widget at a time.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        // The half-pixel inset keeps the antialiased edge inside the widget; a radius of half the
        // height makes both ends round.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.end();
        PlainLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

// Returns a copy with only its alpha replaced: 0.15 turns the text colour into the pale fill
// behind it.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The caption font at 90 % size and bold: a 10 pt caption gives 9 pt.
QFont caption2()
{
    QFont font = ViewStyle::caption();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setBold(true);
    return font;
}

} // namespace

InventoryRow::InventoryRow(const InventoryRowData &data, QWidget *parent)
    : QWidget(parent)
{
    // The list below selects the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(12);

    // The condition here is only a placeholder; setData replaces it, or hides the badge when the
    // copy has no condition.
    m_badge = new ConditionBadge(KestrovaCore::OverallCondition::used, this);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto *details = new QVBoxLayout;
    details->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    m_acquisition = new PlainLabel(this);
    m_acquisition->setObjectName(QStringLiteral("acquisition"));
    m_acquisition->setFont(ViewStyle::body());
    m_date = new PlainLabel(this);
    m_date->setFont(ViewStyle::caption());
    ViewStyle::dimText(m_date);
    first->addWidget(m_acquisition);
    first->addWidget(m_date);
    first->addStretch();
    details->addLayout(first);
    m_source = new PlainLabel(this);
    m_source->setFont(ViewStyle::caption());
    ViewStyle::dimText(m_source);
    details->addWidget(m_source);
    layout->addLayout(details, 1);

    m_price = new PriceLabel(this);
    QFont bold = m_price->font();
    bold.setBold(true);
    m_price->setFont(PriceLabel::tabularDigits(bold));
    layout->addWidget(m_price, 0, Qt::AlignVCenter);

    auto *built = new CapsuleLabel(ViewStyle::caption(), 6, this);
    // These colours come from the palette once, at construction; setData never changes them.
    built->setColors(palette().color(QPalette::WindowText), ViewStyle::quaternaryFill(palette()));
    m_built = built;
    layout->addWidget(m_built, 0, Qt::AlignVCenter);

    auto *disposed = new CapsuleLabel(caption2(), 6, this);
    disposed->setColors(ViewStyle::red(), withOpacity(ViewStyle::red(), 0.15));
    //% "Disposed"
    disposed->setText(qtTrId("detail.inventory.disposed"));
    m_disposed = disposed;
    layout->addWidget(m_disposed, 0, Qt::AlignVCenter);

    m_completeMark = new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, this);
    m_completeMark->setColor(ViewStyle::green());
    //% "All parts complete"
    m_completeMark->setToolTip(qtTrId("detail.inventory.allPartsComplete"));
    m_completeMark->setAccessibleName(qtTrId("detail.inventory.allPartsComplete"));
    layout->addWidget(m_completeMark, 0, Qt::AlignVCenter);

    // Monospaced digits keep the capsule's width steady as the counts change.
    QFont ratioFont = ViewStyle::monospaced(caption2());
    ratioFont.setBold(false);
    m_progress = new CapsuleLabel(ratioFont, 5, this);
    layout->addWidget(m_progress, 0, Qt::AlignVCenter);

    // Part counts of the copy that the store has not taken yet.
    m_countsUnsaved = new PlainLabel(qtTrId("detail.inventory.unsaved"), this);
    m_countsUnsaved->setObjectName(QStringLiteral("unsavedMark"));
    m_countsUnsaved->setFont(caption2());
    ViewStyle::setTextColor(m_countsUnsaved, ViewStyle::red());
    layout->addWidget(m_countsUnsaved, 0, Qt::AlignVCenter);

    setData(data);
}

void InventoryRow::setData(const InventoryRowData &data)
{
    m_data = data;
    m_badge->setVisible(data.overallCondition.has_value());
    if (data.overallCondition)
        m_badge->setCondition(*data.overallCondition);
    m_acquisition->setText(data.acquisitionText);
    m_date->setVisible(data.acquisitionDate.has_value());
    m_date->setText(data.acquisitionDate ? Formatters::formatDate(data.acquisitionDate) : QString());
    m_source->setVisible(!data.source.isEmpty());
    m_source->setText(data.source);
    m_price->setVisible(data.pricePaid.has_value());
    m_price->setPrice(data.pricePaid, data.priceCurrency);
    m_built->setVisible(!data.builtText.isEmpty());
    m_built->setText(data.builtText);
    m_disposed->setVisible(data.isDisposed);

    // With progress, exactly one of the mark and the ratio shows; with none, neither does.
    const bool complete = data.progress && data.progress->isComplete();
    m_completeMark->setVisible(complete);
    m_progress->setVisible(data.progress && !complete);
    m_countsUnsaved->setVisible(data.countsUnsaved);
    // The text, colour and tool tip are set only while the ratio shows; a hidden ratio keeps its
    // previous values.
    if (data.progress && !complete) {
        const auto [done, total] = std::pair(data.progress->complete, data.progress->total);
        //% "%1/%2"
        m_progress->setText(qtTrId("detail.inventory.partsRatio.%lld.%lld").arg(done).arg(total));
        // Nothing counted is red, partly counted is orange: 0 of 10 gives a red "0/10", 3 of 10 an
        // orange "3/10".
        const QColor color = done == 0 ? ViewStyle::red() : ViewStyle::orange();
        // The cast holds because the constructor created m_progress as a CapsuleLabel.
        static_cast<CapsuleLabel *>(m_progress)->setColors(color, withOpacity(color, 0.15));
        //% "%1 of %2 parts complete"
        const QString help = qtTrId("detail.inventory.partsProgress.%lld.%lld").arg(done).arg(total);
        m_progress->setToolTip(help);
        m_progress->setAccessibleName(help);
    }
}

} // namespace Kestrova
