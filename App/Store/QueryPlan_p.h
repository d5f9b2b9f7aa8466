#pragma once

#include "AttributeType.h"
#include "FetchRequest.h"
#include "KeyPath.h"
#include "KeySet_p.h"
#include "PredicateNode_p.h"
#include "StoredValue.h"

#include <KestrovaCore/Expected.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Kestrova {

class EntityDescription;
class ManagedObject;
struct PropertyDescription;

// A predicate checked against an entity: key paths turned into property chains and constants into the
// stored form of the attribute they are compared with.
struct ResolvedPredicate
{
    PredicateNode::Kind kind = PredicateNode::Kind::constant;
    bool constantValue = true;
    std::vector<ResolvedPredicate> children;

    KeyPath::Kind target = KeyPath::Kind::value;
    std::vector<const PropertyDescription *> steps;
    ComparisonOperator op = ComparisonOperator::equal;
    StoredValue constant; // in the compared attribute's stored form
    double realConstant = 0; // decimals compared by order in SQL
    bool decimal = false; // the compared attribute is a decimal
};

struct ResolvedSort
{
    std::vector<const PropertyDescription *> steps;
    bool ascending = true;
    bool decimal = false;
};

// One positional parameter of a statement.
struct SqlParameter
{
    enum class Kind { value, real, keySet };
    Kind kind = Kind::value;
    StoredValue value;
    double real = 0;
    const KeySet *keySet = nullptr;
};

struct SqlQuery
{
    std::string sql;
    std::vector<SqlParameter> parameters;
};

// The error text of a request that does not fit its entity, or nothing.
using ResolveResult = KestrovaCore::Expected<ResolvedPredicate, QString>;
ResolveResult resolvePredicate(const EntityDescription &entity, const Predicate &predicate);
KestrovaCore::Expected<std::vector<ResolvedSort>, QString> resolveSorts(
    const EntityDescription &entity, const QList<SortDescriptor> &sorts);
// A chain of to-one relationships by name (for prefetching and sorting); error text when it does not fit.
KestrovaCore::Expected<std::vector<const PropertyDescription *>, QString> resolveKeyPath(
    const EntityDescription &entity, const QString &path);

enum class SelectKind { rows, count, keys, values, rowsAndSortValues };

// SELECT of the entity's rows (key and columns), their count, their keys or their keys with the columns of
// `values` (unsorted), filtered by the predicate and without the rows whose keys are in `excluded` (may be
// null), sorted and limited (0 = no limit). rowsAndSortValues: the rows' key and columns followed by the
// value of each sort key, unsorted and unlimited, for a caller that sorts them itself (compareSortValues
// gives SQL's order), so that SQLite's sorter does not carry every column.
SqlQuery renderSelect(const EntityDescription &entity, const ResolvedPredicate &predicate,
    const std::vector<ResolvedSort> &sorts, const KeySet *excluded, int limit, SelectKind kind,
    const std::vector<const PropertyDescription *> &values = {});
// The column list "t0._pk, t0.col, ..." of an entity's rows under an alias.
std::string selectColumns(const EntityDescription &entity, const std::string &alias);
std::string quoted(const QString &identifier);

// In-memory evaluation over an object of the context (related objects are faulted in as needed).
bool evaluate(const ResolvedPredicate &predicate, ManagedObject *object);
// The value at a sort key path (nil when a link is absent).
StoredValue valueAtPath(ManagedObject *object, const std::vector<const PropertyDescription *> &steps);
// Order of two values of a sort key.
int compareSortValues(const ResolvedSort &sort, const StoredValue &a, const StoredValue &b);

// A value of a sort key made ready to be compared many times (a fetch sorting its rows): texts as UTF-8,
// whose byte order is the code-point order, and a decimal key's values as numbers, as SQL compares them.
struct SortValue
{
    enum class Rank { null, number, text }; // SQL's order of the kinds of value
    Rank rank = Rank::null;
    std::variant<qint64, double> number;
    std::string text;
};
SortValue sortValue(const ResolvedSort &sort, const StoredValue &value);
// A text value from its UTF-8 bytes, without a QString.
SortValue textSortValue(std::string_view utf8);
// The same order as compareSortValues on the values they were made from.
int compareSortValues(const ResolvedSort &sort, const SortValue &a, const SortValue &b);
// The store's order of objects whose sort keys are equal: stored rows by key ascending, then unsaved objects
// (negative temporary keys) in the order they were made.
inline bool keyBefore(qint64 a, qint64 b)
{
    if ((a > 0) != (b > 0))
        return a > 0;
    return a > 0 ? a < b : a > b;
}

} // namespace Kestrova
