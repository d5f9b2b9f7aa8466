#pragma once

#include "Services/Catalog/RebrickableCatalog.h"
#include "ViewModels/SidebarItem.h"
#include "ViewModels/ViewModelEnvironment.h"

#include <QList>
#include <QObject>

#include <optional>
#include <vector>

namespace Kestrova {

class Context;

// The sidebar of one main window: its current choice, remembered under "sidebar.lastSelectedItem", and
// the catalog's theme tree shown under the catalog section, reloaded after every catalog rebuild
// ("CatalogDatabaseDidUpdate"). One per window, owned by the window. GUI thread only.
//
// Construction reads the catalog's theme tree, restores the remembered choice ("all_sets" when nothing is
// remembered) and writes a recognised id back; an id no version writes leaves the selection empty and the
// stored text as found.
class SidebarViewModel : public QObject
{
    Q_OBJECT
    // The selected item's id; empty when nothing is selected.
    Q_PROPERTY(QString selectedItemId READ selectedItemId NOTIFY selectedItemChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedItemChanged)

public:
    using ThemeNode = RebrickableCatalog::ThemeNode;

    SidebarViewModel(Context *viewContext, const ViewModelEnvironment &environment, QObject *parent = nullptr);
    ~SidebarViewModel() override;

    // The window's store context; kept for the window, not read here.
    Context *viewContext() const { return m_viewContext; }

    const std::optional<SidebarItem> &selectedItem() const { return m_selectedItem; }
    // Notifies only when the item differs; a present item is written under "sidebar.lastSelectedItem" on
    // every call, equal or not. Clearing the selection writes nothing, so the last choice stays remembered.
    void setSelectedItem(const std::optional<SidebarItem> &item);
    QString selectedItemId() const;
    bool hasSelection() const { return m_selectedItem.has_value(); }

    // The roots of the catalog's theme tree (each level by name; only themes with sets or kept children).
    const std::vector<ThemeNode> &themeTree() const { return m_themeTree; }
    void setThemeTree(const std::vector<ThemeNode> &tree);

    // Fills the theme tree from the open catalog; with no catalog it stays as it is.
    void loadThemeTree();
    // The same after a rebuild; the selection is never touched, even when its theme is gone.
    void reloadThemeTree();

    // The ids from a root of the theme tree down to the theme (root first, the theme last); empty when the
    // tree does not hold it. A view restores a theme selection only when every id before the last is an
    // expanded branch, so a restored theme inside a collapsed branch selects no visible row.
    QList<qint64> themePath(qint64 themeID) const;
    // The path of the selected theme; empty when the selection is not a theme or its theme is not in the tree.
    QList<qint64> selectedThemePath() const;

signals:
    void selectedItemChanged();
    void themeTreeChanged();

private:
    Context *m_viewContext;
    ViewModelEnvironment m_environment;
    std::optional<SidebarItem> m_selectedItem;
    std::vector<ThemeNode> m_themeTree;
};

} // namespace Kestrova
