#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace Kestrova {

// One running application per profile (the application folder that holds the collection store).
//
// The first start on a profile holds the lock file "Kestrova.lock" (owner-only) in the profile's folder for as long as
// it runs, and listens on a local socket named after the folder. A later start finds the lock taken, asks the running
// one over the socket to bring its main window to the front, and ends. A lock left by a process that no longer runs
// (killed, crashed) is taken over, and its socket file replaced.
//
// The socket lies in the user's runtime folder and accepts the owner only (QLocalServer::UserAccessOption).
// The running one answers only the one request it knows, "raise", and drops a connection that sends anything
// else or nothing within a few seconds.
//
// GUI thread (or any thread with an event loop). claim() runs a local event loop until it knows the outcome:
// at most `patience` when another process holds the lock.
class InstanceGuard : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        first, // this process holds the profile and answers later starts
        raisedRunning, // another process holds it and confirmed that it brought its window to the front
        runningUnreachable, // another process holds it but did not answer within the patience
        unguarded, // the lock file cannot be made (an unusable folder): nothing is guarded
    };

    static inline const QString lockFileName = QStringLiteral("Kestrova.lock");
    static inline const QByteArray raiseRequest = QByteArrayLiteral("raise\n");
    static inline const QByteArray raisedReply = QByteArrayLiteral("raised\n");

    explicit InstanceGuard(const QString &profileFolder, std::chrono::milliseconds patience = std::chrono::seconds(10),
        QObject *parent = nullptr);
    ~InstanceGuard() override;

    // Takes the profile, or asks the process that holds it to raise its window. Call once.
    Claim claim();
    // Whether a later start can reach this one (it holds the lock and its socket listens).
    bool isListening() const;

    // The socket name of a profile folder: a path in the user's runtime folder, the same for every spelling
    // of the folder.
    static QString serverName(const QString &profileFolder);

signals:
    // A later start asked this one to show its main window. The later start is told so once the connected
    // slots have returned.
    void raiseRequested();

private:
    bool takeLock();
    void listen();
    Claim askRunningToRaise();
    void acceptConnections();
    void answer(QLocalSocket *peer);

    QString m_folder;
    std::chrono::milliseconds m_patience;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace Kestrova
