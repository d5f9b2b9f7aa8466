#pragma once

#include <string>
#include <string_view>

namespace Ostrande {

// The catalogue's public server, "host[:port]": one setting (`catalogHost`) of
// the application with three uses, the dump downloads, the stored form of part
// image addresses, and the image cache. The scheme is always "https://". The
// setting's form is checked by KestrovaCore::HostSetting::isValid; the functions
// below paste the host as given.
namespace CatalogHost {

// The public host, the setting's default.
inline constexpr std::string_view defaultHost = "cdn.rebrickable.com";

// "https://" + host + "/media/downloads/": a dump is this + table + ".csv.gz".
std::string dumpBaseAddress(std::string_view host);

// "https://" + host + "/media/parts/": cut from stored part image addresses
// (CatalogDatabaseFile::storedPartImageURL) and put back when read.
std::string partImageURLPrefix(std::string_view host);

} // namespace CatalogHost

} // namespace Ostrande
