#include "InstanceGuard.h"

#include "Foundation/Logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <optional>

namespace Kestrova {

namespace {

// How long a connected peer has to send its request, and the pause between two tries to reach the running one.
constexpr std::chrono::milliseconds requestTimeout = std::chrono::seconds(5);
constexpr std::chrono::milliseconds retryInterval = std::chrono::milliseconds(100);

} // namespace

InstanceGuard::InstanceGuard(const QString &profileFolder, std::chrono::milliseconds patience, QObject *parent)
    : QObject(parent)
    , m_folder(profileFolder)
    , m_patience(patience)
    , m_lock(QDir(profileFolder).filePath(lockFileName))
{
    // Only a holder that no longer runs makes the lock stale, never its age: a running instance never renews it.
    m_lock.setStaleLockTime(0);
}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::serverName(const QString &profileFolder)
{
    const QFileInfo info(profileFolder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QStringLiteral("Kestrova-") + QString::fromLatin1(hash);
    // The runtime folder is the user's own (0700); without one, Qt places the socket in the temporary folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

InstanceGuard::Claim InstanceGuard::claim()
{
    if (takeLock()) {
        listen();
        return Claim::first;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        qCCritical(Logger::general()).noquote()
            << QStringLiteral("The lock file %1 cannot be made; another start on this profile will not be noticed")
                   .arg(QDir(m_folder).filePath(lockFileName));
        return Claim::unguarded;
    }
    const Claim claim = askRunningToRaise();
    if (claim == Claim::first)
        listen();
    return claim;
}

bool InstanceGuard::isListening() const
{
    return m_lock.isLocked() && m_server && m_server->isListening();
}

bool InstanceGuard::takeLock()
{
    if (m_lock.isLocked())
        return true;
    if (!m_lock.tryLock(0))
        return false;
    // QLockFile makes the file under the umask (0644 under the usual 022); it is private like the store.
    QFile::setPermissions(QDir(m_folder).filePath(lockFileName), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void InstanceGuard::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(m_folder);
    // The lock is ours, so a socket file of this name was left by an earlier holder that no longer runs.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qCCritical(Logger::general()).noquote()
            << QStringLiteral("Another start on this profile cannot reach this one: %1").arg(m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceGuard::acceptConnections);
}

InstanceGuard::Claim InstanceGuard::askRunningToRaise()
{
    // Declared before the socket, which may still signal while it is destroyed.
    QEventLoop loop;
    std::optional<Claim> outcome;
    QByteArray reply;
    QLocalSocket socket;
    QTimer retry;
    retry.setSingleShot(true);
    retry.setInterval(retryInterval);
    QTimer deadline;
    deadline.setSingleShot(true);

    const auto finish = [&](Claim claim) {
        if (outcome)
            return;
        outcome = claim;
        loop.quit();
    };
    const auto attempt = [&] {
        if (outcome)
            return;
        // The running one may have ended since the last try; then this start takes the profile.
        if (takeLock()) {
            finish(Claim::first);
            return;
        }
        socket.abort();
        reply.clear();
        socket.connectToServer(serverName(m_folder));
    };

    connect(&socket, &QLocalSocket::connected, &loop, [&] { socket.write(raiseRequest); });
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        reply += socket.read(raisedReply.size() + 1 - reply.size());
        if (reply == raisedReply) {
            finish(Claim::raisedRunning);
        } else if (!raisedReply.startsWith(reply)) {
            socket.abort();
            retry.start();
        }
    });
    // Not listening yet (still starting), gone, or closed without the answer: try again until the deadline.
    connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
        if (!outcome && !retry.isActive())
            retry.start();
    });
    connect(&retry, &QTimer::timeout, &loop, attempt);
    connect(&deadline, &QTimer::timeout, &loop, [&] { finish(Claim::runningUnreachable); });

    deadline.start(m_patience);
    QTimer::singleShot(0, &loop, attempt);
    loop.exec();

    socket.disconnect();
    socket.abort();
    const Claim claim = outcome.value_or(Claim::runningUnreachable);
    if (claim == Claim::runningUnreachable)
        qCCritical(Logger::general()) << "Kestrova already runs on this profile and did not answer";
    return claim;
}

void InstanceGuard::acceptConnections()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { answer(peer); });
        QTimer::singleShot(requestTimeout, peer, [peer] {
            peer->abort();
            peer->deleteLater();
        });
    }
}

void InstanceGuard::answer(QLocalSocket *peer)
{
    if (peer->state() != QLocalSocket::ConnectedState)
        return;
    const QByteArray start = peer->peek(raiseRequest.size());
    if (!raiseRequest.startsWith(start)) {
        qCInfo(Logger::general()) << "A connection to the instance socket sent an unknown request and was dropped";
        peer->abort();
        peer->deleteLater();
        return;
    }
    if (start.size() < raiseRequest.size())
        return; // the rest is on its way
    peer->read(raiseRequest.size());
    qCInfo(Logger::general()) << "Another start on this profile asked to show the main window";
    emit raiseRequested();
    peer->write(raisedReply);
    peer->disconnectFromServer();
}

} // namespace Kestrova
