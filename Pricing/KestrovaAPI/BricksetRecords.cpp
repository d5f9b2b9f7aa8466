// JSON readers of the Brickset answer records.
#include "KestrovaAPI/BricksetRecords.h"
#include "KestrovaAPI/JSONReader.h"

namespace KestrovaAPI {

using nlohmann::json;

namespace {

// The member path is passed to toInt64 so a failure can name the member that holds the bad value.
std::int64_t requiredInt64(const JSONReader &r, const char *key)
{
    return JSONReader::toInt64(r.required(key), r.memberPath(key));
}

// An optional member that is an object read by Record::fromJSON.
template <typename Record> std::optional<Record> optionalRecord(const JSONReader &r, const char *key)
{
    const json *value = r.optional(key);
    if (!value)
        return std::nullopt;
    // The nested record gets the member's path as its own `where`, so errors deep inside name the
    // full path from the root.
    return Record::fromJSON(*value, r.memberPath(key));
}

} // namespace

// "retailPrice" stays a double here. The adapter converts it to Decimal later and fails there if
// Decimal cannot hold it.
BricksetPriceInfo BricksetPriceInfo::fromJSON(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    return { r.optionalDouble("retailPrice"), r.optionalString("dateFirstAvailable"),
        r.optionalString("dateLastAvailable") };
}

// Each region is read independently, so an absent region leaves only its own field empty.
BricksetLEGOComInfo BricksetLEGOComInfo::fromJSON(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    return { optionalRecord<BricksetPriceInfo>(r, "US"), optionalRecord<BricksetPriceInfo>(r, "UK"),
        optionalRecord<BricksetPriceInfo>(r, "CA"), optionalRecord<BricksetPriceInfo>(r, "DE") };
}

BricksetImageInfo BricksetImageInfo::fromJSON(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    return { r.optionalString("thumbnailURL"), r.optionalString("imageURL") };
}

BricksetSetInfo BricksetSetInfo::fromJSON(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    BricksetSetInfo s;
    // "setID", "number", "name" and "year" must all be present, so a set missing any of them fails
    // the whole answer.
    s.setId = requiredInt64(r, "setID");
    s.number = r.requiredString("number");
    s.name = r.requiredString("name");
    s.year = requiredInt64(r, "year");
    s.theme = r.optionalString("theme");
    s.themeGroup = r.optionalString("themeGroup");
    s.subtheme = r.optionalString("subtheme");
    s.pieces = r.optionalInt64("pieces");
    s.image = optionalRecord<BricksetImageInfo>(r, "image");
    s.lEGOCom = optionalRecord<BricksetLEGOComInfo>(r, "LEGOCom");
    return s;
}

BricksetSetsResponse BricksetSetsResponse::fromJSON(const json &value)
{
    const JSONReader r(value, {});
    BricksetSetsResponse response;
    response.status = r.requiredString("status");
    response.matches = requiredInt64(r, "matches");
    // required() only makes sure "sets" is present, which the dereference of optionalArray relies
    // on. Each element is read by BricksetSetInfo::fromJSON.
    r.required("sets");
    response.sets = *r.optionalArray("sets", BricksetSetInfo::fromJSON);
    return response;
}

BricksetInstruction BricksetInstruction::fromJSON(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    // An instruction without "URL" fails the whole answer; "description" may be absent.
    return { r.requiredString("URL"), r.optionalString("description") };
}

BricksetInstructionsResponse BricksetInstructionsResponse::fromJSON(const json &value)
{
    const JSONReader r(value, {});
    BricksetInstructionsResponse response;
    response.status = r.requiredString("status");
    response.matches = requiredInt64(r, "matches");
    // Same pattern as the sets answer: presence is checked first, then the array is dereferenced
    // and each element is read by BricksetInstruction::fromJSON.
    r.required("instructions");
    response.instructions = *r.optionalArray("instructions", BricksetInstruction::fromJSON);
    return response;
}

} // namespace KestrovaAPI
