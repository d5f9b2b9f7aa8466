// The registry of settings keys against the README's settings table, and the typed reads and writes of
// Settings over a file of its own.
#include <Foundation/SettingKeys.h>
#include <Foundation/Settings.h>
#include <KestrovaAPI/BrickEconomyAdapter.h>
#include <KestrovaAPI/BrickLinkAdapter.h>
#include <KestrovaAPI/BrickOwlAdapter.h>
#include <KestrovaAPI/BricksetAdapter.h>
#include <KestrovaAPI/EBayBrowseAdapter.h>
#include <KestrovaAPI/RapidAPIAdapter.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <map>

using namespace Kestrova;

namespace {

// One row of the README's settings table: the keys of its first cell and, for a row of one key, the default
// it names in backticks in parentheses at the end of its meaning (empty when it names none).
struct ReadmeRow
{
    QStringList keys;
    QString defaultText;
};

QList<ReadmeRow> readmeSettingsTable()
{
    QFile file(QStringLiteral(KESTROVA_README));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << KESTROVA_README;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const qsizetype header = lines.indexOf(QStringLiteral("| key | meaning (default) |"));
    EXPECT_GE(header, 0) << "the README has no settings table";
    static const QRegularExpression key(QStringLiteral("`([^`]+)`"));
    static const QRegularExpression trailingDefault(QStringLiteral("\\(`([^`]+)`\\)\\s*$"));
    QList<ReadmeRow> rows;
    for (qsizetype i = header + 2; header >= 0 && i < lines.size() && lines[i].startsWith(QLatin1Char('|')); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('|'));
        EXPECT_GE(cells.size(), 4) << lines[i].toStdString();
        if (cells.size() < 4)
            continue;
        ReadmeRow row;
        for (auto match = key.globalMatch(cells[1]); match.hasNext();)
            row.keys.append(match.next().captured(1));
        if (const auto found = trailingDefault.match(cells[2]); found.hasMatch() && row.keys.size() == 1)
            row.defaultText = found.captured(1);
        rows.append(row);
    }
    return rows;
}

const SettingDeclaration *declaration(const QString &name)
{
    for (const SettingDeclaration &declared : declaredSettings())
        if (declared.name == name)
            return &declared;
    return nullptr;
}

// The default host of each pricing service's adapter, by provider id.
std::map<QString, QString> adapterDefaultHosts()
{
    using namespace KestrovaAPI;
    return {
        { QStringLiteral("bricklink"), QString::fromLatin1(BrickLinkAdapter::defaultHost) },
        { QStringLiteral("brickeconomy"), QString::fromLatin1(BrickEconomyAdapter::defaultHost) },
        { QStringLiteral("rapidapi"), QString::fromLatin1(RapidAPIAdapter::defaultHost) },
        { QStringLiteral("ebay"), QString::fromLatin1(EBayBrowseAdapter::defaultHost) },
        { QStringLiteral("brickowl"), QString::fromLatin1(BrickOwlAdapter::defaultHost) },
        { QStringLiteral("brickset"), QString::fromLatin1(BricksetAdapter::defaultHost) },
    };
}

} // namespace

TEST(SettingKeysTest, TheRegistryListsTheKeysOfTheReadmeTableOnceEach)
{
    QSet<QString> documented;
    for (const ReadmeRow &row : readmeSettingsTable())
        for (const QString &key : row.keys)
            EXPECT_FALSE(documented.contains(key)) << key.toStdString() << " is in the README twice";
    for (const ReadmeRow &row : readmeSettingsTable())
        documented.unite(QSet<QString>(row.keys.begin(), row.keys.end()));
    ASSERT_FALSE(documented.isEmpty());

    QSet<QString> declared;
    for (const SettingDeclaration &setting : declaredSettings()) {
        EXPECT_FALSE(declared.contains(setting.name)) << setting.name.toStdString() << " is declared twice";
        declared.insert(setting.name);
    }
    for (const QString &key : documented - declared)
        ADD_FAILURE() << key.toStdString() << " is in the README but not in SettingKeys.h";
    for (const QString &key : declared - documented)
        ADD_FAILURE() << key.toStdString() << " is in SettingKeys.h but not in the README";
}

TEST(SettingKeysTest, TheReadmeDefaultsAreTheRegistrysOrThePricingAdaptersOwn)
{
    const std::map<QString, QString> adapterHosts = adapterDefaultHosts();
    ASSERT_EQ(adapterHosts.size(), 6u);
    for (const auto &[id, host] : adapterHosts)
        EXPECT_NE(declaration(SettingKeys::pricingHostKey(id)), nullptr) << id.toStdString() << " has no host key";

    int checked = 0;
    for (const ReadmeRow &row : readmeSettingsTable()) {
        if (row.defaultText.isEmpty())
            continue;
        const QString &key = row.keys.front();
        const SettingDeclaration *declared = declaration(key);
        ASSERT_NE(declared, nullptr) << key.toStdString();
        if (declared->defaultValue.isValid()) {
            EXPECT_EQ(declared->defaultValue.toString(), row.defaultText) << key.toStdString();
        } else {
            // A pricing host without a default of its own: the adapter's is the one the README names.
            const QString id = key.section(QLatin1Char('.'), 1, 1);
            ASSERT_TRUE(adapterHosts.count(id)) << key.toStdString() << " has no default";
            EXPECT_EQ(SettingKeys::pricingHostKey(id), key);
            EXPECT_EQ(adapterHosts.at(id), row.defaultText) << key.toStdString();
        }
        ++checked;
    }
    EXPECT_EQ(checked, 9) << "the README names the default of the nine hosts";
}

TEST(SettingKeysTest, TypedReadsGiveTheDefaultOnlyForAnAbsentKey)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        Settings settings(folder.filePath(QStringLiteral("settings.ini")));

        EXPECT_TRUE(settings.value(SettingKeys::showRetired));
        EXPECT_FALSE(settings.value(SettingKeys::catalogSortAscending));
        EXPECT_EQ(settings.preferredCurrency(), QStringLiteral("USD"));
        EXPECT_EQ(settings.value(SettingKeys::mainWindowGeometry), QRect());
        EXPECT_FALSE(settings.contains(SettingKeys::showRetired.name));

        // Stored values, the false and empty ones included, are read back as stored, under the declared name.
        settings.setValue(SettingKeys::showRetired, false);
        settings.setValue(SettingKeys::catalogSortAscending, true);
        settings.setValue(SettingKeys::preferredCurrency, QStringLiteral("EUR"));
        settings.setValue(SettingKeys::themeBrowserSearchText, QString());
        settings.setValue(SettingKeys::mainWindowGeometry, QRect(10, 20, 300, 400));
        settings.setValue(SettingKeys::mainWindowSplitterSizes, QVariantList { 200, 500, 300 });
    }

    Settings reread(folder.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(reread.optionalBool(QStringLiteral("sidebar.show.retired")), false);
    EXPECT_FALSE(reread.value(SettingKeys::showRetired));
    EXPECT_TRUE(reread.value(SettingKeys::catalogSortAscending));
    EXPECT_EQ(reread.string(QStringLiteral("preferredCurrency")), QStringLiteral("EUR"));
    EXPECT_EQ(reread.preferredCurrency(), QStringLiteral("EUR"));
    EXPECT_TRUE(reread.contains(QStringLiteral("themeBrowser.searchText")));
    EXPECT_EQ(reread.value(SettingKeys::mainWindowGeometry), QRect(10, 20, 300, 400));
    EXPECT_EQ(reread.value(SettingKeys::mainWindowSplitterSizes), (QVariantList { 200, 500, 300 }));
}
