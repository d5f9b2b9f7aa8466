/*
 * Builds the window that checks off one copy's parts against a PartsChecklistViewModel and keeps
 * it in step with that view model. The window has a header of completion figures, status, group
 * and sort controls, colour and category chip bars, a stacked content area and a strip of notices.
 * bind() connects widgets to view model setters and view model signals to update methods. Each
 * update method reads the view model's current state and rewrites its own part of the window. The
 * list is rebuilt from filteredItems into sections of a PartListModel painted by PartRowDelegate.
 * When counts would reorder the list while the pointer or keyboard is on its rows, the rebuild is
 * held until they leave. Loading starts at the first show.
 */
#include "PartsChecklistWindow.h"

#include "CategoryFilterChip.h"
#include "ColorFilterChip.h"
#include "CompletionRing.h"
#include "PartRowDelegate.h"

#include "ViewModels/PartListModel.h"
#include "ViewModels/PartsChecklistViewModel.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/FocusIntoView.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/QuitShortcut.h"
#include "Views/Common/SpinnerView.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/ViewTexts.h"
#include "Views/Common/WheelGuard.h"
#include "Views/SetList/TileImageCache.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// Sunken horizontal rule placed between the window's bands.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A horizontal strip of chips that scrolls sideways without scroll bars.
QScrollArea *chipStrip(QWidget *parent, QWidget **chips)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chips widget follows the strip's fixed 28-pixel height; wider content can only move
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(28);
    passFocusThrough(scroll);
    *chips = new QWidget(scroll);
    auto *row = new QHBoxLayout(*chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The stretch is always the row's last item: replaceChips inserts chips before it, and
    // clearChips removes everything but it.
    row->addStretch(1);
    scroll->setWidget(*chips);
    return scroll;
}

// Removes the chips of a strip. A chip may be the one whose click led here: it goes once its click ends.
void clearChips(QWidget *chips)
{
    auto *row = static_cast<QHBoxLayout *>(chips->layout());
    // count() > 1 spares the trailing stretch.
    while (row->count() > 1) {
        QLayoutItem *item = row->takeAt(0);
        if (QWidget *chip = item->widget()) {
            // The chip is hidden and unparented at once, so the strip shows none of the old chips.
            // The object itself lives until the event loop deletes it.
            chip->hide();
            chip->setParent(nullptr);
            chip->deleteLater();
        }
        // takeAt hands the layout item to the caller, so it is deleted here; deleting the item
        // does not delete its widget.
        delete item;
    }
}

// Puts `made` in place of a strip's chips. The strip is hidden meanwhile: each chip added to a shown strip would
// lay out the window again when it shows, while those of a hidden strip show with it in one pass. (A strip is
// always shown; the category bar hides the bar around its strip.)
void replaceChips(QWidget *chips, const QList<QWidget *> &made)
{
    chips->hide();
    clearChips(chips);
    auto *row = static_cast<QHBoxLayout *>(chips->layout());
    int at = 0;
    // Inserting at increasing positions keeps the chips in the given order, all before the
    // stretch.
    for (QWidget *chip : made)
        row->insertWidget(at++, chip);
    chips->show();
}

QToolButton *clearButton(QWidget *parent, const QString &tip)
{
    // The tip is also the accessible name, because the button shows only an icon.
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), ViewStyle::secondaryText(parent->palette())));
    Symbols::tag(button, QStringLiteral("xmark.circle.fill"));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

QLabel *barCaption(const QString &text, QWidget *parent)
{
    auto *caption = new PlainLabel(text, parent);
    QFont font = ViewStyle::caption();
    font.setBold(true);
    caption->setFont(font);
    ViewStyle::dimText(caption);
    // The fixed width makes the colour and category strips start at the same x.
    caption->setFixedWidth(60);
    return caption;
}

// A red notice of the strip below the list, hidden until it has something to say. The strip decides its
// height: the notices shown share it.
PlainLabel *noticeLabel(const QString &name, const QString &text, QWidget *parent)
{
    // The Ignored vertical policy stops each notice from asking for height; the strip's fixed
    // height is the limit. The label starts hidden until an update has something to show.
    auto *label = new FixedLinesLabel(PartsChecklistWindow::noticeLines, parent);
    label->setText(text);
    label->setObjectName(name);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    ViewStyle::setTextColor(label, ViewStyle::red());
    label->hide();
    return label;
}

} // namespace

