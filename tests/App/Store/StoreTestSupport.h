#pragma once

// Helpers of the store tests: a store file in a temporary folder, event-loop waits, small object makers.

#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Store/Container.h>
#include <Store/Context.h>
#include <Store/KeyPath.h>

#include <TestSupport.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>

namespace KestrovaTest {

// Runs the GUI thread's event loop until the condition holds or 20 s pass (generous for a loaded CI).
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// The application's executable, for tests that start the real binary: KESTROVA_APP_BINARY, else its place in
// the build tree beside the test binary's folder.
inline QString applicationBinary()
{
    const QString fromEnvironment = qEnvironmentVariable("KESTROVA_APP_BINARY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../App/kestrova"));
}

// The environment of a start of the real binary on a profile of its own: HOME and the XDG folders are the
// folders of those names in `profile` (the caller makes XDG_RUNTIME_DIR, 0700, as a session's is), proxies
// point at a closed loopback port so that nothing leaves the machine, and windows are offscreen.
inline QProcessEnvironment isolatedApplicationEnvironment(const std::filesystem::path &profile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" })
        environment.insert(QLatin1String(name), QString::fromStdString((profile / name).string()));
    for (const char *name : { "http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY" })
        environment.insert(QLatin1String(name), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Lets queued calls already posted to this thread run.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Runs SQL on a store file through a connection of its own: a trigger that refuses writes, for example.
inline void execOnStoreFile(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << sql;
}

// Another program holding a store file's write lock, from a connection of its own, until release() (or its
// end). Taken at once: the store's connections only ever hold it for a save of milliseconds.
class HeldWriteLock
{
public:
    explicit HeldWriteLock(const QString &path)
    {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &m_db), SQLITE_OK);
        sqlite3_busy_timeout(m_db, 5000);
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        EXPECT_TRUE(m_held) << "the write lock was not taken";
    }
    ~HeldWriteLock()
    {
        release();
        sqlite3_close(m_db);
    }
    HeldWriteLock(const HeldWriteLock &) = delete;
    HeldWriteLock &operator=(const HeldWriteLock &) = delete;

    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

// The count of a request, or -1 when the count fails.
inline int storeCount(Kestrova::Context &context, const Kestrova::FetchRequest &request)
{
    auto n = context.count(request);
    return n ? *n : -1;
}

// A collection store file in a temporary folder.
class StoreFixture : public ::testing::Test
{
protected:
    QString storePath() const { return QString::fromStdString(m_dir.file("Kestrova.sqlite").string()); }

    std::unique_ptr<Kestrova::Container> openStore()
    {
        auto container = Kestrova::Container::open(Kestrova::CollectionModel::model(), storePath());
        EXPECT_TRUE(container.has_value()) << (container ? "" : qPrintable(container.error().userInfoText()));
        return container ? std::move(*container) : nullptr;
    }

    static Kestrova::CatalogSet *makeCatalogSet(
        Kestrova::Context &context, const QString &number, const QString &name = {})
    {
        auto *set = context.insert<Kestrova::CatalogSet>();
        set->setSetNumber(number);
        if (!name.isEmpty())
            set->setName(name);
        return set;
    }

    // A copy as the catalog adds it: fresh UUID, added now, acquisition "unknown", linked to its set.
    static Kestrova::BrickSet *makeCopy(Kestrova::Context &context, Kestrova::CatalogSet *set)
    {
        auto *copy = context.insert<Kestrova::BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
        copy->setCatalogSet(set);
        return copy;
    }

    static void saveOrFail(Kestrova::Context &context)
    {
        auto saved = context.save();
        ASSERT_TRUE(saved.has_value()) << qPrintable(saved.error().description() + saved.error().userInfoText());
    }

    TempDir m_dir;
};

} // namespace KestrovaTest
