#include "CacheSettingsViewModel.h"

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
    connect(&m_services.catalogDatabase, &CatalogDatabaseService::stateChanged, this,
        &CacheSettingsViewModel::followCatalog);
    connect(&m_services.catalogDatabase, &CatalogDatabaseService::updateFinished, this, [this] { setStopping(false); });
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
    if (!m_services.catalogDatabase.state().isWorking() && !m_services.catalogDatabase.isUpdateRunning())
        setStopping(false);
    emit catalogStateChanged();
}

void CacheSettingsViewModel::setStopping(bool stopping)
{
    if (stopping == m_stopping)
        return;
    m_stopping = stopping;
    emit stoppingChanged(m_stopping);
}

void CacheSettingsViewModel::checkForUpdates()
{
    if (m_updateCheckResult) {
        m_updateCheckResult.reset();
        emit updateCheckResultChanged();
    }
    m_services.catalogDatabase.checkForUpdates(this, [this](bool hasUpdates) {
        m_updateCheckResult = hasUpdates;
        emit updateCheckResultChanged();
    });
}

void CacheSettingsViewModel::rebuildDatabase()
{
    m_services.catalogDatabase.startUpdate();
}

void CacheSettingsViewModel::cancelUpdate()
{
    if (!m_services.catalogDatabase.isUpdateRunning())
        return;
    setStopping(true);
    m_services.catalogDatabase.cancelUpdate();
}

void CacheSettingsViewModel::measureImageCache()
{
    QPointer<SettingsViewModel> target(&m_sizeText);
    m_services.images.diskCacheSize().then(this, [target](qint64 bytes) {
        if (target)
            target->setImageCacheSize(sizeText(bytes));
    });
}

void CacheSettingsViewModel::clearImageCache()
{
    m_services.images.clearAll().then(this, [this] { measureImageCache(); });
}

void CacheSettingsViewModel::refreshAllPrices()
{
    m_services.sync.refreshAllPrices(nullptr, {});
}

KestrovaCore::Expected<QString, QString> CacheSettingsViewModel::exportText()
{
    Context &view = m_services.container.viewContext();
    FetchRequest copiesRequest = BrickSet::fetchRequest();
    copiesRequest.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    auto copies = view.fetch<BrickSet>(copiesRequest);
    if (!copies)
        return unexpected(copies.error().userText());
    auto wishlist = view.fetch<WishlistItem>(WishlistItem::fetchRequest());
    if (!wishlist)
        return unexpected(wishlist.error().userText());
    return CSVExportImportService::exportCSV(*copies, *wishlist);
}

KestrovaCore::Expected<void, QString> CacheSettingsViewModel::exportData(const QString &path)
{
    auto text = exportText();
    QString error;
    if (!text) {
        error = text.error();
    } else if (auto written = CSVDocument(*text).write(path); !written) {
        error = written.error().description();
    } else {
        return {};
    }
    qCCritical(Logger::general()).noquote() << QStringLiteral("CSV export failed: %1").arg(error);
    return unexpected(error);
}

void CacheSettingsViewModel::resetCollection()
{
    if (m_resetting)
        return;
    m_resetting = true;
    emit resettingChanged(true);
    auto error = std::make_shared<QString>();
    m_services.container
        .performBackgroundTask([error](Context &context) {
            auto deleted = context.executeBatchDelete(QList<FetchRequest> {
                PartInventoryEntry::fetchRequest(), BrickSet::fetchRequest(), WishlistItem::fetchRequest() });
            if (!deleted)
                *error = deleted.error().userText();
        })
        .then(this, [this, error] {
            if (error->isEmpty())
                qCInfo(Logger::general(), "Collection reset");
            else
                qCCritical(Logger::general(), "Collection reset failed: %s", qUtf8Printable(*error));
            m_resetting = false;
            emit resettingChanged(false);
            emit resetFinished(*error);
        });
}

} // namespace Kestrova
