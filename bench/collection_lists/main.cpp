// The lists of a large collection, measured over a store file in a temporary profile:
//   counts    the sidebar's counts of every smart list after a save: an edit saved in the window's own
//             context (the counts follow its change notice), and a save of another context (a copy trashed,
//             a price guide added), from the end of the save until the counts have followed the merge
//   themes    the theme browser's filter for each keystroke of a few searches (the list narrowed and the
//             table's model replaced), over the catalog's theme list
// Targets: counts after a save under 30 ms; the theme filter under 10 ms. Each figure is the median (and the
// largest) of its runs. The fixture: 50,000 copies over 10,000 sets, 18,000 price guides, 500 wishes.

#include "CollectionListsFixture.h"

#include <Foundation/NotificationCenter.h>
#include <Foundation/Settings.h>
#include <Models/BrickSet.h>
#include <Models/CachedPriceGuide.h>
#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Store/Container.h>
#include <Store/Context.h>
#include <Store/KeyPath.h>
#include <ViewModels/SidebarCountsViewModel.h>
#include <ViewModels/SidebarViewModel.h>
#include <ViewModels/ThemeBrowserViewModel.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Kestrova;

namespace {

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void print(const char *what, std::vector<double> values, const char *target)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-44s median %7.2f ms   max %7.2f ms   (%zu runs; target %s)\n", what, values[values.size() / 2],
        values.back(), values.size(), target);
}

QString dumpsFolder()
{
    const QByteArray env = qgetenv("KESTROVA_DATA_DIR");
    return env.isEmpty() ? QStringLiteral(COLLECTION_LISTS_DATA_DIR) : QString::fromLocal8Bit(env);
}

