/*
 * Holds one window's sidebar selection and the catalog's theme tree. Construction loads the tree,
 * then restores the stored id through SidebarItem::fromId with the environment's catalog so a
 * theme gets its name. Each catalog rebuild notification reloads the tree. themePath searches the
 * tree depth-first for the ids leading to a theme.
 */
#include "SidebarViewModel.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/Settings.h"

namespace Kestrova {

namespace {

// Appends each node's id before looking below it and removes it when that branch fails. On success
// path runs from root to theme; for a tree 1 > 5 > 9, searching 9 gives [1, 5, 9]. On failure
// every append has been undone.
bool findPath(const std::vector<RebrickableCatalog::ThemeNode> &nodes, qint64 themeID, QList<qint64> &path)
{
    for (const RebrickableCatalog::ThemeNode &node : nodes) {
        path.append(node.id);
        if (node.id == themeID || findPath(node.children, themeID, path))
            return true;
        path.removeLast();
    }
    return false;
}

} // namespace

SidebarViewModel::SidebarViewModel(Context *viewContext, const ViewModelEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_viewContext(viewContext)
    , m_environment(environment)
{
    loadThemeTree();
    const QString stored = m_environment.settings.value(SettingKeys::sidebarLastSelectedItem);
    const std::shared_ptr<RebrickableCatalog> catalog = m_environment.catalog();
    // An unrecognised stored id gives none here, so nothing is written back.
    setSelectedItem(SidebarItem::fromId(stored, catalog.get()));
    // The connection ends with this object, so a late notification finds nothing to call.
    connect(&m_environment.notifications, &NotificationCenter::catalogDatabaseDidUpdate, this,
        &SidebarViewModel::reloadThemeTree);
}

SidebarViewModel::~SidebarViewModel() = default;

void SidebarViewModel::setSelectedItem(const std::optional<SidebarItem> &item)
{
    if (m_selectedItem != item) {
        m_selectedItem = item;
        emit selectedItemChanged();
    }
    // Written even when the item is unchanged, so a recognised stored id is rewritten at
    // construction.
    if (item)
        m_environment.settings.setValue(SettingKeys::sidebarLastSelectedItem, item->id());
}

QString SidebarViewModel::selectedItemId() const
{
    return m_selectedItem ? m_selectedItem->id() : QString();
}

void SidebarViewModel::setThemeTree(const std::vector<ThemeNode> &tree)
{
    // An equal tree sends no signal, so a rebuild that changes nothing redraws nothing.
    if (m_themeTree == tree)
        return;
    m_themeTree = tree;
    emit themeTreeChanged();
}

void SidebarViewModel::loadThemeTree()
{
    if (const std::shared_ptr<RebrickableCatalog> catalog = m_environment.catalog())
        setThemeTree(catalog->fetchThemeTree());
}

void SidebarViewModel::reloadThemeTree()
{
    loadThemeTree();
}

QList<qint64> SidebarViewModel::themePath(qint64 themeID) const
{
    QList<qint64> path;
    if (!findPath(m_themeTree, themeID, path))
        path.clear();
    return path;
}

QList<qint64> SidebarViewModel::selectedThemePath() const
{
    // Only a theme selection has a path.
    if (!m_selectedItem || m_selectedItem->kind() != SidebarItem::Kind::catalogTheme)
        return {};
    return themePath(m_selectedItem->themeID());
}

} // namespace Kestrova
