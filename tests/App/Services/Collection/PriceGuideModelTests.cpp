// Stored price guides (CachedPriceGuide::make and the JSON lists) and the values a CatalogSet derives from
// its guides, copies and booklet links.

#include "SyncTestSupport.h"

#include <Models/CachedInstructionURL.h>

#include <KestrovaAPI/PriceResult.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaAPI::PriceForecast;
using KestrovaAPI::PriceGrowthRate;
using KestrovaAPI::PriceResult;
using KestrovaCore::Decimal;
using KestrovaCore::PricingCondition;
using KestrovaCore::PricingGuideType;

namespace {

Decimal dec(const char *text)
{
    // Unwraps the parse result with value(), so it relies on every literal passed in this file
    // being a well-formed decimal.
    return Decimal::parse(text).value();
}

// Each test gets one unsaved CatalogSet "10305-1" in a fresh in-memory store, and every guide,
// copy and booklet a test makes hangs off that set. Only makeMapsEveryField saves the context.
class PriceGuideModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto opened = Container::openInMemory(CollectionModel::model());
        ASSERT_TRUE(opened.has_value());
        container = std::move(*opened);
        context = container->newBackgroundContext();
        set = context->insert<CatalogSet>();
        set->setSetNumber(QStringLiteral("10305-1"));
    }

    // A guide of the set as the sync stores them.
    CachedPriceGuide *guide(const char *condition, const char *type, std::optional<int> daysAgo,
        std::optional<QString> provider = QStringLiteral("brickeconomy"), const char *average = nullptr)
    {
        // A missing daysAgo leaves the fetch date unset and a null average leaves avgPrice unset.
        // A nullopt provider stores no provider name, which priceGuidesByProvider groups under
        // "unknown".
        auto *g = context->insert<CachedPriceGuide>();
        g->setConditionType(QString::fromLatin1(condition));
        g->setGuideType(QString::fromLatin1(type));
        g->setProviderName(provider);
        if (daysAgo)
            g->setLastFetchDate(now.addDays(-*daysAgo));
        if (average)
            g->setAvgPrice(dec(average));
        g->setCatalogSet(set);
        return g;
    }

    std::unique_ptr<Container> container;
    std::unique_ptr<Context> context;
    CatalogSet *set = nullptr;
    // All relative dates in a test count back from this one instant, so two guides with the same
    // daysAgo get equal dates.
    const QDateTime now = QDateTime::currentDateTimeUtc();
};

TEST_F(PriceGuideModelTest, makeMapsEveryField)
{
    // Pairs each enum value with the text make() must store for it. Both cases run against the
    // same set, which is why two guides exist after the save below.
    struct Case
    {
        PricingCondition condition;
        PricingGuideType type;
        const char *conditionText;
        const char *typeText;
    };
    for (const Case &c : { Case { PricingCondition::used, PricingGuideType::sold, "used", "sold" },
             Case { PricingCondition::new_, PricingGuideType::stock, "new", "stock" } }) {
        PriceResult result;
        result.setNumber = "10305-1";
        result.condition = c.condition;
        result.guideType = c.type;
        result.avgPrice = dec("349.99");
        result.minPrice = dec("300");
        result.maxPrice = dec("420.5");
        result.quantitySold = 17;
        result.currency = "USD";
        result.providerName = "brickeconomy";
        // The timestamp has a non-zero millisecond part, so the check on lastFetchDate shows the
        // stored date keeps milliseconds exactly.
        result.fetchDate = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
        result.forecasts = { { "2 Years", dec("410.25") }, { "5 Years", dec("520") } };
        result.growthRates = { { "12 Months", dec("-3.5") } };
        result.retailPrice = dec("399.99");
        result.retailPriceCurrency = "USD";

        CachedPriceGuide *g = CachedPriceGuide::make(result, set, *context);
        EXPECT_EQ(g->conditionType(), QString::fromLatin1(c.conditionText));
        EXPECT_EQ(g->guideType(), QString::fromLatin1(c.typeText));
        EXPECT_EQ(g->avgPrice(), dec("349.99"));
        EXPECT_EQ(g->minPrice(), dec("300"));
        EXPECT_EQ(g->maxPrice(), dec("420.5"));
        EXPECT_EQ(g->quantitySold(), 17);
        EXPECT_EQ(g->currency(), QStringLiteral("USD"));
        EXPECT_EQ(g->providerName(), QStringLiteral("brickeconomy"));
        EXPECT_EQ(g->lastFetchDate()->toMSecsSinceEpoch(), 1700000000123);
        EXPECT_EQ(g->catalogSet(), set);
        EXPECT_EQ(g->decodedForecasts(), result.forecasts);
        EXPECT_EQ(g->decodedGrowthRates(), result.growthRates);
        // retailPrice is filled in the result, but make() does not copy it onto the set.
        EXPECT_FALSE(set->retailPrice().has_value()); // the sync decides about the set's facts
    }
    ASSERT_TRUE(context->save().has_value());
    // One guide per loop pass, both linked to the set, gives a count of 2.
    EXPECT_EQ(set->cachedPriceGuides().size(), 2);
}

