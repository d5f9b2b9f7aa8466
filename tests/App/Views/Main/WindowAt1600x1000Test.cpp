// A main window of 1600 by 1000: the collection table and a set's parts tab show whole in their columns.
#include "ViewModels/ChecklistFixture.h"
#include "Views/ViewTestSupport.h"

#include "Foundation/SettingKeys.h"
#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/PartsTabViewModel.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SetTableModel.h"
#include "Views/Checklist/PartsTab.h"
#include "Views/Detail/SetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetListView.h"
#include "Views/SetList/SetTableView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTabWidget>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// The checklist catalog and a set whose header is as wide as a large set's: 127 regular lines holding
// 1,687 pieces, and 12 spare lines.
std::string largeSetRows()
{
    std::string rows = kChecklistCatalogRows;
    rows += "INSERT INTO sets VALUES ('9000-1', 'Grand Station', 2021, 1, 1687, NULL);\n"
            "INSERT INTO inventories VALUES (90, 1, '9000-1');\n"
            "INSERT INTO inventory_parts VALUES ";
    for (int i = 0; i < 139; ++i) {
        const bool spare = i >= 127;
        const int quantity = spare || i >= 40 ? 1 : 40;
        rows += std::string(i ? ", " : "") + "(90, 'p" + std::to_string(1000 + i) + "', 4, " + std::to_string(quantity)
            + ", " + (spare ? "1" : "0") + ", NULL)";
    }
    rows += ";\n";
    return rows;
}

class WindowAt1600x1000Test : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // Part pictures come from a closed loopback port: nothing leaves the machine.
        Settings::shared().setValue(SettingKeys::catalogHost, QStringLiteral("127.0.0.1:9"));
    }

    MainWindow *open1600x1000()
    {
        MainWindow *window = makeWindow();
        window->resize(1600, 1000);
        drainEvents();
        return window;
    }

    static void expectTextFits(QLabel *label)
    {
        ASSERT_TRUE(label->isVisible()) << qPrintable(label->text());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << qPrintable(label->text()) << " is cut";
    }

    // The widget lies whole inside `within` (horizontally).
    static void expectInside(QWidget *widget, QWidget *within)
    {
        const int left = widget->mapTo(within, QPoint(0, 0)).x();
        EXPECT_GE(left, 0) << qPrintable(widget->objectName());
        EXPECT_LE(left + widget->width(), within->width()) << qPrintable(widget->objectName());
    }
};

TEST_F(WindowAt1600x1000Test, TheCollectionTableShowsEveryColumnWhole)
{
    Settings::shared().setValue(SettingKeys::collectionIsGridView.name, false);
    // Dates whose medium form is among the longest, and a set of each kind of cell.
    const QDate dates[] = { QDate(2026, 9, 30), QDate(2025, 12, 28), QDate(2024, 5, 3) };
    for (int i = 0; i < 3; ++i) {
        BrickSet *copy = copyOf(catalogSet(QStringLiteral("%1-1").arg(75300 + i),
            QStringLiteral("Ultimate Collector Series Millennium Falcon %1").arg(i), 2024, 7541));
        copy->setDateAdded(QDateTime(dates[i], QTime(12, 0), Qt::UTC));
        copy->setOverallCondition(i % 2 ? QStringLiteral("used") : QStringLiteral("new"));
    }
    save();
    MainWindow *window = open1600x1000();
    SetListView *list = window->contentView()->setListView();
    ASSERT_TRUE(waitUntil([&] { return list->ownedModel()->rowCount() == 3; }));
    drainEvents();
    ASSERT_EQ(list->page(), SetListView::Page::collectionTable);
    SetTableView *table = list->ownedTable();
    QHeaderView *header = table->horizontalHeader();
    // What the cells of a column need (public in the item view).
    const auto cellsNeed
        = [view = static_cast<QAbstractItemView *>(table)](int column) { return view->sizeHintForColumn(column); };

    const int added = SetTableModel::addedColumn;
    EXPECT_GE(header->sectionSize(added), cellsNeed(added)) << "the date is cut";
    EXPECT_GE(header->sectionSize(added), header->sectionSizeHint(added)) << "the title is cut";
    EXPECT_LE(header->sectionViewportPosition(added) + header->sectionSize(added), table->viewport()->width())
        << "the column lies beyond the table's edge";
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "the table scrolls sideways";
    // The other columns of fixed texts show whole too; the name and the theme may be cut with an ellipsis.
    for (int column = SetTableModel::setNumberColumn; column < header->count(); ++column) {
        if (column == SetTableModel::nameColumn || column == SetTableModel::themeColumn)
            continue;
        EXPECT_GE(header->sectionSize(column), cellsNeed(column)) << "column " << column;
    }
    saveScreenshot(window, QStringLiteral("collection-table-1600x1000"));
}

TEST_F(WindowAt1600x1000Test, ThePartsTabHeaderShowsWhole)
{
    m_catalog.reset();
    m_catalog = std::make_unique<SharedCatalog>(largeSetRows());
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("9000-1"), QStringLiteral("Grand Station")));
    save();
    MainWindow *window = open1600x1000();
    window->contentView()->selection().ownedCopy().setObject(copy);
    drainEvents();
    SetDetailView *detail = window->contentView()->setDetail();
    ASSERT_TRUE(detail);
    detail->tabs()->setCurrentIndex(2);
    drainEvents();
    auto *parts = qobject_cast<PartsTab *>(detail->partsTab()->content());
    ASSERT_TRUE(parts);
    ASSERT_TRUE(waitUntil([&] { return !parts->viewModel().isLoading(); }));
    drainEvents();

    EXPECT_EQ(parts->headerText(), QStringLiteral("127 unique parts 1687 pieces 12 spares"));
    auto *header = parts->findChild<QWidget *>(QStringLiteral("partsHeader"));
    ASSERT_TRUE(header);
    for (QLabel *label : header->findChildren<QLabel *>())
        if (label->isVisible())
            expectTextFits(label);
    for (const char *name : { "partsSearch", "partsGroupPicker", "partsSortPicker" })
        expectInside(header->findChild<QWidget *>(QString::fromLatin1(name)), parts);
    // The rows below fit the list too: a line's quantity at its right end is not cut.
    QListView *list = parts->findChild<QListView *>(QStringLiteral("partsList"));
    ASSERT_TRUE(list);
    const QRect row = list->visualRect(list->model()->index(1, 0));
    EXPECT_LE(row.right(), list->viewport()->rect().right());
    saveScreenshot(window, QStringLiteral("parts-tab-header-1600x1000"));
}

} // namespace
