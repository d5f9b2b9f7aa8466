/*
 * Fills a store with a large made-up collection, and builds the flat theme list either from gzip
 * CSV dumps or from a made-up tree. buildCollection inserts catalog sets, their price guides,
 * copies and wishes into one background context, then saves them together. flatThemes first reads
 * themes and set tallies into two maps. It then walks each theme's parent links to build its path,
 * drops themes that have no sets, and sorts the rest by path. All values come from loop indices
 * and one fixed instant, so each run gives the same shape.
 */
#include "CollectionListsFixture.h"

#include <KestrovaCore/CSVSyntax.h>
#include <Models/BrickSet.h>
#include <Models/CachedPriceGuide.h>
#include <Models/CatalogSet.h>
#include <Models/WishlistItem.h>
#include <Store/Container.h>
#include <Store/Context.h>

#include <QCollator>
#include <QElapsedTimer>
#include <QHash>
#include <QUuid>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace Kestrova;

namespace CollectionListsBench {

namespace {

// Taken once, so every date the fixture makes is measured from the same instant.
const QDateTime kNow = QDateTime::currentDateTimeUtc();

// An empty string means the file could not be opened or held nothing; callers treat empty as
// missing. The file is read in 64 KiB chunks until gzread returns zero or less.
std::string readGzip(const QString &path)
{
    std::string text;
    gzFile file = gzopen(path.toLocal8Bit().constData(), "rb");
    if (!file)
        return text;
    char buffer[1 << 16];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(read));
    gzclose(file);
    return text;
}

// Short rows give an empty string, and its toLongLong is 0; a theme with no parent field therefore
// becomes a root.
QString field(const std::vector<std::string> &fields, size_t index)
{
    return index < fields.size() ? QString::fromStdString(fields[index]) : QString();
}

} // namespace

Collection buildCollection(Container &container, const CollectionSize &size)
{
    Collection made;
    QElapsedTimer timer;
    timer.start();
    auto context = container.newBackgroundContext();
    std::vector<CatalogSet *> sets;
    sets.reserve(size_t(size.sets));
    for (int i = 0; i < size.sets; ++i) {
        auto *set = context->insert<CatalogSet>();
        set->setSetNumber(QStringLiteral("%1-1").arg(10000 + i));
        // Names are scrambled against the set numbers: with 10,000 sets, i = 2 gives 15838 %
        // 10000, so "Set 5838".
        set->setName(QStringLiteral("Set %1").arg((i * 7919) % size.sets));
        set->setYear(qint16(1980 + i % 45));
        set->setPieceCount(50 + i % 4000);
        set->setThemeName(QStringLiteral("Theme %1").arg(i % 300));
        // When i % 3 == 2, no date is set. When i % 3 == 0, the date is 1 to 2000 days in the
        // past. When i % 3 == 1, it is 1 to 400 days ahead.
        if (i % 3 == 0)
            set->setDateLastAvailable(kNow.addDays(-(i % 2000) - 1));
        else if (i % 3 == 1)
            set->setDateLastAvailable(kNow.addDays(i % 400 + 1));
        // Every tenth set gets no guide; with the defaults that leaves 9,000 sets × 2 = 18,000
        // guides.
        if (i % 10 != 0) {
            for (int g = 0; g < size.guidesPerSet; ++g) {
                auto *guide = context->insert<CachedPriceGuide>();
                guide->setConditionType(g % 2 == 0 ? QStringLiteral("used") : QStringLiteral("new"));
                guide->setGuideType(QStringLiteral("sold"));
                guide->setCurrency(QStringLiteral("USD"));
                guide->setAvgPrice(KestrovaCore::Decimal::parse("49.95").value());
                // When (i + g) % 17 == 0, the guide has no date. Otherwise its age is (i*37 +
                // g*11) mod 1,209,600 s, always under 14 days; for example, i = 1, g = 0 gives 37
                // s.
                if ((i + g) % 17 != 0)
                    guide->setLastFetchDate(kNow.addSecs(-qint64((i * 37 + g * 11) % (14 * 86400))));
                guide->setCatalogSet(set);
                ++made.guides;
            }
        }
        sets.push_back(set);
    }
    for (int i = 0; i < size.copies; ++i) {
        auto *copy = context->insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(kNow.addSecs(-qint64(i) * 600));
        // Copies go round-robin over the sets, so 50,000 over 10,000 gives five each; size.sets
        // must be above zero whenever there are copies.
        copy->setCatalogSet(sets[size_t(i % size.sets)]);
        copy->setIsFavorite(i % 10 == 0);
        copy->setIsTrashed(i % 50 == 0);
        if (i % 7 != 0)
            copy->setAcquisitionType(QStringLiteral("purchased"));
        if (i % 5 != 0)
            copy->setOverallCondition(i % 2 == 0 ? QStringLiteral("new") : QStringLiteral("used"));
    }
    for (int i = 0; i < size.wishes; ++i) {
        auto *wish = context->insert<WishlistItem>();
        wish->setSetNumber(QStringLiteral("%1-1").arg(90000 + i));
        wish->setSetName(QStringLiteral("Wish %1").arg(i));
        wish->setDateAdded(kNow.addSecs(-qint64(i) * 60));
    }
    // One save for everything; on failure the process exits with status 1, so a caller never gets
    // a partly saved fixture.
    const auto saved = context->save();
    if (!saved) {
        std::fprintf(
            stderr, "collection_lists: the fixture could not be saved: %s\n", qPrintable(saved.error().description()));
        std::exit(1);
    }
    made.sets = size.sets;
    made.copies = size.copies;
    made.wishes = size.wishes;
    made.buildMs = double(timer.nsecsElapsed()) / 1e6;
    return made;
}

