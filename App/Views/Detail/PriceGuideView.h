#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace Kestrova {

class CatalogSet;

// Every stored market price of one catalog set, grouped by the pricing service that delivered it (groups
// in ascending order of the provider id, a divider between groups): a header with the service's name and
// how long ago its prices were fetched, one row per guide (condition and type, the average in bold between
// its minimum and maximum, the number of sales), and the growth rates and forecasts of the group's trend
// guide. "priceGuide.noData" when the set has no guide.
//
// Read-only and built once from the view context's objects: its owner makes a new one when the prices
// change. The "time since" of each header ("5 min." and "priceGuide.ago") follows the clock. GUI thread only.
class PriceGuideView : public QWidget
{
    Q_OBJECT

public:
    // How often the "time since" texts are brought up to date.
    static constexpr int updateIntervalMs = 1000;

    explicit PriceGuideView(const CatalogSet &catalogSet, QWidget *parent = nullptr);

    // Brings the "time since" texts up to date (the clock's tick).
    void updateFetchedAgo();

private:
    QList<QLabel *> m_agoLabels;
};

} // namespace Kestrova