TEST_F(PriceGuideModelTest, missingValuesStayAbsent)
{
    // A default PriceResult with only a currency set. Its absent prices stay absent rather than
    // becoming zero, and the count reads as 0. Empty forecast and growth lists store no JSON text
    // at all, and the decoders then return empty lists.
    PriceResult result;
    result.currency = "EUR";
    CachedPriceGuide *g = CachedPriceGuide::make(result, set, *context);
    EXPECT_FALSE(g->avgPrice().has_value());
    EXPECT_FALSE(g->minPrice().has_value());
    EXPECT_FALSE(g->maxPrice().has_value());
    EXPECT_EQ(g->quantitySold(), 0);
    EXPECT_FALSE(g->forecastsJSON().has_value());
    EXPECT_FALSE(g->growthRatesJSON().has_value());
    EXPECT_TRUE(g->decodedForecasts().empty());
    EXPECT_TRUE(g->decodedGrowthRates().empty());
}

TEST_F(PriceGuideModelTest, countsOutsideThe32BitRangeAreStoredAtTheNearestBound)
{
    PriceResult result;
    // 2^40 is 1099511627776, above qint32's 2147483647, so make() stores the maximum. The negative
    // case stores the minimum rather than wrapping.
    result.quantitySold = std::int64_t(1) << 40;
    EXPECT_EQ(CachedPriceGuide::make(result, set, *context)->quantitySold(), std::numeric_limits<qint32>::max());
    result.quantitySold = -(std::int64_t(1) << 40);
    EXPECT_EQ(CachedPriceGuide::make(result, set, *context)->quantitySold(), std::numeric_limits<qint32>::min());
}

TEST_F(PriceGuideModelTest, forecastsAreStoredAsAJSONArrayInOrder)
{
    PriceResult result;
    // "2 Years" comes before "1 Year" on purpose: the stored array must keep the given order, not
    // sort by period.
    result.forecasts = { { "2 Years", dec("410.25") }, { "1 Year", dec("380") } };
    CachedPriceGuide *g = CachedPriceGuide::make(result, set, *context);
    const QJsonDocument doc = QJsonDocument::fromJson(g->forecastsJSON()->toUtf8());
    ASSERT_TRUE(doc.isArray());
    ASSERT_EQ(doc.array().size(), 2);
    EXPECT_EQ(doc.array()[0].toObject()[QStringLiteral("period")].toString(), QStringLiteral("2 Years"));
    EXPECT_DOUBLE_EQ(doc.array()[0].toObject()[QStringLiteral("value")].toDouble(), 410.25);
    EXPECT_EQ(doc.array()[1].toObject()[QStringLiteral("period")].toString(), QStringLiteral("1 Year"));
}

