#pragma once

#include "ViewModels/SetTableModel.h"
#include "ViewModels/ViewModelEnvironment.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace Kestrova {

class Container;
class FetchedResultsModel;
class WishlistItem;

// The wishlist as catalog results, live over the view context: one row per WishlistItem, newest first
// (dateAdded descending). A row is the catalog's set when the catalog knows the item's set number exactly,
// else a result made from the item (its name, or its set number without one; theme id 0). Rows follow the
// store by removes, inserts and moves, never a reset, so a view keeps its highlight. Columns as the catalog
// results table (thumbnail, number, name, theme, year, pieces), none sortable; roles as CatalogResultsModel
// for the grid of catalog tiles (a wished-for set is never marked owned).
//
// Catalog look-ups run on the GUI thread, once per set number and theme id, until the catalog is rebuilt.
// Removal runs in a background context; a failed save is reported through errorText() (one that another
// program's lock holds up is kept and tried again until stored) and the list keeps showing the stored items.
//
// GUI thread only; the container and the environment's objects must outlive the model.
class WishlistModel : public SetTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using CatalogSetResult = RebrickableCatalog::CatalogSetResult;

    WishlistModel(Container &container, const ViewModelEnvironment &environment, QObject *parent = nullptr);
    ~WishlistModel() override;

    // The result of a row, or none.
    std::optional<CatalogSetResult> resultAt(int row) const;
    // The first row with that set number, or -1.
    int rowOf(const QString &setNum) const;
    // The theme column's text of a result: the catalog's theme of its theme id, else the stored theme name of
    // the first item with its set number, else "-".
    QString themeText(const CatalogSetResult &result) const;

    // Deletes the first item (newest first) with that set number and stores that off the GUI thread. Nothing
    // happens when there is none. A failure sets errorText() when it comes back; a save that another program's
    // lock holds up is tried again until stored (PendingChanges::submitAction). False (nothing started) while
    // a change of the set's wishlist entry waits (isChangeWaiting()).
    bool removeFromWishlist(const QString &setNum);
    // A change of the set's wishlist entry is not stored yet: a removal made here, or an add or a removal of the
    // set's catalog detail (one change of an entry waits at a time). The entry takes no second one meanwhile.
    bool isChangeWaiting(const QString &setNum) const;
    QString errorText() const { return m_errorText; }
    // The removal of a set from the wishlist in the collector's words.
    static QString removeActionText(const QString &setName);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // After every change of the rows (also when only their data changed).
    void rowsChanged();
    void errorTextChanged();
    // A change of the set's wishlist entry was made, tried, stored or dropped: isChangeWaiting() may differ.
    void changeWaitingChanged(const QString &setNum);

protected:
    SetListViewModel::SortColumn currentSortColumn() const override;
    bool currentSortAscending() const override;
    void writeSortOrder(const QList<SortDescriptor> &order) override;

private:
    friend class RowListDiff;

    void rebuildRows();
    CatalogSetResult resultOf(const WishlistItem *item) const;
    void setErrorText(const QString &text);

    Container &m_container;
    ViewModelEnvironment m_environment;
    std::unique_ptr<FetchedResultsModel> m_fetch;
    QList<WishlistItem *> m_rows;
    mutable QHash<QString, std::optional<CatalogSetResult>> m_catalogSets;
    mutable QHash<qint64, std::optional<QString>> m_themeNames;
    QString m_errorText;
};

} // namespace Kestrova
