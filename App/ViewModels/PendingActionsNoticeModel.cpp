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
    // Edits (a favourite, a copy's fields, part counts) are marked where they were made; the window says how
    // many wait, and why the first did not go, also once its view has moved on.
    if (const QStringList errors = m_changes.failedEditErrors(); !errors.isEmpty())
        //% "%n edit(s) could not be saved: %1"
        lines.append(qtTrId("pendingActions.edits", int(errors.size())).arg(errors.first()));
    if (lines == m_lines)
        return;
    const bool wasShown = isShown();
    m_lines = lines;
    emit linesChanged(m_lines);
    if (isShown() != wasShown)
        emit shownChanged(isShown());
}

QStringList PendingActionsNoticeModel::shownLines() const
{
    if (hiddenCount() == 0)
        return m_lines;
    QStringList shown = m_lines.first(maximumLines);
    //: After the first lines of the changes not stored yet: how many more there are.
    //% "…and %n more."
    shown.append(qtTrId("pendingActions.moreLines", hiddenCount()));
    return shown;
}

void PendingActionsNoticeModel::tryAgain()
{
    m_changes.storeAll();
}

} // namespace Kestrova