std::vector<RebrickableCatalog::FlatThemeResult> flatThemes(const QString &dumpsFolder, bool *fromDumps)
{
    using Theme = RebrickableCatalog::FlatThemeResult;
    struct Row
    {
        QString name;
        qint64 parent = 0;
    };
    std::map<qint64, Row> themes;
    struct Sets
    {
        qint64 count = 0, minYear = 0, maxYear = 0;
    };
    QHash<qint64, Sets> sets;

    // With no folder, or either file empty, fromDumps is false and the made-up tree is used
    // instead.
    const std::string themesText = dumpsFolder.isEmpty() ? std::string() : readGzip(dumpsFolder + "/themes.csv.gz");
    const std::string setsText = dumpsFolder.isEmpty() ? std::string() : readGzip(dumpsFolder + "/sets.csv.gz");
    *fromDumps = !themesText.empty() && !setsText.empty();
    if (*fromDumps) {
        const auto themeRecords = KestrovaCore::CSVSyntax::splitRecords(themesText);
        // Record 0 is the header. If a theme id repeats, the later row wins.
        for (size_t i = 1; i < themeRecords.size(); ++i) { // id,name,parent_id
            const auto fields = KestrovaCore::CSVSyntax::splitFields(themeRecords[i]);
            themes[field(fields, 0).toLongLong()] = { field(fields, 1), field(fields, 2).toLongLong() };
        }
        const auto setRecords = KestrovaCore::CSVSyntax::splitRecords(setsText);
        for (size_t i = 1; i < setRecords.size(); ++i) { // set_num,name,year,theme_id,num_parts,img_url
            const auto fields = KestrovaCore::CSVSyntax::splitFields(setRecords[i]);
            const qint64 year = field(fields, 2).toLongLong();
            // The first set of a theme sets both min and max to its year, because count is still
            // 0.
            Sets &s = sets[field(fields, 3).toLongLong()];
            s.minYear = s.count ? std::min(s.minYear, year) : year;
            s.maxYear = s.count ? std::max(s.maxYear, year) : year;
            ++s.count;
        }
    } else {
        // 40 roots, each with 5 children with 2 grandchildren: 480 themes, every one with sets.
        static const char *const words[] = { "Town", "Space", "Castle", "Technic", "Trains", "Pirates", "Star", "City",
            "Creator", "Ideas", "Harbor", "Police", "Fire", "Racers", "Classic", "Expert" };
        qint64 id = 1;
        for (int r = 0; r < 40; ++r) {
            const qint64 root = id++;
            themes[root] = { QStringLiteral("%1 %2").arg(QLatin1String(words[r % 16])).arg(r), 0 };
            for (int c = 0; c < 5; ++c) {
                const qint64 child = id++;
                themes[child] = { QStringLiteral("%1 Line %2").arg(QLatin1String(words[(r + c) % 16])).arg(c), root };
                for (int g = 0; g < 2; ++g)
                    themes[id++]
                        = { QStringLiteral("%1 Series %2").arg(QLatin1String(words[(r + c + g) % 16])).arg(g), child };
            }
        }
        // Every made-up theme gets 5 to 44 sets; for example, id 1 gets 6 sets, years 1961 to
        // 1991.
        for (const auto &[themeID, row] : themes)
            sets[themeID] = { 5 + themeID % 40, 1960 + themeID % 50, 1990 + themeID % 35 };
    }

    std::vector<Theme> flat;
    for (const auto &[themeID, row] : themes) {
        const auto found = sets.constFind(themeID);
        // Sets whose theme id is not in the themes map never appear, since only themes are
        // iterated.
        if (found == sets.constEnd() || found->count == 0)
            continue;
        QStringList path = { row.name };
        for (qint64 parent = row.parent; parent && themes.count(parent) && path.size() < 20;
             parent = themes[parent].parent)
            path.prepend(themes[parent].name);
        flat.push_back(
            { themeID, row.name, path.join(QStringLiteral(" > ")), found->count, found->minYear, found->maxYear });
    }
    // The comparison ignores case, so "town" and "Town" paths sort together.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(flat.begin(), flat.end(), [&](const Theme &a, const Theme &b) { return collator(a.path, b.path); });
    return flat;
}

} // namespace CollectionListsBench
