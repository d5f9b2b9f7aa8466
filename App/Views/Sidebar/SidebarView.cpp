/*
 * Builds the sidebar's tree, with two fixed section headers (collection and catalog), and keeps it
 * bound to SidebarViewModel, SidebarCountsViewModel and Settings. The collection section is
 * rebuilt from kCollectionRows whenever a sidebar show setting changes, and the catalog section is
 * rebuilt from the view model's theme tree. The view model's selected item drives the tree's
 * selection through followSelection(), and the user's choice flows back through userSelected();
 * m_syncing guards both directions and every rebuild so that model changes do not feed back.
 * Counts become item data that SidebarDelegate paints as badges, and SidebarTree keeps the headers
 * out of the keyboard's selection.
 */
#include "SidebarView.h"

#include "Views/Common/KeyboardHandOff.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/StripRoom.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"

#include <Foundation/Settings.h>
#include <ViewModels/SidebarCountsViewModel.h>
#include <ViewModels/SidebarViewModel.h>

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

using Kind = SidebarItem::Kind;

// Item data role that marks a section header; the delegate, the cursor keys, the selection command
// and the collapse guard all test it.
constexpr int kSectionRole = Qt::UserRole + 42;
// Minimum heights in pixels; the delegate keeps whichever is larger, this or the style's own hint.
constexpr int kRowHeight = 28;
constexpr int kSectionHeight = 30;

struct CollectionRow
{
    Kind kind;
    const char *symbol;
    const SettingKey<bool> *flag; // the setting that shows the row; null for rows always shown
};

// The table's order is the order of the collection rows. A row with a flag appears only while its
// setting reads true.
const CollectionRow kCollectionRows[] = {
    { Kind::allSets, "square.grid.2x2", nullptr },
    { Kind::favorites, "star", nullptr },
    { Kind::wishlist, "heart", nullptr },
    { Kind::recentlyAdded, "clock", &SettingKeys::showRecentlyAdded },
    { Kind::unknownAcquisition, "questionmark.circle", &SettingKeys::showUnknownAcquisition },
    { Kind::unknownCondition, "questionmark.diamond", &SettingKeys::showUnknownCondition },
    { Kind::retired, "tag", &SettingKeys::showRetired },
    { Kind::noPricing, "dollarsign.circle", &SettingKeys::showNoPricing },
    { Kind::outdatedPricing, "clock.badge.exclamationmark", &SettingKeys::showOutdatedPricing },
    { Kind::inventory, "tablecells", nullptr },
    { Kind::trash, "trash", nullptr },
};

// The translated title of each fixed row. catalogTheme rows show the theme's own name, so that
// case returns an empty string.
QString rowTitle(Kind kind)
{
    switch (kind) {
    case Kind::allSets:
        //% "All Sets"
        return qtTrId("sidebar.allSets");
    case Kind::favorites:
        //% "Favorites"
        return qtTrId("sidebar.favorites");
    case Kind::wishlist:
        //% "Wishlist"
        return qtTrId("sidebar.wishlist");
    case Kind::recentlyAdded:
        //% "Recently Added"
        return qtTrId("sidebar.recentlyAdded");
    case Kind::unknownAcquisition:
        //% "Unknown Acquisition"
        return qtTrId("sidebar.unknownAcquisition");
    case Kind::unknownCondition:
        //% "Unknown Condition"
        return qtTrId("sidebar.unknownCondition");
    case Kind::retired:
        //% "Retired"
        return qtTrId("sidebar.retired");
    case Kind::noPricing:
        //% "No Pricing"
        return qtTrId("sidebar.noPricing");
    case Kind::outdatedPricing:
        //% "Outdated Pricing"
        return qtTrId("sidebar.outdatedPricing");
    case Kind::inventory:
        //% "Inventory"
        return qtTrId("sidebar.inventory");
    case Kind::trash:
        //% "Trash"
        return qtTrId("sidebar.trash");
    case Kind::catalogAll:
        //% "All Sets"
        return qtTrId("sidebar.catalog.allSets");
    case Kind::catalogAllThemes:
        //% "All Themes"
        return qtTrId("sidebar.catalog.allThemes");
    case Kind::catalogTheme:
        break;
    }
    return {};
}

// A row with no flag is always shown; otherwise the setting's value decides.
bool isShown(const Settings &settings, const CollectionRow &row)
{
    return !row.flag || settings.value(*row.flag);
}

