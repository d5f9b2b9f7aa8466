/*
 * Builds the detail screen of one copy. LazyTabContent holds an empty placeholder until its first
 * selection, then asks its factory for the content. SetDetailView puts the overview and two lazy
 * tabs in a QTabWidget, adds a favourite toggle in the tab bar's corner, and places a save-state
 * row above the tabs. Tab selection runs both ways through the view model: a click sets
 * selectedTab, and selectedTabChanged returns through updateSelectedTab. updateFromModel redraws
 * the title, the toggle and the save error whenever the copy or its save error changes.
 */
#include "SetDetailView.h"

#include "OverviewTab.h"
#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"

#include <Models/BrickSet.h>
#include <ViewModels/Formatters.h>

#include <QHBoxLayout>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kestrova {

using DetailTab = SetDetailViewModel::DetailTab;

LazyTabContent::LazyTabContent(Factory content, QWidget *parent)
    : QWidget(parent)
    , m_factory(std::move(content))
    , m_layout(new QVBoxLayout(this))
{
    // Zero margins let the built content fill the whole tab.
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void LazyTabContent::setSelected(bool selected)
{
    // A repeated value changes nothing, so the factory is only consulted when the tab goes from
    // unselected to selected.
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The content is built only if the tab becomes selected, nothing is built yet and a factory
    // exists. If the factory returns null, m_content stays null, so a later deselect and reselect
    // calls it again.
    if (!selected || m_content || !m_factory)
        return;
    m_content = m_factory(this);
    if (m_content)
        m_layout->addWidget(m_content);
}

SetDetailView::SetDetailView(std::unique_ptr<SetDetailViewModel> viewModel, ImageCacheService &images,
    TabFactory inventoryTab, TabFactory partsTab, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    // Every member function dereferences the view model without checking, so it must not be null.
    Q_ASSERT(m_viewModel);
    setObjectName(QStringLiteral("setDetail"));

    // The tabs are added as overview, inventory, parts, giving indices 0, 1 and 2. The
    // currentChanged lambda and updateSelectedTab depend on that order.
    m_tabs = new QTabWidget(this);
    m_overview = new OverviewTab(*m_viewModel, images, m_tabs);
    m_inventory = new LazyTabContent(std::move(inventoryTab), m_tabs);
    m_inventory->setObjectName(QStringLiteral("inventoryTab"));
    m_parts = new LazyTabContent(std::move(partsTab), m_tabs);
    m_parts->setObjectName(QStringLiteral("partsTab"));
    //% "Overview"
    m_tabs->addTab(m_overview, Symbols::icon(QStringLiteral("info.circle")), qtTrId("detail.tab.overview"));
    //% "Inventory"
    m_tabs->addTab(m_inventory, Symbols::icon(QStringLiteral("archivebox")), qtTrId("detail.tab.inventory"));
    //% "Parts"
    m_tabs->addTab(m_parts, Symbols::icon(QStringLiteral("square.grid.3x3")), qtTrId("detail.tab.parts"));

    m_favorite = new QToolButton(m_tabs);
    m_favorite->setObjectName(QStringLiteral("favoriteButton"));
    m_favorite->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_favorite->setAutoRaise(true);
    // The toggle sits in the tab bar's top-right corner, so it stays on screen whichever tab is
    // shown.
    m_tabs->setCornerWidget(m_favorite, Qt::TopRightCorner);
    connect(m_favorite, &QToolButton::clicked, this, &SetDetailView::toggleFavorite);

    // The line of a failed save keeps its room above the tabs: the tabs, the favourite toggle and the tab's
    // controls never move as it comes and goes.
    m_unsaved = new PlainLabel(qtTrId("detail.inventory.unsaved"), this);
    m_unsaved->setObjectName(QStringLiteral("unsavedMark"));
    ViewStyle::setTextColor(m_unsaved, ViewStyle::red());
    // Hidden until updateFromModel finds both an unsaved favourite and a save error.
    m_unsaved->hide();
    // Reserves saveErrorLines lines of room even when the error is empty or hidden.
    m_saveError = new FixedLinesLabel(saveErrorLines, this);
    m_saveError->setObjectName(QStringLiteral("saveError"));
    ViewStyle::setTextColor(m_saveError, ViewStyle::red());
    auto *saveState = new QHBoxLayout;
    saveState->addWidget(m_unsaved, 0, Qt::AlignTop);
    saveState->addWidget(m_saveError, 1);

    auto *layout = new QVBoxLayout(this);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(saveState);
    layout->addWidget(m_tabs, 1);

    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Any index other than 1 or 2 counts as the overview, including -1 when no tab is current.
        m_viewModel->setSelectedTab(index == 1 ? DetailTab::inventory
                : index == 2                   ? DetailTab::parts
                                               : DetailTab::overview);
    });
    // The round trip ends at updateSelectedTab, because setCurrentIndex with the index already
    // current emits no currentChanged.
    connect(m_viewModel.get(), &SetDetailViewModel::selectedTabChanged, this, &SetDetailView::updateSelectedTab);
    connect(m_viewModel.get(), &SetDetailViewModel::brickSetChanged, this, &SetDetailView::updateFromModel);
    connect(m_viewModel.get(), &SetDetailViewModel::saveErrorChanged, this, &SetDetailView::updateFromModel);
    // Both updates run once here, so the view starts in the model's state.
    updateSelectedTab();
    updateFromModel();
}

