#include "CatalogUpdateNotice.h"

#include "Views/Common/CoveredScrollAreas.h"
#include "Views/Common/EdgeBarPlacement.h"
#include "Views/Common/PlainLabel.h"

#include <ViewModels/CatalogUpdateNoticeModel.h>

#include <QEvent>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace Kestrova {

CatalogUpdateNotice::CatalogUpdateNotice(CatalogUpdateNoticeModel &model, QWidget *parent, QWidget *below)
    : NoticeBar(parent)
    , m_model(model)
    , m_below(below)
{
    Q_ASSERT(parent);
    setObjectName(QStringLiteral("catalogUpdateNotice"));
    // It lies over the content: its own background, never the content's.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    //% "Try Again"
    m_retry = addButton(qtTrId("catalogSetup.retry"), QStringLiteral("retryButton"));
    //% "Dismiss"
    m_dismiss = addButton(qtTrId("catalogUpdateNotice.dismiss"), QStringLiteral("dismissButton"));
    // The buttons keep their places at the bottom edge whatever the bar's height.
    layout()->setAlignment(m_retry, Qt::AlignBottom);
    layout()->setAlignment(m_dismiss, Qt::AlignBottom);

    const auto showMessage = [this](const QString &message) {
        //% "The catalog update failed: %1"
        messageLabel()->setText(qtTrId("catalogUpdateNotice.message").arg(message));
        place(false);
    };
    // The rows and scroll bars it lies over scroll up above it while it shows, and the strips pinned below views
    // rise above it, as they do for the bar below; those strips count as part of the band the pointer holds
    // still.
    auto *covered = new CoveredScrollAreas(this);
    m_placement = new EdgeBarPlacement(
        *this, [this] { return wantedGeometry(); }, [covered](const QRect &to) { return covered->stripsMovedBy(to); });
    connect(&m_model, &CatalogUpdateNoticeModel::messageChanged, this, showMessage);
    connect(&m_model, &CatalogUpdateNoticeModel::shownChanged, this, [this] { place(false); });
    connect(m_retry, &QPushButton::clicked, &m_model, &CatalogUpdateNoticeModel::retry);
    connect(m_dismiss, &QPushButton::clicked, &m_model, &CatalogUpdateNoticeModel::dismiss);
    // The collector's own click takes the bar away, also from under the pointer (after the model followed it).
    for (QPushButton *button : { m_retry, m_dismiss })
        connect(button, &QPushButton::clicked, this, [this] { place(true); });
    parent->installEventFilter(this);
    if (m_below)
        m_below->installEventFilter(this);
    hide();
    showMessage(m_model.message());
    place(true);
}

QRect CatalogUpdateNotice::wantedGeometry() const
{
    if (!m_model.isShown())
        return {};
    const QRect area = parentWidget()->rect();
    const int bottom = m_below && !m_below->isHidden() ? m_below->geometry().top() - 1 : area.bottom();
    const int wanted = hasHeightForWidth() ? heightForWidth(area.width()) : sizeHint().height();
    const int height = std::clamp(wanted, 0, bottom - area.top() + 1);
    return QRect(area.left(), bottom + 1 - height, area.width(), height);
}

void CatalogUpdateNotice::place(bool evenUnderPointer)
{
    m_placement->place(evenUnderPointer);
}

bool CatalogUpdateNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place(true);
        // Once the bar below has followed the new size too.
        QTimer::singleShot(0, this, [this] { place(true); });
    } else if (watched == m_below) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            place(false);
            break;
        default:
            break;
        }
    }
    return NoticeBar::eventFilter(watched, event);
}

} // namespace Kestrova
