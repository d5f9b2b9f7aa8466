// The set tables size their columns of fixed texts from what the cells can show, never from the rows: every
// text a cell can take shows whole at the table's narrowest, in any font, and sizing reads no row.
#include "Views/ViewTestSupport.h"

#include "Models/CachedPriceGuide.h"
#include "ViewModels/CatalogResultsModel.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/SetListViewModel.h"
#include "Views/SetList/SetTableView.h"

#include <KestrovaCore/ConditionVocabulary.h>

#include <QHeaderView>
#include <QPaintDevice>
#include <QPaintEngine>

#include <climits>
#include <span>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// The owned sets, counting the cells read.
class CountingOwnedSets : public OwnedSetsModel
{
public:
    using OwnedSetsModel::OwnedSetsModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        ++reads;
        return OwnedSetsModel::data(index, role);
    }

    mutable int reads = 0;
};

// A paint device that keeps the texts drawn on it, as they are drawn (cut short or whole), and nothing else.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size)
        : m_size(size)
    {
    }

    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QStringList &texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    struct Engine : QPaintEngine
    {
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts.append(item.text()); }
        Type type() const override { return QPaintEngine::User; }

        QStringList texts;
    };

    QSize m_size;
    mutable Engine m_engine;
};

class SetTableViewTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        clearViewModelSettings();
    }

    // A copy of its own set for each case of every fixed text: each condition, an unknown and no condition;
    // a price in each offered currency and none; a date in each month; a long set number and piece count.
    void addCopiesOfEveryText()
    {
        const QStringList currencies = Formatters::supportedCurrencyCodes();
        const QStringList conditions = { QStringLiteral("new"), QStringLiteral("used"), QStringLiteral("mint"), {} };
        for (int i = 0; i < 12; ++i) {
            CatalogSet *set = catalogSet(QStringLiteral("%1-%2").arg(7777770 + i).arg(i < 6 ? 1 : 77),
                QStringLiteral("Set %1").arg(i), 2026, 11695 + 88000 * (i % 2));
            if (i < currencies.size()) {
                auto *guide = context().insert<CachedPriceGuide>();
                guide->setConditionTypeValue(KestrovaCore::PricingCondition::used);
                guide->setGuideTypeValue(KestrovaCore::PricingGuideType::sold);
                guide->setAvgPrice(KestrovaCore::Decimal::parse("987654.32"));
                guide->setCurrency(currencies[i]);
                guide->setCatalogSet(set);
            }
            BrickSet *copy = copyOf(set);
            const QDate lastDay = QDate(2026, i + 1, 1).addMonths(1).addDays(-1);
            copy->setDateAdded(QDateTime(lastDay, QTime(12, 0)));
            const QString condition = conditions[i % conditions.size()];
            copy->setOverallCondition(condition.isEmpty() ? std::nullopt : std::optional(condition));
        }
        save();
    }

    // The table's font at that size; the titles in a small one, so that the cells decide the widths.
    static void useFont(SetTableView &table, qreal points)
    {
        QFont small = table.font();
        small.setPointSizeF(6);
        table.horizontalHeader()->setFont(small);
        QFont font = table.font();
        font.setPointSizeF(points);
        table.setFont(font);
    }

    // The table as wide as its columns at their least widths: every column in view, none wider than it must.
    static void atLeastWidths(SetTableView &table)
    {
        table.resize(200, 60 + 40 * table.model()->rowCount());
        table.show();
        drainEvents();
        const QHeaderView *header = table.horizontalHeader();
        int least = 0;
        for (int column = 0; column < header->count(); ++column)
            least += header->sectionSize(column);
        table.resize(least + table.width() - table.viewport()->width(), table.height());
        drainEvents();
        ASSERT_EQ(header->sectionViewportPosition(header->count() - 1) + header->sectionSize(header->count() - 1),
            table.viewport()->width());
    }

    // Every text of the columns is drawn whole, none cut short with an ellipsis; and every cell of them is as
    // wide as the delegate sizes it (for its text, its mark or its badge).
    static void expectColumnsWhole(SetTableView &table, std::span<const int> columns)
    {
        TextRecorder recorder(table.viewport()->size());
        table.viewport()->render(&recorder);
        QAbstractItemModel *model = table.model();
        for (const int column : columns) {
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, column);
                const bool badge = column == SetTableModel::conditionColumn
                    && KestrovaCore::fromRawValue<KestrovaCore::OverallCondition>(
                        index.data(SetTableModel::ConditionRole).toString().toStdString());
                if (!badge) {
                    EXPECT_TRUE(recorder.texts().contains(index.data().toString()))
                        << "\"" << qPrintable(index.data().toString()) << "\" is not drawn whole";
                }
            }
            expectCellsFit(table, column);
        }
    }

    // Every cell of the column fits its width as the delegate sizes it.
    static void expectCellsFit(SetTableView &table, int column)
    {
        const QHeaderView *header = table.horizontalHeader();
        QStyleOptionViewItem option;
        option.initFrom(&table);
        option.font = table.font();
        option.fontMetrics = table.fontMetrics();
        option.widget = &table;
        QAbstractItemModel *model = table.model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            EXPECT_LE(table.itemDelegate()->sizeHint(option, index).width(), header->sectionSize(column))
                << "column " << column << ", \"" << qPrintable(index.data().toString()) << "\" at "
                << table.font().pointSizeF() << " pt";
        }
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "the title of column " << column;
    }
};

