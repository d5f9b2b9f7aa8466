#pragma once

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

#include <type_traits>

namespace Kestrova {

// One key of the user's settings as declared below: its name in the settings file, the type of its value and
// what an absent key reads as (an invalid QVariant when the key has no default of its own).
struct SettingDeclaration
{
    QString name;
    QVariant defaultValue;
};

// Every declared key; a key is declared once, when the program starts.
const QList<SettingDeclaration> &declaredSettings();
void declareSetting(const SettingDeclaration &declaration);

// A key of type T: read and write it with Settings::value(key) and Settings::setValue(key, value). Where the
// absence itself matters (a stored false told from none), pass `name` to Settings::contains or optionalBool.
template <typename T> struct SettingKey
{
    SettingKey(const QString &keyName, const T &absent, bool hasDefault = true)
        : name(keyName)
        , defaultValue(absent)
    {
        declareSetting({ name, hasDefault ? QVariant::fromValue(defaultValue) : QVariant() });
    }

    QString name;
    T defaultValue;
};

// Every key of the settings file. The README's settings table lists the same keys (a test holds the two
// together); a new setting is a line here and a row there.
//
// These are made when the program starts, in no fixed order with other constants of namespace scope: a table
// of such constants refers to a key by address, never by a copy.
namespace SettingKeys {

// Outside hosts, "host[:port]" (KestrovaCore::HostSetting checks them where they are used).
inline const SettingKey<QString> catalogHost { QStringLiteral("catalogHost"), QStringLiteral("cdn.rebrickable.com") };
inline const SettingKey<QString> brickLinkImageHost { QStringLiteral("images.bricklinkHost"),
    QStringLiteral("img.bricklink.com") };
inline const SettingKey<QString> legoInstructionsHost { QStringLiteral("instructions.legoHost"),
    QStringLiteral("www.lego.com") };
// "pricing.<provider id>.host": absent, the pricing service's adapter uses its own default host.
QString pricingHostKey(const QString &providerId);
inline const SettingKey<QString> brickEconomyHost { pricingHostKey(QStringLiteral("brickeconomy")), {}, false };
inline const SettingKey<QString> brickLinkHost { pricingHostKey(QStringLiteral("bricklink")), {}, false };
inline const SettingKey<QString> eBayHost { pricingHostKey(QStringLiteral("ebay")), {}, false };
inline const SettingKey<QString> rapidAPIHost { pricingHostKey(QStringLiteral("rapidapi")), {}, false };
inline const SettingKey<QString> brickOwlHost { pricingHostKey(QStringLiteral("brickowl")), {}, false };
inline const SettingKey<QString> bricksetHost { pricingHostKey(QStringLiteral("brickset")), {}, false };

// The daily catalog check and the last catalog build (absent: never).
inline const SettingKey<QDateTime> catalogLastUpdateCheck { QStringLiteral("catalog.lastUpdateCheck"), {}, false };
inline const SettingKey<QString> catalogLastModifiedHeader { QStringLiteral("catalog.lastModifiedHeader"), {}, false };
inline const SettingKey<QDateTime> catalogLastBuildDate { QStringLiteral("catalog.lastBuildDate"), {}, false };

// First launch: the currency stored once from the locale, then the flag that it was.
inline const SettingKey<bool> hasRegisteredDefaults { QStringLiteral("hasRegisteredDefaults"), false };
inline const SettingKey<QString> preferredCurrency { QStringLiteral("preferredCurrency"), QStringLiteral("USD") };

// The sidebar's selection (a sidebar item id) and the inventory's status filter ("all", "inStock", "disposed").
inline const SettingKey<QString> sidebarLastSelectedItem { QStringLiteral("sidebar.lastSelectedItem"),
    QStringLiteral("all_sets") };
inline const SettingKey<QString> inventoryStatusFilter { QStringLiteral("inventoryStatusFilter"),
    QStringLiteral("all") };
inline const SettingKey<QString> themeBrowserSearchText { QStringLiteral("themeBrowser.searchText"), {} };

// Which smart lists the sidebar shows.
inline const SettingKey<bool> showRecentlyAdded { QStringLiteral("sidebar.show.recentlyAdded"), true };
inline const SettingKey<bool> showUnknownAcquisition { QStringLiteral("sidebar.show.unknownAcquisition"), true };
inline const SettingKey<bool> showUnknownCondition { QStringLiteral("sidebar.show.unknownCondition"), true };
inline const SettingKey<bool> showRetired { QStringLiteral("sidebar.show.retired"), true };
inline const SettingKey<bool> showNoPricing { QStringLiteral("sidebar.show.noPricing"), true };
inline const SettingKey<bool> showOutdatedPricing { QStringLiteral("sidebar.show.outdatedPricing"), true };
// The prefix the six keys above share.
inline const QString sidebarShowPrefix = QStringLiteral("sidebar.show.");

// List sorting (a sort column's raw value) and layout.
inline const SettingKey<QString> collectionSortColumn { QStringLiteral("collectionSortColumn"),
    QStringLiteral("name") };
inline const SettingKey<bool> collectionSortAscending { QStringLiteral("collectionSortAscending"), true };
inline const SettingKey<QString> catalogSortColumn { QStringLiteral("catalogSortColumn"), QStringLiteral("year") };
inline const SettingKey<bool> catalogSortAscending { QStringLiteral("catalogSortAscending"), false };
inline const SettingKey<bool> collectionIsGridView { QStringLiteral("collectionIsGridView"), true };

// The last main window closed: its normal frame, whether it was maximized and its column widths (ints).
inline const SettingKey<QRect> mainWindowGeometry { QStringLiteral("mainWindow.geometry"), {}, false };
inline const SettingKey<bool> mainWindowIsMaximized { QStringLiteral("mainWindow.isMaximized"), false };
inline const SettingKey<QVariantList> mainWindowSplitterSizes { QStringLiteral("mainWindow.splitterSizes"), {}, false };

} // namespace SettingKeys

} // namespace Kestrova
