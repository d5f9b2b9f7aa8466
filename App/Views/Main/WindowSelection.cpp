#include "WindowSelection.h"

namespace Kestrova {

WindowSelection::WindowSelection(Context &context, QObject *parent)
    : QObject(parent)
    , m_ownedCopy(context)
    , m_pendingCopy(context)
{
    connect(&m_ownedCopy, &ObjectSelection::changed, this, &WindowSelection::ownedCopyChanged);
}

void WindowSelection::setCatalogSet(const std::optional<CatalogSetResult> &result)
{
    if (result == m_catalogSet)
        return;
    m_catalogSet = result;
    emit catalogSetChanged();
}

} // namespace Kestrova
