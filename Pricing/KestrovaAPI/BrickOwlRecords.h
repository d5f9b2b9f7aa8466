#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace KestrovaAPI {

// The answer of BrickOwl's id look-up: {"boids": [<item id>, ...]}; "boids" is
// required (an empty list means the catalog does not know the set).
struct BrickOwlIDLookup
{
    std::vector<std::string> boids;

    // Throws JSONDecodeError.
    static BrickOwlIDLookup fromJSON(const nlohmann::json &json);
};

// The answer of BrickOwl's item look-up. Every member is optional; "cheapest_gbp"
// is the cheapest current offer in pounds sterling, a decimal number as text.
struct BrickOwlCatalogItem
{
    std::optional<std::string> boid;
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> cheapestGbp;

    // Throws JSONDecodeError.
    static BrickOwlCatalogItem fromJSON(const nlohmann::json &json);
};

} // namespace KestrovaAPI
