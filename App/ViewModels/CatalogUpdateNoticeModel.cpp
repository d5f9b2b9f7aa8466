/*
 * Turns the catalog service's state into a notice that can be dismissed. follow runs once at
 * construction and on each stateChanged. It shows the notice with the message on a failed state,
 * and hides it once an update is working or completed.
 */
#include "ViewModels/CatalogUpdateNoticeModel.h"

#include "Services/Catalog/CatalogDatabaseService.h"

namespace Kestrova {

CatalogUpdateNoticeModel::CatalogUpdateNoticeModel(CatalogDatabaseService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    connect(&m_service, &CatalogDatabaseService::stateChanged, this, &CatalogUpdateNoticeModel::follow);
    follow();
}

void CatalogUpdateNoticeModel::follow()
{
    const CatalogDatabaseService::State state = m_service.state();
    // Any other state kind leaves the notice as it is, so a dismissed notice stays hidden until a
    // failed state is reported again.
    if (state.kind == CatalogDatabaseService::State::Kind::failed) {
        if (m_message != state.message) {
            m_message = state.message;
            emit messageChanged(m_message);
        }
        setShown(true);
    } else if (state.kind == CatalogDatabaseService::State::Kind::working
        || state.kind == CatalogDatabaseService::State::Kind::completed) {
        setShown(false);
    }
}

void CatalogUpdateNoticeModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged(m_shown);
}

void CatalogUpdateNoticeModel::retry()
{
    setShown(false);
    m_service.startUpdate();
}

void CatalogUpdateNoticeModel::dismiss()
{
    setShown(false);
}

} // namespace Kestrova
