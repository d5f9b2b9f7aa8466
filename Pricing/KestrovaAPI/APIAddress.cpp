#include "KestrovaAPI/APIAddress.h"

#include <KestrovaCore/HostSetting.h>

namespace KestrovaAPI {

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::optional<std::string> APIAddress::encodedPathSegment(std::string_view text)
{
    if (text.empty() || text == "." || text == "..")
        return std::nullopt;
    return percentEncoded(text);
}

std::string APIAddress::percentEncoded(std::string_view text, std::string_view alsoKept)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'
            || alsoKept.find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> APIAddress::https(std::string_view hostAndPort, std::string_view path)
{
    return KestrovaCore::HostSetting::httpsURL(hostAndPort, path);
}

namespace {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isUTF8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

std::optional<std::string> APIAddress::encodedQueryValue(std::string_view text)
{
    if (!isUTF8(text))
        return std::nullopt;
    return percentEncoded(text);
}

std::optional<std::string> APIAddress::encodedQuery(const std::vector<std::pair<std::string, std::string>> &items)
{
    std::string out;
    for (const auto &[name, value] : items) {
        const auto encoded = encodedQueryValue(value);
        if (!encoded)
            return std::nullopt;
        if (!out.empty())
            out.push_back('&');
        out += name;
        out.push_back('=');
        out += *encoded;
    }
    return out;
}

} // namespace KestrovaAPI
