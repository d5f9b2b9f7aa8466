/*
 * Presents the objects that one fetch request yields from a context as the rows of a single-column
 * table model, and keeps them current as the context reports changes. prepare resolves the request
 * into an in-memory plan (predicate and sorts) and records the entities that predicate, sort and
 * displayed key paths pass through. On each change, contextDidChange picks one of three responses:
 * a full refetch, placing the request's own changed objects by predicate and sort order without a
 * fetch, or only marking rows changed. Every replacement of the row list goes through
 * RowListDiff::apply, so views receive row signals rather than a reset.
 */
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
// Up to this many changed objects are found in the rows one by one (a scan of pointers each); more are
// looked up in a set while every row is visited once.
constexpr int kFewChangedObjects = 16;

// Gathers every entity that a step of any predicate path leads to, recursing into child
// predicates. A change to such an object can change whether some row matches, even though the
// object is not itself a row.
void collectReached(const ResolvedPredicate &predicate, std::unordered_set<const EntityDescription *> &entities)
{
    for (const PropertyDescription *step : predicate.steps)
        if (step->destination)
            entities.insert(step->destination);
    for (const ResolvedPredicate &child : predicate.children)
        collectReached(child, entities);
}

} // namespace

// This exists only when both the predicate and the sorts resolve. It lets changed objects be
// tested and ordered in memory exactly as the request would order them.
struct FetchedResultsModel::Plan
{
    ResolvedPredicate predicate;
    std::vector<ResolvedSort> sorts;

    // Whether a goes before b in the request's order.
    bool before(ManagedObject *a, ManagedObject *b) const
    {
        for (const ResolvedSort &sort : sorts) {
            // The sorts are applied in turn, and the first one that tells a and b apart decides.
            const int order = compareSortValues(sort, valueAtPath(a, sort.steps), valueAtPath(b, sort.steps));
            if (order != 0)
                return order < 0;
        }
        // When every sort ties, key order breaks the tie, so objects that are equal on all sorts
        // still get one fixed position.
        return keyBefore(a->objectID().key(), b->objectID().key());
    }
};

FetchedResultsModel::FetchedResultsModel(Context &context, const FetchRequest &request, QObject *parent)
    : QAbstractTableModel(parent)
    , m_context(context)
    , m_request(request)
{
    connect(&m_context, &Context::objectsDidChange, this, &FetchedResultsModel::contextDidChange);
    // prepare has to run before any change is handled, because contextDidChange reads m_plan and
    // the entity sets that prepare fills.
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
    // Displayed paths only decide which changes repaint rows, not which rows exist, so no refetch
    // is needed.
    m_displayedPaths = paths;
    prepare();
}

// Resolves the request once per request: the plan for in-memory placement and the entities whose
// changes matter.
void FetchedResultsModel::prepare()
{
    const EntityDescription &entity = m_request.entity();
    // The old plan is dropped first. If the new request fails to resolve, m_plan stays null and
    // m_reached stays empty, and every later change then refetches.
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
        // A displayed path that does not resolve is skipped; it just never triggers a repaint.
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
    // Every inserted, updated and deleted ID is checked; each flag only ever turns on.
    for (const QList<ObjectID> *ids : { &changes.inserted, &changes.updated, &changes.deleted })
        for (const ObjectID &id : *ids) {
            own = own || id.entity() == entity;
            reached = reached || m_reached.count(id.entity());
            displayed = displayed || m_displayed.count(id.entity());
        }
    // A change in a reached entity can alter the match or sort value of any row, and only a fetch
    // settles that. With a fetch limit, inserting or deleting an own object can pull in or push
    // out rows that lie beyond the limit and are not held here.
    if (reached || (own && m_request.fetchLimit() > 0)) {
        refetch();
        return;
    }
    if (own && placeChangedObjects(changes))
        return;
    // Which rows show a displayed entity's objects is not tracked, so every row is marked changed.
    if (displayed && !m_objects.isEmpty()) {
        emit dataChanged(index(0, 0), index(int(m_objects.size()) - 1, columnCount() - 1));
        emit resultsChanged();
    }
}

