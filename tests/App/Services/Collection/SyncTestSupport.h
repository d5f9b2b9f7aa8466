#pragma once

// Helpers of the sync tests: a store file in a temporary folder, a small catalog, a scripted price provider,
// a capture of the "sync" log lines and a few store readers.

#include "KestrovaApp.h"
#include "Services/Catalog/CatalogFixture.h"
#include "Store/StoreTestSupport.h" // waitUntil

#include <Foundation/Settings.h>

#include <Models/BrickSet.h>
#include <Models/CachedPriceGuide.h>
#include <Models/CatalogColor.h>
#include <Models/CatalogPart.h>
#include <Models/CatalogSet.h>
#include <Models/CatalogSetPart.h>
#include <Models/CollectionModel.h>
#include <Services/Catalog/RebrickableCatalog.h>
#include <Services/Collection/CatalogSyncService.h>
#include <Store/Container.h>
#include <Store/Context.h>
#include <Store/KeyPath.h>

#include <KestrovaAPI/PricingProvider.h>

#include "TestSupport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <mutex>

namespace KestrovaTest {

// Catalog rows of the sync tests: a theme path "City > Police", a set whose theme is missing, an inventory
// with two versions, a part and a colour the catalog lacks, and one part and colour on a regular and a
// spare line (60246-1 lists the regular line first, 60247-1 the spare).
inline const char *const kSyncCatalogRows = R"(
INSERT INTO themes VALUES (1, 'City', NULL), (2, 'Police', 1), (3, 'Technic', NULL);
INSERT INTO colors VALUES (0, 'Black', '05131D', 0), (47, 'Trans-Clear', 'FCFCFC', 1);
INSERT INTO part_categories VALUES (11, 'Bricks');
INSERT INTO parts VALUES ('3001', 'Brick 2 x 4', 11, 'Plastic'), ('3003', 'Brick 2 x 2', 11, 'Plastic');
INSERT INTO sets VALUES
  ('60246-1', 'Police Station', 2020, 2, 743, 'https://img.example/media/sets/60246-1.jpg'),
  ('60139-1', 'Mobile Command Center', 2017, 2, 374, NULL),
  ('8860-1', 'Car Chassis', 1980, 3, 670, NULL),
  ('1234-1', 'Lost Theme', 1999, 77, 10, NULL),
  ('60247-1', 'Spare First', 2020, 2, 8, NULL);
INSERT INTO inventories VALUES (10, 1, '60246-1'), (11, 2, '60246-1'), (12, 1, '60139-1'), (13, 1, '8860-1'),
  (14, 1, '60247-1');
INSERT INTO inventory_parts VALUES
  (10, '3001', 0, 99, 0, NULL),
  (11, '3001', 0, 6, 0, NULL),
  (11, '3001', 0, 2, 1, NULL),
  (11, '3003', 47, 4, 0, NULL),
  (11, '99999x', 9999, 1, 0, NULL),
  (12, '3001', 0, 3, 0, NULL),
  (12, '3003', 0, 5, 0, NULL),
  (14, '3001', 0, 2, 1, NULL),
  (14, '3001', 0, 6, 0, NULL);
)";

// Collects the lines logged under "com.kestrova.app.sync" while it lives (from any thread).
class SyncLog
{
public:
    SyncLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&SyncLog::handle);
    }
    ~SyncLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    bool contains(const QString &text) const { return lines().filter(text).size() > 0; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (s_current && context.category
            && QLatin1String(context.category) == QLatin1String("com.kestrova.app.sync")) {
            std::lock_guard lock(s_current->m_mutex);
            s_current->m_lines.append(message);
        }
    }

    static inline SyncLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A price provider whose answers a test scripts. Counts and records what it is asked (from any thread).
class ScriptedProvider : public KestrovaAPI::PricingProvider
{
public:
    using Answer = std::function<FetchResult(const std::string &setNumber, std::stop_token stop)>;
    using BulkAnswer = std::function<FetchResult(const std::vector<std::string> &numbers)>;

    explicit ScriptedProvider(KestrovaAPI::PricingProviderInfo info = KestrovaAPI::PricingProviderInfo::brickEconomy())
        : m_info(std::move(info))
    {
    }

    const KestrovaAPI::PricingProviderInfo &info() const override { return m_info; }

    FetchResult fetchPrices(const std::string &setNumber, std::stop_token stop) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_asked.push_back(setNumber);
        }
        return answer ? answer(setNumber, stop) : std::vector<KestrovaAPI::PriceResult> {};
    }

    FetchResult fetchBulkPrices(const std::vector<std::string> &numbers, std::stop_token stop) override
    {
        if (!bulkAnswer)
            return PricingProvider::fetchBulkPrices(numbers, stop);
        {
            std::lock_guard lock(m_mutex);
            m_bulkAsked.push_back(numbers);
        }
        return bulkAnswer(numbers);
    }

    std::optional<std::string> configurationError() override { return std::nullopt; }

    std::vector<std::string> asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    std::vector<std::vector<std::string>> bulkAsked() const
    {
        std::lock_guard lock(m_mutex);
        return m_bulkAsked;
    }

    Answer answer;
    BulkAnswer bulkAnswer;

