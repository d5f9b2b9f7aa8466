#pragma once

#include "ViewModels/InventoryViewModel.h"

#include <QWidget>

namespace Kestrova {

class ConditionBadge;
class PlainLabel;
class PriceLabel;
class SymbolView;

// One copy in the inventory list: its condition badge, how, when and where it was acquired, the price
// paid, its built state, a "disposed" marker and how far its parts are counted. Shows the values it is
// given; mouse clicks go through to the list below it. GUI thread only.
class InventoryRow : public QWidget
{
    Q_OBJECT

public:
    explicit InventoryRow(const InventoryRowData &data, QWidget *parent = nullptr);

    void setData(const InventoryRowData &data);
    const InventoryRowData &data() const { return m_data; }

    ConditionBadge *conditionBadge() const { return m_badge; }
    PlainLabel *acquisitionLabel() const { return m_acquisition; }
    PlainLabel *dateLabel() const { return m_date; }
    PlainLabel *sourceLabel() const { return m_source; }
    PriceLabel *priceLabel() const { return m_price; }
    PlainLabel *builtLabel() const { return m_built; }
    PlainLabel *disposedLabel() const { return m_disposed; }
    SymbolView *completeMark() const { return m_completeMark; }
    PlainLabel *progressLabel() const { return m_progress; }
    PlainLabel *countsUnsavedLabel() const { return m_countsUnsaved; }

private:
    InventoryRowData m_data;
    ConditionBadge *m_badge;
    PlainLabel *m_acquisition;
    PlainLabel *m_date;
    PlainLabel *m_source;
    PriceLabel *m_price;
    PlainLabel *m_built;
    PlainLabel *m_disposed;
    SymbolView *m_completeMark;
    PlainLabel *m_progress;
    PlainLabel *m_countsUnsaved;
};

} // namespace Kestrova
