#pragma once

#include "Services/Catalog/CatalogDatabaseService.h"
#include "Services/Collection/CatalogSyncService.h"

#include <KestrovaCore/Expected.h>

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Kestrova {

class CatalogSyncService;
class Container;
class SettingsViewModel;

// The actions and state of the settings window's cache tab: the local catalog (its size and build date, a
// check for newer data, a rebuild, the cancelling of a running build, all through the catalog database
// service, whose State is what the tab shows), the image cache's disk usage (measured off the GUI thread
// into the tab's SettingsViewModel::imageCacheSize, "Calculating..." until then) and its clearing, the
// refresh of every price, the export of the whole collection and the collection reset.
//
// The reset deletes every part count, owned copy (those in the trash included) and wishlist item in one
// store transaction on a background context: either all of them go or, when any step fails, nothing does
// and resetFinished() carries the reason. The deletion reaches the view context by its merge.
//
// GUI thread only; the services and the settings view model must outlive this object.
class CacheSettingsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showsUpToDate READ showsUpToDate NOTIFY updateCheckResultChanged)
    Q_PROPERTY(QString catalogNotice READ catalogNotice NOTIFY updateCheckResultChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY stoppingChanged)
    Q_PROPERTY(bool isResetting READ isResetting NOTIFY resettingChanged)
    Q_PROPERTY(bool isRefreshingPrices READ isRefreshingPrices NOTIFY refreshingPricesChanged)
    Q_PROPERTY(QString dataStatus READ dataStatus NOTIFY dataStatusChanged)

public:
    // The image cache's two operations (the image cache service's diskCacheSize() and clearAll()), both
    // running off the GUI thread.
    struct ImageCache
    {
        std::function<QFuture<qint64>()> diskCacheSize;
        std::function<QFuture<void>()> clearAll;
    };

    struct Services
    {
        CatalogDatabaseService &catalogDatabase;
        ImageCache images;
        CatalogSyncService &sync;
        Container &container; // the collection store; exports read its view context
    };

    // The file name the export proposes.
    static inline const QString exportFileName = QStringLiteral("Kestrova Export.csv");

    CacheSettingsViewModel(const Services &services, SettingsViewModel &sizeText, QObject *parent = nullptr);

    // A byte count in megabytes or gigabytes, 1000-based (512,000 bytes is "0.5 MB").
    static QString sizeText(qint64 bytes);

    CatalogDatabaseService::State catalogState() const;
    // "settings.cache.databaseSizeAndDate.%@.%@" with the catalog file's size and its build date; the size
    // alone without a build date; "settings.cache.notDownloaded" without a file. Read afresh at each call.
    QString databaseText() const;

    // The answer of the last check started here: none before the first and while one runs.
    std::optional<bool> updateCheckResult() const { return m_updateCheckResult; }
    // The last check found nothing newer (a failed check is no such answer).
    bool showsUpToDate() const { return m_updateCheckResult == false && m_catalogNotice.isEmpty(); }
    // Why the last check started here failed ("The check for newer catalog data failed: <reason>"), or
    // that the last rebuild was cancelled; empty otherwise. Cleared when a check or a rebuild starts.
    QString catalogNotice() const { return m_catalogNotice; }
    // A cancel of the running build was asked for and the build has not ended yet.
    bool isStopping() const { return m_stopping; }

    void checkForUpdates();
    void rebuildDatabase();
    // Cancels the running build (not a running check, which is not the service's build).
    void cancelUpdate();

    // Measures the image cache's folder off the GUI thread and stores the size text.
    void measureImageCache();
    // Empties the image caches, then measures again.
    void clearImageCache();
    // Starts one more refresh of every owned set's prices, also while others started here run. While the
    // latest one runs, dataStatus tells how far it is ("Refreshing prices: 3 of 12"); afterwards what it did
    // (how many sets were refreshed, how many failed and why the first one failed).
    void refreshAllPrices();
    // A refresh started here runs.
    bool isRefreshingPrices() const { return m_runningRefreshes > 0; }
    // What the data section's last action did or is doing: the price refresh, a written export, a reset.
    QString dataStatus() const { return m_dataStatus; }
    static QString refreshProgressText(int done, int total);
    static QString refreshReportText(const CatalogSyncService::RefreshReport &report);

    // The CSV text of every owned copy (trash included) and every wishlist item, from the view context;
    // the store's error text when a fetch fails.
    KestrovaCore::Expected<QString, QString> exportText();
    // Writes exportText() to the file in one piece; the reason when the fetch or the write failed (logged
    // under "general").
    KestrovaCore::Expected<void, QString> exportData(const QString &path);

    // Starts the reset; returns at once. Nothing happens while one runs.
    void resetCollection();
    bool isResetting() const { return m_resetting; }

signals:
    void catalogStateChanged();
    void updateCheckResultChanged();
    void stoppingChanged(bool stopping);
    void resettingChanged(bool resetting);
    void refreshingPricesChanged(bool refreshing);
    void dataStatusChanged(const QString &status);
    // After the reset: `error` empty when everything was deleted, else the store's reason.
    void resetFinished(const QString &error);

private:
    void followCatalog();
    void setStopping(bool stopping);
    void updateFinished();
    void setDataStatus(const QString &status);

    Services m_services;
    SettingsViewModel &m_sizeText;
    std::optional<bool> m_updateCheckResult;
    QString m_catalogNotice;
    bool m_stopping = false;
    bool m_resetting = false;
    int m_runningRefreshes = 0;
    int m_lastRefresh = 0; // the number of the latest press
    QString m_dataStatus;
};

} // namespace Kestrova
