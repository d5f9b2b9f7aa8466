/*
 * Runs update checks and full catalog updates on worker threads, and brings their results back to
 * the GUI thread through post(). checkForUpdates runs one downloader check on m_checkWorker and
 * answers every asker collected while it ran. startUpdate runs performUpdate on m_worker, which
 * downloads the dumps, builds and validates the building file, renames it over the live file and
 * returns an Outcome. finishUpdate then runs on the GUI thread: it swaps in the new reader and
 * writes the settings only when that reader opens with sets, and it sets the final state. The
 * workers reach m_state, m_running and m_checking only through queued calls.
 */
#include "CatalogDatabaseService.h"

#include "Foundation/AppPaths.h"
#include "Foundation/Logging.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Settings.h"
#include "RebrickableCatalog.h"

#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/RebrickableDownloader.h"
#include "Ostrande/UpdateLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <filesystem>

namespace Kestrova {

namespace fs = std::filesystem;

namespace {

// These are the live catalog, the file a build writes before it is renamed, and the download
// folder, all inside supportDirectory().
const QString kLiveName = QStringLiteral("rebrickable.sqlite");
const QString kBuildingName = QStringLiteral("rebrickable.sqlite.building");
const QString kDumpFolderName = QStringLiteral("RebrickableCSV");

// QFile::encodeName gives the local 8-bit file-name encoding, so std::filesystem gets the same
// bytes Qt would use.
fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

CatalogDatabaseService::State buildPhaseState(const Ostrande::RebrickableDatabaseBuilder::BuildPhase &phase)
{
    using Kind = Ostrande::RebrickableDatabaseBuilder::BuildPhase::Kind;
    using State = CatalogDatabaseService::State;
    switch (phase.kind) {
    case Kind::importing:
        if (phase.tableName.empty())
            return State::working(QStringLiteral("Importing data..."), 0.5 + phase.progress * 0.4);
        return State::working(QStringLiteral("Importing ") + fromStd(phase.tableName) + QStringLiteral("..."),
            0.5 + phase.progress * 0.4);
    case Kind::creatingIndexes:
        return State::working(QStringLiteral("Creating indexes..."), 0.9);
    case Kind::vacuuming:
        return State::working(QStringLiteral("Optimizing..."), 0.95);
    case Kind::complete:
        break;
    }
    // performUpdate's callback returns on complete before it calls this function.
    return State::working({}, -1); // no change
}

} // namespace

// The result of performUpdate. It is copied into the queued finishUpdate call, and a default-built
// one counts as a failure.
struct CatalogDatabaseService::Outcome
{
    enum class Kind { success, cancelled, failed };

