/*
 * Opens web links and local folders through one handler that defaults to QDesktopServices.
 * setHandler() swaps it and returns the old one so it can be put back. The "OrTell" variants show
 * a window-modal warning with the address, as selectable text, when opening fails.
 */
#include "LinkOpener.h"

#include <Foundation/Logging.h>
#include <Services/Network/WebAddress.h>

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>

namespace Kestrova::LinkOpener {

namespace {

// Function-local static, created on first use and shared by every call; while it is empty the
// desktop services open the address.
Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

bool openWithHandler(const QUrl &url)
{
    if (const Handler &handler = currentHandler())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

QMessageBox *tellNotOpened(QWidget *parent, const QString &address)
{
    // The address itself is kept out of the log.
    qCWarning(Logger::general(), "The desktop could not open an address");
    auto *box = new QMessageBox(parent);
    // Deleted on close and shown with open(), so the caller gets the box back at once; a null
    // return means there is nothing to tell.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    //% "The address could not be opened."
    box->setText(qtTrId("link.openFailed.title"));
    //% "No application on this computer opened it. Copy the address to open it yourself:\n\n%1"
    box->setInformativeText(qtTrId("link.openFailed.message").arg(address));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->addButton(QMessageBox::Ok);
    box->open();
    return box;
}

} // namespace

bool open(const QUrl &url)
{
    // The fully encoded text is what gets checked, so the test sees the address as it will be
    // handed on.
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!WebAddress::isWebLink(text)) {
        qCWarning(Logger::general(), "Refused to open a link that is not http or https");
        return false;
    }
    return openWithHandler(url);
}

bool openFolder(const QString &path)
{
    if (path.isEmpty() || !QDir(path).exists())
        return false;
    return openWithHandler(QUrl::fromLocalFile(path));
}

Handler setHandler(Handler handler)
{
    // The old handler is moved out before the new one goes in, so the caller receives the handler
    // that was set.
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

QMessageBox *openOrTell(QWidget *parent, const QUrl &url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!WebAddress::isWebLink(text)) {
        // Called only so the refusal is logged the same way; it returns false and no box shows.
        open(url); // refused and logged
        return nullptr;
    }
    return openWithHandler(url) ? nullptr : tellNotOpened(parent, text);
}

QMessageBox *openFolderOrTell(QWidget *parent, const QString &path)
{
    // A folder that does not exist yet opens nothing.
    if (path.isEmpty() || !QDir(path).exists())
        return nullptr;
    // Native separators make the path in the message read as the platform writes it.
    return openFolder(path) ? nullptr : tellNotOpened(parent, QDir::toNativeSeparators(path));
}

} // namespace Kestrova::LinkOpener
