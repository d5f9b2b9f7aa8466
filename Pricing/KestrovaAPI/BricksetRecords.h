#pragma once

#include <KestrovaCore/Decimal.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KestrovaAPI {

// Records of the Brickset set database API (version 3). Wire names are matched
// exactly as written, upper case included. A required member must be present and
// not null; an optional one may be missing or null; a member of the wrong JSON
// type fails the whole answer. Each fromJSON throws JSONDecodeError.

// "retailPrice" (number), "dateFirstAvailable", "dateLastAvailable" (texts); all optional.
struct BricksetPriceInfo
{
    std::optional<double> retailPrice;
    std::optional<std::string> dateFirstAvailable;
    std::optional<std::string> dateLastAvailable;

    static BricksetPriceInfo fromJSON(const nlohmann::json &json, const std::string &where);
};

// One optional price record per region: "US", "UK", "CA", "DE".
struct BricksetLEGOComInfo
{
    std::optional<BricksetPriceInfo> us;
    std::optional<BricksetPriceInfo> uk;
    std::optional<BricksetPriceInfo> ca;
    std::optional<BricksetPriceInfo> de;

    static BricksetLEGOComInfo fromJSON(const nlohmann::json &json, const std::string &where);
};

// "thumbnailURL" and "imageURL", both optional texts.
struct BricksetImageInfo
{
    std::optional<std::string> thumbnailUrl;
    std::optional<std::string> imageUrl;

    static BricksetImageInfo fromJSON(const nlohmann::json &json, const std::string &where);
};

// One set: "setID", "number", "name", "year" required; "theme", "themeGroup",
// "subtheme", "pieces", "image", "LEGOCom" optional.
struct BricksetSetInfo
{
    std::int64_t setId = 0;
    std::string number;
    std::string name;
    std::int64_t year = 0;
    std::optional<std::string> theme;
    std::optional<std::string> themeGroup;
    std::optional<std::string> subtheme;
    std::optional<std::int64_t> pieces;
    std::optional<BricksetImageInfo> image;
    std::optional<BricksetLEGOComInfo> lEGOCom;

    static BricksetSetInfo fromJSON(const nlohmann::json &json, const std::string &where);
};

// The answer of the set search: "status", "matches", "sets", all required.
struct BricksetSetsResponse
{
    std::string status;
    std::int64_t matches = 0;
    std::vector<BricksetSetInfo> sets;

    static BricksetSetsResponse fromJSON(const nlohmann::json &json);
};

// One building-instructions link: "URL" required, "description" optional.
struct BricksetInstruction
{
    std::string url;
    std::optional<std::string> description;

    friend bool operator==(const BricksetInstruction &, const BricksetInstruction &) = default;

    static BricksetInstruction fromJSON(const nlohmann::json &json, const std::string &where);
};

// The answer of the instruction search: "status", "matches", "instructions", all required.
struct BricksetInstructionsResponse
{
    std::string status;
    std::int64_t matches = 0;
    std::vector<BricksetInstruction> instructions;

    static BricksetInstructionsResponse fromJSON(const nlohmann::json &json);
};

// What the Brickset adapter reports of one set's retail life (all optional).
// `retailPriceCurrency` is "USD" exactly when `retailPrice` is present; the dates
// are the service's own texts.
struct BricksetRetailInfo
{
    std::optional<KestrovaCore::Decimal> retailPrice;
    std::optional<std::string> retailPriceCurrency;
    std::optional<std::string> dateFirstAvailable;
    std::optional<std::string> dateLastAvailable;
    std::optional<std::string> themeName;
    std::optional<std::string> themeGroup;
    std::optional<std::string> imageURL;
    std::optional<std::string> thumbnailURL;

    friend bool operator==(const BricksetRetailInfo &, const BricksetRetailInfo &) = default;
};

} // namespace KestrovaAPI
