#include "ViewModels/PendingActionsNoticeModel.h"

#include "Store/Container.h"
#include "Store/PendingChanges.h"

namespace Kestrova {

PendingActionsNoticeModel::PendingActionsNoticeModel(Container &container, QObject *parent)
    : QObject(parent)
    , m_changes(container.pendingChanges())
{
    connect(&m_changes, &PendingChanges::changed, this, &PendingActionsNoticeModel::follow);
    follow();
}

void PendingActionsNoticeModel::follow()
{
    QStringList lines;
    for (const PendingChanges::FailedAction &action : m_changes.failedActions())
        //% "%1 could not be saved: %2"
        lines.append(qtTrId("pendingActions.line").arg(action.description, action.error));
    if (lines == m_lines)
        return;
    const bool wasShown = isShown();
    m_lines = lines;
    emit linesChanged(m_lines);
    if (isShown() != wasShown)
        emit shownChanged(isShown());
}

void PendingActionsNoticeModel::tryAgain()
{
    m_changes.storeAll();
}

} // namespace Kestrova
