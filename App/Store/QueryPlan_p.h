#pragma once

#include "AttributeType.h"
#include "FetchRequest.h"
#include "KeyPath.h"
#include "KeySet_p.h"
#include "ObjectID.h"
#include "PredicateNode_p.h"
#include "StoreConnection_p.h"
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

// SELECT of the entity's rows (key and columns; only the key and the columns of `values` when it names
// any), their count, their keys or their keys with the columns of `values` (unsorted), filtered by the
// predicate and without the rows whose keys are in `excluded` (may be null), sorted and limited (0 = no
// limit). rowsAndSortValues: the rows' key and columns followed by the value of each sort key through a
// relationship, unsorted and unlimited, for a caller that sorts them itself (compareSortValues gives SQL's
// order), so that SQLite's sorter does not carry every column; the value of a key on the entity's own
// attribute is its column, which must be among those read (sortValueColumns).
SqlQuery renderSelect(const EntityDescription &entity, const ResolvedPredicate &predicate,
    const std::vector<ResolvedSort> &sorts, const KeySet *excluded, int limit, SelectKind kind,
    const std::vector<const PropertyDescription *> &values = {});
// For a rowsAndSortValues select of the rows' `values` (every column when empty), the column of the row
// that holds each sort key's value.
std::vector<int> sortValueColumns(const EntityDescription &entity,
    const std::vector<const PropertyDescription *> &values, const std::vector<ResolvedSort> &sorts);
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
// The value of a sort key read from a column of the current row (texts taken as UTF-8, without a QString).
SortValue columnSortValue(const ResolvedSort &sort, const SQLiteStatement &row, int column);
// Two numbers of which at least one is a real, compared exactly as SQL does.
int compareMixedNumbers(const std::variant<qint64, double> &a, const std::variant<qint64, double> &b);
// The same order as compareSortValues on the values they were made from. Inline: a fetch sorting its rows
// calls it for every comparison.
inline int compareSortValues(const ResolvedSort &sort, const SortValue &a, const SortValue &b)
{
    int order = 0;
    if (a.rank != b.rank) {
        order = a.rank < b.rank ? -1 : 1;
    } else if (a.rank == SortValue::Rank::text) {
        const int compared = a.text.compare(b.text); // byte order: unsigned, as memcmp
        order = compared < 0 ? -1 : (compared > 0 ? 1 : 0);
    } else if (a.rank == SortValue::Rank::number) {
        const auto *x = std::get_if<qint64>(&a.number);
        const auto *y = std::get_if<qint64>(&b.number);
        order = x && y ? (*x < *y ? -1 : (*x > *y ? 1 : 0)) : compareMixedNumbers(a.number, b.number);
    }
    return sort.ascending ? order : -order;
}

} // namespace Kestrova