// The rows that may show a count; updateCounts gives every other row a count of 0, which paints no
// badge.
bool hasBadge(Kind kind)
{
    return kind != Kind::recentlyAdded && kind != Kind::inventory && kind != Kind::catalogAll
        && kind != Kind::catalogAllThemes && kind != Kind::catalogTheme;
}

// Rows a little taller than a plain list's; section headers in small dimmed capitals-free bold text; a
// count badge (a dimmed capsule with the number) at the right end of a row with a count; the keyboard focus
// a ring around the current row while the list has it.
class SidebarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Empty for a count of zero or below, which makes paintRow draw a plain row; otherwise the
    // count is formatted in the current locale.
    static QString badgeText(const QModelIndex &index)
    {
        const int count = index.data(SidebarView::countRole).toInt();
        return count > 0 ? QLocale().toString(count) : QString();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A style hint of 22 becomes 28 for a row and 30 for a header; a taller hint is kept as it
        // is.
        size.setHeight(qMax(size.height(), index.data(kSectionRole).toBool() ? kSectionHeight : kRowHeight));
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem row(option);
        row.state &= ~QStyle::State_HasFocus; // shown by the ring alone
        paintRow(painter, row, index);
        // The ring gets the original option, which still carries State_HasFocus.
        ViewStyle::paintRowFocus(painter, option);
    }

private:
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        if (!index.data(kSectionRole).toBool()) {
            QStyleOptionViewItem rowOption(option);
            rowOption.decorationSize = QSize(18, 18);
            const QString badge = badgeText(index);
            if (badge.isEmpty()) {
                QStyledItemDelegate::paint(painter, rowOption, index);
                return;
            }
            QFont font = ViewStyle::caption();
            font.setBold(true);
            const QFontMetricsF metrics(font);
            // The capsule is the text width plus 12, but never narrower than it is tall, so a
            // one-digit count gives a circle.
            const QSizeF size(qMax(metrics.horizontalAdvance(badge) + 12, metrics.height() + 4), metrics.height() + 4);
            // Right-aligned 6 pixels in from the row's right edge and centred vertically on the
            // row.
            const QRectF capsule(option.rect.right() - 6 - size.width(), option.rect.center().y() - size.height() / 2,
                size.width(), size.height());
            // The row's panel (its selection) across the whole row; its symbol and title left of the badge.
            QStyleOptionViewItem panel(option);
            // The panel is drawn with its text and icon removed, so that only the selection
            // background spans the full row, under the badge too.
            initStyleOption(&panel, index);
            panel.text.clear();
            panel.icon = QIcon();
            panel.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
            const QWidget *widget = option.widget;
            QStyle *style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
            // The title is painted again in a rect that ends 4 pixels before the capsule, so long
            // titles elide before the badge instead of running under it.
            rowOption.rect.setRight(int(capsule.left()) - 4);
            QStyledItemDelegate::paint(painter, rowOption, index);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const bool selected = option.state & QStyle::State_Selected;
            QColor fill = selected ? option.palette.color(QPalette::HighlightedText)
                                   : option.palette.color(QPalette::WindowText);
            // Selected rows tint the capsule with the highlighted text colour at 25% opacity and
            // other rows with the window text at 10%, so the badge reads on either background.
            fill.setAlphaF(selected ? 0.25 : 0.10);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter->setFont(font);
            painter->setPen(
                selected ? option.palette.color(QPalette::HighlightedText) : ViewStyle::secondaryText(option.palette));
            painter->drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, badge);
            painter->restore();
            return;
        }
        // A section header has no panel or icon: bold caption text, 4 pixels from the left and
        // pushed 6 pixels down inside its taller row.
        QFont font = ViewStyle::caption();
        font.setBold(true);
        painter->save();
        painter->setFont(font);
        painter->setPen(ViewStyle::secondaryText(option.palette));
        painter->drawText(option.rect.adjusted(4, 6, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

bool isSection(const QModelIndex &index)
{
    return index.data(kSectionRole).toBool();
}

// The cursor keys pass over the section headers, which take no selection, to the next row in their
// direction; where none lies beyond a header (Home, Up from the first row), to the nearest row the other way.
// A step to a parent that is a header (Left from a section's row) leaves the cursor where it is.
class SidebarTree : public QTreeView
{
public:
    using QTreeView::QTreeView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // Qt's own move is taken first and corrected only if it lands on a header.
        const QModelIndex moved = QTreeView::moveCursor(action, modifiers);
        if (!isSection(moved))
            return moved;
        const bool down = action == MoveDown || action == MovePageDown || action == MoveEnd || action == MoveNext;
        const bool up = action == MoveUp || action == MovePageUp || action == MoveHome || action == MovePrevious;
        if (!down && !up)
            return currentIndex();
        // Looks first in the direction of travel, then the other way. Up from the first collection
        // row lands on its header, finds nothing above, and so returns the row below that header.
        for (const bool below : { down, !down }) {
            QModelIndex row = moved;
            // Loops in case headers sit next to each other. An invalid index reads as no section,
            // so the loop stops at the tree's edge.
            while (isSection(row))
                row = below ? indexBelow(row) : indexAbove(row);
            if (row.isValid())
                return row;
        }
        return currentIndex();
    }

    // A key that moves the cursor brings its row into view; the list scrolls by itself for nothing else.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QModelIndex before = currentIndex();
        QTreeView::keyPressEvent(event);
        // Comparing before and after means that a key which leaves the cursor in place does not
        // scroll.
        if (currentIndex() != before && currentIndex().isValid())
            scrollTo(currentIndex());
    }

    // Typing finds a section header too, by its title: it becomes current and the selection stays, since a header
    // takes none. A click on a header is left to the list.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override
    {
        // With no event or a key press, a header becomes current with NoUpdate, so it is never
        // selected; mouse events take the list's usual path.
        if (isSection(index) && (!event || event->type() == QEvent::KeyPress))
            return QItemSelectionModel::NoUpdate;
        return QTreeView::selectionCommand(index, event);
    }
};

} // namespace

