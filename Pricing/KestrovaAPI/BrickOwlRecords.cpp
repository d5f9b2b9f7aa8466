// JSON readers of the BrickOwl answer records.
#include "KestrovaAPI/BrickOwlRecords.h"
#include "KestrovaAPI/JSONReader.h"

namespace KestrovaAPI {

using nlohmann::json;

// The required() call only makes sure "boids" is present, so its result is discarded. The
// dereference of optionalStringArray then relies on that check.
BrickOwlIDLookup BrickOwlIDLookup::fromJSON(const json &value)
{
    const JSONReader r(value, {});
    r.required("boids");
    return { *r.optionalStringArray("boids") };
}

// Every member is optional, so a missing one leaves its field empty.
BrickOwlCatalogItem BrickOwlCatalogItem::fromJSON(const json &value)
{
    const JSONReader r(value, {});
    return { r.optionalString("boid"), r.optionalString("name"), r.optionalString("type"),
        r.optionalString("cheapest_gbp") };
}

} // namespace KestrovaAPI
