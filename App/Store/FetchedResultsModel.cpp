#include "FetchedResultsModel.h"

#include "Context.h"
#include "EntityDescription.h"
#include "ManagedObject.h"
#include "ObjectChanges.h"
#include "QueryPlan_p.h"
#include "RowListDiff.h"

#include <QSet>

#include <algorithm>

namespace Kestrova {

namespace {

// Per changed object above this many, one dataChanged covers every row.
constexpr int kMaxSingleRowUpdates = 64;

void collectReached(const ResolvedPredicate &predicate, std::unordered_set<const EntityDescription *> &entities)
{
    for (const PropertyDescription *step : predicate.steps)
        if (step->destination)
            entities.insert(step->destination);
    for (const ResolvedPredicate &child : predicate.children)
        collectReached(child, entities);
}

// The store's order of ties: stored rows by key, then unsaved objects in insertion order.
bool keyBefore(qint64 a, qint64 b)
{
    if ((a > 0) != (b > 0))
        return a > 0;
    return a > 0 ? a < b : a > b;
}

} // namespace

struct FetchedResultsModel::Plan
{
    ResolvedPredicate predicate;
    std::vector<ResolvedSort> sorts;

    // Whether a goes before b in the request's order.
    bool before(ManagedObject *a, ManagedObject *b) const
    {
        for (const ResolvedSort &sort : sorts) {
            const int order = compareSortValues(sort, valueAtPath(a, sort.steps), valueAtPath(b, sort.steps));
            if (order != 0)
                return order < 0;
        }
        return keyBefore(a->objectID().key(), b->objectID().key());
    }
};

FetchedResultsModel::FetchedResultsModel(Context &context, const FetchRequest &request, QObject *parent)
    : QAbstractTableModel(parent)
    , m_context(context)
    , m_request(request)
{
    connect(&m_context, &Context::objectsDidChange, this, &FetchedResultsModel::contextDidChange);
    prepare();
    refetch();
}

FetchedResultsModel::~FetchedResultsModel() = default;

void FetchedResultsModel::setFetchRequest(const FetchRequest &request)
{
    m_request = request;
    prepare();
    refetch();
}

void FetchedResultsModel::setDisplayedKeyPaths(const QStringList &paths)
{
    m_displayedPaths = paths;
    prepare();
}

// Resolves the request once per request: the plan for in-memory placement and the entities whose
// changes matter.
void FetchedResultsModel::prepare()
{
    const EntityDescription &entity = m_request.entity();
    m_plan.reset();
    m_reached.clear();
    m_displayed.clear();
    auto predicate = resolvePredicate(entity, m_request.predicate());
    auto sorts = resolveSorts(entity, m_request.sortDescriptors());
    if (predicate && sorts) {
        m_plan = std::make_unique<Plan>();
        m_plan->predicate = std::move(*predicate);
        m_plan->sorts = std::move(*sorts);
        collectReached(m_plan->predicate, m_reached);
        for (const ResolvedSort &sort : m_plan->sorts)
            for (const PropertyDescription *step : sort.steps)
                if (step->destination)
                    m_reached.insert(step->destination);
    }
    for (const QString &path : std::as_const(m_displayedPaths)) {
        auto steps = resolveKeyPath(entity, path);
        if (!steps)
            continue;
        for (const PropertyDescription *step : *steps)
            if (step->destination)
                m_displayed.insert(step->destination);
    }
}

void FetchedResultsModel::contextDidChange(const ObjectChanges &changes)
{
    if (changes.invalidated || !m_plan) {
        refetch();
        return;
    }
    const EntityDescription *entity = &m_request.entity();
    bool own = false;
    bool reached = false;
    bool displayed = false;
    for (const QList<ObjectID> *ids : { &changes.inserted, &changes.updated, &changes.deleted })
        for (const ObjectID &id : *ids) {
            own = own || id.entity() == entity;
            reached = reached || m_reached.count(id.entity());
            displayed = displayed || m_displayed.count(id.entity());
        }
    if (reached || (own && m_request.fetchLimit() > 0)) {
        refetch();
        return;
    }
    if (own && placeChangedObjects(changes))
        return;
    if (displayed && !m_objects.isEmpty()) {
        emit dataChanged(index(0, 0), index(int(m_objects.size()) - 1, columnCount() - 1));
        emit resultsChanged();
    }
}

// Places the inserted, changed and deleted objects of the request's entity in the rows without a fetch;
// false when that needs one (a failed fetch is showing).
bool FetchedResultsModel::placeChangedObjects(const ObjectChanges &changes)
{
    if (m_lastError)
        return false;
    const EntityDescription *entity = &m_request.entity();
    QList<ManagedObject *> changed;
    for (const QList<ObjectID> *ids : { &changes.inserted, &changes.updated })
        for (const ObjectID &id : *ids)
            if (id.entity() == entity)
                if (ManagedObject *object = m_context.existingObject(id))
                    if (!changed.contains(object))
                        changed.append(object);

    // Out go the deleted objects and the changed ones (placed again below).
    QList<ManagedObject *> objects;
    objects.reserve(m_objects.size() + changed.size());
    const bool fewChanged = changed.size() <= 8;
    const QSet<ManagedObject *> changedSet
        = fewChanged ? QSet<ManagedObject *>() : QSet<ManagedObject *>(changed.begin(), changed.end());
    for (ManagedObject *object : std::as_const(m_objects)) {
        if (object->isDeleted())
            continue;
        if (fewChanged ? changed.contains(object) : changedSet.contains(object))
            continue;
        objects.append(object);
    }
    for (ManagedObject *object : std::as_const(changed)) {
        if (object->isDeleted() || !evaluate(m_plan->predicate, object))
            continue;
        const auto at = std::upper_bound(objects.begin(), objects.end(), object,
            [this](ManagedObject *a, ManagedObject *b) { return m_plan->before(a, b); });
        objects.insert(at, object);
    }
    const bool moved = RowListDiff::apply(*this, m_objects, objects);
    QList<ManagedObject *> stayed;
    for (ManagedObject *object : std::as_const(changed))
        if (!object->isDeleted() && m_objects.contains(object))
            stayed.append(object);
    emitRowsChanged(stayed);
    if (moved || !stayed.isEmpty())
        emit resultsChanged();
    return true;
}

void FetchedResultsModel::emitRowsChanged(const QList<ManagedObject *> &changed)
{
    if (changed.isEmpty() || m_objects.isEmpty())
        return;
    const int last = columnCount() - 1;
    if (changed.size() > kMaxSingleRowUpdates) {
        emit dataChanged(index(0, 0), index(int(m_objects.size()) - 1, last));
        return;
    }
    for (ManagedObject *object : changed) {
        const int row = int(m_objects.indexOf(object));
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, last));
    }
}

void FetchedResultsModel::refetch()
{
    auto fetched = m_context.fetch(m_request);
    if (!fetched) {
        setObjects({});
        setError(fetched.error());
        emit resultsChanged();
        return;
    }
    setObjects(*fetched);
    setError(std::nullopt);
    if (!m_objects.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_objects.size()) - 1, columnCount() - 1));
    emit resultsChanged();
}

void FetchedResultsModel::setObjects(const QList<ManagedObject *> &objects)
{
    RowListDiff::apply(*this, m_objects, objects);
}

void FetchedResultsModel::setError(std::optional<StoreError> error)
{
    const bool changed
        = error.has_value() != m_lastError.has_value() || (error && error->description() != m_lastError->description());
    m_lastError = std::move(error);
    if (changed)
        emit lastErrorChanged();
}

QString FetchedResultsModel::errorText() const
{
    return m_lastError ? m_lastError->description() : QString();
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
