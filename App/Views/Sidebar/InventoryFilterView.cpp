/*
 * Shows the inventory status filter as a single-selection list of three rows and keeps it in step
 * with the inventoryStatusFilter setting in both directions. A selection change by the user writes
 * the chosen row's value to Settings. Construction, and any Settings::changed for that key, call
 * followSetting(). That method reselects the matching row while m_syncing is set, so the selection
 * signals it causes are not written back. sizeHint() measures the title and the row texts, so the
 * column is only as wide as they need.
 */
#include "InventoryFilterView.h"

#include "Views/Common/PlainLabel.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"

#include <Foundation/Settings.h>

#include <QLabel>
#include <QListWidget>

#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>

namespace Kestrova {

namespace {

// Item data role that holds a row's stored value ("all", "inStock" or "disposed"); Qt::UserRole +
// 2 holds its symbol name.
constexpr int kValueRole = Qt::UserRole + 1;

} // namespace

InventoryFilterView::InventoryFilterView(Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("inventoryFilter"));
    //% "Inventory"
    auto *title = new PlainLabel(qtTrId("inventory.title"), this);
    title->setFont(ViewStyle::title2());

    struct Row
    {
        QString value;
        QString symbol;
        QString title;
    };
    const Row rows[] = {
        //% "All Sets"
        { QStringLiteral("all"), QStringLiteral("tray.2"), qtTrId("inventory.filter.all") },
        //% "In Stock"
        { QStringLiteral("inStock"), QStringLiteral("checkmark.circle"), qtTrId("inventory.filter.inStock") },
        //% "Disposed"
        { QStringLiteral("disposed"), QStringLiteral("arrow.right.circle"), qtTrId("inventory.filter.disposed") },
    };
    for (const Row &row : rows) {
        auto *item = new QListWidgetItem(Symbols::icon(row.symbol), row.title, m_list);
        item->setData(kValueRole, row.value);
        item->setData(Qt::UserRole + 2, row.symbol);
        item->setSizeHint(QSize(0, 30));
    }
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(18, 18));
    m_list->setFrameShape(QFrame::NoFrame);
    QPalette sidebar = m_list->palette();
    // The list's base takes the window colour, so the list has no background of its own against
    // the column.
    sidebar.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_list->setPalette(sidebar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Set while followSetting() changes the selection, so its own changes are not written back
        // as a user's choice.
        if (m_syncing)
            return;
        const auto selected = m_list->selectedItems();
        if (selected.isEmpty()) {
            followSetting(); // the selection is required: clicking the selected row away keeps it
            return;
        }
        // Single selection leaves at most one item selected, and that item's value is what gets
        // stored.
        m_settings.setValue(SettingKeys::inventoryStatusFilter, selected.first()->data(kValueRole).toString());
    });
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingKeys::inventoryStatusFilter.name)
            followSetting();
    });
    followSetting();
}

QString InventoryFilterView::statusFilter() const
{
    return m_settings.value(SettingKeys::inventoryStatusFilter);
}

void InventoryFilterView::followSetting()
{
    // m_syncing stays true until the method returns and is then restored, even if the selection
    // handler runs in between.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const QString value = statusFilter();
    // Clearing first drops the previous row, since setSelected only adds to the selection.
    m_list->clearSelection();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(kValueRole).toString() == value)
            m_list->item(row)->setSelected(true);
    }
}

QSize InventoryFilterView::sizeHint() const
{
    int width = 0;
    // Takes the widest label among the direct children, which is the title; the list's rows are
    // measured below.
    for (QObject *child : children())
        if (auto *label = qobject_cast<QLabel *>(child))
            width = std::max(width, label->sizeHint().width());
    const QFontMetrics metrics(m_list->font());
    for (int row = 0; row < m_list->count(); ++row)
        width = std::max(width, m_list->iconSize().width() + 12 + metrics.horizontalAdvance(m_list->item(row)->text()));
    const QMargins margins = layout()->contentsMargins();
    // The list's frame, item padding and a scroll bar's room.
    const int listChrome = 2 * m_list->frameWidth() + 24;
    // Only the width is computed; the height stays the default widget hint.
    return { width + margins.left() + margins.right() + listChrome, QWidget::sizeHint().height() };
}

} // namespace Kestrova