SetDetailView::~SetDetailView() = default;

QString SetDetailView::title() const
{
    return m_title;
}

void SetDetailView::toggleFavorite()
{
    // A failed save shows through the view model's saveError.
    m_viewModel->toggleFavorite();
}

void SetDetailView::updateSelectedTab()
{
    const DetailTab tab = m_viewModel->selectedTab();
    const int index = tab == DetailTab::inventory ? 1 : tab == DetailTab::parts ? 2 : 0;
    m_tabs->setCurrentIndex(index);
    // Both lazy tabs are told their state on every change. Leaving a tab marks it unselected, so
    // returning to it counts as a change again.
    m_inventory->setSelected(tab == DetailTab::inventory);
    m_parts->setSelected(tab == DetailTab::parts);
}

void SetDetailView::updateFromModel()
{
    // The copy may be null. The title then comes from Formatters and the toggle is disabled.
    const BrickSet *copy = m_viewModel->brickSet();
    const QString title = Formatters::copyDisplayName(copy);
    // Listeners only hear about a title that actually changed.
    if (title != m_title) {
        m_title = title;
        setWindowTitle(title);
        emit titleChanged(title);
    }
    // A missing copy never shows as a favourite, whatever isFavorite reports.
    const bool favorite = copy && m_viewModel->isFavorite();
    const QString symbol = favorite ? QStringLiteral("star.fill") : QStringLiteral("star");
    // An invalid QColor leaves the plain star in its default colour. Only a favourite is drawn
    // yellow.
    m_favorite->setIcon(Symbols::icon(symbol, favorite ? ViewStyle::yellow() : QColor()));
    Symbols::tag(m_favorite, symbol);
    //% "Favorite"
    m_favorite->setText(qtTrId("detail.favorite"));
    m_favorite->setAccessibleName(favorite ?
                                           //% "Remove from favorites"
            qtTrId("accessibility.favorite.remove")
                                           :
                                           //% "Add to favorites"
            qtTrId("accessibility.favorite.add"));
    m_favorite->setEnabled(copy != nullptr);
    m_saveError->setText(m_viewModel->saveError());
    m_saveError->setVisible(!m_viewModel->saveError().isEmpty());
    // The unsaved mark needs a save error too. After a successful save clears the error, the mark
    // goes away with it.
    m_unsaved->setVisible(m_viewModel->hasUnsavedFavorite() && !m_viewModel->saveError().isEmpty());
}

} // namespace Kestrova