SidebarView::SidebarView(
    SidebarViewModel &viewModel, SidebarCountsViewModel &counts, Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_counts(counts)
    , m_settings(settings)
    , m_tree(new SidebarTree(this))
    , m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("sidebar"));
    //% "Library"
    setWindowTitle(qtTrId("sidebar.title"));
    //% "My Collection"
    m_collectionSection = new QStandardItem(qtTrId("sidebar.myCollection"));
    //% "Catalog"
    m_catalogSection = new QStandardItem(qtTrId("sidebar.catalog"));
    // Headers are enabled but not selectable and carry the section flag; both are appended to the
    // model's top level.
    for (QStandardItem *section : { m_collectionSection, m_catalogSection }) {
        section->setFlags(Qt::ItemIsEnabled);
        section->setData(true, kSectionRole);
        m_model->appendRow(section);
    }

    m_tree->setModel(m_model);
    // The delegate is parented to the tree, so it is deleted along with the tree.
    m_tree->setItemDelegate(new SidebarDelegate(m_tree));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(14);
    m_tree->setUniformRowHeights(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIconSize(QSize(18, 18));
    // Auto-scroll is off, so the list scrolls only on cursor keys and on the first show.
    m_tree->setAutoScroll(false);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->setTextElideMode(Qt::ElideRight);
    QPalette sidebarPalette = m_tree->palette();
    sidebarPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_tree->setPalette(sidebarPalette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_tree);

    // Below the list while the counts cannot be read: why, and a way to read them again.
    m_countsError = new QWidget(this);
    m_countsError->setObjectName(QStringLiteral("countsError"));
    auto *errorLayout = new QVBoxLayout(m_countsError);
    errorLayout->setContentsMargins(6, 4, 6, 4);
    m_countsErrorLabel = new PlainLabel(m_countsError);
    m_countsErrorLabel->setObjectName(QStringLiteral("countsErrorLabel"));
    m_countsErrorLabel->setWordWrap(true);
    m_countsErrorLabel->setTextFormat(Qt::PlainText);
    m_countsErrorLabel->setFont(ViewStyle::caption());
    ViewStyle::setTextColor(m_countsErrorLabel, ViewStyle::red());
    errorLayout->addWidget(m_countsErrorLabel);
    //% "Try Again"
    m_countsRetry = new QPushButton(qtTrId("sidebar.counts.retry"), m_countsError);
    m_countsRetry->setObjectName(QStringLiteral("countsRetryButton"));
    errorLayout->addWidget(m_countsRetry, 0, Qt::AlignLeading);
    layout->addWidget(m_countsError);
    // It stays above a notice that lies over the window's bottom edge.
    StripRoom::pin(m_countsError);
    // Retry goes straight to the counts view model; its errorTextChanged then updates or hides
    // this area.
    connect(m_countsRetry, &QPushButton::clicked, &m_counts, &SidebarCountsViewModel::reload);
    connect(&m_counts, &SidebarCountsViewModel::errorTextChanged, this, &SidebarView::showCountsError);
    // Sets the starting text and visibility from the current error.
    showCountsError();

    // Both sections are filled before the first followSelection(), so the selected item can be
    // found.
    rebuildCollectionSection();
    rebuildCatalogSection();
    m_tree->expand(m_collectionSection->index());
    m_tree->expand(m_catalogSection->index());
    // The two sections stay open.
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (index.data(kSectionRole).toBool())
            m_tree->expand(index);
    });

    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SidebarView::userSelected);
    // The filter below moves the cursor to the selected row when the list gets focus other than by
    // a click.
    m_tree->installEventFilter(this);
    connect(&m_viewModel, &SidebarViewModel::selectedItemChanged, this, &SidebarView::followSelection);
    connect(&m_viewModel, &SidebarViewModel::themeTreeChanged, this, &SidebarView::rebuildCatalogSection);
    connect(&m_counts, &SidebarCountsViewModel::countsChanged, this, &SidebarView::updateCounts);
    // Only keys under the sidebar show prefix change which collection rows exist.
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key.startsWith(SettingKeys::sidebarShowPrefix))
            rebuildCollectionSection();
    });
    // Applies the view model's current selection once the tree and all its connections are in
    // place.
    followSelection();
}

