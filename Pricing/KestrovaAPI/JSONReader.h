#pragma once

#include "KestrovaAPI/JSONDecodeError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KestrovaAPI {

// The deepest nesting of arrays and objects that parseJSON() reads: no answer of
// a service nests more than about 10 levels.
inline constexpr int maxJSONDepth = 64;

// Parses JSON text from outside the process (a service's answer, a stored
// value). Throws nlohmann::json::parse_error for text that is not JSON, and
// JSONDecodeError as soon as an array or object opens deeper than `maxDepth`
// levels, before anything deeper is read: a deeply nested text costs neither
// the time nor the memory of its whole tree.
nlohmann::json parseJSON(std::string_view text, int maxDepth = maxJSONDepth);

// Strictly typed reading of the members of one JSON object, for response records.
// An optional member may be missing or null and then reads as no value; a
// required one must be present and not null. A member of the wrong JSON type
// throws JSONDecodeError, and so does a fractional number where an integer is
// expected (nlohmann would silently cut it). Members not asked for are ignored.
// `path` names the object in messages ("data").
class JSONReader
{
public:
    JSONReader(const nlohmann::json &object, std::string path);

    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<std::int64_t> optionalInt64(std::string_view key) const;
    std::optional<double> optionalDouble(std::string_view key) const;
    std::optional<bool> optionalBool(std::string_view key) const;
    std::optional<std::vector<std::string>> optionalStringArray(std::string_view key) const;

    // An optional array whose elements are read by readElement(element, where).
    template <typename ReadElement>
    auto optionalArray(std::string_view key, ReadElement readElement) const
        -> std::optional<std::vector<decltype(readElement(std::declval<const nlohmann::json &>(), std::string()))>>
    {
        const nlohmann::json *array = optional(key);
        if (!array)
            return std::nullopt;
        const std::string where = memberPath(key);
        expectArray(*array, where);
        std::vector<decltype(readElement(*array, where))> out;
        out.reserve(array->size());
        for (std::size_t i = 0; i < array->size(); ++i)
            out.push_back(readElement((*array)[i], where + "[" + std::to_string(i) + "]"));
        return out;
    }

    std::string requiredString(std::string_view key) const;
    double requiredDouble(std::string_view key) const;
    // A present, non-null member of any type.
    const nlohmann::json &required(std::string_view key) const;
    // The member if present and not null, else nullptr.
    const nlohmann::json *optional(std::string_view key) const;

    // "<path>.<key>" for messages and nested readers.
    std::string memberPath(std::string_view key) const;

    // Checked conversions of one value; `where` names it in messages.
    static std::string toString(const nlohmann::json &value, const std::string &where);
    static std::int64_t toInt64(const nlohmann::json &value, const std::string &where);
    static double toDouble(const nlohmann::json &value, const std::string &where);
    static bool toBool(const nlohmann::json &value, const std::string &where);
    static void expectArray(const nlohmann::json &value, const std::string &where);

private:
    const nlohmann::json &m_object;
    std::string m_path;
};

} // namespace KestrovaAPI
