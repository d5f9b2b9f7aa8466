/*
 * Maps each sidebar kind to its remembered id and English title through one fixed table, and turns
 * ids back into items. Plain kinds are found by a linear scan of that table. Theme items are
 * written as a prefix plus the theme's decimal id and parsed back strictly, taking their name from
 * a catalog when one is given. The one-argument fromId opens the shared catalog only for ids with
 * the theme prefix, so plain ids never touch it.
 */
#include "SidebarItem.h"

#include "Services/Catalog/RebrickableCatalog.h"

#include <array>
#include <charconv>

namespace Kestrova {

namespace {

// One row of the table: a kind with its remembered id and title, both static strings.
struct PlainItem
{
    SidebarItem::Kind kind;
    const char *id;
    const char *title;
};

// Every kind but catalogTheme, in declaration order.
constexpr std::array<PlainItem, 13> kPlainItems { {
    { SidebarItem::Kind::allSets, "all_sets", "All Sets" },
    { SidebarItem::Kind::favorites, "favorites", "Favorites" },
    { SidebarItem::Kind::wishlist, "wishlist", "Wishlist" },
    { SidebarItem::Kind::recentlyAdded, "recently_added", "Recently Added" },
    { SidebarItem::Kind::unknownAcquisition, "unknown_acquisition", "Unknown Acquisition" },
    { SidebarItem::Kind::unknownCondition, "unknown_condition", "Unknown Condition" },
    { SidebarItem::Kind::retired, "retired", "Retired" },
    { SidebarItem::Kind::noPricing, "no_pricing", "No Pricing" },
    { SidebarItem::Kind::outdatedPricing, "outdated_pricing", "Outdated Pricing" },
    { SidebarItem::Kind::trash, "trash", "Trash" },
    { SidebarItem::Kind::inventory, "inventory", "Inventory" },
    { SidebarItem::Kind::catalogAll, "catalog_all", "All Sets" },
    { SidebarItem::Kind::catalogAllThemes, "catalog_all_themes", "All Themes" },
} };

const QString kThemePrefix = QStringLiteral("catalog_theme_");

// Gives null for catalogTheme, which has no row; id() and title() handle that kind before calling,
// so they only dereference a row that was found.
const PlainItem *findPlain(SidebarItem::Kind kind)
{
    for (const PlainItem &item : kPlainItems)
        if (item.kind == kind)
            return &item;
    return nullptr;
}

// A whole decimal number: an optional sign, then ASCII digits only, in the signed 64-bit range.
std::optional<qint64> parseThemeID(const QString &text)
{
    // A leading sign is stripped before the digit check; "-12" leaves "12" to check.
    const bool signed_ = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(text).mid(signed_ ? 1 : 0);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // from_chars accepts a leading '-' but not '+', so only a minus is put back; "+12" parses as
    // 12. A value past the 64-bit range, such as "9223372036854775808", makes from_chars report an
    // error and gives none.
    const std::string number = (text.startsWith(QLatin1Char('-')) ? "-" : "") + digits.toString().toStdString();
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || stop != number.data() + number.size())
        return std::nullopt;
    return value;
}

} // namespace

SidebarItem::SidebarItem(Kind kind)
    : m_kind(kind)
{
}

SidebarItem SidebarItem::catalogTheme(qint64 themeID, const QString &name)
{
    SidebarItem item(Kind::catalogTheme);
    item.m_themeID = themeID;
    item.m_themeName = name;
    return item;
}

std::optional<SidebarItem> SidebarItem::fromId(const QString &id)
{
    // A plain id resolves without loading the shared catalog.
    if (!id.startsWith(kThemePrefix))
        return fromId(id, nullptr);
    const std::shared_ptr<RebrickableCatalog> catalog = RebrickableCatalog::shared();
    return fromId(id, catalog.get());
}

std::optional<SidebarItem> SidebarItem::fromId(const QString &id, const RebrickableCatalog *catalog)
{
    for (const PlainItem &item : kPlainItems)
        if (id == QLatin1String(item.id))
            return SidebarItem(item.kind);
    if (!id.startsWith(kThemePrefix))
        return std::nullopt;
    const std::optional<qint64> themeID = parseThemeID(id.mid(kThemePrefix.size()));
    if (!themeID)
        return std::nullopt;
    std::optional<RebrickableCatalog::CatalogThemeResult> theme;
    if (catalog)
        theme = catalog->lookupTheme(*themeID);
    // An absent catalog or an unknown theme still gives a theme item, with an empty name.
    return catalogTheme(*themeID, theme ? theme->name : QString());
}

QString SidebarItem::id() const
{
    if (m_kind == Kind::catalogTheme)
        return kThemePrefix + QString::number(m_themeID);
    return QLatin1String(findPlain(m_kind)->id);
}

QString SidebarItem::title() const
{
    if (m_kind == Kind::catalogTheme)
        return m_themeName;
    return QLatin1String(findPlain(m_kind)->title);
}

bool SidebarItem::isCollectionItem() const
{
    return m_kind != Kind::catalogTheme && m_kind != Kind::catalogAll && m_kind != Kind::catalogAllThemes;
}

} // namespace Kestrova
