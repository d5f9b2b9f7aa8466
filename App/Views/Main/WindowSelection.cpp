/*
 * Holds a window's owned and pending copy selections and its catalog set, and signals when the
 * owned copy or the catalog set changes.
 */
#include "WindowSelection.h"

namespace Kestrova {

WindowSelection::WindowSelection(
    std::unique_ptr<ObjectSelection> ownedCopy, std::unique_ptr<ObjectSelection> pendingCopy, QObject *parent)
    : QObject(parent)
    , m_ownedCopy(std::move(ownedCopy))
    , m_pendingCopy(std::move(pendingCopy))
{
    // Only the owned copy's changes are passed on as a signal here; changes to the pending copy
    // are not.
    connect(m_ownedCopy.get(), &ObjectSelection::changed, this, &WindowSelection::ownedCopyChanged);
}

void WindowSelection::setCatalogSet(const std::optional<CatalogSetResult> &result)
{
    if (result == m_catalogSet)
        return;
    m_catalogSet = result;
    emit catalogSetChanged();
}

} // namespace Kestrova
