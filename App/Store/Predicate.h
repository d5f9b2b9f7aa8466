#pragma once

#include "PredicateValue.h"

#include <QString>

#include <memory>

namespace Kestrova {

struct PredicateNode;

// A predicate as a small expression tree, built in C++ and shared by both sides of a fetch: it renders to
// SQL (joins, EXISTS, bound parameters only) for stored rows and evaluates in memory over a context's
// pending objects, with the same answer for the same values. Build it with key(), any() and count()
// (KeyPath.h) and join with &&, || and !:
//
//   key("isTrashed") == false && key("catalogSet.name").containsFolded(text)
//   count("catalogSet.cachedPriceGuides") == 0 || any("catalogSet.cachedPriceGuides.lastFetchDate") < date
//   key("brickSet") == copy          // object equality
//   key("pricePaid") == nullptr      // nil test
//
// Semantics: a comparison with an absent value is false except `== nil` and `!= value`; texts compare
// by code point; decimals by value; dates by instant. The empty predicate matches everything.
// Immutable and cheap to copy; safe to share between threads.
class Predicate
{
public:
    Predicate() = default; // matches every object
    static Predicate constant(bool value);

    bool isEmpty() const { return m_node == nullptr; }
    const PredicateNode *node() const { return m_node.get(); }

    friend Predicate operator&&(const Predicate &a, const Predicate &b);
    friend Predicate operator||(const Predicate &a, const Predicate &b);
    friend Predicate operator!(const Predicate &a);

    explicit Predicate(std::shared_ptr<const PredicateNode> node)
        : m_node(std::move(node))
    {
    }

private:
    std::shared_ptr<const PredicateNode> m_node;
};

} // namespace Kestrova