TEST_F(PriceGuideModelTest, unreadableListsReadAsEmpty)
{
    // Each text fails in a different way: it is not JSON, it is an object instead of an array, an
    // element lacks "value", or "value" is a string. The fourth text shows that one bad element
    // empties the whole list, even though its first element is readable.
    const char *const texts[] = {
        "not json",
        R"({"period":"2 Years","value":1})",
        R"([{"period":"2 Years"}])",
        R"([{"period":"2 Years","value":1},{"period":"5 Years"}])",
        R"([{"period":"2 Years","value":"1"}])",
    };
    for (const char *text : texts) {
        CachedPriceGuide *g = guide("new", "sold", 0);
        g->setForecastsJSON(QString::fromLatin1(text));
        g->setGrowthRatesJSON(QString::fromLatin1(text));
        EXPECT_TRUE(g->decodedForecasts().empty()) << text;
        EXPECT_TRUE(g->decodedGrowthRates().empty()) << text;
    }
    CachedPriceGuide *readable = guide("new", "sold", 0);
    // Growth rates carry their number under "percent", not "value". This means the texts above
    // could not decode as growth rates in any case, and key order inside the object does not
    // matter.
    readable->setGrowthRatesJSON(QStringLiteral(R"([{"percent":12.5,"period":"12 Months"}])"));
    EXPECT_EQ(readable->decodedGrowthRates(), (std::vector<PriceGrowthRate> { { "12 Months", dec("12.5") } }));
}

TEST_F(PriceGuideModelTest, latestGuideTakesTheStrictlyLaterDate)
{
    // An empty list gives nullptr.
    EXPECT_EQ(CatalogSet::latestPriceGuide({}), nullptr);
    CachedPriceGuide *undated = guide("new", "sold", std::nullopt);
    CachedPriceGuide *undated2 = guide("new", "sold", std::nullopt);
    CachedPriceGuide *older = guide("new", "sold", 5);
    CachedPriceGuide *newer = guide("new", "sold", 1);
    CachedPriceGuide *sameDay = guide("new", "sold", 1);
    sameDay->setLastFetchDate(newer->lastFetchDate());
    // With no dates anywhere, the first guide is kept.
    EXPECT_EQ(CatalogSet::latestPriceGuide({ undated, undated2 }), undated);
    EXPECT_EQ(CatalogSet::latestPriceGuide({ undated, older }), older);
    // A dated guide beats an undated one in either position.
    EXPECT_EQ(CatalogSet::latestPriceGuide({ older, undated }), older);
    // Only a strictly later date replaces the current pick. With {older, newer, sameDay}, newer
    // replaces older and sameDay ties, so newer stays. Reversed, sameDay is first and newer never
    // replaces it.
    EXPECT_EQ(CatalogSet::latestPriceGuide({ older, newer, sameDay }), newer);
    EXPECT_EQ(CatalogSet::latestPriceGuide({ sameDay, newer, older }), sameDay);
}

TEST_F(PriceGuideModelTest, usedGuidePrefersSoldOverRecency)
{
    EXPECT_EQ(set->usedPriceGuide(), nullptr);
    EXPECT_EQ(set->newPriceGuide(), nullptr);
    EXPECT_FALSE(set->usedAveragePrice().has_value());

    CachedPriceGuide *newOld = guide("new", "stock", 30);
    CachedPriceGuide *newRecent = guide("new", "sold", 2, QStringLiteral("brickeconomy"), "250");
    EXPECT_EQ(set->newPriceGuide(), newRecent);
    // With no "used" guide at all, usedPriceGuide falls back to the latest guide of any condition:
    // newRecent, 2 days old, beats newOld at 30 days.
    EXPECT_EQ(set->usedPriceGuide(), newRecent); // only "new" guides: the latest of all
    EXPECT_EQ(set->usedAveragePrice(), dec("250"));

    CachedPriceGuide *usedStock = guide("used", "stock", 0);
    EXPECT_EQ(set->usedPriceGuide(), usedStock);
    // usedAveragePrice reads only the chosen guide's average and does not fall back to another
    // guide that has one.
    EXPECT_FALSE(set->usedAveragePrice().has_value()); // that guide has no average
    CachedPriceGuide *usedSold = guide("used", "sold", 365, QStringLiteral("brickeconomy"), "180");
    // A sold guide a year old beats a stock guide fetched today, so the guide type ranks above
    // recency among used guides.
    EXPECT_EQ(set->usedPriceGuide(), usedSold);
    EXPECT_EQ(set->usedAveragePrice(), dec("180"));
    // "New" with a capital letter is not treated as "new", so the newer guide fetched today does
    // not replace newRecent.
    guide("New", "sold", 0); // conditions compare exactly
    EXPECT_EQ(set->newPriceGuide(), newRecent);
    Q_UNUSED(newOld);
}

