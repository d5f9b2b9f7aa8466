/*
 * Checks a Predicate and sort descriptors against an entity's description, then uses the checked
 * form in two ways: renderSelect writes SQLite SQL with bound parameters, and evaluate,
 * valueAtPath and the sort-value helpers compute the same answers in memory over ManagedObjects.
 * Resolution turns each dotted key path into property steps, applies the value/any/count path
 * rules, and converts the constant to its stored form once, so that both sides use the same
 * constant. The SQL side keeps a JoinScope of LEFT JOINs per FROM clause; to-many steps become
 * correlated EXISTS or COUNT subqueries with a scope of their own. Parameters are pushed in the
 * order their "?" appears in the SQL text, so the order in which the parts are rendered matters.
 */
#include "QueryPlan_p.h"

#include "AttributeTraits.h"
#include "EntityDescription.h"
#include "ManagedObject.h"
#include "TextFolding.h"

#include <algorithm>
#include <map>

namespace Kestrova {

using KestrovaCore::Decimal;
using KestrovaCore::unexpected;

// ---------------------------------------------------------------------------------------------------------
// Resolution

namespace {

KestrovaCore::Expected<std::vector<const PropertyDescription *>, QString> resolveSteps(
    const EntityDescription &entity, const QString &path)
{
    std::vector<const PropertyDescription *> steps;
    const EntityDescription *current = &entity;
    const QStringList names = path.split(QLatin1Char('.'));
    // Each name is looked up in the entity reached so far. A relationship moves on to its
    // destination; an attribute ends the walk, so any further name fails. Example:
    // "catalogSet.name" resolves catalogSet (current becomes its destination), then name (current
    // becomes null); "name.x" fails at x with "goes past an attribute".
    for (int i = 0; i < names.size(); ++i) {
        if (!current)
            return unexpected(QStringLiteral("key path %1 goes past an attribute").arg(path));
        const PropertyDescription *p = current->property(names[i]);
        if (!p)
            return unexpected(QStringLiteral("%1 has no property %2").arg(current->name(), names[i]));
        steps.push_back(p);
        current = p->isAttribute() ? nullptr : p->destination;
    }
    return steps;
}

// The constant in the stored form of the property it is compared with; no value when it does not fit.
std::optional<StoredValue> storedConstant(const PropertyDescription &p, const PredicateValue &value)
{
    const auto &v = value.storage();
    // A nil constant fits every property. It comes back as the empty StoredValue, which the SQL
    // renders as IS NULL or IS NOT NULL.
    if (std::holds_alternative<std::monostate>(v))
        return StoredValue {};
    // To-one relationships compare by the referenced row's key. An ObjectID of another entity, or
    // a constant that is not an ObjectID, does not fit.
    if (p.isToOne()) {
        const auto *id = std::get_if<ObjectID>(&v);
        if (!id || id->entity() != p.destination)
            return std::nullopt;
        return StoredValue(id->key());
    }
    switch (p.attributeType) {
    case AttributeType::string:
        if (const auto *text = std::get_if<QString>(&v))
            return StoredValue(*text);
        return std::nullopt;
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    // Integer kinds and Booleans share integer storage: true becomes 1 and false becomes 0. So
    // key("isTrashed") == false binds 0.
    case AttributeType::boolean:
        if (const auto *b = std::get_if<bool>(&v))
            return StoredValue(qint64(*b ? 1 : 0));
        if (const auto *n = std::get_if<qint64>(&v))
            return StoredValue(*n);
        return std::nullopt;
    case AttributeType::date:
        // An invalid QDateTime does not fit; it is not treated as nil.
        if (const auto *date = std::get_if<QDateTime>(&v); date && date->isValid())
            return toStoredValue(*date);
        return std::nullopt;
    case AttributeType::uuid:
        if (const auto *uuid = std::get_if<QUuid>(&v))
            return toStoredValue(*uuid);
        // A UUID may also be given as text. Text that parses only to the null UUID does not fit.
        if (const auto *text = std::get_if<QString>(&v); text && !QUuid::fromString(*text).isNull())
            return toStoredValue(QUuid::fromString(*text));
        return std::nullopt;
    case AttributeType::decimal:
        if (const auto *d = std::get_if<Decimal>(&v))
            return toStoredValue(*d);
        // An integer constant on a decimal attribute is widened: 5 becomes Decimal(5).
        if (const auto *n = std::get_if<qint64>(&v))
            return toStoredValue(Decimal(*n));
        return std::nullopt;
    }
    return std::nullopt;
}

ResolveResult resolveComparison(const EntityDescription &entity, const PredicateNode &node)
{
    auto steps = resolveSteps(entity, node.path);
    if (!steps)
        return unexpected(steps.error());
    ResolvedPredicate r;
    r.kind = PredicateNode::Kind::comparison;
    r.target = node.target;
    r.op = node.op;
    r.steps = *steps;

    // The number of to-many steps decides which form the path may take: count() needs exactly one,
    // as its last step; value needs none; any() needs one somewhere before its last step.
    int toManyCount = 0;
    for (const auto *p : r.steps)
        toManyCount += p->isToMany() ? 1 : 0;
    const PropertyDescription &last = *r.steps.back();

    // For count("catalogSet.cachedPriceGuides") the constant must already be a qint64; a bool or a
    // decimal is refused. The constant is stored as is, without going through storedConstant.
    if (node.target == KeyPath::Kind::count) {
        if (toManyCount != 1 || !last.isToMany())
            return unexpected(QStringLiteral("count(%1) needs a path ending in one to-many").arg(node.path));
        if (node.op == ComparisonOperator::containsFolded)
            return unexpected(QStringLiteral("count(%1) cannot contain text").arg(node.path));
        const auto *n = std::get_if<qint64>(&node.value.storage());
        if (!n)
            return unexpected(QStringLiteral("count(%1) compares with an integer").arg(node.path));
        r.constant = *n;
        return r;
    }
    if (last.isToMany())
        return unexpected(QStringLiteral("%1 ends in a to-many relationship; use count()").arg(node.path));
    if (node.target == KeyPath::Kind::value && toManyCount > 0)
        return unexpected(QStringLiteral("%1 goes through a to-many relationship; use any()").arg(node.path));
    // any() over a path with no to-many step is resolved as a plain value comparison, so it
    // renders and evaluates without any subquery.
    if (node.target == KeyPath::Kind::any && toManyCount == 0)
        r.target = KeyPath::Kind::value;

    // `ordering` here is every operator except == and !=, containsFolded included. A to-one
    // therefore accepts only equality.
    const bool ordering = node.op != ComparisonOperator::equal && node.op != ComparisonOperator::notEqual;
    if (last.isToOne() && ordering)
        return unexpected(QStringLiteral("%1 is a relationship: only == and != apply").arg(node.path));
    if (node.op == ComparisonOperator::containsFolded) {
        const auto *text = std::get_if<QString>(&node.value.storage());
        if (!last.isAttribute() || last.attributeType != AttributeType::string || !text)
            return unexpected(QStringLiteral("%1 is not a text attribute").arg(node.path));
        // The needle is folded once, here. SQL looks for it in kestrova_fold(column) and memory
        // looks for it in foldedForSearch(text), so both sides match text the same way.
        r.constant = foldedForSearch(*text);
        return r;
    }
    const auto constant = storedConstant(last, node.value);
    if (!constant)
        return unexpected(QStringLiteral("the value compared with %1 does not fit its type").arg(node.path));
    r.constant = *constant;
    // For decimal attributes the constant is also kept as a double, because ordering comparisons
    // on decimals run on REAL in SQL and on doubles in memory. A nil constant leaves realConstant
    // unset; a value that fails to convert reads as Decimal().
    r.decimal = last.isAttribute() && last.attributeType == AttributeType::decimal;
    if (r.decimal && !isNullValue(r.constant))
        r.realConstant = storedToDecimal(r.constant).value_or(Decimal()).toDouble();
    return r;
}

ResolveResult resolveNode(const EntityDescription &entity, const PredicateNode &node)
{
    // A comparison is resolved on its own. For any other kind, the kind and constant are copied
    // and each child is resolved in order; the first child error is returned unchanged.
    if (node.kind == PredicateNode::Kind::comparison)
        return resolveComparison(entity, node);
    ResolvedPredicate r;
    r.kind = node.kind;
    r.constantValue = node.constantValue;
    for (const auto &child : node.children) {
        auto resolved = resolveNode(entity, *child);
        if (!resolved)
            return resolved;
        r.children.push_back(std::move(*resolved));
    }
    return r;
}

} // namespace

ResolveResult resolvePredicate(const EntityDescription &entity, const Predicate &predicate)
{
    if (predicate.isEmpty())
        return ResolvedPredicate {};
    return resolveNode(entity, *predicate.node());
}

KestrovaCore::Expected<std::vector<const PropertyDescription *>, QString> resolveKeyPath(
    const EntityDescription &entity, const QString &path)
{
    auto steps = resolveSteps(entity, path);
    if (!steps)
        return steps;
    // Key paths used for sorts and valueAtPath may cross only to-one relationships before their
    // last step, so each row has at most one value. "catalogSet.name" passes; a path through a
    // to-many fails. The last step is not checked here: resolveSorts also requires it to be an
    // attribute.
    for (size_t i = 0; i + 1 < steps->size(); ++i)
        if (!(*steps)[i]->isToOne())
            return unexpected(QStringLiteral("%1 goes through a to-many relationship").arg(path));
    return steps;
}

KestrovaCore::Expected<std::vector<ResolvedSort>, QString> resolveSorts(
    const EntityDescription &entity, const QList<SortDescriptor> &sorts)
{
    std::vector<ResolvedSort> result;
    for (const auto &sort : sorts) {
        auto steps = resolveKeyPath(entity, sort.keyPath());
        if (!steps)
            return unexpected(steps.error());
        if (!steps->back()->isAttribute())
            return unexpected(QStringLiteral("sort key %1 is not an attribute").arg(sort.keyPath()));
        ResolvedSort r;
        r.steps = *steps;
        r.ascending = sort.isAscending();
        // Decimal sorts order by REAL in SQL (orderTerm) and by double in memory
        // (compareSortValues, sortValue).
        r.decimal = steps->back()->attributeType == AttributeType::decimal;
        result.push_back(std::move(r));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// SQL

std::string quoted(const QString &identifier)
{
    return '"' + identifier.toStdString() + '"';
}

// For each sort, gives the position of its value in a rowsAndSortValues row. A one-step key is
// found among the selected columns (p->column + 1 without values, or its place in values + 1,
// since the key is column 0). Each multi-step key takes the next column after those, in sort
// order, matching what renderSelect appends. Example: values {a, b} and sorts [b, set.name, a]
// give 2, 3, 1.
std::vector<int> sortValueColumns(const EntityDescription &entity,
    const std::vector<const PropertyDescription *> &values, const std::vector<ResolvedSort> &sorts)
{
    auto columnOf = [&values](const PropertyDescription *p) {
        if (values.empty())
            return p->column + 1;
        const auto it = std::find(values.begin(), values.end(), p);
        Q_ASSERT(it != values.end());
        return int(it - values.begin()) + 1;
    };
    std::vector<int> columns;
    int next = int(values.empty() ? entity.columns().size() : values.size()) + 1; // after the key and the row's
    for (const ResolvedSort &sort : sorts)
        columns.push_back(sort.steps.size() > 1 ? next++ : columnOf(sort.steps.front()));
    return columns;
}

std::string selectColumns(const EntityDescription &entity, const std::string &alias)
{
    // Column 0 is always "_pk", followed by each column in entity.columns() order;
    // sortValueColumns counts on this layout.
    std::string sql = alias + ".\"_pk\"";
    for (int index : entity.columns())
        sql += ", " + alias + '.' + quoted(entity.property(index).name);
    return sql;
}

namespace {

// Joins of one FROM clause: one LEFT JOIN per to-one step, shared by the predicate and the sorts.
struct JoinScope
{
    // `joins` holds the LEFT JOIN text built so far. `aliases` maps "parentAlias.property" to the
    // alias already joined for it.
    std::string joins;
    std::map<std::string, std::string> aliases;
};

class SqlRenderer
{
public:
    explicit SqlRenderer(std::vector<SqlParameter> &parameters)
        : m_parameters(parameters)
    {
    }

    // Aliases t1, t2, … are numbered across the whole query, subqueries included, so none clashes
    // with the root t0 or with an alias in another scope.
    std::string newAlias() { return 't' + std::to_string(m_nextAlias++); }

    std::string join(JoinScope &scope, const std::string &parent, const PropertyDescription &p)
    {
        // Because the key is the parent alias plus the property, a path used both in WHERE and in
        // ORDER BY (catalogSet.name) shares one join. LEFT JOIN keeps rows whose link is null; the
        // joined columns then read NULL.
        const std::string key = parent + '.' + p.name.toStdString();
        const auto it = scope.aliases.find(key);
        if (it != scope.aliases.end())
            return it->second;
        const std::string alias = newAlias();
        scope.joins += " LEFT JOIN " + quoted(p.destination->name()) + ' ' + alias + " ON " + alias
            + ".\"_pk\" = " + parent + '.' + quoted(p.name);
        scope.aliases.emplace(key, alias);
        return alias;
    }

    // Once a NOT is entered, `negated` stays true for everything below it, nested NOTs included.
    std::string predicate(JoinScope &scope, const std::string &alias, const ResolvedPredicate &node, bool negated)
    {
        switch (node.kind) {
        case PredicateNode::Kind::constant:
            return node.constantValue ? "1" : "0";
        case PredicateNode::Kind::conjunction:
        case PredicateNode::Kind::disjunction: {
            const char *glue = node.kind == PredicateNode::Kind::conjunction ? " AND " : " OR ";
            std::string sql = "(";
            for (size_t i = 0; i < node.children.size(); ++i) {
                if (i)
                    sql += glue;
                sql += predicate(scope, alias, node.children[i], negated);
            }
            return sql + ')';
        }
        case PredicateNode::Kind::negation:
            // Only the first child is rendered, as in memory.
            return "NOT " + predicate(scope, alias, node.children.front(), true);
        case PredicateNode::Kind::comparison: {
            const std::string sql = comparison(scope, alias, node, 0);
            // Under NOT, a comparison with NULL must be false, not NULL, as it is in memory.
            return negated ? "IFNULL(" + sql + ", 0)" : sql;
        }
        }
        return "0";
    }

    // The column of a sort key, with the joins its path needs.
    std::string sortColumn(JoinScope &scope, const std::string &root, const ResolvedSort &sort)
    {
        std::string alias = root;
        for (size_t i = 0; i + 1 < sort.steps.size(); ++i)
            alias = join(scope, alias, *sort.steps[i]);
        return alias + '.' + quoted(sort.steps.back()->name);
    }

    std::string orderTerm(JoinScope &scope, const std::string &root, const ResolvedSort &sort)
    {
        std::string column = sortColumn(scope, root, sort);
        // The CAST makes the column order as a number, as the doubles compared in memory do.
        if (sort.decimal)
            column = "CAST(" + column + " AS REAL)";
        return column + (sort.ascending ? " ASC" : " DESC");
    }

    void addValue(const StoredValue &value)
    {
        SqlParameter p;
        p.value = value;
        m_parameters.push_back(std::move(p));
    }
    void addReal(double value)
    {
        SqlParameter p;
        p.kind = SqlParameter::Kind::real;
        p.real = value;
        m_parameters.push_back(std::move(p));
    }
    // Only the pointer goes into the parameter, so the set must stay alive until the statement has
    // run.
    void addKeySet(const KeySet *set)
    {
        SqlParameter p;
        p.kind = SqlParameter::Kind::keySet;
        p.keySet = set;
        m_parameters.push_back(std::move(p));
    }

private:
    std::string comparison(JoinScope &scope, std::string alias, const ResolvedPredicate &node, size_t from)
    {
        // Walks the to-one steps from `from`, joining each into the current scope, until the last
        // step or a to-many. Example: any("catalogSet.cachedPriceGuides.lastFetchDate") < date
        // joins catalogSet as t1. The to-many then becomes a subquery over its destination as t2,
        // linked through the inverse column to t1."_pk". The rest of the path is rendered inside
        // the subquery from step i + 1, with its own JoinScope.
        size_t i = from;
        while (i + 1 < node.steps.size() && node.steps[i]->isToOne()) {
            alias = join(scope, alias, *node.steps[i]);
            ++i;
        }
        const PropertyDescription &p = *node.steps[i];
        if (p.isToMany()) {
            const PropertyDescription &inverse = p.destination->property(p.inverseIndex);
            JoinScope inner;
            const std::string innerAlias = newAlias();
            const std::string head = " FROM " + quoted(p.destination->name()) + ' ' + innerAlias;
            const std::string link = innerAlias + '.' + quoted(inverse.name) + " = " + alias + ".\"_pk\"";
            // When the parent link is NULL, the link condition matches no row and COUNT gives 0,
            // which is also what memory uses for a missing link.
            if (node.target == KeyPath::Kind::count) {
                const std::string sql = "(SELECT COUNT(*)" + head + " WHERE " + link + ')';
                return leaf(sql, node);
            }
            const std::string condition = comparison(inner, innerAlias, node, i + 1);
            // The subquery's own joins go into its FROM clause and never into the outer scope, so
            // its aliases are not reused outside it.
            return "EXISTS (SELECT 1" + head + inner.joins + " WHERE " + link + " AND " + condition + ')';
        }
        return leaf(alias + '.' + quoted(p.name), node);
    }

    std::string leaf(const std::string &column, const ResolvedPredicate &node)
    {
        const bool nullConstant = isNullValue(node.constant);
        switch (node.op) {
        case ComparisonOperator::containsFolded:
            // An empty needle matches nothing, with no parameter; compareLeaf does the same.
            if (std::get<QString>(node.constant).isEmpty())
                return "0";
            addValue(node.constant);
            return "(instr(kestrova_fold(" + column + "), ?) > 0)";
        case ComparisonOperator::equal:
            if (nullConstant)
                return "(" + column + " IS NULL)";
            addValue(node.constant);
            return "(" + column + " = ?)";
        case ComparisonOperator::notEqual:
            if (nullConstant)
                return "(" + column + " IS NOT NULL)";
            addValue(node.constant);
            // IS NOT makes a NULL column count as different from the constant, so `!= value` is
            // true for an absent value.
            return "(" + column + " IS NOT ?)";
        default:
            break;
        }
        // An ordering against nil is always false: it renders as 0 and binds nothing.
        if (nullConstant)
            return "0";
        const char *op = node.op == ComparisonOperator::less ? " < "
            : node.op == ComparisonOperator::lessOrEqual     ? " <= "
            : node.op == ComparisonOperator::greater         ? " > "
                                                             : " >= ";
        if (node.decimal) {
            addReal(node.realConstant);
            return "(CAST(" + column + " AS REAL)" + op + "?)";
        }
        addValue(node.constant);
        return "(" + column + op + "?)";
    }

    std::vector<SqlParameter> &m_parameters;
    int m_nextAlias = 1;
};

} // namespace

SqlQuery renderSelect(const EntityDescription &entity, const ResolvedPredicate &predicate,
    const std::vector<ResolvedSort> &sorts, const KeySet *excluded, int limit, SelectKind kind,
    const std::vector<const PropertyDescription *> &values)
{
    SqlQuery query;
    SqlRenderer renderer(query.parameters);
    JoinScope scope;
    const std::string root = "t0";
    // WHERE is rendered first, so its parameters lead the list and its joins are in scope before
    // the FROM text is put together.
    const std::string where = renderer.predicate(scope, root, predicate, false);
    std::string order;
    // Only rows and keys get an ORDER BY. A final "_pk" ASC breaks ties, so rows with equal sort
    // values always come in key order.
    if (kind == SelectKind::rows || kind == SelectKind::keys) {
        for (const auto &sort : sorts)
            order += renderer.orderTerm(scope, root, sort) + ", ";
        order += root + ".\"_pk\" ASC";
    }
    const bool rows = kind == SelectKind::rows || kind == SelectKind::rowsAndSortValues;
    std::string sql = "SELECT ";
    // rows without a values list select the key and every column; count selects COUNT(*); every
    // other case selects the key, followed by the listed values for the values and row kinds.
    if (rows && values.empty())
        sql += selectColumns(entity, root);
    else if (kind == SelectKind::count)
        sql += "COUNT(*)";
    else
        sql += root + ".\"_pk\"";
    if (kind == SelectKind::values || rows)
        for (const PropertyDescription *p : values)
            sql += ", " + root + '.' + quoted(p->name);
    // Multi-step sort keys are appended in sort order, matching sortValueColumns' numbering.
    // One-step keys are already among the selected columns.
    if (kind == SelectKind::rowsAndSortValues)
        for (const auto &sort : sorts)
            if (sort.steps.size() > 1)
                sql += ", " + renderer.sortColumn(scope, root, sort);
    sql += " FROM " + quoted(entity.name()) + ' ' + root + scope.joins + " WHERE " + where;
    // An empty or absent set adds no condition and no parameter.
    if (excluded && !excluded->empty()) {
        sql += " AND NOT kestrova_in_set(?, " + root + ".\"_pk\")";
        renderer.addKeySet(excluded);
    }
    if (!order.empty())
        sql += " ORDER BY " + order;
    // The limit applies only when positive, and never to rowsAndSortValues, which has no ORDER BY.
    if (limit > 0 && kind != SelectKind::rowsAndSortValues) {
        sql += " LIMIT ?";
        renderer.addValue(qint64(limit));
    }
    query.sql = std::move(sql);
    return query;
}

// ---------------------------------------------------------------------------------------------------------
// In memory

namespace {

bool compareLeaf(const ResolvedPredicate &node, const StoredValue &value)
{
    // The checks run in the same order as leaf(): containsFolded first, then the nil tests, then
    // absent values, then an ordering against nil, then equality, then decimal or stored ordering.
    const bool nullConstant = isNullValue(node.constant);
    if (node.op == ComparisonOperator::containsFolded) {
        const QString &needle = std::get<QString>(node.constant);
        const auto *text = std::get_if<QString>(&value);
        return text && !needle.isEmpty() && foldedForSearch(*text).contains(needle);
    }
    if (node.op == ComparisonOperator::equal && nullConstant)
        return isNullValue(value);
    if (node.op == ComparisonOperator::notEqual && nullConstant)
        return !isNullValue(value);
    // An absent value matches only !=, as IS NOT does in SQL. pricePaid nil gives true for != 5
    // and false for < 5 and == 5.
    if (isNullValue(value))
        return node.op == ComparisonOperator::notEqual;
    if (nullConstant)
        return false;
    if (node.op == ComparisonOperator::equal)
        return compareStoredValues(value, node.constant) == 0;
    if (node.op == ComparisonOperator::notEqual)
        return compareStoredValues(value, node.constant) != 0;
    int order;
    if (node.decimal) {
        const double x = storedToDecimal(value).value_or(Decimal()).toDouble();
        order = x < node.realConstant ? -1 : (x > node.realConstant ? 1 : 0);
    } else {
        order = compareStoredValues(value, node.constant);
    }
    switch (node.op) {
    case ComparisonOperator::less:
        return order < 0;
    case ComparisonOperator::lessOrEqual:
        return order <= 0;
    case ComparisonOperator::greater:
        return order > 0;
    case ComparisonOperator::greaterOrEqual:
        return order >= 0;
    default:
        return false;
    }
}

bool evaluateFrom(const ResolvedPredicate &node, ManagedObject *object, size_t from)
{
    size_t i = from;
    while (i + 1 < node.steps.size() && node.steps[i]->isToOne()) {
        object = object->toOne(node.steps[i]->index);
        if (!object) {
            // As in SQL: an absent link before the to-many of any()/count() matches no row of it; an absent
            // link elsewhere reads as a nil value (LEFT JOIN).
            if (node.target == KeyPath::Kind::count)
                return compareLeaf(node, StoredValue(qint64(0)));
            // A missing link before any()'s to-many (from == 0) means no related row, like an
            // EXISTS that finds none. Inside a related object (from > 0) a missing link reads as
            // nil, like the subquery's LEFT JOIN.
            if (node.target == KeyPath::Kind::any && from == 0)
                return false;
            return compareLeaf(node, StoredValue {});
        }
        ++i;
    }
    const PropertyDescription &p = *node.steps[i];
    if (p.isToMany()) {
        const QList<ManagedObject *> related = object->toMany(p.index);
        if (node.target == KeyPath::Kind::count)
            return compareLeaf(node, StoredValue(qint64(related.size())));
        // any() is true as soon as one related object matches the rest of the path, as EXISTS is.
        for (ManagedObject *child : related)
            if (evaluateFrom(node, child, i + 1))
                return true;
        return false;
    }
    return compareLeaf(node, object->storedValue(p.index));
}

} // namespace

bool evaluate(const ResolvedPredicate &predicate, ManagedObject *object)
{
    switch (predicate.kind) {
    case PredicateNode::Kind::constant:
        return predicate.constantValue;
    case PredicateNode::Kind::conjunction:
        for (const auto &child : predicate.children)
            if (!evaluate(child, object))
                return false;
        return true;
    case PredicateNode::Kind::disjunction:
        for (const auto &child : predicate.children)
            if (evaluate(child, object))
                return true;
        return false;
    case PredicateNode::Kind::negation:
        // A plain ! is enough here because compareLeaf never gives "unknown"; this is why the SQL
        // wraps comparisons under NOT in IFNULL(…, 0).
        return !evaluate(predicate.children.front(), object);
    case PredicateNode::Kind::comparison:
        return evaluateFrom(predicate, object, 0);
    }
    return false;
}

StoredValue valueAtPath(ManagedObject *object, const std::vector<const PropertyDescription *> &steps)
{
    // Only to-one steps are followed, as resolveKeyPath requires. A missing link gives nil, as the
    // LEFT JOIN in sortColumn does.
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        object = object->toOne(steps[i]->index);
        if (!object)
            return {};
    }
    return object->storedValue(steps.back()->index);
}

SortValue sortValue(const ResolvedSort &sort, const StoredValue &value)
{
    SortValue result;
    // A nil value keeps the default SortValue.
    if (isNullValue(value))
        return result;
    if (sort.decimal) {
        result.rank = SortValue::Rank::number;
        result.number = storedToDecimal(value).value_or(Decimal()).toDouble();
    } else if (const auto *text = std::get_if<QString>(&value)) {
        result.rank = SortValue::Rank::text;
        result.text = text->toStdString();
    } else if (const auto *integer = std::get_if<qint64>(&value)) {
        result.rank = SortValue::Rank::number;
        result.number = *integer;
    } else {
        // Any stored value that is neither text nor an integer is read as a double here.
        result.rank = SortValue::Rank::number;
        result.number = std::get<double>(value);
    }
    return result;
}

SortValue columnSortValue(const ResolvedSort &sort, const SQLiteStatement &row, int column)
{
    const auto value = row.value(column);
    SortValue result;
    // For non-decimal sorts the SQLite value is used directly. For a decimal sort, any non-null
    // column falls back to storedColumn and sortValue, so decimals convert exactly as they do in
    // memory.
    switch (value.type) {
    case Ostrande::SQLiteType::null:
        return result;
    case Ostrande::SQLiteType::integer:
        if (sort.decimal)
            break;
        result.rank = SortValue::Rank::number;
        result.number = qint64(value.integer);
        return result;
    case Ostrande::SQLiteType::real:
        if (sort.decimal)
            break;
        result.rank = SortValue::Rank::number;
        result.number = value.real;
        return result;
    case Ostrande::SQLiteType::text:
    case Ostrande::SQLiteType::blob:
        if (sort.decimal)
            break;
        result.rank = SortValue::Rank::text;
        result.text = value.text;
        return result;
    }
    return sortValue(sort, storedColumn(row, column));
}

int compareMixedNumbers(const std::variant<qint64, double> &a, const std::variant<qint64, double> &b)
{
    // Each side is wrapped in a StoredValue, so compareStoredValues decides the order of mixed
    // integers and doubles.
    return compareStoredValues(
        std::visit([](auto n) { return StoredValue(n); }, a), std::visit([](auto n) { return StoredValue(n); }, b));
}

int compareSortValues(const ResolvedSort &sort, const StoredValue &a, const StoredValue &b)
{
    int order;
    // Decimals compare as doubles only when both are present. Otherwise compareStoredValues
    // decides, nil included, and a descending sort negates whatever order it gives.
    if (sort.decimal && !isNullValue(a) && !isNullValue(b)) {
        const double x = storedToDecimal(a).value_or(Decimal()).toDouble();
        const double y = storedToDecimal(b).value_or(Decimal()).toDouble();
        order = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        order = compareStoredValues(a, b);
    }
    return sort.ascending ? order : -order;
}

} // namespace Kestrova
