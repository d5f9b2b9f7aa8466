#pragma once

#include <KestrovaCore/Decimal.h>

#include <string>

namespace KestrovaAPI {

// A forecast price: `period` is a label such as "2 Years", `value` the price in the
// currency of the result that holds it. JSON form: {"period": text, "value": number}.
struct PriceForecast
{
    std::string period;
    KestrovaCore::Decimal value;

    friend bool operator==(const PriceForecast &, const PriceForecast &) = default;
};

} // namespace KestrovaAPI
