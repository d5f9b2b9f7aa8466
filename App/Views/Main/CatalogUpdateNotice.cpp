#include "CatalogUpdateNotice.h"

#include "Views/Common/PlainLabel.h"

#include <ViewModels/CatalogUpdateNoticeModel.h>

#include <QPushButton>

namespace Kestrova {

CatalogUpdateNotice::CatalogUpdateNotice(CatalogUpdateNoticeModel &model, QWidget *parent)
    : NoticeBar(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("catalogUpdateNotice"));
    //% "Try Again"
    m_retry = addButton(qtTrId("catalogSetup.retry"), QStringLiteral("retryButton"));
    //% "Dismiss"
    m_dismiss = addButton(qtTrId("catalogUpdateNotice.dismiss"), QStringLiteral("dismissButton"));

    const auto showMessage = [this](const QString &message) {
        //% "The catalog update failed: %1"
        messageLabel()->setText(qtTrId("catalogUpdateNotice.message").arg(message));
    };
    connect(&m_model, &CatalogUpdateNoticeModel::messageChanged, this, showMessage);
    connect(&m_model, &CatalogUpdateNoticeModel::shownChanged, this, &QWidget::setVisible);
    connect(m_retry, &QPushButton::clicked, &m_model, &CatalogUpdateNoticeModel::retry);
    connect(m_dismiss, &QPushButton::clicked, &m_model, &CatalogUpdateNoticeModel::dismiss);
    showMessage(m_model.message());
    setVisible(m_model.isShown());
}

} // namespace Kestrova