// viewModel may be null. The window is then left with a generic title and an empty stretch, and
// none of the bars, the list or their members are built.
PartsChecklistWindow::PartsChecklistWindow(
    const QUrl &copyURI, std::unique_ptr<PartsChecklistViewModel> viewModel, ImageCacheService &images, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_copyURI(copyURI)
    , m_viewModel(std::move(viewModel))
    , m_images(std::make_unique<TileImageCache>(images, TileImageCache::Kind::thumbnail))
{
    setObjectName(QStringLiteral("partsChecklistWindow"));
    // Closing deletes the window, and with it the view model and the image cache it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(defaultSize);
    // The standard Close shortcut, active anywhere in this window.
    auto *close = new QAction(this);
    close->setShortcut(QKeySequence::Close);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    // The application's Quit, from this window as from a main window.
    connect(addQuitAction(this), &QAction::triggered, this, &PartsChecklistWindow::quitRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!m_viewModel) {
        // The copy did not resolve: no content.
        //% "Parts Checklist"
        setWindowTitle(qtTrId("menu.partsChecklist"));
        layout->addStretch(1);
        return;
    }
    setWindowTitle(m_viewModel->title());
    // The build order sets the bands' order from top to bottom.
    buildHeader(this, layout);
    layout->addWidget(divider(this));
    buildControlBar(this, layout);
    layout->addWidget(divider(this));
    buildFilterBars(this, layout);
    layout->addWidget(divider(this));
    buildContent(this, layout);
    layout->addWidget(divider(this));
    buildNotices(this, layout);
    // The update calls after bind() show the state the view model already had, since changes
    // before binding emitted no signal here.
    bind();
    updateHeader();
    updateSaveError();
    updateControls();
    updateColorBar();
    updateCategoryBar();
    updateContent();
    updateCountState();
}

PartsChecklistWindow::~PartsChecklistWindow()
{
    // The list and its delegate go before the view model and the pictures they read; the pointer leaving the
    // list as it goes lists nothing again.
    if (m_list) {
        // m_list is null when no view model was given, because the list is built only with one.
        m_list->removeEventFilter(this);
        m_list->viewport()->removeEventFilter(this);
    }
    delete m_list;
    // m_list is nulled so the repaint lambdas that still check it do nothing once the list is
    // gone.
    m_list = nullptr;
}

void PartsChecklistWindow::buildHeader(QWidget *parent, QVBoxLayout *layout)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(ViewStyle::standardMargin, 12, ViewStyle::standardMargin, 12);
    row->setSpacing(16);
    // A 44-pixel ring that updateHeader fills with the completion, or clears while there are no
    // counts.
    m_ring = new CompletionRing(44, header);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new PlainLabel(m_viewModel->title(), header);
    m_title->setObjectName(QStringLiteral("checklistTitle"));
    QFont titleFont = ViewStyle::title2();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    texts->addWidget(m_title);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    // Adds a symbol-and-label pair to the figures row and stores the new label through `label` for
    // updateHeader to fill.
    auto addFigure = [&](const QString &symbol, QLabel **label) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(new SymbolView(symbol, 14, header));
        *label = new PlainLabel(header);
        (*label)->setFont(ViewStyle::callout());
        ViewStyle::setTextColor(*label, ViewStyle::secondaryText(header->palette()));
        pair->addWidget(*label);
        figures->addLayout(pair);
    };
    addFigure(QStringLiteral("checkmark.circle"), &m_partsLabel);
    addFigure(QStringLiteral("square.grid.3x3"), &m_piecesLabel);
    m_percentLabel = new PlainLabel(header);
    m_percentLabel->setObjectName(QStringLiteral("completionPercent"));
    m_percentLabel->setFont(ViewStyle::headline());
    figures->addWidget(m_percentLabel);
    // The counts shown are not stored yet (their save failed or still runs): the ring shows them marked.
    m_unsaved = new PlainLabel(qtTrId("detail.inventory.unsaved"), header);
    m_unsaved->setObjectName(QStringLiteral("unsavedMark"));
    m_unsaved->setFont(ViewStyle::headline());
    ViewStyle::setTextColor(m_unsaved, ViewStyle::red());
    // Its room is kept while hidden, and it asks for none that the window does not have: the window keeps its
    // size as it comes and goes (at the window's smallest it has no room to show).
    QSizePolicy keepsRoom = m_unsaved->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    m_unsaved->setSizePolicy(keepsRoom);
    m_unsaved->setMinimumWidth(1);
    figures->addWidget(m_unsaved);
    figures->addStretch(1);
    texts->addLayout(figures);
    row->addLayout(texts, 1);

    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("checklistSearch"));
    //% "Search parts"
    m_search->setPlaceholderText(qtTrId("detail.parts.searchPrompt"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(220);
    row->addWidget(m_search, 0, Qt::AlignVCenter);

    m_actions = new QToolButton(header);
    m_actions->setObjectName(QStringLiteral("checklistActions"));
    m_actions->setAutoRaise(true);
    m_actions->setPopupMode(QToolButton::InstantPopup);
    m_actions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    //% "Actions"
    m_actions->setText(qtTrId("detail.parts.actions"));
    m_actions->setIcon(Symbols::icon(QStringLiteral("ellipsis.circle")));
    Symbols::tag(m_actions, QStringLiteral("ellipsis.circle"));
    auto *menu = new QMenu(m_actions);
    //% "Mark All Complete"
    menu->addAction(qtTrId("detail.parts.markAllComplete"), this, [this] { m_viewModel->markAllComplete(); })
        ->setObjectName(QStringLiteral("markAllComplete"));
    //% "Reset All"
    menu->addAction(qtTrId("detail.parts.resetAll"), this, [this] { m_viewModel->resetAll(); })
        ->setObjectName(QStringLiteral("resetAll"));
    m_actions->setMenu(menu);
    row->addWidget(m_actions, 0, Qt::AlignVCenter);
    layout->addWidget(header);
}

void PartsChecklistWindow::buildControlBar(QWidget *parent, QVBoxLayout *layout)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(ViewStyle::standardMargin, 6, ViewStyle::standardMargin, 6);
    row->setSpacing(12);

    auto *status = new QWidget(bar);
    //% "Status"
    status->setAccessibleName(qtTrId("detail.parts.status"));
    status->setFixedWidth(240);
    auto *segments = new QHBoxLayout(status);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // The group is exclusive, and each button's id is int(mode), so idClicked in bind maps
    // straight back to a FilterMode and updateControls finds a mode's button by id.
    m_status = new QButtonGroup(status);
    m_status->setExclusive(true);
    for (const auto mode : PartsChecklistViewModel::allFilterModes()) {
        auto *button = new QPushButton(PartsChecklistViewModel::rawValue(mode), status);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("status") + PartsChecklistViewModel::rawValue(mode));
        segments->addWidget(button);
        m_status->addButton(button, int(mode));
    }
    row->addWidget(status);
    row->addStretch(1);

    m_group = new QComboBox(bar);
    m_group->setObjectName(QStringLiteral("groupPicker"));
    //% "Group"
    m_group->setAccessibleName(qtTrId("detail.parts.group"));
    m_group->setFixedWidth(120);
    // The item data int(mode) is read back through itemData in bind and matched with findData in
    // updateControls, so the enum's values need not match the item positions.
    for (const auto mode : PartsChecklistViewModel::allGroupModes())
        m_group->addItem(PartsChecklistViewModel::rawValue(mode), int(mode));
    row->addWidget(m_group);

    m_sort = new QComboBox(bar);
    m_sort->setObjectName(QStringLiteral("sortPicker"));
    //% "Sort"
    m_sort->setAccessibleName(qtTrId("detail.parts.sort"));
    m_sort->setFixedWidth(140);
    for (const auto mode : PartsChecklistViewModel::allSortModes())
        m_sort->addItem(PartsChecklistViewModel::rawValue(mode), int(mode));
    row->addWidget(m_sort);
    guardWheel(bar);
    layout->addWidget(bar);
}

