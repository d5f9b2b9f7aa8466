#include "PendingActionsNotice.h"

#include "Views/Common/PlainLabel.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"

#include <ViewModels/PendingActionsNoticeModel.h>

#include <QHBoxLayout>
#include <QPushButton>

namespace Kestrova {

PendingActionsNotice::PendingActionsNotice(PendingActionsNoticeModel &model, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("pendingActionsNotice"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(8);
    auto *warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 16, this);
    warning->setColor(ViewStyle::orange());
    m_message = new PlainLabel(this);
    m_message->setObjectName(QStringLiteral("failureMessage"));
    m_message->setWordWrap(true);
    m_retry = new QPushButton(qtTrId("catalogSetup.retry"), this);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    layout->addWidget(warning, 0, Qt::AlignTop);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_retry, 0, Qt::AlignTop);

    const auto showLines = [this](const QStringList &lines) {
        //% "Kestrova tries them again every few seconds."
        m_message->setText(lines.join(u'\n') + u'\n' + qtTrId("pendingActions.retrying"));
    };
    connect(&m_model, &PendingActionsNoticeModel::linesChanged, this, showLines);
    connect(&m_model, &PendingActionsNoticeModel::shownChanged, this, &QWidget::setVisible);
    connect(m_retry, &QPushButton::clicked, &m_model, &PendingActionsNoticeModel::tryAgain);
    showLines(m_model.lines());
    setVisible(m_model.isShown());
}

} // namespace Kestrova
