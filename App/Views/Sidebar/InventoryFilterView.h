#pragma once

#include <QWidget>

class QListWidget;

namespace Kestrova {

class Settings;

// The content column while the sidebar shows the inventory: three rows (all copies, in stock, disposed)
// of which exactly one is selected, bound to the setting "inventoryStatusFilter" ("all", "inStock",
// "disposed"; absent reads as "all"). A click stores the row's value at once; a change made in another
// window shows here too. A stored text that is none of the three highlights no row.
class InventoryFilterView : public QWidget
{
    Q_OBJECT

public:
    // The settings must outlive the view.
    explicit InventoryFilterView(Settings &settings, QWidget *parent = nullptr);

    QString statusFilter() const;
    QListWidget *list() const { return m_list; }

    // As wide as its title and rows need, no wider: the spreadsheet beside it takes the rest.
    QSize sizeHint() const override;

private:
    void followSetting();

    Settings &m_settings;
    QListWidget *m_list;
    bool m_syncing = false;
};

} // namespace Kestrova