const int kFixedTextColumns[]
    = { SetTableModel::setNumberColumn, SetTableModel::yearColumn, SetTableModel::piecesColumn,
          SetTableModel::conditionColumn, SetTableModel::valueColumn, SetTableModel::addedColumn };

TEST_F(SetTableViewTest, TheCollectionTableShowsEveryFixedTextWholeInAnyFont)
{
    addCopiesOfEveryText();
    SetListViewModel viewModel(testEnvironment());
    OwnedSetsModel sets(context(), viewModel);
    ASSERT_EQ(sets.rowCount(), 12);
    SetTableView table(m_imageCache);
    table.setModel(&sets);
    for (const qreal points : { table.font().pointSizeF(), 21.0 }) {
        useFont(table, points);
        atLeastWidths(table);
        expectColumnsWhole(table, kFixedTextColumns);
    }
}

// The catalog table draws the in-collection mark after the set number: the column keeps room for both.
TEST_F(SetTableViewTest, TheCatalogTableKeepsRoomForTheOwnedMark)
{
    SetListViewModel viewModel(testEnvironment());
    std::vector<SetListViewModel::CatalogSetResult> results;
    QSet<QString> owned;
    for (const QString &number : { QStringLiteral("7777777-77"), QStringLiteral("75192-1") }) {
        SetListViewModel::CatalogSetResult result;
        result.setNum = number;
        result.name = QStringLiteral("Millennium Falcon");
        result.year = 2017;
        result.numParts = 98765;
        results.push_back(result);
        owned.insert(number);
    }
    viewModel.setCatalogResults(results);
    viewModel.setOwnedSetNumbers(owned);
    CatalogResultsModel catalog(viewModel);
    ASSERT_EQ(catalog.rowCount(), 2);
    ASSERT_TRUE(catalog.index(0, SetTableModel::setNumberColumn).data(SetTableModel::IsOwnedRole).toBool());
    SetTableView table(m_imageCache);
    table.setModel(&catalog);
    useFont(table, 21);
    atLeastWidths(table);
    const int columns[] = { SetTableModel::setNumberColumn, SetTableModel::yearColumn, SetTableModel::piecesColumn };
    expectColumnsWhole(table, columns);
}

// Sizing the columns reads no row: not when the model is set or the table resized, not when rows come, go or
// change, not when the font changes.
TEST_F(SetTableViewTest, SizingTheColumnsReadsNoRow)
{
    for (int i = 0; i < 40; ++i)
        copyOf(catalogSet(QStringLiteral("%1-1").arg(10000 + i), QStringLiteral("Set %1").arg(i)));
    save();
    SetListViewModel viewModel(testEnvironment());
    CountingOwnedSets sets(context(), viewModel);
    ASSERT_EQ(sets.rowCount(), 40);
    SetTableView table(m_imageCache); // never shown: nothing is painted
    table.setModel(&sets);
    table.resize(900, 400);
    drainEvents();
    EXPECT_EQ(sets.reads, 0) << "setting the model";

    copyOf(catalogSet(QStringLiteral("20000-1"), QStringLiteral("Another")));
    save();
    viewModel.setSearchText(QStringLiteral("Set 1"));
    viewModel.setSearchText(QString());
    viewModel.setCollectionSortOrder(
        { SortDescriptor(QStringLiteral("catalogSet.year"), SortDescriptor::Order::descending) });
    drainEvents();
    ASSERT_EQ(sets.rowCount(), 41);
    QFont font = table.font();
    font.setPointSizeF(font.pointSizeF() + 4);
    table.setFont(font);
    table.resize(500, 400);
    drainEvents();
    EXPECT_EQ(sets.reads, 0) << "rows inserted, removed and moved, a new font and width";
    EXPECT_GT(table.horizontalHeader()->sectionSize(SetTableModel::addedColumn), 0);
}

} // namespace
