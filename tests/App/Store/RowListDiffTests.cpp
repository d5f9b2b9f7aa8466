// The row diff against every kind of change: random old and new lists over a small alphabet, with the model
// tester watching each signal, persistent indexes following their items, and the rows ending as the target.

#include <Store/RowListDiff.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QTableView>

#include <gtest/gtest.h>

#include <array>

using Kestrova::RowListDiff;

namespace {

class ItemsModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
            return {};
        return *rows[index.row()];
    }
    bool setRows(const QList<int *> &target) { return RowListDiff::apply(*this, rows, target); }

    QList<int *> rows;

private:
    friend class Kestrova::RowListDiff;
};

} // namespace

TEST(RowListDiffTest, RandomListsEndAsTheTargetWithIndexesFollowingTheirItems)
{
    std::array<int, 200> items {};
    for (int i = 0; i < int(items.size()); ++i)
        items[size_t(i)] = i;
    QRandomGenerator random(20261214);
    auto pick = [&](int size) {
        QList<int *> list;
        for (int &item : items)
            list.append(&item);
        for (int i = int(list.size()) - 1; i > 0; --i)
            list.swapItemsAt(i, int(random.bounded(i + 1)));
        list.resize(size);
        return list;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        ItemsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const int size = int(random.bounded(0, 150));
        model.setRows(pick(size));
        QList<int *> target = model.rows;
        // A few edits of the kinds a live list sees, or a wholly new list.
        if (round % 10 == 0) {
            target = pick(int(random.bounded(0, 150)));
        } else {
            for (int edit = int(random.bounded(1, 6)); edit > 0; --edit) {
                const int kind = int(random.bounded(3));
                if (kind == 0 && !target.isEmpty())
                    target.removeAt(int(random.bounded(int(target.size()))));
                else if (kind == 1 && !target.isEmpty())
                    target.move(int(random.bounded(int(target.size()))), int(random.bounded(int(target.size()))));
                else
                    for (int &item : items)
                        if (!target.contains(&item)) {
                            target.insert(int(random.bounded(int(target.size()) + 1)), &item);
                            break;
                        }
            }
        }
        std::vector<std::pair<QPersistentModelIndex, int *>> watched;
        for (int row = 0; row < model.rowCount(); ++row)
            watched.emplace_back(model.index(row), model.rows[row]);
        const bool changed = model.setRows(target);
        EXPECT_EQ(model.rows, target);
        EXPECT_EQ(
            changed, watched.size() != size_t(target.size()) || [&] {
                for (size_t i = 0; i < watched.size(); ++i)
                    if (watched[i].second != target[int(i)])
                        return true;
                return false;
            }());
        for (const auto &[index, item] : watched) {
            if (target.contains(item)) {
                ASSERT_TRUE(index.isValid());
                EXPECT_EQ(model.rows[index.row()], item);
            } else {
                EXPECT_FALSE(index.isValid());
            }
        }
    }
}

// A table view over a list narrowed to every third row (one layout change) and widened back: the view's
// rows, its current row and the selection follow the items.
TEST(RowListDiffTest, TableViewFollowsAListNarrowedAndWidenedAtOnce)
{
    std::array<int, 300> items {};
    QList<int *> all;
    QList<int *> everyThird;
    for (int i = 0; i < int(items.size()); ++i) {
        items[size_t(i)] = i;
        all.append(&items[size_t(i)]);
        if (i % 3 == 0)
            everyThird.append(&items[size_t(i)]);
    }
    ItemsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(all);
    QTableView view;
    view.setModel(&model);
    view.resize(200, 400);
    view.show();
    view.setCurrentIndex(model.index(150, 0)); // current and selected; item 150 stays
    view.selectionModel()->select(model.index(151, 0), QItemSelectionModel::Select); // item 151 goes

    EXPECT_TRUE(model.setRows(everyThird));
    EXPECT_EQ(view.verticalHeader()->count(), 100);
    EXPECT_EQ(view.currentIndex().row(), 50);
    EXPECT_EQ(*model.rows[view.currentIndex().row()], 150);
    EXPECT_EQ(view.selectionModel()->selectedRows(), QModelIndexList { model.index(50, 0) });
    view.grab(); // paints the narrowed rows

    EXPECT_TRUE(model.setRows(all));
    EXPECT_EQ(view.verticalHeader()->count(), 300);
    EXPECT_EQ(view.currentIndex().row(), 150);
    view.grab();
}
