#pragma once

#include <QtGlobal>

#include <unordered_set>

namespace Kestrova {

// A set of row keys handed to SQL as a bound pointer (bindKeySet) and tested there with
// kestrova_in_set(?, key). Lets a statement exclude or select any number of rows without building
// SQL text from them.
using KeySet = std::unordered_set<qint64>;

inline constexpr const char *kKeySetPointerType = "kestrova_key_set";

} // namespace Kestrova