TEST_F(PriceGuideModelTest, guidesGroupByProviderInCodePointOrder)
{
    EXPECT_TRUE(set->priceGuidesByProvider().isEmpty());
    CachedPriceGuide *rapidUsed = guide("used", "sold", 1, QStringLiteral("rapidapi"));
    CachedPriceGuide *rapidNew = guide("new", "sold", 1, QStringLiteral("rapidapi"));
    CachedPriceGuide *beStock = guide("new", "stock", 1);
    CachedPriceGuide *beSold = guide("new", "sold", 1);
    CachedPriceGuide *none = guide("used", "sold", 1, std::nullopt);
    CachedPriceGuide *upper = guide("used", "sold", 1, QStringLiteral("Zeta"));

    const auto groups = set->priceGuidesByProvider();
    // There are six guides across four keys: "Zeta", "brickeconomy", "rapidapi" and the nameless
    // guide's "unknown".
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].providerKey, QStringLiteral("Zeta")); // upper case sorts first by code point
    EXPECT_EQ(groups[1].providerKey, QStringLiteral("brickeconomy"));
    // Within a group the order is not insertion order. beStock was inserted before beSold, and
    // rapidUsed before rapidNew, yet both expected lists are reversed.
    EXPECT_EQ(groups[1].guides, (QList<CachedPriceGuide *> { beSold, beStock }));
    EXPECT_EQ(groups[2].providerKey, QStringLiteral("rapidapi"));
    EXPECT_EQ(groups[2].guides, (QList<CachedPriceGuide *> { rapidNew, rapidUsed }));
    EXPECT_EQ(groups[3].providerKey, QStringLiteral("unknown"));
    EXPECT_EQ(groups[3].guides, QList<CachedPriceGuide *> { none });
    // upper is checked only through its group key above.
    Q_UNUSED(upper);
}

TEST_F(PriceGuideModelTest, ownedCopiesOldestFirst)
{
    EXPECT_TRUE(set->ownedCopies().isEmpty());
    QList<BrickSet *> made;
    // made[0] is 3 days old, made[1] is 10 days old and trashed, and made[2] is 1 day old.
    for (int daysAgo : { 3, 10, 1 }) {
        auto *copy = context->insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(now.addDays(-daysAgo));
        copy->setIsTrashed(daysAgo == 10);
        copy->setCatalogSet(set);
        made.append(copy);
    }
    // The expected order, 10, 3, then 1 day old, is oldest first. The trashed copy is still
    // listed.
    EXPECT_EQ(set->ownedCopies(), (QList<BrickSet *> { made[1], made[0], made[2] }));
}

TEST_F(PriceGuideModelTest, availableInstructionsSkipTheNoneMarker)
{
    auto booklet = [&](const char *pdf, std::optional<QString> description) {
        auto *b = context->insert<CachedInstructionURL>();
        b->setPdfURL(QString::fromLatin1(pdf));
        b->setDescriptionText(description);
        b->setCatalogSet(set);
        return b;
    };
    booklet("none", QStringLiteral("Marker"));
    // A booklet whose link is "none" is never offered, so a set with only that marker has no
    // instructions.
    EXPECT_TRUE(set->availableInstructions().isEmpty());
    auto *second = booklet("https://x.example/2.pdf", QStringLiteral("Book 2"));
    auto *first = booklet("https://x.example/1.pdf", QStringLiteral("Book 1"));
    auto *untitled = booklet("https://x.example/0.pdf", std::nullopt);
    // An empty link is not treated as the marker, so this booklet still appears in the list.
    auto *emptyLink = booklet("", QStringLiteral("Book 3"));
    auto *astral = booklet("https://x.example/a.pdf", QString::fromUtf8("\xF0\x9F\x98\x80")); // U+1F600
    auto *bmp = booklet("https://x.example/b.pdf", QString::fromUtf8("\xEF\xBD\x81")); // U+FF41
    // The untitled booklet sorts before all titled ones, and "Book 1" comes before "Book 2"
    // regardless of insertion order. U+FF41 sorts before U+1F600. In UTF-16 the latter begins with
    // a surrogate unit below 0xFF41, so this ordering shows titles compare by code point, not by
    // UTF-16 unit.
    EXPECT_EQ(set->availableInstructions(),
        (QList<CachedInstructionURL *> { untitled, first, second, emptyLink, bmp, astral }));
}

} // namespace
