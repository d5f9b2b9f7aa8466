/*
 * Builds a read-only snapshot of a catalog set's price guides, with one block per provider group
 * from priceGuidesByProvider. Each block has a header with the provider name and how long ago its
 * prices were fetched, a row per guide, and growth and forecast trends from the one guide
 * trendSource picks. After construction only the "ago" labels change: a timer rewrites them from
 * the fetch time stored on each label. With no groups, the view shows a single no-data hint, and
 * the timer still runs over an empty label list.
 */
#include "PriceGuideView.h"

#include "Views/Common/PlainLabel.h"
#include "Views/Common/PriceLabel.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"

#include <Models/CachedPriceGuide.h>
#include <Models/CatalogSet.h>
#include <ViewModels/Formatters.h>
#include <ViewModels/PriceGuidePresentation.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

namespace Presentation = PriceGuidePresentation;

// How long ago a group's prices were fetched: the live time since, then "ago".
QString fetchedAgoText(const QDateTime &fetched)
{
    //% " ago"
    return Formatters::timeSince(fetched, QDateTime::currentDateTime()) + qtTrId("priceGuide.ago");
}

// Takes the font by value and returns a bold copy, leaving the caller's font unchanged.
QFont bold(QFont font)
{
    font.setBold(true);
    return font;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The caption font at 90%, used for the smallest texts: the "ago" times and the sold counts.
QFont caption2()
{
    QFont font = ViewStyle::caption();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

QWidget *guideRow(const CachedPriceGuide &guide, QWidget *parent)
{
    const QColor secondary = ViewStyle::secondaryText(parent->palette());
    const QColor tertiary = ViewStyle::quaternaryText(parent->palette());
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("guideRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the exact condition "new" gets the blue sparkles icon; any other value gets the orange
    // used icon.
    const bool isNew = guide.conditionType() == QLatin1String("new");
    const QString symbol = isNew ? QStringLiteral("sparkles") : QStringLiteral("clock.arrow.circlepath");
    auto *icon = new SymbolView(symbol, 12, row);
    icon->setColor(isNew ? ViewStyle::blue() : ViewStyle::orange());
    layout->addWidget(icon);
    auto *title = ViewStyle::styledLabel(Presentation::guideTitle(guide), ViewStyle::callout(), QColor(), row);
    title->setObjectName(QStringLiteral("guideTitle"));
    layout->addWidget(title);
    layout->addStretch(1);

    const auto currency = guide.currency();
    const bool range = Presentation::showsRange(guide);
    // Every price label shares the guide's currency and this row. An invalid QColor leaves the
    // label's default text colour.
    auto addPrice = [&](const std::optional<KestrovaCore::Decimal> &value, const char *name, const QFont &font,
                        const QColor &color) {
        auto *label = new PriceLabel(value, currency, row);
        label->setObjectName(QLatin1String(name));
        label->setFont(PriceLabel::tabularDigits(font));
        if (color.isValid())
            ViewStyle::setTextColor(label, color);
        layout->addWidget(label);
    };
    // A range shows min - avg - max with the ends in a smaller secondary font; otherwise only the
    // bold average appears.
    if (range) {
        addPrice(guide.minPrice(), "minPrice", ViewStyle::caption(), secondary);
        layout->addWidget(ViewStyle::styledLabel(QStringLiteral("-"), ViewStyle::caption(), tertiary, row));
    }
    addPrice(guide.avgPrice(), "avgPrice", bold(ViewStyle::callout()), QColor());
    if (range) {
        layout->addWidget(ViewStyle::styledLabel(QStringLiteral("-"), ViewStyle::caption(), tertiary, row));
        addPrice(guide.maxPrice(), "maxPrice", ViewStyle::caption(), secondary);
    }
    // The sold count appears only from 1 upwards, so a guide with 0 sold shows no count.
    if (guide.quantitySold() >= 1) {
        //% "%1 sold"
        auto *sold = ViewStyle::styledLabel(
            qtTrId("priceGuide.soldCount.%d").arg(guide.quantitySold()), caption2(), tertiary, row);
        sold->setObjectName(QStringLiteral("soldCount"));
        layout->addWidget(sold);
    }
    return row;
}

// The period on the left and the value on the right in bold tabular digits. The object name tells
// growth rows from forecast rows.
QWidget *trendRow(const QString &period, const QString &value, const QColor &color, const char *name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        ViewStyle::styledLabel(period, ViewStyle::callout(), ViewStyle::secondaryText(parent->palette()), row));
    layout->addStretch(1);
    auto *text = ViewStyle::styledLabel(value, PriceLabel::tabularDigits(bold(ViewStyle::callout())), color, row);
    text->setObjectName(QStringLiteral("trendValue"));
    layout->addWidget(text);
    return row;
}

void addTrends(const CachedPriceGuide &source, QVBoxLayout *group, QWidget *parent)
{
    auto *line = divider(parent);
    line->setObjectName(QStringLiteral("trendDivider"));
    line->setContentsMargins(0, 4, 0, 4);
    group->addWidget(line);
    auto *trends = new QWidget(parent);
    trends->setObjectName(QStringLiteral("trends"));
    auto *layout = new QVBoxLayout(trends);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor secondary = ViewStyle::secondaryText(parent->palette());
    const auto growth = source.decodedGrowthRates();
    const auto forecasts = source.decodedForecasts();
    if (!growth.empty()) {
        //% "Growth"
        layout->addWidget(ViewStyle::styledLabel(
            qtTrId("priceGuide.growth").toUpper(), bold(ViewStyle::caption()), secondary, trends));
        // Only a rising, nonzero rate is green, so 0% is red here: +4.0 is green, while 0 and -2.5
        // are red.
        for (const auto &rate : growth)
            layout->addWidget(trendRow(QString::fromStdString(rate.period),
                Presentation::formatGrowthPercent(rate.percent),
                Presentation::isRising(rate.percent) && !rate.percent.isZero() ? ViewStyle::green() : ViewStyle::red(),
                "growthRow", trends));
    }
    if (!forecasts.empty()) {
        //% "Forecast"
        auto *heading = ViewStyle::styledLabel(
            qtTrId("priceGuide.forecast").toUpper(), bold(ViewStyle::caption()), secondary, trends);
        // The forecast heading gets extra top space only when a growth list sits above it.
        if (!growth.empty())
            heading->setContentsMargins(0, 4, 0, 0);
        layout->addWidget(heading);
        for (const auto &forecast : forecasts)
            layout->addWidget(trendRow(QString::fromStdString(forecast.period),
                Formatters::formatPrice(forecast.value, source.currency()), QColor(), "forecastRow", trends));
    }
    group->addWidget(trends);
}

} // namespace

PriceGuideView::PriceGuideView(const CatalogSet &catalogSet, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("priceGuideView"));
    // The "time since" texts follow the clock.
    auto *clock = new QTimer(this);
    clock->setTimerType(Qt::CoarseTimer);
    connect(clock, &QTimer::timeout, this, &PriceGuideView::updateFetchedAgo);
    clock->start(updateIntervalMs);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Each group becomes one block; an empty list instead shows the hint and returns early.
    const QList<CatalogSet::PriceGuideGroup> groups = catalogSet.priceGuidesByProvider();
    if (groups.isEmpty()) {
        //% "No price data yet. Refresh to fetch current prices."
        auto *none = ViewStyle::styledLabel(
            qtTrId("priceGuide.noData"), ViewStyle::callout(), ViewStyle::secondaryText(palette()), this);
        none->setObjectName(QStringLiteral("noData"));
        none->setWordWrap(true);
        column->addWidget(none);
        return;
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const CatalogSet::PriceGuideGroup &group = groups[i];
        auto *block = new QWidget(this);
        block->setObjectName(QStringLiteral("providerGroup"));
        // The provider key is stored on the block as a property.
        block->setProperty("providerKey", group.providerKey);
        auto *layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);

        auto *header = new QHBoxLayout;
        auto *name = ViewStyle::styledLabel(Presentation::providerDisplayName(group.providerKey).toUpper(),
            bold(ViewStyle::caption()), ViewStyle::secondaryText(palette()), block);
        name->setObjectName(QStringLiteral("providerName"));
        header->addWidget(name);
        // The "ago" label exists only when the group has a fetch date. The date is kept in the
        // fetchedAt property so updateFetchedAgo can recompute the text.
        if (const auto fetched = Presentation::latestFetchDate(group.guides)) {
            header->addStretch(1);
            auto *ago = ViewStyle::styledLabel(
                fetchedAgoText(*fetched), caption2(), ViewStyle::quaternaryText(palette()), block);
            ago->setObjectName(QStringLiteral("fetchedAgo"));
            ago->setProperty("fetchedAt", *fetched);
            m_agoLabels.append(ago);
            header->addWidget(ago);
        }
        layout->addLayout(header);
        for (const CachedPriceGuide *guide : group.guides)
            layout->addWidget(guideRow(*guide, block));
        // Trends appear only when trendSource returns a guide for the group.
        if (const CachedPriceGuide *source = Presentation::trendSource(group.guides))
            addTrends(*source, layout, block);
        column->addWidget(block);
        // Dividers go only between groups, so three groups get two dividers.
        if (i + 1 < groups.size()) {
            auto *line = divider(this);
            line->setObjectName(QStringLiteral("groupDivider"));
            column->addWidget(line);
        }
    }
}

void PriceGuideView::updateFetchedAgo()
{
    // Each tick recomputes every stored label from its fetchedAt time, and calls setText only when
    // the text has changed.
    for (QLabel *label : std::as_const(m_agoLabels)) {
        const QString text = fetchedAgoText(label->property("fetchedAt").toDateTime());
        if (text != label->text())
            label->setText(text);
    }
}

} // namespace Kestrova
