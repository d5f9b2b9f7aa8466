// "A search with a single result selects it", as the set list's view model decides it: in the catalog
// browser when the results become a single set, in the collection after a new search text.

#include "ViewModelTestSupport.h"

#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/SetListViewModel.h"

#include <gtest/gtest.h>

using Kestrova::BrickSet;
using Kestrova::CatalogSet;
using Kestrova::ObjectID;
using Kestrova::OwnedSetsModel;
using Kestrova::SetListViewModel;
using Kestrova::SidebarItem;
using CatalogSetResult = SetListViewModel::CatalogSetResult;
using Kind = SidebarItem::Kind;
using namespace KestrovaTest;

namespace {

CatalogSetResult result(const char *number)
{
    CatalogSetResult set;
    set.setNum = QString::fromLatin1(number);
    set.name = QStringLiteral("Set ") + set.setNum;
    return set;
}

// What the view model asked to select, in order: a set number, or "none" for a cleared selection.
struct Requests
{
    explicit Requests(SetListViewModel &model)
    {
        QObject::connect(
            &model, &SetListViewModel::searchSelectedCatalogSet, [this](const std::optional<CatalogSetResult> &set) {
                sets << (set ? set->setNum : QStringLiteral("none"));
            });
        QObject::connect(
            &model, &SetListViewModel::searchSelectedOwnedCopy, [this](const ObjectID &copy) { copies << copy; });
    }
    QStringList sets;
    QList<ObjectID> copies;
};

class SearchSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override { clearViewModelSettings(); }
    void TearDown() override { clearViewModelSettings(); }
};

// A search whose results are one set selects it, also right after a search that yielded another single set;
// the same single set again and several results leave the selection alone.
TEST_F(SearchSelectionTest, TheCatalogSelectsEachNewOnlyResult)
{
    const struct
    {
        const char *search;
        std::vector<CatalogSetResult> before, after;
        QStringList expected;
    } cases[] = {
        { "fire", { result("1-1"), result("2-1") }, { result("2-1") }, { "2-1" } },
        { "", { result("1-1"), result("2-1") }, { result("2-1") }, {} }, // no search text: browsing
        { "fire", { result("1-1") }, { result("2-1") }, { "2-1" } }, // one single result after another
        { "fire", {}, { result("2-1") }, { "2-1" } },
        { "fire", { result("1-1") }, { [] {
             CatalogSetResult renamed = result("1-1");
             renamed.name = QStringLiteral("Renamed");
             return renamed;
         }() },
            {} }, // the same set again
        { "fire", { result("1-1"), result("2-1") }, { result("3-1"), result("4-1") }, {} },
        { "", { result("1-1") }, { result("2-1") }, {} },
        { "fire", { result("1-1"), result("2-1") }, {}, { "none" } },
        { "", { result("1-1") }, {}, { "none" } },
        { "fire", { result("1-1") }, { result("1-1"), result("2-1") }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << ", search \"" << c.search << '"');
        SetListViewModel model(testEnvironment());
        model.setSidebarItem(SidebarItem(Kind::catalogAll));
        model.setCatalogResults(c.before);
        model.setSearchText(QString::fromLatin1(c.search));
        model.cancelScheduledCatalogRefresh();
        Requests requests(model);
        model.setCatalogResults(c.after);
        EXPECT_EQ(requests.sets, c.expected);
        EXPECT_TRUE(requests.copies.isEmpty());
    }
}

TEST_F(SearchSelectionTest, TheCollectionSelectsTheOnlyCopyANewSearchLeaves)
{
    auto container = openMemoryStore();
    ASSERT_TRUE(container);
    Kestrova::Context &context = container->viewContext();
    const auto copyOf = [&](const char *number, const char *name) {
        auto *set = context.insert<CatalogSet>();
        set->setSetNumber(QString::fromLatin1(number));
        set->setName(QString::fromLatin1(name));
        auto *copy = context.insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setCatalogSet(set);
        return copy;
    };
    BrickSet *station = copyOf("60215-1", "Fire Station");
    copyOf("60246-1", "Police Station");
    copyOf("10179-1", "Millennium Falcon");
    ASSERT_TRUE(context.save());
    const ObjectID stationID = station->objectID();

    SetListViewModel model(testEnvironment());
    model.setSidebarItem(SidebarItem(Kind::allSets));
    OwnedSetsModel owned(context, model);
    model.setOwnedResults(&owned);
    Requests requests(model);

    const struct
    {
        const char *search;
        bool selects;
    } cases[] = {
        { "station", false }, // two copies
        { "fire", true },
        { "nothing like it", false },
        { "", false }, // every copy
        { "60215", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        requests.copies.clear();
        model.setSearchText(QString::fromLatin1(c.search));
        EXPECT_EQ(requests.copies, c.selects ? QList<ObjectID> { stationID } : QList<ObjectID> {});
    }

    // The catalog browser's searches select nothing in the collection.
    model.setSidebarItem(SidebarItem(Kind::catalogAll));
    requests.copies.clear();
    model.setSearchText(QStringLiteral("fire"));
    model.cancelScheduledCatalogRefresh();
    EXPECT_TRUE(requests.copies.isEmpty());
    EXPECT_TRUE(requests.sets.isEmpty());
}

} // namespace
