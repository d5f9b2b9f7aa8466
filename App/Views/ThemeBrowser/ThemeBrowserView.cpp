/*
 * Shows a title, a search field and a read-only table of the view model's themes, stacked in one
 * column. The search text is mirrored both ways: field edits go to setSearchText, and a change
 * made in the view model is written back into the field only when it differs. A selected row
 * passes its theme ID to selectTheme. Each show the application itself causes calls load, so the
 * browser opens fresh each time while the search text stays.
 */
#include "ThemeBrowserView.h"

#include "Views/Common/PlainLabel.h"
#include "Views/Common/SearchField.h"
#include "Views/Common/ViewStyle.h"

#include <ViewModels/ThemeBrowserViewModel.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// (minimum, ideal) widths of the four columns.
constexpr QPair<int, int> kWidths[] = { { 200, 350 }, { 40, 60 }, { 50, 65 }, { 50, 65 } };

// Numbers in digits of equal width.
class MonospacedDigitsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option first; only its font is then swapped for a monospaced copy
    // of the same font, so the digits of the sets and year columns line up from row to row.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font = ViewStyle::monospaced(option->font);
    }
};

} // namespace

ThemeBrowserView::ThemeBrowserView(ThemeBrowserViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_title(new PlainLabel(this))
    , m_searchField(makeSearchField(this))
    , m_table(new QTableView(this))
{
    setObjectName(QStringLiteral("themeBrowser"));
    //% "All Themes"
    setWindowTitle(qtTrId("sidebar.catalog.allThemes"));
    m_title->setText(windowTitle());
    m_title->setFont(ViewStyle::title2());

    m_searchField->setObjectName(QStringLiteral("themeSearchField"));
    //% "Search themes or a year"
    m_searchField->setPlaceholderText(qtTrId("catalog.themes.search.prompt"));
    m_searchField->setText(m_viewModel.searchText());
    connect(m_searchField, &QLineEdit::textChanged, &m_viewModel, &ThemeBrowserViewModel::setSearchText);
    connect(&m_viewModel, &ThemeBrowserViewModel::searchTextChanged, this, [this] {
        // Only a differing text is written back, so an edit that came from the field itself and
        // already reached the view model is not set into the field a second time.
        if (m_searchField->text() != m_viewModel.searchText())
            m_searchField->setText(m_viewModel.searchText());
    });

    m_table->setObjectName(QStringLiteral("themeTable"));
    m_table->setModel(m_viewModel.model());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab leave the table: moving from cell to cell they would pick a theme at the first step.
    m_table->setTabKeyNavigation(false);
    m_table->setSortingEnabled(false);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    QHeaderView *header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    // Each column starts at its ideal width, the second value of its pair; column 0, for example,
    // starts at 350.
    for (int column = 0; column < int(std::size(kWidths)); ++column)
        header->resizeSection(column, kWidths[column].second);
    // The path takes the room the numbers leave.
    header->setSectionResizeMode(ThemeListModel::pathColumn, QHeaderView::Stretch);
    // One delegate serves all three number columns; it is parented to the table, so it is deleted
    // with it.
    auto *digits = new MonospacedDigitsDelegate(m_table);
    for (int column : { ThemeListModel::setsColumn, ThemeListModel::minYearColumn, ThemeListModel::maxYearColumn })
        m_table->setItemDelegateForColumn(column, digits);
    // Connected after setModel, because setModel gives the table a new selection model and a
    // connection made earlier would follow the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ThemeBrowserView::onRowSelected);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(16, 10, 12, 10);
    top->setSpacing(10);
    top->addWidget(m_title, 1);
    top->addWidget(m_searchField);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
}

void ThemeBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimized window is
    // restored; those keep the current list and selection.
    if (event->spontaneous())
        return;
    // Each showing starts with no row selected and the list loaded anew.
    m_viewModel.load();
}

void ThemeBrowserView::onRowSelected()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // A cleared selection, such as the one left after a reload, yields no rows and selects
    // nothing.
    if (rows.isEmpty())
        return;
    // With single selection only one row can be selected; its theme ID is read as a 64-bit integer
    // from ThemeIDRole.
    m_viewModel.selectTheme(rows.first().data(ThemeListModel::ThemeIDRole).toLongLong());
}

} // namespace Kestrova
