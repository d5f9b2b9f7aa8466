#include "LinkOpener.h"

#include <Foundation/Logging.h>
#include <Services/Network/WebAddress.h>

#include <QDesktopServices>

namespace Kestrova::LinkOpener {

namespace {

Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

} // namespace

bool open(const QUrl &url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!WebAddress::isWebLink(text)) {
        qCWarning(Logger::general(), "Refused to open a link that is not http or https");
        return false;
    }
    if (const Handler &handler = currentHandler())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace Kestrova::LinkOpener