QStandardItem *SidebarView::makeRow(const SidebarItem &item, const QString &title, const QString &symbol)
{
    auto *row = new QStandardItem(title);
    // Selectable, unlike headers. The SidebarItem stored under itemRole is what indexOf matches
    // and userSelected reads back.
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    row->setData(QVariant::fromValue(item), itemRole);
    row->setData(symbol, symbolRole);
    row->setIcon(Symbols::icon(symbol));
    row->setToolTip(QString());
    return row;
}

void SidebarView::rebuildCollectionSection()
{
    {
        // removeRows drops a selected row and emits selectionChanged. With m_syncing set,
        // userSelected ignores that, so the view model keeps its choice and followSelection can
        // restore it after the rebuild.
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_collectionSection->removeRows(0, m_collectionSection->rowCount());
        for (const CollectionRow &row : kCollectionRows) {
            if (isShown(m_settings, row))
                m_collectionSection->appendRow(
                    makeRow(SidebarItem(row.kind), rowTitle(row.kind), QString::fromLatin1(row.symbol)));
        }
    }
    // The new rows carry no count yet, so counts are applied before the selection is restored.
    updateCounts();
    followSelection();
}

void SidebarView::rebuildCatalogSection()
{
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        // Clearing the section removes any selected theme; the guard keeps that removal from
        // reaching the view model.
        fillCatalogSection();
    }
    followSelection();
}

void SidebarView::fillCatalogSection()
{
    m_catalogSection->removeRows(0, m_catalogSection->rowCount());
    for (Kind kind : { Kind::catalogAll, Kind::catalogAllThemes }) {
        const QString symbol
            = kind == Kind::catalogAll ? QStringLiteral("books.vertical") : QStringLiteral("folder.badge.gearshape");
        m_catalogSection->appendRow(makeRow(SidebarItem(kind), rowTitle(kind), symbol));
    }
    // A std::function lets the lambda call itself for nested themes, to any depth.
    const std::function<void(QStandardItem *, const SidebarViewModel::ThemeNode &)> addTheme
        = [&](QStandardItem *parent, const SidebarViewModel::ThemeNode &node) {
              QStandardItem *row
                  = makeRow(SidebarItem::catalogTheme(node.id, node.name), node.name, QStringLiteral("folder"));
              for (const auto &child : node.children)
                  addTheme(row, child);
              // Children are added before the row joins its parent, so each subtree is built off
              // the model first.
              parent->appendRow(row);
          };
    for (const auto &root : m_viewModel.themeTree())
        addTheme(m_catalogSection, root);
}

