#include "FetchedResultsModel.h"

#include "Context.h"
#include "ManagedObject.h"

namespace Kestrova {

FetchedResultsModel::FetchedResultsModel(Context &context, const FetchRequest &request, QObject *parent)
    : QAbstractTableModel(parent)
    , m_context(context)
    , m_request(request)
{
    connect(&m_context, &Context::objectsDidChange, this, &FetchedResultsModel::refetch);
    refetch();
}

void FetchedResultsModel::setFetchRequest(const FetchRequest &request)
{
    m_request = request;
    refetch();
}

void FetchedResultsModel::refetch()
{
    auto fetched = m_context.fetch(m_request);
    QList<ManagedObject *> objects;
    if (fetched) {
        objects = std::move(*fetched);
        m_lastError.reset();
    } else {
        m_lastError = fetched.error();
    }
    if (objects == m_objects) {
        if (!m_objects.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_objects.size()) - 1, columnCount() - 1));
    } else {
        beginResetModel();
        m_objects = std::move(objects);
        endResetModel();
    }
    emit resultsChanged();
}

ManagedObject *FetchedResultsModel::objectAt(int row) const
{
    return row >= 0 && row < m_objects.size() ? m_objects[row] : nullptr;
}

int FetchedResultsModel::rowOf(const ObjectID &id) const
{
    for (int row = 0; row < m_objects.size(); ++row)
        if (m_objects[row]->objectID() == id)
            return row;
    return -1;
}

int FetchedResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_objects.size());
}

int FetchedResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant FetchedResultsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return objectData(m_objects[index.row()], index.column(), role);
}

QVariant FetchedResultsModel::objectData(ManagedObject *, int, int) const
{
    return {};
}

} // namespace Kestrova
