#include "Ostrande/CatalogHost.h"

namespace Ostrande::CatalogHost {

std::string dumpBaseAddress(std::string_view host)
{
    return "https://" + std::string(host) + "/media/downloads/";
}

std::string partImageURLPrefix(std::string_view host)
{
    return "https://" + std::string(host) + "/media/parts/";
}

} // namespace Ostrande::CatalogHost
