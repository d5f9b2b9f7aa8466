#pragma once

#include "FetchRequest.h"
#include "StoreError.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

namespace Kestrova {

class Context;
class ManagedObject;
class ObjectID;

// A live fetch request as a table model: the results of a request in a context (the view context), one
// row per object in the request's order, fetched again whenever the context changes (local edits,
// merged saves of other contexts, refreshes). When the same objects come back in the same order the
// rows stay and dataChanged is emitted; otherwise the model is reset. A failed fetch shows as no rows
// (lastError() tells why).
//
// Subclasses give the columns: override columnCount(), headerData() and objectData(). GUI thread only;
// the context must outlive the model.
class FetchedResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    FetchedResultsModel(Context &context, const FetchRequest &request, QObject *parent = nullptr);

    const FetchRequest &fetchRequest() const { return m_request; }
    // Replaces the request (a new predicate or sort order) and fetches at once.
    void setFetchRequest(const FetchRequest &request);

    const QList<ManagedObject *> &objects() const { return m_objects; }
    ManagedObject *objectAt(int row) const;
    // The row of an object, or -1.
    int rowOf(const ObjectID &id) const;
    const std::optional<StoreError> &lastError() const { return m_lastError; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // After every fetch that changed the rows or their data.
    void resultsChanged();

protected:
    // The data of one cell; the default has nothing.
    virtual QVariant objectData(ManagedObject *object, int column, int role) const;

private:
    void refetch();

    Context &m_context;
    FetchRequest m_request;
    QList<ManagedObject *> m_objects;
    std::optional<StoreError> m_lastError;
};

} // namespace Kestrova
