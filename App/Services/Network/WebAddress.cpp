#include "WebAddress.h"

#include <QString>
#include <QUrl>

namespace Kestrova::WebAddress {

bool isFetchable(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace Kestrova::WebAddress
