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

} // namespace KestrovaAPI