void PartsChecklistWindow::buildFilterBars(QWidget *parent, QVBoxLayout *layout)
{
    auto *bars = new QWidget(parent);
    auto *column = new QVBoxLayout(bars);
    column->setContentsMargins(ViewStyle::standardMargin, 6, ViewStyle::standardMargin, 6);
    column->setSpacing(6);

    auto *colorBar = new QWidget(bars);
    colorBar->setObjectName(QStringLiteral("colorBar"));
    auto *colorRow = new QHBoxLayout(colorBar);
    colorRow->setContentsMargins(0, 0, 0, 0);
    colorRow->setSpacing(6);
    //% "Colors"
    colorRow->addWidget(barCaption(qtTrId("detail.parts.colors"), colorBar));
    // The strip takes the stretch factor, so it fills the width between the caption and the clear
    // button.
    colorRow->addWidget(chipStrip(colorBar, &m_colorChips), 1);
    m_colorChips->setObjectName(QStringLiteral("colorChips"));
    //% "Clear colour filter"
    m_clearColors = clearButton(colorBar, qtTrId("detail.parts.clearColorFilter"));
    m_clearColors->setObjectName(QStringLiteral("clearColors"));
    colorRow->addWidget(m_clearColors);
    column->addWidget(colorBar);

    // Kept as a member so updateCategoryBar can hide the whole bar when there is nothing to choose
    // between.
    m_categoryBar = new QWidget(bars);
    m_categoryBar->setObjectName(QStringLiteral("categoryBar"));
    auto *categoryRow = new QHBoxLayout(m_categoryBar);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryRow->setSpacing(6);
    //% "Category"
    categoryRow->addWidget(barCaption(qtTrId("detail.parts.category"), m_categoryBar));
    categoryRow->addWidget(chipStrip(m_categoryBar, &m_categoryChips), 1);
    m_categoryChips->setObjectName(QStringLiteral("categoryChips"));
    //% "Clear category filter"
    m_clearCategories = clearButton(m_categoryBar, qtTrId("detail.parts.clearCategoryFilter"));
    m_clearCategories->setObjectName(QStringLiteral("clearCategories"));
    categoryRow->addWidget(m_clearCategories);
    column->addWidget(m_categoryBar);
    layout->addWidget(bars);
}

