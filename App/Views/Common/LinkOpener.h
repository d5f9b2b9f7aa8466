#pragma once

#include <QUrl>

#include <functional>

class QMessageBox;
class QWidget;

// Opens a web link (a booklet's PDF, the toy maker's instructions page) in the user's browser or viewer,
// or a local folder in the file manager. Only absolute http and https addresses with a host, and existing
// local folders, are opened; anything else is refused (false) and logged. The handler is the desktop's
// (QDesktopServices::openUrl) unless a test replaced it. GUI thread only.
namespace Kestrova::LinkOpener {

using Handler = std::function<bool(const QUrl &)>;

bool open(const QUrl &url);
// Opens an existing local folder; false for a folder that does not exist or that nothing could open.
bool openFolder(const QString &path);
// Replaces the handler (tests record the links instead of starting a browser); an empty handler restores
// the desktop's. Returns the previous one.
Handler setHandler(Handler handler);

// open() or openFolder(), and when the desktop could not open the address (no browser, no file manager),
// a window-modal alert over `parent` that says so and shows the address, selectable, to copy. Returns the
// alert (deleted when closed), or null when the address opened or was refused.
QMessageBox *openOrTell(QWidget *parent, const QUrl &url);
QMessageBox *openFolderOrTell(QWidget *parent, const QString &path);

} // namespace Kestrova::LinkOpener
