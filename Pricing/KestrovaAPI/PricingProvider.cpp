#include "KestrovaAPI/PricingProvider.h"

namespace KestrovaAPI {

PricingProvider::FetchResult PricingProvider::fetchBulkPrices(
    const std::vector<std::string> &setNumbers, std::stop_token stop)
{
    std::vector<PriceResult> all;
    for (const std::string &setNumber : setNumbers) {
        if (stop.stop_requested())
            break;
        auto results = fetchPrices(setNumber, stop);
        if (!results)
            continue;
        all.insert(all.end(), std::make_move_iterator(results->begin()), std::make_move_iterator(results->end()));
    }
    return all;
}

} // namespace KestrovaAPI