void PartsChecklistWindow::buildNotices(QWidget *parent, QVBoxLayout *layout)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("checklistNotices"));
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(ViewStyle::standardMargin, 6, ViewStyle::standardMargin, 6);
    column->setSpacing(0);
    //% "This copy is no longer in the collection: its parts can no longer be counted."
    m_copyGone = noticeLabel(QStringLiteral("copyGone"), qtTrId("detail.parts.copyGone"), strip);
    column->addWidget(m_copyGone);
    // Read and save error texts are filled later by updateCountState and updateSaveError.
    m_readError = noticeLabel(QStringLiteral("readError"), QString(), strip);
    column->addWidget(m_readError);
    m_saveError = noticeLabel(QStringLiteral("saveError"), QString(), strip);
    column->addWidget(m_saveError);
    // Its room is kept, notice or none: the list never moves and the window keeps its size as they come and go.
    strip->setFixedHeight(noticeLines * m_saveError->fontMetrics().lineSpacing() + 12);
    layout->addWidget(strip);
}

void PartsChecklistWindow::buildContent(QWidget *parent, QVBoxLayout *layout)
{
    // Pages: loading, no data, no match, list. updateContent chooses among them.
    m_content = new QStackedWidget(parent);
    m_loading = new QWidget(m_content);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new SpinnerView(24, m_loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_content->addWidget(m_loading);

    m_noData = new EmptyStateView(QStringLiteral("square.grid.3x3"),
        //% "No Parts Data"
        qtTrId("detail.parts.noData"),
        //% "The catalog has no parts list for this set."
        qtTrId("detail.parts.noDataDescription"), m_content);
    m_noData->setObjectName(QStringLiteral("noData"));
    m_content->addWidget(m_noData);

    m_noMatch = new QWidget(m_content);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    auto *noMatchLayout = new QVBoxLayout(m_noMatch);
    noMatchLayout->addWidget(new EmptyStateView(QStringLiteral("line.3.horizontal.decrease.circle"),
                                 //% "No Matching Parts"
                                 qtTrId("detail.parts.noMatch"),
                                 //% "No part matches the search and filters."
                                 qtTrId("detail.parts.noMatchDescription"), m_noMatch),
        1);
    //% "Clear Filters"
    auto *clearFilters = new QPushButton(qtTrId("detail.parts.clearFilters"), m_noMatch);
    clearFilters->setObjectName(QStringLiteral("clearFilters"));
    connect(clearFilters, &QPushButton::clicked, this, [this] { m_viewModel->clearFilters(); });
    noMatchLayout->addWidget(clearFilters, 0, Qt::AlignHCenter);
    noMatchLayout->addStretch(1);
    m_content->addWidget(m_noMatch);

    m_list = new QListView(m_content);
    m_list->setObjectName(QStringLiteral("checklistList"));
    // Uniform sizes are valid here because the delegate's sizeHint gives every row, header or
    // line, the same height.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_model = new PartListModel(this);
    m_model->setChecklist(m_viewModel.get());
    // The delegate is parented to the list, so deleting the list in the destructor deletes it too.
    // The lambda holds a raw view model pointer, which the window owns for longer than the list.
    m_delegate = new PartRowDelegate(
        *m_model, *m_images, m_viewModel.get(),
        [vm = m_viewModel.get()](const PartLine &line) { return vm->imageURL(line); }, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // The list's events drive focus, Leave and key handling, and the viewport's events report
    // mouse presses; both are handled in eventFilter.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // The actions belong to the list and, with ActionsContextMenu, form its right-click menu for
    // the current line.
    m_increment = new QAction(m_list);
    m_increment->setObjectName(QStringLiteral("incrementLine"));
    //: VoiceOver label for increment part count button
    //% "Add one"
    m_increment->setText(qtTrId("accessibility.parts.increment"));
    connect(m_increment, &QAction::triggered, this, [this] { stepCurrentLine(true); });
    m_decrement = new QAction(m_list);
    m_decrement->setObjectName(QStringLiteral("decrementLine"));
    //: VoiceOver label for decrement part count button
    //% "Remove one"
    m_decrement->setText(qtTrId("accessibility.parts.decrement"));
    connect(m_decrement, &QAction::triggered, this, [this] { stepCurrentLine(false); });
    m_list->addActions({ m_increment, m_decrement });
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_content->addWidget(m_list);
    layout->addWidget(m_content, 1);

    auto repaintList = [this] {
        if (m_list)
            m_list->viewport()->update();
    };
    // A picture that finishes loading redraws the visible rows, so the swatch placeholders turn
    // into images.
    connect(m_images.get(), &TileImageCache::imageLoaded, this, repaintList);
}

void PartsChecklistWindow::bind()
{
    PartsChecklistViewModel *vm = m_viewModel.get();
    // textEdited fires only on user edits, not on setText, so updateControls writing the text back
    // does not set it again.
    connect(m_search, &QLineEdit::textEdited, vm, &PartsChecklistViewModel::setSearchText);
    connect(m_status, &QButtonGroup::idClicked, vm,
        [vm](int id) { vm->setFilterMode(PartsChecklistViewModel::FilterMode(id)); });
    // activated fires only on user choice, so setCurrentIndex in updateControls causes no loop.
    connect(m_group, &QComboBox::activated, vm, [this, vm](int index) {
        vm->setGroupBy(PartsChecklistViewModel::GroupMode(m_group->itemData(index).toInt()));
    });
    connect(m_sort, &QComboBox::activated, vm,
        [this, vm](int index) { vm->setSortBy(PartsChecklistViewModel::SortMode(m_sort->itemData(index).toInt())); });
    connect(m_clearColors, &QToolButton::clicked, vm, [vm] { vm->setSelectedColors({}); });
    connect(m_clearCategories, &QToolButton::clicked, vm, [vm] { vm->setSelectedCategories({}); });

    // What a change of each property redraws.
    for (auto signal : { &PartsChecklistViewModel::searchTextChanged, &PartsChecklistViewModel::filterModeChanged,
             &PartsChecklistViewModel::sortByChanged, &PartsChecklistViewModel::groupByChanged,
             &PartsChecklistViewModel::selectedColorsChanged, &PartsChecklistViewModel::selectedCategoriesChanged,
             &PartsChecklistViewModel::itemsChanged, &PartsChecklistViewModel::isLoadingChanged }) {
        connect(vm, signal, this, &PartsChecklistWindow::updateControls);
    }
    connect(vm, &PartsChecklistViewModel::selectedColorsChanged, this, &PartsChecklistWindow::updateColorBar);
    connect(vm, &PartsChecklistViewModel::selectedCategoriesChanged, this, &PartsChecklistWindow::updateColorBar);
    connect(vm, &PartsChecklistViewModel::itemsChanged, this, &PartsChecklistWindow::updateColorBar);
    connect(vm, &PartsChecklistViewModel::selectedColorsChanged, this, &PartsChecklistWindow::updateCategoryBar);
    connect(vm, &PartsChecklistViewModel::selectedCategoriesChanged, this, &PartsChecklistWindow::updateCategoryBar);
    connect(vm, &PartsChecklistViewModel::itemsChanged, this, &PartsChecklistWindow::updateCategoryBar);
    // Every property except items rebuilds the list at once; itemsChanged is handled by the lambda
    // below.
    for (auto signal : { &PartsChecklistViewModel::searchTextChanged, &PartsChecklistViewModel::filterModeChanged,
             &PartsChecklistViewModel::sortByChanged, &PartsChecklistViewModel::groupByChanged,
             &PartsChecklistViewModel::selectedColorsChanged, &PartsChecklistViewModel::selectedCategoriesChanged,
             &PartsChecklistViewModel::isLoadingChanged }) {
        connect(vm, signal, this, &PartsChecklistWindow::rebuildList);
    }
    // New lines during a load are shown once the load has also read their counts.
    connect(vm, &PartsChecklistViewModel::itemsChanged, this, [this] {
        if (!m_viewModel->isLoading())
            rebuildList();
    });
    connect(vm, &PartsChecklistViewModel::itemsChanged, this, &PartsChecklistWindow::updateHeader);
    connect(vm, &PartsChecklistViewModel::revisionChanged, this, &PartsChecklistWindow::updateHeader);
    connect(vm, &PartsChecklistViewModel::entriesByKeyChanged, this, &PartsChecklistWindow::updateCountState);
    // The view model passes the keys of the changed lines, so only those rows need redrawing
    // unless the list must be relisted.
    connect(vm, &PartsChecklistViewModel::ownedCountsChanged, this, &PartsChecklistWindow::countsChanged);
    connect(vm, &PartsChecklistViewModel::saveErrorChanged, this, &PartsChecklistWindow::updateSaveError);
    connect(vm, &PartsChecklistViewModel::saveErrorChanged, this, &PartsChecklistWindow::updateHeader);
    connect(vm, &PartsChecklistViewModel::unsavedChanged, this, &PartsChecklistWindow::updateHeader);
    // The count text of each row can carry the unsaved mark, so every visible row is redrawn.
    connect(vm, &PartsChecklistViewModel::unsavedChanged, this, [this] {
        if (m_list)
            m_list->viewport()->update();
    });
    connect(vm, &PartsChecklistViewModel::copyGoneChanged, this, &PartsChecklistWindow::updateCountState);
    connect(vm, &PartsChecklistViewModel::readErrorChanged, this, &PartsChecklistWindow::updateCountState);
    connect(vm, &PartsChecklistViewModel::revisionChanged, this, &PartsChecklistWindow::updateRowActions);
    // The row actions follow the current row, the model's resets and every revision of the counts.
    connect(
        m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &PartsChecklistWindow::updateRowActions);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PartsChecklistWindow::updateRowActions);
}

// This is null when there is no current row or the current row is a section header.
const PartLine *PartsChecklistWindow::currentLine() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? m_model->line(current.row()) : nullptr;
}

