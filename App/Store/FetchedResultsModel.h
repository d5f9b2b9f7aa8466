#pragma once

#include "FetchRequest.h"
#include "StoreError.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <unordered_set>

namespace Kestrova {

class Context;
class EntityDescription;
class ManagedObject;
class ObjectID;
struct ObjectChanges;

// A live fetch request as a table model: the results of a request in a context (the view context), one
// row per object in the request's order, kept in step with the context's changes (local edits, merged
// saves of other contexts, refreshes).
//
// What a change costs: a change that touches no entity of the request (its entity and every entity its
// predicate or sort reaches through a key path) and none of the displayed key paths does nothing. Changed,
// inserted and deleted objects of the request's entity alone are placed without a fetch: the predicate is
// evaluated and the sort compared in memory, as the store does for pending objects. A change of a related
// entity that the predicate or sort reaches, a refresh, or a request with a fetch limit fetches again.
// Either way the rows follow by removes, inserts and moves (RowListDiff), never a reset, so views keep
// their selection; rows whose objects changed get dataChanged.
//
// A failed fetch shows as no rows; lastError()/errorText() tell why until the next fetch succeeds.
//
// Subclasses give the columns: override columnCount(), headerData() and objectData(), and name the
// relationships their cells read through (setDisplayedKeyPaths). GUI thread only; the context must
// outlive the model.
class FetchedResultsModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString errorText READ errorText NOTIFY lastErrorChanged)

public:
    FetchedResultsModel(Context &context, const FetchRequest &request, QObject *parent = nullptr);
    ~FetchedResultsModel() override;

    const FetchRequest &fetchRequest() const { return m_request; }
    // Replaces the request (a new predicate or sort order) and fetches at once.
    void setFetchRequest(const FetchRequest &request);

    const QList<ManagedObject *> &objects() const { return m_objects; }
    ManagedObject *objectAt(int row) const;
    // The row of an object, or -1.
    int rowOf(const ObjectID &id) const;
    const std::optional<StoreError> &lastError() const { return m_lastError; }
    // The last fetch's failure for the user, or empty.
    QString errorText() const;
    // Relationship key paths from the request's entity whose objects the cells show (for example
    // "catalogSet", "catalogSet.cachedPriceGuides"): a change of those entities repaints every row, without
    // a fetch. Paths that do not fit the entity are ignored.
    void setDisplayedKeyPaths(const QStringList &paths);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // After every change of the rows or of their objects' data (also when only the data changed).
    void resultsChanged();
    // The fetch failed, or succeeded again after a failure.
    void lastErrorChanged();

protected:
    // The data of one cell; the default has nothing.
    virtual QVariant objectData(ManagedObject *object, int column, int role) const;

private:
    friend class RowListDiff;
    struct Plan;

    void contextDidChange(const ObjectChanges &changes);
    void prepare();
    void refetch();
    bool placeChangedObjects(const ObjectChanges &changes);
    void setObjects(const QList<ManagedObject *> &objects);
    void setError(std::optional<StoreError> error);
    void emitRowsChanged(const QList<ManagedObject *> &changed);

    Context &m_context;
    FetchRequest m_request;
    QList<ManagedObject *> m_objects;
    std::optional<StoreError> m_lastError;
    std::unique_ptr<Plan> m_plan; // the request resolved against its entity; null when it does not fit
    std::unordered_set<const EntityDescription *> m_reached; // entities the predicate or sort reach
    std::unordered_set<const EntityDescription *> m_displayed; // entities the cells read through
    QStringList m_displayedPaths;
};

} // namespace Kestrova
