/*
 * Builds predicate trees. Each factory or operator allocates a new PredicateNode of one kind and
 * wraps it in a Predicate; child trees are shared by pointer, not rebuilt. All the KeyPath
 * comparison operators go through one local helper, which records the key path's kind and path,
 * the operator and the constant. The empty predicate stands for "everything", so &&, || and !
 * simplify around it instead of building a node.
 */
#include "Predicate.h"

#include "KeyPath.h"
#include "ManagedObject.h"
#include "PredicateNode_p.h"

namespace Kestrova {

// A null pointer leaves the value as monostate, so comparing with a null ManagedObject pointer is
// a nil test.
PredicateValue::PredicateValue(const ManagedObject *object)
{
    if (object)
        m_value = object->objectID();
}

Predicate Predicate::constant(bool value)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::constant;
    node->constantValue = value;
    return Predicate(std::move(node));
}

Predicate operator&&(const Predicate &a, const Predicate &b)
{
    // Empty means everything, so everything && b is just b: no node is built and b's tree is
    // returned as it is.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::conjunction;
    node->children = { a.m_node, b.m_node };
    return Predicate(std::move(node));
}

Predicate operator||(const Predicate &a, const Predicate &b)
{
    if (a.isEmpty() || b.isEmpty())
        return Predicate(); // something || everything == everything
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::disjunction;
    node->children = { a.m_node, b.m_node };
    return Predicate(std::move(node));
}

Predicate operator!(const Predicate &a)
{
    // The negation of everything is a constant false node, not an empty predicate, because an
    // empty predicate would again mean everything.
    if (a.isEmpty())
        return Predicate::constant(false);
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::negation;
    node->children = { a.m_node };
    return Predicate(std::move(node));
}

namespace {

Predicate comparison(KeyPath::Kind target, const QString &path, ComparisonOperator op, const PredicateValue &value)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::comparison;
    node->target = target;
    node->path = path;
    node->op = op;
    node->value = value;
    return Predicate(std::move(node));
}

} // namespace

Predicate KeyPath::operator==(const PredicateValue &value) const
{
    return comparison(m_kind, m_path, ComparisonOperator::equal, value);
}
Predicate KeyPath::operator!=(const PredicateValue &value) const
{
    return comparison(m_kind, m_path, ComparisonOperator::notEqual, value);
}
Predicate KeyPath::operator<(const PredicateValue &value) const
{
    return comparison(m_kind, m_path, ComparisonOperator::less, value);
}
Predicate KeyPath::operator<=(const PredicateValue &value) const
{
    return comparison(m_kind, m_path, ComparisonOperator::lessOrEqual, value);
}
Predicate KeyPath::operator>(const PredicateValue &value) const
{
    return comparison(m_kind, m_path, ComparisonOperator::greater, value);
}
Predicate KeyPath::operator>=(const PredicateValue &value) const
{
    return comparison(m_kind, m_path, ComparisonOperator::greaterOrEqual, value);
}
Predicate KeyPath::containsFolded(const QString &text) const
{
    // The text becomes a QString PredicateValue. Resolution later folds it and refuses it on
    // anything but a text attribute.
    return comparison(m_kind, m_path, ComparisonOperator::containsFolded, text);
}

} // namespace Kestrova
