#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KestrovaAPI {

// The records of the eBay identity and Browse API answers. Member names are
// matched exactly as written on the wire; members are type-checked (a member of
// the wrong JSON type fails the whole answer).

// The client-credentials grant's answer; all three members required.
struct EBayTokenResponse
{
    std::string accessToken; // "access_token"
    std::int64_t expiresIn = 0; // "expires_in", seconds
    std::string tokenType; // "token_type"

    // Throws JSONDecodeError.
    static EBayTokenResponse fromJSON(const nlohmann::json &json);
};

// A price: "value" (a text holding a decimal number) and "currency", both required.
struct EBayPrice
{
    std::string value;
    std::string currency;
};

struct EBayShippingOption
{
    std::optional<EBayPrice> shippingCost; // "shippingCost"
};

// One listing of a search answer; every member optional.
struct EBayItemSummary
{
    std::optional<std::string> itemId;
    std::optional<std::string> title;
    std::optional<EBayPrice> price;
    std::optional<std::string> condition;
    std::optional<std::vector<std::string>> buyingOptions;
    std::optional<std::vector<EBayShippingOption>> shippingOptions;
};

// An item-summary search answer; a missing or null "itemSummaries" is an empty list.
struct EBaySearchResponse
{
    std::optional<std::int64_t> total;
    std::vector<EBayItemSummary> itemSummaries;

    // Throws JSONDecodeError.
    static EBaySearchResponse fromJSON(const nlohmann::json &json);
};

} // namespace KestrovaAPI
