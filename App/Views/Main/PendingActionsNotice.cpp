#include "PendingActionsNotice.h"

#include "Views/Common/PlainLabel.h"

#include <ViewModels/PendingActionsNoticeModel.h>

#include <QPushButton>

namespace Kestrova {

PendingActionsNotice::PendingActionsNotice(PendingActionsNoticeModel &model, QWidget *parent)
    : NoticeBar(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("pendingActionsNotice"));
    m_retry = addButton(qtTrId("catalogSetup.retry"), QStringLiteral("retryButton"));

    const auto showLines = [this](const QStringList &lines) {
        //% "Kestrova tries them again every few seconds."
        messageLabel()->setText(lines.join(u'\n') + u'\n' + qtTrId("pendingActions.retrying"));
    };
    connect(&m_model, &PendingActionsNoticeModel::linesChanged, this, showLines);
    connect(&m_model, &PendingActionsNoticeModel::shownChanged, this, &QWidget::setVisible);
    connect(m_retry, &QPushButton::clicked, &m_model, &PendingActionsNoticeModel::tryAgain);
    showLines(m_model.lines());
    setVisible(m_model.isShown());
}

} // namespace Kestrova
