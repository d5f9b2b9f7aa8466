#include "SecretStoreQtKeychain.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace Kestrova {

static_assert(SecretStore::statusSuccess == QKeychain::NoError);
static_assert(SecretStore::statusNotFound == QKeychain::EntryNotFound);
static_assert(SecretStore::statusAccessDeniedByUser == QKeychain::AccessDeniedByUser);
static_assert(SecretStore::statusAccessDenied == QKeychain::AccessDenied);
static_assert(SecretStore::statusNoBackend == QKeychain::NoBackendAvailable);
static_assert(SecretStore::statusOtherError == QKeychain::OtherError);

namespace {

// What a finished job reports. Shared with the job's finished handler, so that a
// job that outlives its caller's timeout writes into memory that still exists.
struct JobOutcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Runs the job on the current thread's event loop until it finished or the
// timeout passed. The job deletes itself when it finishes.
std::shared_ptr<JobOutcome> runJob(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job *finishedJob) {
        outcome->finished = true;
        outcome->error = finishedJob->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finishedJob))
            outcome->data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!outcome->finished)
        loop.exec();
    return outcome;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The one thread on which the process runs QtKeychain jobs.
class KeychainThread
{
public:
    static KeychainThread &instance()
    {
        static KeychainThread thread;
        return thread;
    }

    // Runs `work` on the keychain thread and returns when it has run.
    template <typename Work> void run(Work &&work)
    {
        QMetaObject::invokeMethod(m_context, std::forward<Work>(work), Qt::BlockingQueuedConnection);
    }

private:
    KeychainThread()
        : m_context(new QObject)
    {
        m_thread.setObjectName(QStringLiteral("com.kestrova.keychain"));
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }
    ~KeychainThread()
    {
        m_thread.quit();
        m_thread.wait();
    }

    QThread m_thread;
    QObject *m_context; // lives on m_thread; deleted when it finishes
};

} // namespace

SecretStoreQtKeychain::SecretStoreQtKeychain(std::chrono::milliseconds jobTimeout)
    : m_jobTimeout(jobTimeout)
{
}

SecretStore::ReadResult SecretStoreQtKeychain::read(const QString &service, const QString &account)
{
    ReadResult result { QKeychain::OtherError, std::nullopt };
    KeychainThread::instance().run([&] {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        const auto outcome = runJob(job, m_jobTimeout);
        result.status = outcome->finished ? outcome->error : QKeychain::OtherError;
        if (outcome->finished && outcome->error == QKeychain::NoError)
            result.data = outcome->data;
    });
    return result;
}

qint32 SecretStoreQtKeychain::write(const QString &service, const QString &account, const QByteArray &data)
{
    qint32 status = QKeychain::OtherError;
    KeychainThread::instance().run([&] {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        // Text is stored as text, so that other Secret Service clients read it as is.
        if (isValidUtf8(data))
            job->setTextData(QString::fromUtf8(data));
        else
            job->setBinaryData(data);
        const auto outcome = runJob(job, m_jobTimeout);
        status = outcome->finished ? outcome->error : QKeychain::OtherError;
    });
    return status;
}

qint32 SecretStoreQtKeychain::remove(const QString &service, const QString &account)
{
    qint32 status = QKeychain::OtherError;
    KeychainThread::instance().run([&] {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        const auto outcome = runJob(job, m_jobTimeout);
        status = outcome->finished ? outcome->error : QKeychain::OtherError;
    });
    return status;
}

} // namespace Kestrova
