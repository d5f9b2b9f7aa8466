// JSON readers of the BrickLink price-guide answer records.
#include "KestrovaAPI/BrickLinkResponse.h"
#include "KestrovaAPI/JSONReader.h"

namespace KestrovaAPI {

using nlohmann::json;

namespace {

std::int64_t requiredInt64(const JSONReader &r, std::string_view key)
{
    return JSONReader::toInt64(r.required(key), r.memberPath(key));
}

BrickLinkPriceGuide priceGuideFrom(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    const JSONReader item(r.required("item"), r.memberPath("item"));
    BrickLinkPriceGuide g;
    g.item = { item.requiredString("no"), item.requiredString("type") };
    g.newOrUsed = r.requiredString("new_or_used");
    g.currencyCode = r.requiredString("currency_code");
    g.minPrice = r.requiredString("min_price");
    g.maxPrice = r.requiredString("max_price");
    g.avgPrice = r.requiredString("avg_price");
    g.qtyAvgPrice = r.requiredString("qty_avg_price");
    g.unitQuantity = requiredInt64(r, "unit_quantity");
    g.totalQuantity = requiredInt64(r, "total_quantity");
    return g;
}

} // namespace

BrickLinkResponse BrickLinkResponse::fromJSON(const json &value)
{
    const JSONReader r(value, {});
    const JSONReader meta(r.required("meta"), "meta");
    BrickLinkResponse response;
    response.meta = { meta.requiredString("description"), meta.requiredString("message"), requiredInt64(meta, "code") };
    if (const json *data = r.optional("data"))
        response.data = priceGuideFrom(*data, "data");
    return response;
}

} // namespace KestrovaAPI
