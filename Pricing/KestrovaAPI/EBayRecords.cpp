// JSON readers of the eBay answer records.
#include "KestrovaAPI/EBayRecords.h"

#include "KestrovaAPI/JSONReader.h"

namespace KestrovaAPI {

using nlohmann::json;

namespace {

// A price needs both "value" and "currency" as strings. `where` names the object in messages, for
// example "itemSummaries[2].price".
EBayPrice priceFrom(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    return { r.requiredString("value"), r.requiredString("currency") };
}

// A missing or null member gives no price, but a present member that is not an object throws, and
// so does one missing "value" or "currency".
std::optional<EBayPrice> optionalPrice(const JSONReader &r, std::string_view key)
{
    const json *value = r.optional(key);
    if (!value)
        return std::nullopt;
    return priceFrom(*value, r.memberPath(key));
}

// Each element of "shippingOptions" is read here, with a path such as
// "itemSummaries[0].shippingOptions[1]".
EBayShippingOption shippingOptionFrom(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    return { optionalPrice(r, "shippingCost") };
}

// Every member is optional, yet a member of the wrong type, such as a numeric "title", throws and
// fails the whole search answer.
EBayItemSummary itemSummaryFrom(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    EBayItemSummary s;
    s.itemId = r.optionalString("itemId");
    s.title = r.optionalString("title");
    s.price = optionalPrice(r, "price");
    s.condition = r.optionalString("condition");
    s.buyingOptions = r.optionalStringArray("buyingOptions");
    s.shippingOptions = r.optionalArray("shippingOptions", shippingOptionFrom);
    return s;
}

} // namespace

EBayTokenResponse EBayTokenResponse::fromJSON(const json &value)
{
    const JSONReader r(value, {});
    // "expires_in" must be a whole number: 7200 reads, while 7200.5 or "7200" throws.
    return { r.requiredString("access_token"), JSONReader::toInt64(r.required("expires_in"), "expires_in"),
        r.requiredString("token_type") };
}

EBaySearchResponse EBaySearchResponse::fromJSON(const json &value)
{
    const JSONReader r(value, {});
    EBaySearchResponse response;
    // "total" is kept only when present; a non-integer value fails the answer.
    response.total = r.optionalInt64("total");
    response.itemSummaries
        = r.optionalArray("itemSummaries", itemSummaryFrom).value_or(std::vector<EBayItemSummary> {});
    return response;
}

} // namespace KestrovaAPI
