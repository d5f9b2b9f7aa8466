#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <optional>

namespace Kestrova {

class RebrickableCatalog;

// What the main window's sidebar selects: a list of the owned collection, the wishlist, or the catalog
// (all sets, all themes, or one theme). A value. Its id is the form remembered between launches:
//
//   allSets "all_sets", favorites "favorites", wishlist "wishlist", recentlyAdded "recently_added",
//   unknownAcquisition "unknown_acquisition", unknownCondition "unknown_condition", retired "retired",
//   noPricing "no_pricing", outdatedPricing "outdated_pricing", trash "trash", inventory "inventory",
//   catalogAll "catalog_all", catalogAllThemes "catalog_all_themes",
//   catalogTheme "catalog_theme_<theme id in decimal>" (a negative id keeps its "-")
//
// The eleven kinds from allSets to inventory are the collection items; catalogAll, catalogAllThemes and
// catalogTheme the catalog items. Equality compares the kind and, for a theme, its id and its name.
class SidebarItem
{
public:
    enum class Kind {
        catalogTheme,
        allSets,
        favorites,
        wishlist,
        recentlyAdded,
        unknownAcquisition,
        unknownCondition,
        retired,
        noPricing,
        outdatedPricing,
        trash,
        inventory,
        catalogAll,
        catalogAllThemes,
    };

    // A plain item; use catalogTheme() for a theme.
    SidebarItem(Kind kind = Kind::allSets);
    static SidebarItem catalogTheme(qint64 themeID, const QString &name);

    // The item of a remembered id, or none: exact (case-sensitive) fixed ids; "catalog_theme_" followed by
    // a whole decimal number in the signed 64-bit range (an optional "+" or "-", then digits only) gives
    // the theme of that id, named from the catalog (an empty name when there is no catalog or no such
    // theme). Anything else gives none.
    static std::optional<SidebarItem> fromId(const QString &id, const RebrickableCatalog *catalog);

    Kind kind() const { return m_kind; }
    // The theme's id and name; 0 and empty for the other kinds.
    qint64 themeID() const { return m_themeID; }
    const QString &themeName() const { return m_themeName; }

    QString id() const;
    // Fixed English titles ("All Sets", "Favorites", ...; catalogAll also reads "All Sets"); a theme's
    // title is its name, shown as plain text.
    QString title() const;

    bool isCollectionItem() const;
    bool isCatalogItem() const { return !isCollectionItem(); }

    friend bool operator==(const SidebarItem &a, const SidebarItem &b)
    {
        return a.m_kind == b.m_kind && a.m_themeID == b.m_themeID && a.m_themeName == b.m_themeName;
    }
    friend bool operator!=(const SidebarItem &a, const SidebarItem &b) { return !(a == b); }

private:
    Kind m_kind;
    qint64 m_themeID = 0;
    QString m_themeName;
};

inline size_t qHash(const SidebarItem &item, size_t seed = 0)
{
    return qHashMulti(seed, int(item.kind()), item.themeID(), item.themeName());
}

} // namespace Kestrova

Q_DECLARE_METATYPE(Kestrova::SidebarItem)
