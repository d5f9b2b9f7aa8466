#pragma once

#include <KestrovaCore/Decimal.h>

#include <string>

namespace KestrovaAPI {

// A growth rate: `period` is a label such as "12 Months", `percent` the growth in per
// cent. JSON form: {"period": text, "percent": number}.
struct PriceGrowthRate
{
    std::string period;
    KestrovaCore::Decimal percent;

    friend bool operator==(const PriceGrowthRate &, const PriceGrowthRate &) = default;
};

} // namespace KestrovaAPI