private:
    KestrovaAPI::PricingProviderInfo m_info;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_asked;
    std::vector<std::vector<std::string>> m_bulkAsked;
};

// A result as the BrickEconomy adapter makes them, fetched now.
inline KestrovaAPI::PriceResult priceResult(const std::string &setNumber,
    KestrovaCore::PricingCondition condition = KestrovaCore::PricingCondition::new_,
    const std::string &average = "100.5", const std::string &provider = "brickeconomy")
{
    KestrovaAPI::PriceResult result;
    result.setNumber = setNumber;
    result.condition = condition;
    result.guideType = KestrovaCore::PricingGuideType::sold;
    result.avgPrice = KestrovaCore::Decimal::parse(average);
    result.currency = "USD";
    result.providerName = provider;
    result.fetchDate = std::chrono::system_clock::now();
    return result;
}

// A temporary store file, the sync catalog and a service over both whose provider the test sets.
class SyncFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Failure texts are looked up by their IDs.
        Kestrova::KestrovaApp::installTranslations();
        auto opened = Kestrova::Container::open(
            Kestrova::CollectionModel::model(), QString::fromStdString(m_dir.file("Kestrova.sqlite").string()));
        ASSERT_TRUE(opened.has_value());
        container = std::move(*opened);
        catalogPath = makeCatalogFile(m_dir.path(), kSyncCatalogRows);
        catalog = Kestrova::RebrickableCatalog::open(QString::fromStdString(catalogPath.string()));
        ASSERT_TRUE(catalog);
        service = std::make_unique<Kestrova::CatalogSyncService>(
            *container, [this] { return catalog; },
            [this](bool preferBulk) {
                ++providerLookups;
                lastPreferBulk = preferBulk;
                return provider;
            },
            [] { return Kestrova::SettingKeys::catalogHost.defaultValue; });
    }

    void TearDown() override { service.reset(); }

    // The set's ID after a sync that must succeed.
    Kestrova::ObjectID syncOrFail(const QString &number)
    {
        const auto result = service->syncSetAndWait(number);
        EXPECT_TRUE(result.has_value()) << (result
                ? ""
                : qPrintable(Kestrova::CatalogSyncService::describe(result.error())));
        return result ? *result : Kestrova::ObjectID();
    }

    // A fresh context of this thread, reading what is stored now.
    std::unique_ptr<Kestrova::Context> reader() { return container->newBackgroundContext(); }

    template <typename T> int rowCount(const Kestrova::Predicate &predicate = {})
    {
        auto context = reader();
        Kestrova::FetchRequest request = T::fetchRequest();
        request.setPredicate(predicate);
        const auto n = context->count(request);
        return n ? *n : -1;
    }

    // Runs SQL straight on the store file (a trigger that makes a save fail, say).
    void execOnStore(const std::string &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(m_dir.file("Kestrova.sqlite").c_str(), &db), SQLITE_OK);
        char *message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        const std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    }

    // A catalog set with an owned copy, stored; returns its ID.
    Kestrova::ObjectID storeOwnedSet(const QString &number, bool trashed = false)
    {
        auto context = reader();
        auto *set = context->insert<Kestrova::CatalogSet>();
        set->setSetNumber(number);
        auto *copy = context->insert<Kestrova::BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setIsTrashed(trashed);
        copy->setCatalogSet(set);
        EXPECT_TRUE(context->save().has_value());
        return set->objectID();
    }

    // Adds a stored guide of `provider` (none: no provider name) fetched `ageDays` ago (none: no date).
    void storeGuide(const Kestrova::ObjectID &setID, std::optional<QString> provider, std::optional<double> ageDays,
        const char *condition = "new")
    {
        auto context = reader();
        auto *guide = context->insert<Kestrova::CachedPriceGuide>();
        guide->setConditionType(QString::fromLatin1(condition));
        guide->setGuideType(QStringLiteral("sold"));
        guide->setProviderName(provider);
        if (ageDays)
            guide->setLastFetchDate(QDateTime::currentDateTimeUtc().addSecs(qint64(-*ageDays * 86400)));
        guide->setCatalogSet(context->existingObject<Kestrova::CatalogSet>(setID));
        EXPECT_TRUE(context->save().has_value());
    }

    // "provider:condition" of each stored guide of the set, sorted.
    QStringList guidesOf(const Kestrova::ObjectID &setID)
    {
        auto context = reader();
        QStringList names;
        auto *set = context->existingObject<Kestrova::CatalogSet>(setID);
        if (!set)
            return names;
        for (auto *guide : set->cachedPriceGuides())
            names.append(guide->providerName().value_or(QStringLiteral("-")) + u':' + guide->conditionType());
        names.sort();
        return names;
    }

    TempDir m_dir;
    std::unique_ptr<Kestrova::Container> container;
    std::filesystem::path catalogPath;
    std::shared_ptr<Kestrova::RebrickableCatalog> catalog;
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    std::atomic<int> providerLookups { 0 };
    std::atomic<bool> lastPreferBulk { false };
    std::unique_ptr<Kestrova::CatalogSyncService> service;
};

} // namespace KestrovaTest
