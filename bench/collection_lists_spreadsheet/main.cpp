// bench_collection_lists_spreadsheet [--copies N ...]
//
// Measures the inventory spreadsheet on stores of 50,000 and 200,000 owned copies (or the counts given) over
// a fifth as many catalog sets (a tenth disposed, a third with a price paid in one of three currencies), each
// in a store file in a temporary folder:
//   open       the spreadsheet's view model made over the view context: the values it shows of every copy
//              not in the trash and of every catalog set, read, ordered, filtered and totalled: the rows ready
//              to paint
//   keystroke  the rows, counts and totals (and the table model brought to them) after one more or one fewer
//              character of a search typed and erased again, under each status filter
//   edit       the rows after a save of one edited copy in another context has merged into the view context
//              (timed once the view context has taken in the fixture's own save)
// Targets at 200,000 copies: a keystroke at most 100 ms, the open at most 400 ms; an edit touches only its
// rows, so it costs far less than the open. Figures are medians (and the slowest) over every keystroke.

#include <Foundation/Settings.h>
#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/CollectionModel.h>
#include <Store/Container.h>
#include <Store/Context.h>
#include <ViewModels/InventoryRows.h>
#include <ViewModels/InventorySpreadsheetViewModel.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Kestrova;
using KestrovaCore::Decimal;

namespace {

constexpr double kKeystrokeTargetMs = 100;
constexpr double kOpenTargetMs = 400;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

void fill(Container &container, int copyCount)
{
    const int setCount = std::max(1, copyCount / 5);
    auto context = container.newBackgroundContext();
    static const char *words[] = { "Castle", "Station", "Falcon", "Harbour", "Village", "Tower", "Express", "Temple" };
    static const char *currencies[] = { "USD", "EUR", "GBP" };
    std::vector<CatalogSet *> sets;
    for (int i = 0; i < setCount; ++i) {
        auto *set = context->insert<CatalogSet>();
        set->setSetNumber(QStringLiteral("%1-%2").arg(1000 + i * 7).arg(1 + i % 3));
        set->setName(
            QStringLiteral("%1 %2 %3").arg(QLatin1String(words[i % 8]), QLatin1String(words[(i / 8) % 8])).arg(i));
        set->setYear(qint16(1980 + i % 45));
        sets.push_back(set);
    }
    for (int i = 0; i < copyCount; ++i) {
        auto *copy = context->insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::fromMSecsSinceEpoch(1500000000000LL + i * 60000LL, Qt::UTC));
        copy->setCatalogSet(sets[size_t((i * 7919) % setCount)]);
        copy->setIsDisposed(i % 10 == 0);
        if (i % 3 == 0) {
            copy->setPricePaid(Decimal::fromParts(1999 + i % 5000, 2));
            copy->setPriceCurrency(QString::fromLatin1(currencies[i % 3]));
        }
        if (i % 10 == 0)
            copy->setDisposalPrice(Decimal(50 + i % 100));
    }
    if (!context->save())
        qFatal("cannot save the collection");
}

// Measures one store of that many copies; true when the targets that apply to it are met.
bool measure(int copyCount, bool checkTargets)
{
    QTemporaryDir dir;
    auto opened = Container::open(CollectionModel::model(), dir.filePath(QStringLiteral("Kestrova.sqlite")));
    if (!dir.isValid() || !opened)
        qFatal("cannot make the store");
    Container &container = **opened;
    fill(container, copyCount);
    // The view context takes in the fixture's save first: the figures below must not include it.
    QCoreApplication::processEvents();
    Settings &settings = Settings::shared();
    settings.setValue(SettingKeys::inventoryStatusFilter.name, InventoryRows::allFilter);

    QElapsedTimer timer;
    timer.start();
    InventorySpreadsheetViewModel viewModel(container.viewContext(), settings);
    const double open = msSince(timer);
    std::printf("inventory spreadsheet over %d copies of %d sets: %d rows\n", copyCount, std::max(1, copyCount / 5),
        viewModel.rowCount());
    if (checkTargets)
        std::printf("  open                %8.2f ms (target <= %.0f ms: %s)\n", open, kOpenTargetMs,
            verdict(open <= kOpenTargetMs));
    else
        std::printf("  open                %8.2f ms\n", open);

    std::vector<double> keystrokes;
    const QString typed = QStringLiteral("castle 10");
    for (const QString &status : { InventoryRows::allFilter, InventoryRows::inStockFilter }) {
        settings.setValue(SettingKeys::inventoryStatusFilter.name, status);
        for (int n = 1; n <= typed.size(); ++n) {
            timer.restart();
            viewModel.setSearchText(typed.left(n));
            keystrokes.push_back(msSince(timer));
        }
        for (int n = int(typed.size()) - 1; n >= 0; --n) {
            timer.restart();
            viewModel.setSearchText(typed.left(n));
            keystrokes.push_back(msSince(timer));
        }
    }
    std::vector<double> sorted = keystrokes;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  keystroke (%zu)      %8.2f ms median, %.2f ms slowest", sorted.size(), sorted[sorted.size() / 2],
        sorted.back());
    if (checkTargets)
        std::printf(" (target <= %.0f ms: %s)", kKeystrokeTargetMs, verdict(sorted.back() <= kKeystrokeTargetMs));
    std::printf("\n");

    // A save elsewhere, merged into the view context: the rows are made again from the fetch.
    settings.setValue(SettingKeys::inventoryStatusFilter.name, InventoryRows::allFilter);
    const ObjectID edited = viewModel.rows().at(100)->id;
    timer.restart();
    container
        .performBackgroundTask([&](Context &background) {
            if (auto *copy = background.existingObject<BrickSet>(edited)) {
                copy->setIsDisposed(!copy->isDisposed());
                (void)background.save();
            }
        })
        .waitForFinished();
    const int before = viewModel.disposedCount();
    while (viewModel.disposedCount() == before && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double edit = msSince(timer);
    std::printf("  edit saved, merged  %8.2f ms (the rows it touches; the open re-reads every copy)\n", edit);
    return !checkTargets || (sorted.back() <= kKeystrokeTargetMs && open <= kOpenTargetMs);
}

} // namespace

int main(int argc, char **argv)
{
    // The settings file goes to a temporary folder: the user's own settings are not touched.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--copies")
            counts.push_back(std::max(1, std::atoi(argv[++i])));
    if (counts.empty())
        counts = { 50000, 200000 };
    bool met = true;
    for (const int copies : counts)
        met = measure(copies, copies >= 200000) && met;
    return met ? 0 : 1;
}
