/*
 * The node type shared by predicate trees. `kind` decides which fields count: constantValue for
 * constants, children for conjunction and disjunction (negation reads only the first child), and
 * target, path, op and value for comparisons.
 */
#pragma once

#include "KeyPath.h"
#include "Predicate.h"

#include <memory>
#include <vector>

namespace Kestrova {

enum class ComparisonOperator { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual, containsFolded };

struct PredicateNode
{
    enum class Kind { constant, conjunction, disjunction, negation, comparison };

    Kind kind = Kind::constant;
    bool constantValue = true;
    std::vector<std::shared_ptr<const PredicateNode>> children;
    // comparison
    KeyPath::Kind target = KeyPath::Kind::value;
    QString path;
    ComparisonOperator op = ComparisonOperator::equal;
    PredicateValue value;
};

} // namespace Kestrova