// Without a current line both actions are hidden, so the context menu of a header row has no
// counting actions.
void PartsChecklistWindow::updateRowActions()
{
    const PartLine *line = currentLine();
    // The actions are named by the plain keys; the line's part and colour describe them.
    m_increment->setToolTip(line ? PartRowDelegate::incrementName(*line) : QString());
    m_decrement->setToolTip(line ? PartRowDelegate::decrementName(*line) : QString());
    m_increment->setEnabled(line && m_delegate->canIncrement(*line));
    m_decrement->setEnabled(line && m_delegate->canDecrement(*line));
    m_increment->setVisible(line != nullptr);
    m_decrement->setVisible(line != nullptr);
}

// The same limits as the drawn buttons, so keys and menu actions never step past zero or the
// required quantity.
void PartsChecklistWindow::stepCurrentLine(bool up)
{
    const PartLine *line = currentLine();
    if (!line)
        return;
    // A copy: the view model may rebuild the list (and with it the line) while it counts.
    const PartLine current = *line;
    if (up && m_delegate->canIncrement(current))
        m_viewModel->increment(current);
    else if (!up && m_delegate->canDecrement(current))
        m_viewModel->decrement(current);
}

bool PartsChecklistWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Rows held for the pointer are listed again once it leaves, unless the keyboard still works on them, and
    // the other way round. A popup of the list's own (its menu of actions) does not take the rows from it.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress)
        m_keysOnRows = false;
    if (watched == m_list && event->type() == QEvent::Leave && !listHasKeyboard())
        showHeldOrder();
    if (watched == m_list && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        m_keysOnRows = false;
    if (watched == m_list && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && !m_list->underMouse())
        showHeldOrder();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        m_keysOnRows = true;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Shift and keypad modifiers are allowed, so shifted plus and the keypad's plus and
        // minus count, while Ctrl or Alt combinations reach the list unchanged.
        const bool plain = !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        // Only line rows count. On a header, Space and the plus and minus keys go on to the list.
        if (plain && currentLine()) {
            switch (key->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Space:
                stepCurrentLine(true);
                // Returning true keeps the list from also handling the key.
                return true;
            case Qt::Key_Minus:
                stepCurrentLine(false);
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PartsChecklistWindow::updateCountState()
{
    const PartsChecklistViewModel &vm = *m_viewModel;
    m_copyGone->setVisible(vm.isCopyGone());
    m_readError->setText(vm.readError());
    m_readError->setVisible(!vm.readError().isEmpty());
    // Mark All Complete and Reset All are offered only while the view model can count.
    m_actions->setEnabled(vm.canCount());
    updateHeader();
    updateRowActions();
    // Counts read at last (or again) can change which lines the status filter lists and how they sort.
    relistForCounts();
    // The buttons' enabled state depends on canCount, so every visible row is redrawn, not only
    // changed lines.
    m_list->viewport()->update();
}

bool PartsChecklistWindow::countsOrderTheList() const
{
    const PartsChecklistViewModel &vm = *m_viewModel;
    // For example, with the status filter at all and a sort other than completion, counts never
    // change the list's content or order.
    return vm.filterMode() != PartsChecklistViewModel::FilterMode::all
        || vm.sortBy() == PartsChecklistViewModel::SortMode::completion;
}

void PartsChecklistWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Deactivation ends listHasKeyboard, so a held rebuild is applied when the window loses
    // activation.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        showHeldOrder();
}

void PartsChecklistWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_loadStarted keeps a window shown again after hiding from loading a second time.
    if (m_viewModel && !m_loadStarted) {
        m_loadStarted = true;
        // Queued, so that the window is drawn with its progress indicator before the load runs.
        QTimer::singleShot(0, m_viewModel.get(), [vm = m_viewModel.get()] { vm->load(); });
    }
}

QString PartsChecklistWindow::partsText() const
{
    // These four read back what updateHeader wrote, and give empty values when the window was
    // built without a view model.
    return m_partsLabel ? m_partsLabel->text() : QString();
}

QString PartsChecklistWindow::piecesText() const
{
    return m_piecesLabel ? m_piecesLabel->text() : QString();
}

QString PartsChecklistWindow::percentText() const
{
    return m_percentLabel ? m_percentLabel->text() : QString();
}

QColor PartsChecklistWindow::percentColor() const
{
    return m_percentLabel ? m_percentLabel->palette().color(QPalette::WindowText) : QColor();
}

void PartsChecklistWindow::updateHeader()
{
    const PartsChecklistViewModel &vm = *m_viewModel;
    const int required = vm.totalRequired();
    // The mark shows only when unsaved counts exist and a save error is set.
    m_unsaved->setVisible(vm.hasUnsavedCounts() && !vm.saveError().isEmpty());
    if (!vm.hasCounts()) {
        // No count to show: what the set needs, without a figure of completion.
        m_ring->clearCompletion();
        m_percentLabel->clear();
        m_partsLabel->setText(qtTrId("detail.parts.partsCount.%lld", int(vm.items().size())));
        //% "%1 piece(s)"
        m_piecesLabel->setText(
            qtTrId("detail.parts.requiredPieces.%@", required).arg(ViewTexts::groupedNumber(required)));
        return;
    }
    const int owned = vm.totalOwned();
    const int percent = PartsChecklistViewModel::completionPercent(owned, required);
    // The fraction is clamped to 0 through 1: 30 owned of 40 gives 0.75, 50 of 40 gives 1.0, and a
    // required total of 0 gives 0.
    const double fraction = required < 1 ? 0.0 : std::min(1.0, double(owned) / double(required));
    m_ring->setCompletion(fraction, percent);
    // Both read in the singular for one line or piece of the set.
    //% "%1 of %n part(s)"
    m_partsLabel->setText(
        qtTrId("detail.parts.completionParts.%lld.%lld", int(vm.items().size())).arg(vm.completedCount()));
    //% "%1 of %2 piece(s)"
    m_piecesLabel->setText(qtTrId("detail.parts.completionPieces.%@.%@", required)
                               .arg(ViewTexts::groupedNumber(owned), ViewTexts::groupedNumber(required)));
    //% "%1% complete"
    m_percentLabel->setText(qtTrId("detail.parts.completionPercent.%lld").arg(percent));
    // The percentage takes the ring's arc colour, so the text and the ring agree.
    ViewStyle::setTextColor(m_percentLabel, m_ring->arcColor());
}

void PartsChecklistWindow::updateControls()
{
    const PartsChecklistViewModel &vm = *m_viewModel;
    // The text is compared first, so the field is rewritten only when the view model's text
    // differs, and the cursor of a user who is typing stays in place.
    if (m_search->text() != vm.searchText())
        m_search->setText(vm.searchText());
    if (QAbstractButton *button = m_status->button(int(vm.filterMode())))
        button->setChecked(true);
    m_group->setCurrentIndex(m_group->findData(int(vm.groupBy())));
    m_sort->setCurrentIndex(m_sort->findData(int(vm.sortBy())));
    // When the list is grouped by colour or by category, that field is left out of the line
    // captions.
    m_delegate->setHiddenFields(vm.groupBy() == PartsChecklistViewModel::GroupMode::color,
        vm.groupBy() == PartsChecklistViewModel::GroupMode::category);
}

void PartsChecklistWindow::updateColorBar()
{
    const PartsChecklistViewModel &vm = *m_viewModel;
    QList<QWidget *> chips;
    for (const auto &color : vm.availableColors()) {
        // Chips are made without a parent; inserting them into the strip's layout reparents them.
        auto *chip = new ColorFilterChip(color.hexCode, color.name, vm.selectedColors().contains(color.colorID));
        chip->setProperty("colorID", color.colorID);
        connect(chip, &ColorFilterChip::clicked, m_viewModel.get(),
            [vm = m_viewModel.get(), id = color.colorID] { vm->toggleColor(id); });
        chips.append(chip);
    }
    replaceChips(m_colorChips, chips);
    m_clearColors->setVisible(!vm.selectedColors().isEmpty());
}

void PartsChecklistWindow::updateCategoryBar()
{
    const PartsChecklistViewModel &vm = *m_viewModel;
    const QStringList categories = vm.availableCategories();
    // With fewer than two categories the bar is hidden, since a single category leaves nothing to
    // filter by. Its chips are still rebuilt.
    m_categoryBar->setVisible(categories.size() >= 2);
    QList<QWidget *> chips;
    for (const QString &category : categories) {
        auto *chip = new CategoryFilterChip(category, vm.selectedCategories().contains(category));
        connect(chip, &CategoryFilterChip::clicked, m_viewModel.get(),
            [vm = m_viewModel.get(), category] { vm->toggleCategory(category); });
        chips.append(chip);
    }
    replaceChips(m_categoryChips, chips);
    m_clearCategories->setVisible(!vm.selectedCategories().isEmpty());
}

void PartsChecklistWindow::updateContent()
{
    const PartsChecklistViewModel &vm = *m_viewModel;
    // The order matters: loading comes first, then a set with no parts at all, then filters that
    // leave no rows, and the list only when rows remain.
    if (vm.isLoading())
        m_content->setCurrentWidget(m_loading);
    else if (vm.items().empty())
        m_content->setCurrentWidget(m_noData);
    else if (m_model->rowCount() == 0)
        m_content->setCurrentWidget(m_noMatch);
    else
        m_content->setCurrentWidget(m_list);
}

void PartsChecklistWindow::updateSaveError()
{
    const QString &error = m_viewModel->saveError();
    //% "The change could not be saved: %1"
    m_saveError->setText(error.isEmpty() ? QString() : qtTrId("detail.parts.saveFailed.%@").arg(error));
    m_saveError->setVisible(!error.isEmpty());
}

void PartsChecklistWindow::rebuildList()
{
    // This rebuild shows the current order, so any held rebuild is settled.
    m_relistHeld = false;
    const PartsChecklistViewModel &vm = *m_viewModel;
    const QString key = vm.listKey();
    // A changed list key starts at the top; the same key, as after a count change, keeps the
    // scroll position.
    const bool fromTop = key != m_listKey;
    m_listKey = key;
    const int scrolled = m_list->verticalScrollBar()->value();

    const QList<const PartLine *> lines = vm.filteredItems();
    QList<PartSection> sections;
    switch (vm.groupBy()) {
    case PartsChecklistViewModel::GroupMode::none:
        // Ungrouped lines form a single section titled with their count. No lines give no
        // sections, so the model has no rows and updateContent shows no match.
        if (!lines.isEmpty()) {
            PartSection all;
            //% "%n part(s)"
            all.title = qtTrId("detail.parts.partsCount.%lld", int(lines.size()));
            all.lines = lines;
            sections.append(std::move(all));
        }
        break;
    case PartsChecklistViewModel::GroupMode::color:
        sections = PartLines::groupedByColor(lines);
        break;
    case PartsChecklistViewModel::GroupMode::category:
        sections = PartLines::groupedByCategory(lines);
        break;
    }
    m_model->setSections(std::move(sections));
    // The layout runs first so the scroll bar's range fits the new rows before the old position is
    // set again.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(fromTop ? 0 : scrolled);
    updateContent();
}

void PartsChecklistWindow::countsChanged(const QStringList &keys)
{
    // Unless the list is rebuilt, only the rows of the changed lines are drawn again.
    if (!relistForCounts())
        m_model->linesChanged(keys);
}

bool PartsChecklistWindow::relistForCounts()
{
    // Counts change which lines are shown, and in which order, only through the status filter and the
    // completion sort.
    if (!countsOrderTheList())
        return false;
    // The next click at the pointer, or key on the focused row, goes to the row it is on: that row keeps its
    // line until the pointer and the focus leave.
    if (rowsInUse()) {
        m_relistHeld = true;
        return false;
    }
    rebuildList();
    // True only when the list was rebuilt, which redraws every row anyway.
    return true;
}

bool PartsChecklistWindow::listHasKeyboard() const
{
    // The window's focus widget outlasts a popup (the list's menu of actions), not a deactivation.
    return m_keysOnRows && isActiveWindow() && window()->focusWidget() == m_list;
}

bool PartsChecklistWindow::rowsInUse() const
{
    // The rows are in use while the pointer is over the list or the keyboard is still working on
    // its rows.
    return m_list->underMouse() || listHasKeyboard();
}

void PartsChecklistWindow::showHeldOrder()
{
    // Nothing happens unless a rebuild was held; rebuildList then clears the flag.
    if (m_relistHeld)
        rebuildList();
}

} // namespace Kestrova
