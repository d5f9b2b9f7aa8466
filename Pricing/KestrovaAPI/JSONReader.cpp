/*
 * Parses outside JSON text with a depth limit and reads one object's members with strict types.
 * parseJSON hands the whole document to nlohmann's parser with a callback that stops at the first
 * array or object opening too deep. A JSONReader keeps a reference to one object and a dotted
 * path. Its optional/required lookups treat a null member as missing, and the to* converters check
 * the JSON type before converting. Every failure throws JSONDecodeError with a message naming the
 * path, such as "itemSummaries[0].price.value". The object given to a reader must outlive it.
 */
#include "KestrovaAPI/JSONReader.h"

namespace KestrovaAPI {

using nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string &where, const char *expected)
{
    // The message names the path and the expected type. The value itself is never quoted, so the
    // text of an answer does not appear in errors.
    throw JSONDecodeError("type mismatch at \"" + where + "\": expected " + expected);
}

} // namespace

nlohmann::json parseJSON(std::string_view text, int maxDepth)
{
    // The callback sees each array or object as it opens, with the number of
    // levels around it (0 for the outermost).
    const auto limitDepth = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json &) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start
            || event == nlohmann::json::parse_event_t::array_start;
        // With maxDepth 64 the outermost value is at depth 0, so an array opening at depth 64 (the
        // 65th level) throws before its contents are read.
        if (opens && depth >= maxDepth)
            throw JSONDecodeError("the JSON text nests deeper than " + std::to_string(maxDepth) + " levels");
        // Returning true keeps every value; the callback only watches depth and never filters.
        return true;
    };
    return nlohmann::json::parse(text, limitDepth);
}

JSONReader::JSONReader(const json &object, std::string path)
    : m_object(object)
    , m_path(std::move(path))
{
    // A reader can exist only for an object, so every lookup below can use find() safely. An empty
    // path is shown as "(root)".
    if (!m_object.is_object())
        fail(m_path.empty() ? "(root)" : m_path, "an object");
}

std::string JSONReader::memberPath(std::string_view key) const
{
    // An empty path gives just the key, so top-level members are named "total" rather than
    // ".total".
    return m_path.empty() ? std::string(key) : m_path + "." + std::string(key);
}

const json *JSONReader::optional(std::string_view key) const
{
    const auto it = m_object.find(key);
    // A null member is treated exactly like a missing one, so an optional member set to null reads
    // as no value.
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const json &JSONReader::required(std::string_view key) const
{
    const json *value = optional(key);
    if (!value)
        throw JSONDecodeError("missing value for required member \"" + memberPath(key) + "\"");
    return *value;
}

std::string JSONReader::toString(const json &value, const std::string &where)
{
    // There is no conversion: a number where a string is expected throws instead of being turned
    // into text.
    if (!value.is_string())
        fail(where, "a string");
    return value.get<std::string>();
}

std::int64_t JSONReader::toInt64(const json &value, const std::string &where)
{
    // nlohmann stores non-negative integers as unsigned, so these are checked first; 2^63 and
    // above do not fit and throw.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            fail(where, "a 64-bit integer");
        return static_cast<std::int64_t>(u);
    }
    // A float such as 3.0 is not an integer number here, so it throws and is never cut.
    if (!value.is_number_integer())
        fail(where, "an integer");
    return value.get<std::int64_t>();
}

double JSONReader::toDouble(const json &value, const std::string &where)
{
    // Any number is accepted, integers included: 5 reads as 5.0.
    if (!value.is_number())
        fail(where, "a number");
    return value.get<double>();
}

bool JSONReader::toBool(const json &value, const std::string &where)
{
    if (!value.is_boolean())
        fail(where, "true or false");
    return value.get<bool>();
}

void JSONReader::expectArray(const json &value, const std::string &where)
{
    if (!value.is_array())
        fail(where, "an array");
}

std::optional<std::string> JSONReader::optionalString(std::string_view key) const
{
    const json *value = optional(key);
    return value ? std::optional(toString(*value, memberPath(key))) : std::nullopt;
}

std::optional<std::int64_t> JSONReader::optionalInt64(std::string_view key) const
{
    const json *value = optional(key);
    return value ? std::optional(toInt64(*value, memberPath(key))) : std::nullopt;
}

std::optional<double> JSONReader::optionalDouble(std::string_view key) const
{
    const json *value = optional(key);
    return value ? std::optional(toDouble(*value, memberPath(key))) : std::nullopt;
}

std::optional<bool> JSONReader::optionalBool(std::string_view key) const
{
    const json *value = optional(key);
    return value ? std::optional(toBool(*value, memberPath(key))) : std::nullopt;
}

std::optional<std::vector<std::string>> JSONReader::optionalStringArray(std::string_view key) const
{
    // Each element must be a string; a null element throws rather than being skipped.
    return optionalArray(key, [](const json &element, const std::string &where) { return toString(element, where); });
}

std::string JSONReader::requiredString(std::string_view key) const
{
    // required() throws for a missing or null member, and toString for a member of the wrong type.
    return toString(required(key), memberPath(key));
}

double JSONReader::requiredDouble(std::string_view key) const
{
    return toDouble(required(key), memberPath(key));
}

} // namespace KestrovaAPI
