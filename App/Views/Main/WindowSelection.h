#pragma once

#include <Services/Catalog/RebrickableCatalog.h>
#include <ViewModels/ObjectSelection.h>

#include <QObject>

#include <memory>
#include <optional>

namespace Kestrova {

// The selections of one main window besides the sidebar's: the owned copy and the catalog set that the
// detail column shows, and the copy waiting to be selected once the sidebar has moved to All Sets. Copies
// are held by object ID and dropped when the store deletes them; a catalog set is a value.
//
// GUI thread only; the context of the two copy selections must outlive them.
class WindowSelection : public QObject
{
    Q_OBJECT

public:
    using CatalogSetResult = RebrickableCatalog::CatalogSetResult;

    // Takes the two copy selections, made over the window's view context by the window's view models.
    WindowSelection(std::unique_ptr<ObjectSelection> ownedCopy, std::unique_ptr<ObjectSelection> pendingCopy,
        QObject *parent = nullptr);

    ObjectSelection &ownedCopy() { return *m_ownedCopy; }
    const ObjectSelection &ownedCopy() const { return *m_ownedCopy; }
    ObjectSelection &pendingCopy() { return *m_pendingCopy; }

    const std::optional<CatalogSetResult> &catalogSet() const { return m_catalogSet; }
    // Notifies only when the value differs.
    void setCatalogSet(const std::optional<CatalogSetResult> &result);

signals:
    void ownedCopyChanged();
    void catalogSetChanged();

private:
    std::unique_ptr<ObjectSelection> m_ownedCopy;
    std::unique_ptr<ObjectSelection> m_pendingCopy;
    std::optional<CatalogSetResult> m_catalogSet;
};

} // namespace Kestrova
