#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KestrovaAPI {

// The value of the first field with this name, compared without regard to ASCII case.
std::optional<std::string> findHeaderField(
    const std::vector<std::pair<std::string, std::string>> &fields, std::string_view name);

} // namespace KestrovaAPI
