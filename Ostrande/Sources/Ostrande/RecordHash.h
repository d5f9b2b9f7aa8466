#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace Ostrande {

// Combines the std::hash of every value, in order (the catalog records hash
// all their fields this way).
template <typename... Values> std::size_t hashValues(const Values &...values)
{
    std::size_t seed = 0;
    ((seed ^= std::hash<Values> {}(values) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)), ...);
    return seed;
}

// Hash functor for unordered containers of catalog records:
// std::unordered_set<Theme, RecordHash>.
struct RecordHash
{
    template <typename Record> std::size_t operator()(const Record &record) const { return record.hash(); }
};

} // namespace Ostrande
