/*
 * Derives three forms of a set number from the same trimmed view: normalize adds the default "-1"
 * suffix, baseNumber cuts at the first hyphen, and displayNumber drops a trailing "-1".
 */
#include "KestrovaCore/SetNumberNormalizer.h"

#include "KestrovaCore/SearchTokenizer.h"

namespace KestrovaCore::SetNumberNormalizer {

std::string normalize(std::string_view setNumber)
{
    const std::string_view trimmed = trimmedWhiteSpace(setNumber);
    if (trimmed.find('-') != std::string_view::npos)
        return std::string(trimmed);
    return std::string(trimmed) + "-1";
}

std::string baseNumber(std::string_view setNumber)
{
    const std::string_view trimmed = trimmedWhiteSpace(setNumber);
    // With no hyphen, find gives npos and substr keeps the whole trimmed text, so "123" stays
    // "123".
    return std::string(trimmed.substr(0, trimmed.find('-')));
}

std::string displayNumber(std::string_view setNumber)
{
    const std::string_view trimmed = trimmedWhiteSpace(setNumber);
    if (trimmed.ends_with("-1"))
        return std::string(trimmed.substr(0, trimmed.size() - 2));
    return std::string(trimmed);
}

} // namespace KestrovaCore::SetNumberNormalizer
