#pragma once

#include <QUrl>

#include <functional>

// Opens a web link (a booklet's PDF, the toy maker's instructions page) in the user's browser or viewer.
// Only absolute http and https addresses with a host are opened; anything else is refused (false) and
// logged. The handler is the desktop's (QDesktopServices::openUrl) unless a test replaced it. GUI thread
// only.
namespace Kestrova::LinkOpener {

using Handler = std::function<bool(const QUrl &)>;

bool open(const QUrl &url);
// Replaces the handler (tests record the links instead of starting a browser); an empty handler restores
// the desktop's. Returns the previous one.
Handler setHandler(Handler handler);

} // namespace Kestrova::LinkOpener
