#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace Kestrova {

class NotificationCenter;
class RebrickableCatalog;
class Settings;

// Keeps the local catalog database present and current: downloads the twelve
// catalogue dumps, builds "rebrickable.sqlite.building" from them, validates the
// new file (it opens, has the current schema, every table holds rows and none
// holds less than half of the rows it held in the live catalog), puts
// it in place of "rebrickable.sqlite", puts a new catalog reader in its slot, and
// only then records the dump's Last-Modified value and the build date, removes
// the downloads and posts "CatalogDatabaseDidUpdate". A failed update leaves
// the live catalog and the stored Last-Modified value as they were, so the next
// check tries again.
//
// An update holds the lock files "RebrickableCSV.lock" and
// "rebrickable.sqlite.lock" (Ostrande::UpdateLock) for its whole run, files
// included: a second instance (or a catalog tool on the same folder) fails at
// once with "... an update is already running" and touches nothing.
//
// Lives on the GUI thread; every member is called there and every signal is
// emitted there. The downloads and the build run on a worker thread of the
// service that reports back by queued calls.
//
// The service also owns the pool on which the set lists read the catalog
// (searchPool(): catalog searches and theme-name look-ups), so that those reads
// never take the global pool and never queue behind other work.
class CatalogDatabaseService : public QObject
{
    Q_OBJECT

public:
    struct State
    {
        enum class Kind { working, failed, idle, completed };

        Kind kind = Kind::idle;
        QString status; // working: shown to the user
        double progress = 0; // working: 0...1
        QString message; // failed

        static State working(QString status, double progress)
        {
            return { Kind::working, std::move(status), progress, {} };
        }
        static State failed(QString message) { return { Kind::failed, {}, 0, std::move(message) }; }
        static State idle() { return {}; }
        static State completed() { return { Kind::completed, {}, 0, {} }; }

        bool isWorking() const { return kind == Kind::working; }
        friend bool operator==(const State &, const State &) = default;
    };

    // The service's own failures, with their fixed texts.
    enum class BuildError { databaseNotLoadable, emptyDatabase, emptyTable };
    // emptyTable names the table in `table`.
    static QString description(BuildError error, const QString &table = {});

    // The catalog reader's slot: the reader open now (null when none), and how a
    // finished rebuild puts its new reader in place. Called on the GUI thread.
    struct CatalogSlot
    {
        std::function<std::shared_ptr<RebrickableCatalog>()> current;
        std::function<void(std::shared_ptr<RebrickableCatalog>)> replace;
    };

    // Reads and records "catalogHost" and the "catalog.*" keys in `settings`, and
    // posts "CatalogDatabaseDidUpdate" to `notifications`; both must outlive it.
    CatalogDatabaseService(
        Settings &settings, NotificationCenter &notifications, CatalogSlot catalog, QObject *parent = nullptr);
    ~CatalogDatabaseService() override;

    State state() const { return m_state; }
    // True from startUpdate() until the update has ended (also before its first report).
    bool isUpdateRunning() const { return m_running; }
    // The last update that ended was cancelled (false before the first one ends).
    bool lastUpdateWasCancelled() const { return m_lastUpdateCancelled; }

    // The application's folder: where the live catalog, the building file and
    // the "RebrickableCSV" download folder live.
    QString supportDirectory() const;
    std::optional<QDateTime> lastBuildDate() const;
    std::optional<qint64> databaseFileSize() const;

    // The answer of a check: newer data or not, and why the check failed (empty
    // when it did not; a failed check never says there is newer data).
    struct UpdateCheck
    {
        bool hasUpdates = false;
        QString failure;
    };

    // Asks the dump source whether the sets dump changed since the last build.
    // `done` runs on the GUI thread with the answer unless `context` is gone by
    // then. A check asked while another runs joins it and gets its answer.
    // Refused (answers at once with a failure, state untouched, logged) while an
    // update runs.
    void checkForUpdates(QObject *context, std::function<void(const UpdateCheck &)> done);

    // Starts a download and build unless one is running. Returns at once.
    void startUpdate();
    // Cancels the running update: downloads stop, the build stops at its next
    // table, and the update ends in idle with its leftovers removed.
    void cancelUpdate();
    // The longest the downloads of one update may take in all (the downloader's
    // default unless set); past it the update fails with a message that says so.
    void setDownloadDeadline(std::chrono::seconds deadline) { m_downloadDeadline = deadline; }

    // The start-up's daily task: at most once per calendar day (local time) and
    // only when a catalog is open, stores `now` under "catalog.lastUpdateCheck",
    // checks for updates and starts an update when there is newer data.
    void dailyCatalogUpdateCheck(const QDateTime &now = QDateTime::currentDateTime());

    // The threads of the catalog reads of the set lists: searchThreads at most
    // (searches run under the reader's lock, so more would only wait). What runs
    // there blocks on SQLite only; each task is cancelled by the view model that
    // started it (a waiting task then returns at once). The service's destructor
    // drops the waiting tasks and waits for the running ones.
    static constexpr int searchThreads = 2;
    QThreadPool &searchPool() { return m_searchPool; }

signals:
    void stateChanged(const Kestrova::CatalogDatabaseService::State &state);
    // After every update, whatever its end (completed, failed or cancelled).
    void updateFinished();

private:
    struct Outcome;
    void setState(const State &state);
    void post(std::function<void()> fn);
    void runUpdate(std::stop_token stop, std::optional<std::string> storedLastModified, std::string catalogHost,
        std::chrono::seconds deadline);
    Outcome performUpdate(std::stop_token stop, const std::optional<std::string> &storedLastModified,
        const std::string &catalogHost, std::chrono::seconds deadline);
    void finishUpdate(const Outcome &outcome);
    void removeBuildLeftovers() const;
    std::optional<std::string> storedLastModified() const;

    Settings &m_settings;
    NotificationCenter &m_notifications;
    CatalogSlot m_catalog;
    State m_state;
    bool m_running = false;
    bool m_lastUpdateCancelled = false;
    bool m_checking = false;
    std::vector<std::function<void(const UpdateCheck &)>> m_checkWaiters; // the askers of the running check
    std::chrono::seconds m_downloadDeadline;

    struct SearchPool : QThreadPool
    {
        SearchPool()
        {
            setObjectName(QStringLiteral("com.kestrova.catalog.search"));
            setMaxThreadCount(searchThreads);
        }
        ~SearchPool() override
        {
            clear();
            waitForDone();
        }
    };
    SearchPool m_searchPool;
    // Declared last: destroyed (stopped and joined) before the rest, so no
    // worker posts to a half-destroyed service.
    std::jthread m_checkWorker;
    std::jthread m_worker;
};

} // namespace Kestrova