// Places the inserted, changed and deleted objects of the request's entity in the rows without a fetch;
// false when that needs one (a failed fetch is showing).
//
// The common change (a few objects edited or inserted) costs a few passes over the row pointers and a
// binary search per object: no other object of the rows is read. Only a deletion, or many changed
// objects at once, looks at every row.
bool FetchedResultsModel::placeChangedObjects(const ObjectChanges &changes)
{
    // With an error showing, the rows were emptied by the failed refetch, so there is no list to
    // place objects into.
    if (m_lastError)
        return false;
    const EntityDescription *entity = &m_request.entity();
    QList<ManagedObject *> changed;
    QSet<ManagedObject *> changedSet;
    // This collects the request entity's inserted and updated objects that the context still
    // holds, each only once. The set answers membership tests, while the list keeps the first-seen
    // order.
    for (const QList<ObjectID> *ids : { &changes.inserted, &changes.updated })
        for (const ObjectID &id : *ids)
            if (id.entity() == entity)
                if (ManagedObject *object = m_context.existingObject(id))
                    if (!changedSet.contains(object)) {
                        changedSet.insert(object);
                        changed.append(object);
                    }
    const bool deletions = std::any_of(
        changes.deleted.begin(), changes.deleted.end(), [entity](const ObjectID &id) { return id.entity() == entity; });
    const bool few = changed.size() <= kFewChangedObjects;

    // Out go the deleted objects and the changed ones (placed again below).
    QList<ManagedObject *> objects;
    // With at most kFewChangedObjects changes and no deletion, each changed object is removed by
    // its own scan, for example 3 edits in 1000 rows cost 3 scans. Otherwise a single pass keeps
    // only the rows that are neither deleted nor changed.
    if (few && !deletions) {
        objects = m_objects;
        for (ManagedObject *object : std::as_const(changed))
            if (const qsizetype row = objects.indexOf(object); row >= 0)
                objects.remove(row);
    } else {
        objects.reserve(m_objects.size() + changed.size());
        for (ManagedObject *object : std::as_const(m_objects))
            if (!object->isDeleted() && !changedSet.contains(object))
                objects.append(object);
    }
    // Each changed object that still matches goes back in at upper_bound of the plan's order,
    // which keeps the remaining relative order. For example, with a name sort, rows [Ann, Cid] and
    // a changed Bob, upper_bound stops before Cid.
    for (ManagedObject *object : std::as_const(changed)) {
        if (object->isDeleted() || !evaluate(m_plan->predicate, object))
            continue;
        const auto at = std::upper_bound(objects.begin(), objects.end(), object,
            [this](ManagedObject *a, ManagedObject *b) { return m_plan->before(a, b); });
        objects.insert(at, object);
    }
    // Turns the old rows into the new ones on m_objects with row signals; its result and the
    // stayed list decide whether resultsChanged is emitted.
    const bool moved = RowListDiff::apply(*this, m_objects, objects);

    // The changed objects that kept a row get dataChanged.
    QList<ManagedObject *> stayed;
    // Both branches find the changed objects that still hold a row afterwards. The few case scans
    // the rows once per object, and the other case visits each row once with set lookups.
    if (few) {
        for (ManagedObject *object : std::as_const(changed))
            if (!object->isDeleted() && m_objects.contains(object))
                stayed.append(object);
    } else {
        for (ManagedObject *object : std::as_const(m_objects))
            if (changedSet.contains(object))
                stayed.append(object);
    }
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
    // Above kMaxSingleRowUpdates, for example 100 changed objects, one range over all rows
    // replaces 100 scans and 100 signals.
    if (changed.size() > kMaxSingleRowUpdates) {
        emit dataChanged(index(0, 0), index(int(m_objects.size()) - 1, last));
        return;
    }
    for (ManagedObject *object : changed) {
        // The row is found by a linear search; an object that is not among the rows gets no
        // signal.
        const int row = int(m_objects.indexOf(object));
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, last));
    }
}

void FetchedResultsModel::refetch()
{
    auto fetched = m_context.fetch(m_request);
    // On failure the rows are emptied and the error is kept, and resultsChanged is emitted either
    // way.
    if (!fetched) {
        setObjects({});
        setError(fetched.error());
        emit resultsChanged();
        return;
    }
    setObjects(*fetched);
    setError(std::nullopt);
    // Every row is marked changed because objects that kept their row may now show new values.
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
    // The signal fires only when an error appears, disappears or changes text, so two failures
    // with the same description emit nothing.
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
    // A row out of range gives null rather than failing.
    return row >= 0 && row < m_objects.size() ? m_objects[row] : nullptr;
}

int FetchedResultsModel::rowOf(const ObjectID &id) const
{
    // This is a linear scan comparing object IDs; -1 means the object is not in the results.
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
    // There is a single column; a child index has none.
    return parent.isValid() ? 0 : 1;
}

QVariant FetchedResultsModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects indexes that are invalid, belong to another model, lie out of range or
    // have a parent, so the row lookup below stays inside m_objects.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return objectData(m_objects[index.row()], index.column(), role);
}

// Every valid cell is sent here, and this version gives an empty value for each role.
QVariant FetchedResultsModel::objectData(ManagedObject *, int, int) const
{
    return {};
}

} // namespace Kestrova
