#pragma once

#include <string>
#include <string_view>

namespace KestrovaCore {

// Set-number text rules. A set number carries a variant suffix after a hyphen;
// "-1" is the default variant. Every function first trims Unicode white space
// from both ends. Stateless; safe from any thread.
namespace SetNumberNormalizer {

// Appends "-1" when the number has no "-": "123" -> "123-1"; "10-12" unchanged.
std::string normalize(std::string_view setNumber);
// The part before the first "-": "10-12-3" -> "10".
std::string baseNumber(std::string_view setNumber);
// Hides the default suffix only: "123-1" -> "123"; "123-11" unchanged.
std::string displayNumber(std::string_view setNumber);

} // namespace SetNumberNormalizer

} // namespace KestrovaCore