// Runs queued calls until the condition holds (at most 10 s).
bool runUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir profile;
    if (!profile.isValid())
        return 1;
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(name, profile.filePath(QString::fromLatin1(name)).toLocal8Bit());
    QCoreApplication app(argc, argv);

    auto opened = Container::open(CollectionModel::model(), profile.filePath(QStringLiteral("Kestrova.sqlite")));
    if (!opened) {
        std::fprintf(stderr, "collection_lists: cannot open the store\n");
        return 1;
    }
    Container &container = **opened;
    const CollectionListsBench::Collection fixture = CollectionListsBench::buildCollection(container);
    std::printf("collection_lists: %d copies over %d sets, %d price guides, %d wishes (built and saved in %.0f ms)\n",
        fixture.copies, fixture.sets, fixture.guides, fixture.wishes, fixture.buildMs);

    Context &view = container.viewContext();
    // The fixture's save reaches the view context as a queued merge: let it arrive before anything is timed.
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    SidebarCountsViewModel counts(view);
    std::printf("  %-44s %7.0f ms (once per window)\n", "counts: first read of the store", msSince(timer));
    std::printf("  counts: all %d, favorites %d, unknown acquisition %d, unknown condition %d, retired %d,\n",
        counts.count(SidebarItem::Kind::allSets), counts.count(SidebarItem::Kind::favorites),
        counts.count(SidebarItem::Kind::unknownAcquisition), counts.count(SidebarItem::Kind::unknownCondition),
        counts.count(SidebarItem::Kind::retired));
    std::printf("          no pricing %d, outdated %d, wishlist %d, trash %d\n",
        counts.count(SidebarItem::Kind::noPricing), counts.count(SidebarItem::Kind::outdatedPricing),
        counts.count(SidebarItem::Kind::wishlist), counts.count(SidebarItem::Kind::trash));

    auto copies = view.fetch<BrickSet>(BrickSet::fetchRequest());
    if (!copies || copies->isEmpty())
        return 1;
    constexpr int kRuns = 25;

    // An edit in the view context: its change notice reaches the counts; then it is saved.
    std::vector<double> local, localSave;
    for (int run = 0; run < kRuns; ++run) {
        BrickSet *copy = (*copies)[(run * 7919) % copies->size()];
        copy->setIsFavorite(!copy->isFavorite());
        QElapsedTimer following;
        following.start();
        view.processPendingChanges();
        local.push_back(msSince(following));
        QElapsedTimer saving;
        saving.start();
        if (!view.save()) {
            std::fprintf(stderr, "collection_lists: save failed\n");
            return 1;
        }
        localSave.push_back(msSince(saving));
    }

    // Saves of another context, merged into the view context: a copy trashed, a price guide added.
    std::vector<double> trashed, priced;
    for (int run = 0; run < kRuns; ++run) {
        auto background = container.newBackgroundContext();
        const int before = counts.count(SidebarItem::Kind::trash);
        auto *copy = background->existingObject<BrickSet>((*copies)[(run * 104729 + 13) % copies->size()]->objectID());
        if (!copy || copy->isTrashed())
            continue;
        copy->setIsTrashed(true);
        if (!background->save())
            return 1;
        QElapsedTimer following;
        following.start();
        if (!runUntil([&] { return counts.count(SidebarItem::Kind::trash) == before + 1; })) {
            std::fprintf(stderr, "collection_lists: the counts did not follow a merged save\n");
            return 1;
        }
        trashed.push_back(msSince(following));
        if (qEnvironmentVariableIsSet("COLLECTION_LISTS_VERBOSE"))
            std::printf("    trashed run %d: %.2f ms\n", run, trashed.back());
    }
    FetchRequest unpriced = CatalogSet::fetchRequest();
    unpriced.setPredicate(Kestrova::count(QStringLiteral("cachedPriceGuides")) == 0
        && any(QStringLiteral("brickSets.isTrashed")) == false);
    const auto reader = container.newBackgroundContext();
    auto unpricedSets = reader->fetch(unpriced);
    for (int run = 0; unpricedSets && run < kRuns && run < unpricedSets->size(); ++run) {
        auto background = container.newBackgroundContext();
        const int before = counts.count(SidebarItem::Kind::noPricing);
        auto *set = background->existingObject<CatalogSet>((*unpricedSets)[run]->objectID());
        auto *guide = background->insert<CachedPriceGuide>();
        guide->setConditionType(QStringLiteral("used"));
        guide->setGuideType(QStringLiteral("sold"));
        guide->setLastFetchDate(QDateTime::currentDateTimeUtc());
        guide->setCatalogSet(set);
        if (!background->save())
            return 1;
        QElapsedTimer following;
        following.start();
        if (!runUntil([&] { return counts.count(SidebarItem::Kind::noPricing) != before; }))
            return 1;
        priced.push_back(msSince(following));
    }
    print("counts after an edit here", local, "< 30 ms");
    print("  its save (not the counts)", localSave, "-");
    print("counts after a copy trashed elsewhere", trashed, "< 30 ms");
    if (!priced.empty())
        print("counts after a price guide added elsewhere", priced, "< 30 ms");

    // The theme browser's filter.
    bool fromDumps = false;
    const auto themes = CollectionListsBench::flatThemes(dumpsFolder(), &fromDumps);
    QThreadPool catalogPool;
    const ViewModelEnvironment environment { Settings::shared(), NotificationCenter::shared(),
        [] { return std::shared_ptr<RebrickableCatalog>(); }, catalogPool };
    SidebarViewModel sidebar(nullptr, environment);
    ThemeBrowserViewModel browser(sidebar, environment);
    browser.setThemes(themes);
    std::printf("themes: %zu with sets of their own (%s)\n", themes.size(),
        fromDumps ? "from the catalogue dumps" : "made up; the dumps were not found");
    std::vector<double> keystrokes;
    size_t kept = 0;
    for (const QString &search : { QStringLiteral("star wars 2015"), QStringLiteral("town train"),
             QStringLiteral("1999 castle"), QStringLiteral("technic"), QStringLiteral("ninjago 2024") }) {
        browser.setSearchText(QString());
        for (qsizetype length = 1; length <= search.size(); ++length) {
            QElapsedTimer keystroke;
            keystroke.start();
            browser.setSearchText(search.left(length));
            keystrokes.push_back(msSince(keystroke));
            kept = browser.filteredThemes().size();
        }
    }
    print("theme filter per keystroke", keystrokes, "< 10 ms");
    std::printf("  (the last search kept %zu themes)\n", kept);
    return 0;
}
