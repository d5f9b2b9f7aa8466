/*
 * The default bulk fetch calls fetchPrices once per set number, in order, and concatenates the
 * results.
 */
#include "KestrovaAPI/PricingProvider.h"

namespace KestrovaAPI {

PricingProvider::FetchResult PricingProvider::fetchBulkPrices(
    const std::vector<std::string> &setNumbers, std::stop_token stop)
{
    std::vector<PriceResult> all;
    std::optional<PricingError> firstFailure;
    bool anySucceeded = false;
    for (const std::string &setNumber : setNumbers) {
        // A stop ends the loop. When nothing has been gathered and nothing has failed yet, it
        // counts as a cancellation; otherwise the check after the loop decides the answer.
        if (stop.stop_requested()) {
            if (!anySucceeded && !firstFailure)
                firstFailure = PricingError(TransportError::make(TransportError::Code::cancelled));
            break;
        }
        auto results = fetchPrices(setNumber, stop);
        if (!results) {
            if (!firstFailure)
                firstFailure = std::move(results.error());
            continue;
        }
        anySucceeded = true;
        all.insert(all.end(), std::make_move_iterator(results->begin()), std::make_move_iterator(results->end()));
    }
    // Nothing but failures (an outage, a refused key) is a failure, not an empty answer.
    if (!anySucceeded && firstFailure)
        return KestrovaCore::unexpected(std::move(*firstFailure));
    // Reached with at least one success, in which case other sets' failures are dropped, or with
    // an empty set list, which gives an empty vector.
    return all;
}

} // namespace KestrovaAPI
