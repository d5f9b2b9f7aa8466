#include "CatalogUpdateNotice.h"

#include "Views/Common/PlainLabel.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"

#include <ViewModels/CatalogUpdateNoticeModel.h>

#include <QHBoxLayout>
#include <QPushButton>

namespace Kestrova {

CatalogUpdateNotice::CatalogUpdateNotice(CatalogUpdateNoticeModel &model, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("catalogUpdateNotice"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(8);
    auto *warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 16, this);
    warning->setColor(ViewStyle::orange());
    m_message = new PlainLabel(this);
    m_message->setObjectName(QStringLiteral("failureMessage"));
    m_message->setWordWrap(true);
    //% "Try Again"
    m_retry = new QPushButton(qtTrId("catalogSetup.retry"), this);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    //% "Dismiss"
    m_dismiss = new QPushButton(qtTrId("catalogUpdateNotice.dismiss"), this);
    m_dismiss->setObjectName(QStringLiteral("dismissButton"));
    layout->addWidget(warning);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_retry);
    layout->addWidget(m_dismiss);

    const auto showMessage = [this](const QString &message) {
        //% "The catalog update failed: %1"
        m_message->setText(qtTrId("catalogUpdateNotice.message").arg(message));
    };
    connect(&m_model, &CatalogUpdateNoticeModel::messageChanged, this, showMessage);
    connect(&m_model, &CatalogUpdateNoticeModel::shownChanged, this, &QWidget::setVisible);
    connect(m_retry, &QPushButton::clicked, &m_model, &CatalogUpdateNoticeModel::retry);
    connect(m_dismiss, &QPushButton::clicked, &m_model, &CatalogUpdateNoticeModel::dismiss);
    showMessage(m_model.message());
    setVisible(m_model.isShown());
}

} // namespace Kestrova