    Kind kind = Kind::failed;
    QString message; // failed: the text shown to the user
    std::optional<std::string> lastModified; // success: the dump's Last-Modified value
};

QString CatalogDatabaseService::description(BuildError error, const QString &table)
{
    switch (error) {
    case BuildError::emptyTable:
        return QStringLiteral("The catalog database was built but its table %1 is empty. The downloaded data may be "
                              "corrupt. Try rebuilding from Settings.")
            .arg(table);
    case BuildError::databaseNotLoadable:
        return QStringLiteral("The catalog database was built but could not be opened. Try rebuilding from Settings.");
    case BuildError::emptyDatabase:
        return QStringLiteral(
            "The catalog database was built but contains no sets. The downloaded data may be corrupt. "
            "Try rebuilding from Settings.");
    }
    // Reached only for a value outside the enum's cases.
    return {};
}

// The deadline starts at the downloader's default; startUpdate copies the current value for each
// run.
CatalogDatabaseService::CatalogDatabaseService(
    Settings &settings, NotificationCenter &notifications, CatalogSlot catalog, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_notifications(notifications)
    , m_catalog(std::move(catalog))
    , m_downloadDeadline(Ostrande::RebrickableDownloader::defaultDeadline)
{
}

CatalogDatabaseService::~CatalogDatabaseService()
{
    // Stops the update worker early. Member destruction then destroys m_worker and then
    // m_checkWorker; each jthread requests stop and joins, so no worker outlives the service's
    // members.
    m_worker.request_stop();
}

// The dump's Last-Modified value stored by the last build, or none.
std::optional<std::string> CatalogDatabaseService::storedLastModified() const
{
    // An invalid QVariant means the key is unset, either because no build has recorded a value or
    // because finishUpdate removed it.
    const QVariant stored = m_settings.value(SettingKeys::catalogLastModifiedHeader.name);
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString().toStdString();
}

QString CatalogDatabaseService::supportDirectory() const
{
    return AppPaths::applicationFolder();
}

std::optional<QDateTime> CatalogDatabaseService::lastBuildDate() const
{
    const QVariant value = m_settings.value(SettingKeys::catalogLastBuildDate.name);
    // A missing or unconvertible value gives an invalid QDateTime, which becomes no value.
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<qint64> CatalogDatabaseService::databaseFileSize() const
{
    // Measures only the live file; the building file is never counted.
    const QFileInfo info(QDir(supportDirectory()).filePath(kLiveName));
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

void CatalogDatabaseService::setState(const State &state)
{
    // State compares all four of its fields, so a repeated report such as the same download
    // fraction twice emits stateChanged only once.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(m_state);
}

void CatalogDatabaseService::post(std::function<void()> fn)
{
    // Queued onto this object's thread, so a call made from the GUI thread also runs later, not
    // during the caller.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void CatalogDatabaseService::checkForUpdates(QObject *context, std::function<void(const UpdateCheck &)> done)
{
    // guard becomes null once the context is destroyed. hasContext separates a caller that gave no
    // context, which is always answered, from one whose context died, whose answer is dropped.
    QPointer<QObject> guard(context);
    auto answer = [guard, hasContext = context != nullptr, done = std::move(done)](const UpdateCheck &result) {
        if (done && (!hasContext || guard))
            done(result);
    };
    if (m_checking) {
        // One check at a time: a second asker joins the running one and gets its answer.
        m_checkWaiters.push_back(std::move(answer));
        return;
    }
    // The refusal answers synchronously, before checkForUpdates returns, and leaves m_state as it
    // was.
    if (m_running) {
        qCInfo(Logger::catalogDB(), "Update check not started: a catalog update is running");
        answer({ false, QStringLiteral("A catalog update is running.") });
        return;
    }
    m_checking = true;
    m_checkWaiters.push_back(std::move(answer));
    // The working state also blocks startUpdate, which refuses while the state is working, so no
    // update begins during a check.
    setState(State::working(QStringLiteral("Checking for updates..."), 0));
    // These values are read here on the GUI thread and captured by value, so the worker never
    // touches m_settings.
    const QString csvFolder = QDir(supportDirectory()).filePath(kDumpFolderName);
    const std::optional<std::string> stored = storedLastModified();
    const std::string host = m_settings.catalogHost().toStdString();

    if (m_checkWorker.joinable())
        m_checkWorker.join(); // the previous check has answered: this returns at once
    m_checkWorker = std::jthread([this, csvFolder, stored, host](std::stop_token stop) mutable {
        Ostrande::RebrickableDownloader downloader(toPath(csvFolder), host);
        auto result = downloader.checkForUpdates(stored, stop);
        std::optional<bool> hasUpdates;
        QString error;
        // On failure hasUpdates stays empty; the code below reads that empty value, not error, as
        // the sign of failure.
        if (result)
            hasUpdates = result->hasUpdates;
        else
            error = fromStd(result.error().description());
        post([this, hasUpdates, error] {
            m_checking = false;
            if (!hasUpdates)
                qCCritical(Logger::catalogDB(), "Failed to check for updates: %s", qUtf8Printable(error));
            // Only a working state is reset to idle. A failed or completed state left by an
            // earlier update stays shown.
            if (m_state.isWorking())
                setState(State::idle());
            // A failed check answers hasUpdates false together with its error; a successful one
            // answers with an empty failure.
            const UpdateCheck check { hasUpdates.value_or(false), hasUpdates ? QString() : error };
            // The waiters are moved out before any answer runs. An answer that calls startUpdate
            // or asks a new check therefore meets m_checking false and an empty list, and is not
            // answered twice.
            const auto waiters = std::exchange(m_checkWaiters, {});
            for (const auto &answer : waiters)
                answer(check);
        });
    });
}

void CatalogDatabaseService::startUpdate()
{
    // The working check also covers a running check, whose state is "Checking for updates...".
    if (m_running || m_state.isWorking())
        return;
    // m_running is set before the worker exists, so isUpdateRunning() is already true and
    // cancelUpdate already works before the first report.
    m_running = true;
    if (m_worker.joinable())
        m_worker.join(); // the previous update has ended: this returns at once
    const std::optional<std::string> stored = storedLastModified();
    const std::string host = m_settings.catalogHost().toStdString();
    // The deadline is captured by value, so a later setDownloadDeadline applies only from the next
    // update.
    m_worker = std::jthread([this, stored, host, deadline = m_downloadDeadline](
                                std::stop_token stop) { runUpdate(stop, stored, host, deadline); });
}

void CatalogDatabaseService::cancelUpdate()
{
    // Nothing ends here: the stop token reaches performUpdate, and finishUpdate reports the end
    // once performUpdate returns.
    if (m_running)
        m_worker.request_stop();
}

void CatalogDatabaseService::runUpdate(std::stop_token stop, std::optional<std::string> storedLastModified,
    std::string catalogHost, std::chrono::seconds deadline)
{
    // Runs on the worker. The Outcome is copied into the queued lambda, so finishUpdate reads it
    // on the GUI thread.
    const Outcome outcome = performUpdate(stop, storedLastModified, catalogHost, deadline);
    post([this, outcome] { finishUpdate(outcome); });
}

CatalogDatabaseService::Outcome CatalogDatabaseService::performUpdate(std::stop_token stop,
    const std::optional<std::string> &storedLastModified, const std::string &catalogHost, std::chrono::seconds deadline)
{
    const QDir support(supportDirectory());
    const QString csvFolder = support.filePath(kDumpFolderName);
    const QString buildingPath = support.filePath(kBuildingName);
    const QString livePath = support.filePath(kLiveName);

    const auto failed = [](const QString &message) { return Outcome { Outcome::Kind::failed, message, {} }; };
    const auto cancelled = [] { return Outcome { Outcome::Kind::cancelled, {}, {} }; };
    // Each report queues its own setState, so the reports arrive on the GUI thread in the order
    // they were made.
    const auto report = [this](State state) { post([this, state] { setState(state); }); };

    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(support.absolutePath()))
        return failed(QStringLiteral("The folder %1 could not be created.").arg(support.absolutePath()));

    // Held until this function returns: the leftovers below are removed under
    // the locks, and a second update never touches this one's files.
    auto csvLock = Ostrande::UpdateLock::tryAcquire(toPath(csvFolder));
    // A lock held by another update fails here at once, before any leftover is removed.
    if (!csvLock)
        return failed(fromStd(csvLock.error().description()));
    auto liveLock = Ostrande::UpdateLock::tryAcquire(toPath(livePath));
    // If this second lock fails, csvLock is released on return and nothing has been deleted.
    if (!liveLock)
        return failed(fromStd(liveLock.error().description()));

    // Everything but the live catalog and the settings goes after a failed or
    // cancelled update; the live catalog is replaced only after validation.
    const auto failedWith = [&](const Ostrande::Error &error) {
        removeBuildLeftovers();
        // A cancelled error from the downloader or the builder ends the update idle; any other
        // error ends it failed with the error's text.
        if (error.code() == Ostrande::Error::Code::cancelled)
            return cancelled();
        return failed(fromStd(error.description()));
    };
    const auto failedAfterBuild = [&](const QString &message) {
        removeBuildLeftovers();
        return failed(message);
    };

    qCInfo(Logger::catalogDB(), "Starting CSV download to %s", qUtf8Printable(csvFolder));
    Ostrande::RebrickableDownloader downloader(toPath(csvFolder), catalogHost, deadline);

    std::optional<std::string> lastModified;
    // The pre-check runs only when a value is stored. A first build has nothing to compare, so its
    // Last-Modified value is fetched after the rename instead.
    if (storedLastModified) {
        report(State::working(QStringLiteral("Checking for updates..."), 0));
        auto check = downloader.checkForUpdates(storedLastModified, stop);
        if (!check)
            return failedWith(check.error());
        lastModified = check->lastModified;
    }

    auto downloaded = downloader.downloadAll(
        [&](std::string_view table, int index, int total) {
            // The downloads fill half the bar. For example, table index 3 of 12 gives 3 / 12 × 0.5
            // = 0.125, and a total of 0 gives 0 instead of a division by zero.
            report(
                State::working(QStringLiteral("Downloading ") + fromStd(std::string(table)) + QStringLiteral(".csv..."),
                    total > 0 ? double(index) / total * 0.5 : 0));
        },
        stop);
    if (!downloaded)
        return failedWith(downloaded.error());
    // A stop that arrives after downloadAll has returned successfully is caught here, before the
    // build starts.
    if (stop.stop_requested())
        return failedWith(Ostrande::Error::cancelled());

    qCInfo(Logger::catalogDB(), "Building database at %s", qUtf8Printable(buildingPath));
    auto built = Ostrande::RebrickableDatabaseBuilder::build(
        toPath(csvFolder), toPath(buildingPath), catalogHost,
        [&](const Ostrande::RebrickableDatabaseBuilder::BuildPhase &phase) {
            using Kind = Ostrande::RebrickableDatabaseBuilder::BuildPhase::Kind;
            // The complete phase is only logged; its size and duration are not reported as a
            // state.
            if (phase.kind == Kind::complete) {
                const QString size = QLocale::c().formattedDataSize(phase.fileSize, 1, QLocale::DataSizeSIFormat);
                qCInfo(Logger::catalogDB(), "Database built: %s in %ss", qUtf8Printable(size),
                    qUtf8Printable(QString::asprintf("%.1f", phase.duration)));
                return;
            }
            report(buildPhaseState(phase));
        },
        stop);
    if (!built)
        return failedWith(built.error());
    for (const auto &table : built->tables) {
        const QString name = fromStd(std::string(table.table));
        if (table.dropped() == 0)
            qCInfo(Logger::catalogDB(), "Imported %s.csv: %lld rows", qUtf8Printable(name),
                static_cast<long long>(table.rows));
        else
            qCWarning(Logger::catalogDB(),
                "Imported %s.csv: %lld of %lld rows dropped (%lld unreadable, %lld with a "
                "repeated key)",
                qUtf8Printable(name), static_cast<long long>(table.dropped()), static_cast<long long>(table.rows),
                static_cast<long long>(table.unreadable), static_cast<long long>(table.refused));
    }
    // Checked again so that a stop requested during the build's last steps still cancels before
    // validation and the swap.
    if (stop.stop_requested())
        return failedWith(Ostrande::Error::cancelled());

    report(State::working(QStringLiteral("Finalizing..."), 0.95));

    // Validate before the swap: a file that does not open, has an old schema or
    // holds an empty table never replaces the live catalog.
    {
        auto candidate = RebrickableCatalog::open(buildingPath);
        if (!candidate || candidate->schemaVersion() < 2)
            return failedAfterBuild(description(BuildError::databaseNotLoadable));
        if (candidate->countSets() == 0)
            return failedAfterBuild(description(BuildError::emptyDatabase));
    }
    // The outer value is empty when the file cannot be read, which means not loadable. An inner
    // value means all tables hold rows. An inner name is the first empty table, which is then
    // named in the failure text.
    const auto emptyTable = Ostrande::CatalogDatabaseFile::firstEmptyTable(toPath(buildingPath));
    if (!emptyTable)
        return failedAfterBuild(description(BuildError::databaseNotLoadable));
    if (*emptyTable)
        return failedAfterBuild(description(BuildError::emptyTable, fromStd(std::string(**emptyTable))));
    // A failure here carries its own text from the check, and that text is shown as it is.
    if (auto kept = Ostrande::CatalogDatabaseFile::checkNoTableShrank(toPath(livePath), toPath(buildingPath)); !kept)
        return failedAfterBuild(fromStd(kept.error().description()));

    std::error_code ec;
    // The error_code overload does not throw. When it fails, the live file is left as it was and
    // the leftovers are removed.
    fs::rename(toPath(buildingPath), toPath(livePath), ec); // atomic on one file system
    if (ec)
        return failedAfterBuild(
            QStringLiteral("The new catalog could not be put in place: %1").arg(fromStd(ec.message())));

    // A stop requested from here on no longer cancels: the rename is done, so a failed or stopped
    // check only leaves lastModified empty and the update still succeeds.
    if (!lastModified) {
        if (auto check = downloader.checkForUpdates(std::nullopt, stop))
            lastModified = check->lastModified;
    }
    // The downloads are removed only here, after the swap; the locks are released when the
    // function returns.
    QDir(csvFolder).removeRecursively();
    return Outcome { Outcome::Kind::success, {}, lastModified };
}

void CatalogDatabaseService::finishUpdate(const Outcome &outcome)
{
    if (outcome.kind == Outcome::Kind::success) {
        // The new file is in place; the settings record it only once it opens
        // and holds sets, so that a failure here is tried again by the next check.
        if (m_catalog.replace)
            m_catalog.replace(RebrickableCatalog::loadCatalog());
        // The slot is read after replace, so this is the new reader, or null when loadCatalog gave
        // none.
        const auto catalog = m_catalog.current ? m_catalog.current() : nullptr;
        const qint64 count = catalog ? catalog->countSets() : 0;
        if (!catalog || count == 0) {
            // For example, a reader that opens but counts 0 sets reports emptyDatabase, while no
            // reader at all reports databaseNotLoadable.
            const BuildError error = catalog ? BuildError::emptyDatabase : BuildError::databaseNotLoadable;
            // Re-entering with a failed Outcome sends the end through the failure branch once. The
            // return keeps this success call from clearing m_running and emitting updateFinished a
            // second time.
            finishUpdate({ Outcome::Kind::failed, description(error), {} });
            return;
        }
        Settings &settings = m_settings;
        if (outcome.lastModified)
            settings.setValue(SettingKeys::catalogLastModifiedHeader, fromStd(*outcome.lastModified));
        else
            settings.remove(SettingKeys::catalogLastModifiedHeader.name);
        settings.setValue(SettingKeys::catalogLastBuildDate, QDateTime::currentDateTimeUtc());
        qCInfo(Logger::catalogDB(), "Catalog validated: %lld sets loaded", static_cast<long long>(count));
        // The "Done" state at 1.0 is emitted before completed, so listeners see a full bar before
        // the final state.
        setState(State::working(QStringLiteral("Done"), 1.0));
        qCInfo(Logger::catalogDB(), "Catalog database updated and reloaded");
        m_notifications.post(NotificationCenter::catalogDatabaseDidUpdateName);
        setState(State::completed());
    } else if (outcome.kind == Outcome::Kind::cancelled) {
        qCInfo(Logger::catalogDB(), "Catalog build cancelled");
        setState(State::idle());
    } else {
        qCCritical(Logger::catalogDB(), "Catalog build failed: %s", qUtf8Printable(outcome.message));
        setState(State::failed(outcome.message));
    }
    // The flags change after the last setState, so handlers that run directly on that stateChanged
    // still see isUpdateRunning() true; updateFinished comes after both flags are set.
    m_running = false;
    m_lastUpdateCancelled = outcome.kind == Outcome::Kind::cancelled;
    emit updateFinished();
}

void CatalogDatabaseService::removeBuildLeftovers() const
{
    const QDir support(supportDirectory());
    // Only the building file and the download folder are removed; the live catalog is never
    // touched here.
    QFile::remove(support.filePath(kBuildingName));
    QDir(support.filePath(kDumpFolderName)).removeRecursively();
}

void CatalogDatabaseService::dailyCatalogUpdateCheck(const QDateTime &now)
{
    // Without a slot function or an open reader, nothing is stored, so that day's check is not
    // used up.
    if (!m_catalog.current || !m_catalog.current())
        return;
    const QDateTime last = m_settings.value(SettingKeys::catalogLastUpdateCheck);
    // The dates are compared in local time. A check at 23:50 yesterday and now at 00:10 today fall
    // on different dates, so the check runs.
    if (last.isValid() && last.toLocalTime().date() == now.toLocalTime().date())
        return;
    // `now` is stored before the check, so a check that fails still counts for today.
    m_settings.setValue(SettingKeys::catalogLastUpdateCheck, now);
    // With this service as the context, the answer is dropped if the service is gone; startUpdate
    // itself refuses when an update or a check is running.
    checkForUpdates(this, [this](const UpdateCheck &check) {
        if (check.hasUpdates)
            startUpdate();
    });
}

} // namespace Kestrova
