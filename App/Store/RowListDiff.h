#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>

#include <algorithm>
#include <vector>

namespace Kestrova {

// Brings the row list of a flat model to a new list of the same kind of items (pointers, one row each,
// no item twice) with row signals instead of a reset, so that views keep their selection, current index
// and scroll position: first the rows whose items left are removed, then the new items are inserted (each
// run after the item that precedes it in the new list), then the rows that changed their order are moved.
// Items are told apart by identity (the pointer).
//
// Cost: the unchanged head and tail of the lists are skipped by pointer comparison; the rest takes one hash
// of its items, and the order a longest increasing run of the surviving items (n log n). Each signal costs
// the rows after it one shift, so the signals are kept few: when the change takes more than kMaxRuns runs of
// removed or inserted rows (a search that keeps every other row), or more than kMaxMoves rows would move (a
// new sort order), the rows change as one layout change instead, with the persistent indexes carried to the
// new rows (those of removed rows become invalid).
//
// The model calls apply() from inside (it needs the model's protected row calls); the model declares
// `friend class RowListDiff;`.
class RowListDiff
{
public:
    static constexpr int kMaxMoves = 32;
    static constexpr int kMaxRuns = 32;

    // Returns whether any row was removed, inserted or moved.
    template <typename Model, typename T> static bool apply(Model &model, QList<T *> &rows, const QList<T *> &target)
    {
        const int oldSize = int(rows.size());
        const int newSize = int(target.size());
        int head = 0;
        while (head < oldSize && head < newSize && rows[head] == target[head])
            ++head;
        int tail = 0;
        while (tail < oldSize - head && tail < newSize - head && rows[oldSize - 1 - tail] == target[newSize - 1 - tail])
            ++tail;
        if (head == oldSize && head == newSize)
            return false;
        const int oldEnd = oldSize - tail; // the window: [head, oldEnd) of the rows, [head, newEnd) of the target
        const int newEnd = newSize - tail;
        if (oldEnd == head) {
            model.beginInsertRows(QModelIndex(), head, newEnd - 1);
            rows = target;
            model.endInsertRows();
            return true;
        }
        if (newEnd == head) {
            model.beginRemoveRows(QModelIndex(), head, oldEnd - 1);
            rows = target;
            model.endRemoveRows();
            return true;
        }

        if (oldEnd == newEnd && oldEnd - head > 1) {
            // One row moved (an edit of a sort key): a rotation of the window, found without hashing.
            const int last = oldEnd - 1;
            if (rows[head] == target[last]
                && std::equal(rows.begin() + head + 1, rows.begin() + oldEnd, target.begin() + head)) {
                model.beginMoveRows(QModelIndex(), head, head, QModelIndex(), oldEnd);
                rows.move(head, last);
                model.endMoveRows();
                return true;
            }
            if (rows[last] == target[head]
                && std::equal(rows.begin() + head, rows.begin() + last, target.begin() + head + 1)) {
                model.beginMoveRows(QModelIndex(), last, last, QModelIndex(), head);
                rows.move(last, head);
                model.endMoveRows();
                return true;
            }
        }

        QHash<const T *, int> targetIndex; // item -> row in the target
        targetIndex.reserve(newEnd - head);
        for (int i = head; i < newEnd; ++i)
            targetIndex.insert(target[i], i);

        QHash<const T *, bool> survivors;
        survivors.reserve(oldEnd - head);
        int runs = 0;
        for (int i = head; i < oldEnd; ++i) {
            if (targetIndex.contains(rows[i]))
                survivors.insert(rows[i], true);
            else if (i == head || targetIndex.contains(rows[i - 1]))
                ++runs;
        }
        for (int i = head; i < newEnd; ++i)
            if (!survivors.contains(target[i]) && (i == head || survivors.contains(target[i - 1])))
                ++runs;
        if (runs > kMaxRuns) {
            relayout(model, rows, target, head, oldEnd, newEnd, targetIndex);
            return true;
        }

        // Removes, from the bottom up, one signal per run of rows.
        for (int end = oldEnd; end > head;) {
            if (survivors.contains(rows[end - 1])) {
                --end;
                continue;
            }
            int first = end - 1;
            while (first > head && !survivors.contains(rows[first - 1]))
                --first;
            model.beginRemoveRows(QModelIndex(), first, end - 1);
            rows.remove(first, end - first);
            model.endRemoveRows();
            end = first;
        }

        // Inserts: a run of new items goes after the item that precedes it in the target (at the window's
        // start when nothing does).
        QHash<const T *, QList<T *>> runAfter;
        QList<T *> leadingRun;
        for (int i = head; i < newEnd;) {
            if (survivors.contains(target[i])) {
                ++i;
                continue;
            }
            int end = i;
            while (end < newEnd && !survivors.contains(target[end]))
                ++end;
            const QList<T *> run = target.mid(i, end - i);
            if (i == head)
                leadingRun = run;
            else
                runAfter.insert(target[i - 1], run);
            i = end;
        }
        auto insertRun = [&](int at, const QList<T *> &run) {
            model.beginInsertRows(QModelIndex(), at, at + int(run.size()) - 1);
            rows.insert(at, run.size(), nullptr);
            std::copy(run.begin(), run.end(), rows.begin() + at);
            model.endInsertRows();
        };
        if (!leadingRun.isEmpty())
            insertRun(head, leadingRun);
        for (int at = head + int(leadingRun.size()); !runAfter.isEmpty() && at < int(rows.size()) - tail;) {
            const auto run = runAfter.constFind(rows[at]);
            ++at;
            if (run == runAfter.constEnd())
                continue;
            const QList<T *> items = *run;
            runAfter.erase(run);
            insertRun(at, items);
            at += int(items.size());
        }

        // Moves: the rows outside a longest run in target order move, each after its target predecessor.
        std::vector<int> order; // target row of each window row
        order.reserve(size_t(newEnd - head));
        for (int i = head; i < newEnd; ++i)
            order.push_back(targetIndex.value(rows[i]));
        std::vector<bool> stable(order.size(), false);
        {
            std::vector<int> tails; // index into order of the smallest tail of each run length
            std::vector<int> previous(order.size(), -1);
            for (int i = 0; i < int(order.size()); ++i) {
                auto it = std::lower_bound(tails.begin(), tails.end(), order[size_t(i)],
                    [&](int k, int value) { return order[size_t(k)] < value; });
                if (it != tails.begin())
                    previous[size_t(i)] = *(it - 1);
                if (it == tails.end())
                    tails.push_back(i);
                else
                    *it = i;
            }
            for (int k = tails.empty() ? -1 : tails.back(); k >= 0; k = previous[size_t(k)])
                stable[size_t(k)] = true;
        }
        std::vector<int> moving; // target rows of the items that move, ascending
        for (size_t i = 0; i < order.size(); ++i)
            if (!stable[i])
                moving.push_back(order[i]);
        if (moving.empty())
            return true;
        std::sort(moving.begin(), moving.end());

        if (int(moving.size()) > kMaxMoves) {
            relayout(model, rows, target, head, newEnd, newEnd, targetIndex);
            return true;
        }
        for (int targetRow : moving) {
            T *item = target[targetRow];
            const int from = int(rows.indexOf(item, head));
            const int before = targetRow == head ? head : int(rows.indexOf(target[targetRow - 1], head)) + 1;
            if (before == from || before == from + 1)
                continue;
            model.beginMoveRows(QModelIndex(), from, from, QModelIndex(), before);
            rows.move(from, before > from ? before - 1 : before);
            model.endMoveRows();
        }
        return true;
    }

private:
    // The rows become the target in one layout change. The window [head, oldEnd) of the rows is replaced by
    // [head, newEnd) of the target; targetIndex gives the target row of each item of the window.
    template <typename Model, typename T>
    static void relayout(Model &model, QList<T *> &rows, const QList<T *> &target, int head, int oldEnd, int newEnd,
        const QHash<const T *, int> &targetIndex)
    {
        emit model.layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = model.persistentIndexList();
        std::vector<int> newRows;
        newRows.reserve(size_t(before.size()));
        for (const QModelIndex &index : before) {
            const int row = index.row();
            newRows.push_back(row < head ? row
                    : row >= oldEnd      ? row - oldEnd + newEnd
                                         : targetIndex.value(rows[row], -1));
        }
        rows = target;
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int row = newRows[size_t(i)];
            after.append(row < 0 ? QModelIndex() : model.index(row, before[i].column(), before[i].parent()));
        }
        model.changePersistentIndexList(before, after);
        emit model.layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
};

} // namespace Kestrova
