/*
 * Shows the parts of one set, as the catalog's "no parts for this set" text puts it. A header
 * holds either a loading row or the counts (unique parts, pieces, and spares only when there are
 * any), then a search field and the group and sort pickers. Below it a stack shows either the
 * sectioned parts list or the no-data state. The controls write view-model properties, and every
 * view-model change to parts, loading, search, grouping or sort runs rebuild(), which redraws the
 * list, the pickers and the header from the view model.
 */
#include "PartsTab.h"

#include "PartRowDelegate.h"

#include "ViewModels/PartListModel.h"
#include "ViewModels/PartsTabViewModel.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/SpinnerView.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/WheelGuard.h"
#include "Views/SetList/TileImageCache.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace Kestrova {

PartsTab::PartsTab(std::unique_ptr<PartsTabViewModel> viewModel, ImageCacheService &images, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_images(std::make_unique<TileImageCache>(images, TileImageCache::Kind::thumbnail))
{
    setObjectName(QStringLiteral("partsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header: the counts on a line of their own, so that they show whole in a narrow detail column;
    // below them the search field and the two pickers.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("partsHeader"));
    auto *rows = new QVBoxLayout(header);
    rows->setContentsMargins(ViewStyle::standardMargin, 8, ViewStyle::standardMargin, 8);
    auto *row = new QHBoxLayout;
    rows->addLayout(row);
    const QColor secondary = ViewStyle::secondaryText(palette());
    // Shown in place of the count labels while the view model loads; updateHeader switches between
    // the two.
    m_loadingRow = new QWidget(header);
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(new SpinnerView(14, m_loadingRow));
    auto *loadingText = ViewStyle::styledLabel(QString(), ViewStyle::caption(), secondary, m_loadingRow);
    //% "Loading parts…"
    loadingText->setText(qtTrId("detail.parts.loading"));
    loading->addWidget(loadingText);
    row->addWidget(m_loadingRow);
    m_uniqueLabel = ViewStyle::styledLabel(QString(), ViewStyle::headline(), QColor(), header);
    m_piecesLabel = ViewStyle::styledLabel(QString(), ViewStyle::callout(), secondary, header);
    // Hidden whenever the view model has no spare parts, so the header then shows two counts only.
    m_sparesLabel
        = ViewStyle::styledLabel(QString(), ViewStyle::caption(), ViewStyle::quaternaryText(palette()), header);
    row->addWidget(m_uniqueLabel);
    row->addWidget(m_piecesLabel);
    row->addWidget(m_sparesLabel);
    row->addStretch(1);
    auto *controls = new QHBoxLayout;
    rows->addLayout(controls);
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("partsSearch"));
    //% "Filter parts"
    m_search->setPlaceholderText(qtTrId("detail.parts.filterPrompt"));
    m_search->setClearButtonEnabled(true);
    // The field grows with the stretch factor 1 but stays between 120 and 240 pixels wide.
    m_search->setMinimumWidth(120);
    m_search->setMaximumWidth(240);
    controls->addWidget(m_search, 1);
    controls->addStretch(0);
    m_group = new QComboBox(header);
    m_group->setObjectName(QStringLiteral("partsGroupPicker"));
    m_group->setAccessibleName(qtTrId("detail.parts.group"));
    m_group->setFixedWidth(130);
    // Each mode's item data is int(mode); rebuild picks the current item back with findData, so
    // the data must stay the enum's integer value.
    for (const auto mode : PartsTabViewModel::allGroupModes())
        m_group->addItem(PartsTabViewModel::rawValue(mode), int(mode));
    controls->addWidget(m_group);
    m_sort = new QComboBox(header);
    m_sort->setObjectName(QStringLiteral("partsSortPicker"));
    m_sort->setAccessibleName(qtTrId("detail.parts.sort"));
    m_sort->setFixedWidth(130);
    for (const auto mode : PartsTabViewModel::allSortModes())
        m_sort->addItem(PartsTabViewModel::rawValue(mode), int(mode));
    controls->addWidget(m_sort);
    guardWheel(header);
    layout->addWidget(header);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    m_body = new QStackedWidget(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("partsList"));
    // The view takes every row's size from one row, which keeps layout fast for long lists; rows
    // the delegate draws at other heights would still be laid out at that one size.
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_model = new PartListModel(this);
    // The lambda holds the view model's raw pointer, and the delegate holds a reference to the
    // tile cache; both must outlive the list, which the destructor ensures.
    m_delegate = new PartRowDelegate(
        *m_model, *m_images, nullptr, [vm = m_viewModel.get()](const PartLine &part) { return vm->imageURL(part); },
        m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_body->addWidget(m_list);
    m_noData = new EmptyStateView(QStringLiteral("square.grid.3x3"), qtTrId("detail.parts.noData"),
        //% "The catalog lists no parts for this set."
        qtTrId("detail.parts.noDataShort"), m_body);
    m_noData->setObjectName(QStringLiteral("partsNoData"));
    m_body->addWidget(m_noData);
    layout->addWidget(m_body, 1);

    PartsTabViewModel *vm = m_viewModel.get();
    // textEdited fires only on the user's typing, not on setText, so the field never writes back a
    // value set from code.
    connect(m_search, &QLineEdit::textEdited, vm, &PartsTabViewModel::setSearchText);
    // activated fires only on the user's choice, so the setCurrentIndex calls in rebuild do not
    // write the mode back to the view model.
    connect(m_group, &QComboBox::activated, vm,
        [this, vm](int index) { vm->setGroupBy(PartsTabViewModel::GroupMode(m_group->itemData(index).toInt())); });
    connect(m_sort, &QComboBox::activated, vm,
        [this, vm](int index) { vm->setSortBy(PartsTabViewModel::SortMode(m_sort->itemData(index).toInt())); });
    // Every one of these changes redraws the whole list; rebuild keeps the scroll position across
    // them.
    for (auto signal :
        { &PartsTabViewModel::partsChanged, &PartsTabViewModel::isLoadingChanged, &PartsTabViewModel::searchTextChanged,
            &PartsTabViewModel::groupByChanged, &PartsTabViewModel::sortByChanged })
        connect(vm, signal, this, &PartsTab::rebuild);
    // Each thumbnail that finishes loading repaints the visible rows so that they show it.
    connect(m_images.get(), &TileImageCache::imageLoaded, m_list->viewport(), qOverload<>(&QWidget::update));
    // Draws the first state before any view-model signal arrives.
    rebuild();
}

PartsTab::~PartsTab()
{
    // Members are destroyed before QWidget deletes its children. Without this, the list and its
    // delegate would outlive m_viewModel and m_images, which the delegate's lambda and cache
    // reference point to.
    delete m_list;
    m_list = nullptr;
}

void PartsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the tab comes on screen its lines are read again; queued, so that the tab is drawn first.
    QTimer::singleShot(0, m_viewModel.get(), [vm = m_viewModel.get()] { vm->loadParts(); });
}

QString PartsTab::headerText() const
{
    // While loading, the count labels are hidden and may hold old counts, so the loading text
    // stands in for them.
    if (m_viewModel->isLoading())
        return qtTrId("detail.parts.loading");
    QStringList texts { m_uniqueLabel->text(), m_piecesLabel->text() };
    // isVisibleTo(this) judges visibility against the tab itself, so the text is right even while
    // the tab is off screen.
    if (m_sparesLabel->isVisibleTo(this))
        texts.append(m_sparesLabel->text());
    return texts.join(QLatin1Char(' '));
}

void PartsTab::updateHeader()
{
    const PartsTabViewModel &vm = *m_viewModel;
    const bool loading = vm.isLoading();
    m_loadingRow->setVisible(loading);
    m_uniqueLabel->setVisible(!loading);
    m_piecesLabel->setVisible(!loading);
    const qsizetype spares = vm.spareParts().size();
    m_sparesLabel->setVisible(!loading && spares > 0);
    //% "%n unique part(s)"
    m_uniqueLabel->setText(qtTrId("detail.parts.uniqueCount.%lld", int(vm.regularParts().size())));
    //% "%n piece(s)"
    m_piecesLabel->setText(qtTrId("detail.parts.totalPieces.%lld", int(vm.totalPieces())));
    //% "%n spare(s)"
    m_sparesLabel->setText(qtTrId("detail.parts.sparesCount.%lld", int(spares)));
}

void PartsTab::rebuild()
{
    const PartsTabViewModel &vm = *m_viewModel;
    // Hides the colour field when grouping by colour, and the category field when grouping by
    // category, since the section titles already name them.
    m_delegate->setHiddenFields(
        vm.groupBy() == PartsTabViewModel::GroupMode::color, vm.groupBy() == PartsTabViewModel::GroupMode::category);
    m_group->setCurrentIndex(m_group->findData(int(vm.groupBy())));
    m_sort->setCurrentIndex(m_sort->findData(int(vm.sortBy())));
    // setSections resets the scroll position. The offset is laid back after doItemsLayout, and the
    // scroll bar clamps it to the new range; for example, 4000 becomes the new maximum when the
    // filtered list is shorter.
    const int scrolled = m_list->verticalScrollBar()->value();
    //% "Parts"
    //: Section title of the parts tab's regular lines when they are not grouped
    m_model->setSections(vm.isLoading() ? QList<PartSection>()
                                        : vm.sections(qtTrId("detail.parts.parts"),
                                            //% "Spare Parts"
                                            qtTrId("detail.parts.spareParts")));
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(scrolled);
    // The no-data view shows only once loading is over and there are no parts. A search that
    // matches nothing still shows the list, with its sections empty.
    m_body->setCurrentWidget(!vm.isLoading() && vm.parts().empty() ? static_cast<QWidget *>(m_noData) : m_list);
    updateHeader();
}

} // namespace Kestrova
