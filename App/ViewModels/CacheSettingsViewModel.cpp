/*
 * Backs the settings window's cache tab by passing its actions to the catalog database service,
 * the image cache functions, the sync service and the collection store, and turning their outcomes
 * into properties and signals. The catalog is followed through the service's stateChanged and
 * updateFinished signals: cancelUpdate sets the stopping flag, and those signals clear it once the
 * build is over. Cache measuring and clearing, the price refresh and the reset report back through
 * callbacks tied to this object, which update dataStatus, the refresh counters or the settings
 * view model's size text. Export runs synchronously on the view context.
 */
#include "CacheSettingsViewModel.h"

#include "Foundation/HandBack.h"
#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/PartInventoryEntry.h"
#include "Models/WishlistItem.h"
#include "Services/Collection/CatalogSyncService.h"
#include "Services/Exchange/CSVDocument.h"
#include "Services/Exchange/CSVExportImportService.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/SettingsViewModel.h"

#include <QLocale>
#include <QPointer>

#include <memory>

namespace Kestrova {

using KestrovaCore::unexpected;

CacheSettingsViewModel::CacheSettingsViewModel(const Services &services, SettingsViewModel &sizeText, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_sizeText(sizeText)
{
    // A state change re-reads the state and may end stopping; a finished update always ends it and
    // may leave the cancellation notice.
    connect(&m_services.catalogDatabase, &CatalogDatabaseService::stateChanged, this,
        &CacheSettingsViewModel::followCatalog);
    connect(&m_services.catalogDatabase, &CatalogDatabaseService::updateFinished, this,
        &CacheSettingsViewModel::updateFinished);
}

QString CacheSettingsViewModel::sizeText(qint64 bytes)
{
    return Formatters::byteCount(bytes);
}

CatalogDatabaseService::State CacheSettingsViewModel::catalogState() const
{
    return m_services.catalogDatabase.state();
}

QString CacheSettingsViewModel::databaseText() const
{
    // With no file size the catalog counts as not downloaded, whether or not a build date exists.
    const std::optional<qint64> size = m_services.catalogDatabase.databaseFileSize();
    if (!size)
        //% "Not downloaded"
        return qtTrId("settings.cache.notDownloaded");
    const std::optional<QDateTime> built = m_services.catalogDatabase.lastBuildDate();
    if (!built)
        return sizeText(*size);
    //% "%1, built %2"
    return qtTrId("settings.cache.databaseSizeAndDate.%@.%@").arg(sizeText(*size), Formatters::mediumDate(*built));
}

void CacheSettingsViewModel::followCatalog()
{
    // isStopping stays true while the service still works or an update still runs;
    // catalogStateChanged goes out either way.
    if (!m_services.catalogDatabase.state().isWorking() && !m_services.catalogDatabase.isUpdateRunning())
        setStopping(false);
    emit catalogStateChanged();
}

void CacheSettingsViewModel::setStopping(bool stopping)
{
    // Emits only on a real change, so the repeated clears from followCatalog and updateFinished
    // signal once.
    if (stopping == m_stopping)
        return;
    m_stopping = stopping;
    emit stoppingChanged(m_stopping);
}

void CacheSettingsViewModel::updateFinished()
{
    setStopping(false);
    // A completed update leaves catalogNotice as it is; only a cancelled one sets the cancellation
    // text.
    if (m_services.catalogDatabase.lastUpdateWasCancelled()) {
        //% "The rebuild was cancelled."
        m_catalogNotice = qtTrId("settings.cache.rebuildCancelled");
        emit updateCheckResultChanged();
    }
}

void CacheSettingsViewModel::checkForUpdates()
{
    // Clearing the previous answer and notice first keeps showsUpToDate false for the whole check;
    // the signal goes out only when there was something to clear.
    if (m_updateCheckResult || !m_catalogNotice.isEmpty()) {
        m_updateCheckResult.reset();
        m_catalogNotice.clear();
        emit updateCheckResultChanged();
    }
    m_services.catalogDatabase.checkForUpdates(this, [this](const CatalogDatabaseService::UpdateCheck &check) {
        // A failed check still stores hasUpdates, but the non-empty notice keeps showsUpToDate
        // false.
        m_updateCheckResult = check.hasUpdates;
        if (!check.failure.isEmpty())
            //% "The check for newer catalog data failed: %1"
            m_catalogNotice = qtTrId("settings.cache.checkFailed").arg(check.failure);
        emit updateCheckResultChanged();
    });
}

void CacheSettingsViewModel::rebuildDatabase()
{
    // Only the notice is cleared; the last check's answer stays, so showsUpToDate can still be
    // true during the rebuild.
    if (!m_catalogNotice.isEmpty()) {
        m_catalogNotice.clear();
        emit updateCheckResultChanged();
    }
    m_services.catalogDatabase.startUpdate();
}

void CacheSettingsViewModel::cancelUpdate()
{
    // Without a running update, setting stopping could leave it set until some later state change
    // clears it.
    if (!m_services.catalogDatabase.isUpdateRunning())
        return;
    // Stopping is set before the call, so a finish signalled during cancelUpdate clears it rather
    // than being overwritten afterwards.
    setStopping(true);
    m_services.catalogDatabase.cancelUpdate();
}

void CacheSettingsViewModel::measureImageCache()
{
    // The size reaches the settings view model through a QPointer, so a measurement ending after
    // that object is gone is dropped.
    QPointer<SettingsViewModel> target(&m_sizeText);
    handBack(
        m_services.images.diskCacheSize(), this,
        [target](qint64 bytes) {
            if (target)
                target->setImageCacheSize(sizeText(bytes));
        },
        // The image cache reports no errors to the tab: the size shown stays the last one measured.
        [](const QString &reason) {
            qCCritical(Logger::cache(), "Measuring the image cache failed: %s", qUtf8Printable(reason));
        });
}

void CacheSettingsViewModel::clearImageCache()
{
    // A clearing that failed may have removed part of the cache: what is left is measured all the same.
    handBack(
        m_services.images.clearAll(), this, [this] { measureImageCache(); },
        [this](const QString &reason) {
            qCCritical(Logger::cache(), "Clearing the image cache failed: %s", qUtf8Printable(reason));
            measureImageCache();
        });
}

void CacheSettingsViewModel::setDataStatus(const QString &status)
{
    if (status == m_dataStatus)
        return;
    m_dataStatus = status;
    emit dataStatusChanged(m_dataStatus);
}

QString CacheSettingsViewModel::refreshProgressText(int done, int total)
{
    //% "Refreshing prices: %1 of %2"
    return qtTrId("settings.cache.refreshProgress").arg(done).arg(total);
}

QString CacheSettingsViewModel::refreshReportText(const CatalogSyncService::RefreshReport &report)
{
    // Checked in this order: a cancellation wins over any figures, and a run that refreshed
    // nothing but knows a failure reports that failure alone, even with a non-zero total.
    if (report.cancelled)
        //% "The price refresh was cancelled."
        return qtTrId("settings.cache.refreshCancelled");
    if (report.refreshed == 0 && report.firstFailure)
        //% "Prices could not be refreshed: %1"
        return qtTrId("settings.cache.refreshFailed").arg(*report.firstFailure);
    if (report.total == 0)
        //% "Every price is up to date."
        return qtTrId("settings.cache.refreshNothing");
    //% "Prices of %n set(s) refreshed."
    QString text = qtTrId("settings.cache.refreshDone", report.refreshed);
    // Example: total 12, refreshed 10, failed 2, first failure "timeout" gives "Prices of 10
    // set(s) refreshed. 2 failed: timeout".
    if (report.failed > 0 && report.firstFailure)
        //% "%n failed: %1"
        text += u' ' + qtTrId("settings.cache.refreshSetsFailed", report.failed).arg(*report.firstFailure);
    return text;
}

void CacheSettingsViewModel::refreshAllPrices()
{
    // Each press takes the next number; only callbacks whose number still equals m_lastRefresh
    // write dataStatus.
    const int press = ++m_lastRefresh;
    if (m_runningRefreshes++ == 0)
        emit refreshingPricesChanged(true);
    //% "Refreshing prices…"
    setDataStatus(qtTrId("settings.cache.refreshStarted"));
    // Only the latest press tells its progress and its result: an earlier refresh still running or ending
    // later would only mix its figures into the latest one's.
    m_services.sync.refreshAllPrices(
        this,
        [this, press](const CatalogSyncService::RefreshReport &report) {
            if (press == m_lastRefresh)
                setDataStatus(refreshReportText(report));
            // Example: presses 1 and 2 overlap; when press 1 ends its report is dropped and the
            // count falls from 2 to 1, so refreshingPricesChanged(false) waits for press 2.
            if (--m_runningRefreshes == 0)
                emit refreshingPricesChanged(false);
        },
        [this, press](int done, int total) {
            if (press == m_lastRefresh)
                setDataStatus(refreshProgressText(done, total));
        });
}

KestrovaCore::Expected<QString, QString> CacheSettingsViewModel::exportText()
{
    Context &view = m_services.container.viewContext();
    FetchRequest copiesRequest = BrickSet::fetchRequest();
    // Loads the catalogSet relationship together with the copies.
    copiesRequest.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    auto copies = view.fetch<BrickSet>(copiesRequest);
    // Each step stops at its first failure and returns that error's userText.
    if (!copies)
        return unexpected(copies.error().userText());
    auto wishlist = view.fetch<WishlistItem>(WishlistItem::fetchRequest());
    if (!wishlist)
        return unexpected(wishlist.error().userText());
    auto text = CSVExportImportService::exportCSV(*copies, *wishlist);
    if (!text)
        return unexpected(text.error().userText());
    return *text;
}

KestrovaCore::Expected<void, QString> CacheSettingsViewModel::exportData(const QString &path)
{
    auto text = exportText();
    QString error;
    // Either failure falls through to the shared log line and is returned; only a success sets
    // dataStatus.
    if (!text) {
        error = text.error();
    } else if (auto written = CSVDocument(*text).write(path); !written) {
        error = written.error().description();
    } else {
        //% "Exported to %1."
        setDataStatus(qtTrId("settings.cache.exported").arg(path));
        return {};
    }
    qCCritical(Logger::general()).noquote() << QStringLiteral("CSV export failed: %1").arg(error);
    return unexpected(error);
}

void CacheSettingsViewModel::resetCollection()
{
    // A press while a reset runs is ignored; m_resetting is cleared only in finish.
    if (m_resetting)
        return;
    m_resetting = true;
    emit resettingChanged(true);
    // The background task writes its failure into this shared string and the success handler reads
    // it afterwards; shared ownership keeps it alive across both lambdas however long the job
    // takes.
    auto error = std::make_shared<QString>();
    const QFuture<void> job = m_services.container.performBackgroundTask([error](Context &context) {
        auto deleted = context.executeBatchDelete(QList<FetchRequest> {
            PartInventoryEntry::fetchRequest(), BrickSet::fetchRequest(), WishlistItem::fetchRequest() });
        if (!deleted)
            *error = deleted.error().userText();
    });
    // Both outcomes end here, clearing m_resetting and emitting resettingChanged before
    // resetFinished; an empty failure means success.
    const auto finish = [this](const QString &failure) {
        if (failure.isEmpty()) {
            qCInfo(Logger::general(), "Collection reset");
            //% "The collection was reset."
            setDataStatus(qtTrId("settings.cache.resetDone"));
        } else
            qCCritical(Logger::general(), "Collection reset failed: %s", qUtf8Printable(failure));
        m_resetting = false;
        emit resettingChanged(false);
        emit resetFinished(failure);
    };
    // A job that threw ends as a failed reset, with the reason in the log.
    handBack(
        job, this, [error, finish] { finish(*error); },
        [finish](const QString &reason) {
            qCCritical(Logger::general(), "Collection reset job failed: %s", qUtf8Printable(reason));
            // The reason carries no sqliteCode, so the databaseError it becomes gives Cause::other
            // and the general store-failure text.
            finish(StoreError::thrown(reason).userText());
        });
}

} // namespace Kestrova
