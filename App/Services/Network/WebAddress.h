#pragma once

class QString;

namespace Kestrova::WebAddress {

// True for an absolute http or https address with a host: the only addresses
// taken from outside data (image, cover and booklet links) that the
// application fetches or opens. Case of the scheme does not matter.
bool isFetchable(const QString &text);

} // namespace Kestrova::WebAddress