QModelIndex SidebarView::indexOf(const SidebarItem &item) const
{
    // Searches every level below the first header for an item whose SidebarItem equals the given
    // one and stops at the first match. The result is invalid when none is found, for example for
    // a smart list that is switched off.
    const QModelIndexList found = m_model->match(
        m_model->index(0, 0), itemRole, QVariant::fromValue(item), 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

QList<SidebarItem> SidebarView::sectionItems(int section) const
{
    QList<SidebarItem> items;
    // 0 means the collection section and any other value the catalog. Only direct children are
    // listed, not nested themes.
    const QStandardItem *header = section == 0 ? m_collectionSection : m_catalogSection;
    for (int row = 0; row < header->rowCount(); ++row)
        items.append(header->child(row)->data(itemRole).value<SidebarItem>());
    return items;
}

bool SidebarView::isRowVisible(const QModelIndex &index) const
{
    if (!index.isValid())
        return false;
    // A row counts as visible only if every ancestor is expanded; for a nested theme, that means
    // its parent themes.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        if (!m_tree->isExpanded(parent))
            return false;
    return true;
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    // Reached by the keyboard, the list shows its focus on the selected row, where the arrow keys start; a
    // click makes its own row current.
    if (watched == m_tree && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            m_tree->selectionModel()->setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::followSelection()
{
    // Skipped while a rebuild is under way or while the user's own choice is being passed on; the
    // rebuild methods call it again once they finish.
    if (m_syncing)
        return;
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const auto &selected = m_viewModel.selectedItem();
    // With no selected item, or one with no row, the tree is left with no selection.
    const QModelIndex index = selected ? indexOf(*selected) : QModelIndex();
    // select() alone: unlike a current-index change it neither scrolls nor opens collapsed branches.
    if (index.isValid())
        m_tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_tree->selectionModel()->clearSelection();
}

void SidebarView::userSelected()
{
    if (m_syncing)
        return;
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    // The guard is set after the rows are read, so the view model's selectedItemChanged echo does
    // not reselect anything.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    // A row that disappears (a hidden smart list, a theme gone after a rebuild) keeps the selection: those
    // changes come while m_syncing is set. Here the user cleared the highlight (a Ctrl+click).
    m_viewModel.setSelectedItem(
        rows.isEmpty() ? std::nullopt : std::optional(rows.first().data(itemRole).value<SidebarItem>()));
}

void SidebarView::showCountsError()
{
    const QString error = m_counts.errorText();
    //% "The counts could not be read: %1"
    m_countsErrorLabel->setText(error.isEmpty() ? QString() : qtTrId("sidebar.counts.failed").arg(error));
    // Read again from the keyboard: the keyboard stays in the sidebar, on its list, as the row goes.
    if (error.isEmpty())
        KeyboardHandOff::handOver(m_countsError, m_tree);
    // Hidden only after the handover, so the keyboard on Try Again moves to the list and not to
    // the next widget in the window.
    m_countsError->setVisible(!error.isEmpty());
}

void SidebarView::updateCounts()
{
    // Only collection rows get counts; catalog rows never carry countRole.
    for (int row = 0; row < m_collectionSection->rowCount(); ++row) {
        QStandardItem *item = m_collectionSection->child(row);
        const Kind kind = item->data(itemRole).value<SidebarItem>().kind();
        const int count = hasBadge(kind) ? m_counts.count(kind) : 0;
        // Unchanged rows are skipped. A row with no count yet, such as a freshly built one, is
        // always written, so every new row gets countRole and its accessible text.
        if (item->data(countRole).toInt() == count && item->data(countRole).isValid())
            continue;
        item->setData(count, countRole);
        // The accessible name carries the count, such as "Favorites, 12"; with no count it is the
        // title alone.
        item->setData(count > 0 ? item->text() + QStringLiteral(", ") + QLocale().toString(count) : item->text(),
            Qt::AccessibleTextRole);
    }
}

void SidebarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Scrolls only on the first show, to centre the selected row; later shows keep the user's
    // scroll position.
    if (m_scrolledOnce)
        return;
    m_scrolledOnce = true;
    const auto &selected = m_viewModel.selectedItem();
    const QModelIndex index = selected ? indexOf(*selected) : QModelIndex();
    // A row inside a collapsed branch is not scrolled to.
    if (isRowVisible(index))
        m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

} // namespace Kestrova
