// Measures the inventory spreadsheet on a store of 50,000 owned copies over 10,000 catalog sets (a tenth
// disposed, a third with a price paid in one of three currencies), in a store file in a temporary folder:
//   open       the spreadsheet's view model made over the view context: the fetch of every copy not in the
//              trash and what the rows read of each copy
//   keystroke  the rows, counts and totals (and the table model brought to them) after one more or one fewer
//              character of a search typed and erased again, under each status filter
//   store      the rows after a save of one edited copy in another context has merged into the view context,
//              and of that the spreadsheet's own part (taking every copy's entry again, ordering, filtering)
// Target: a keystroke under 100 ms. Figures are medians (and the slowest) over every keystroke.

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
#include <vector>

using namespace Kestrova;
using KestrovaCore::Decimal;

namespace {

constexpr int kSets = 10000;
constexpr int kCopies = 50000;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void fill(Container &container)
{
    auto context = container.newBackgroundContext();
    static const char *words[] = { "Castle", "Station", "Falcon", "Harbour", "Village", "Tower", "Express", "Temple" };
    static const char *currencies[] = { "USD", "EUR", "GBP" };
    std::vector<CatalogSet *> sets;
    for (int i = 0; i < kSets; ++i) {
        auto *set = context->insert<CatalogSet>();
        set->setSetNumber(QStringLiteral("%1-%2").arg(1000 + i * 7).arg(1 + i % 3));
        set->setName(
            QStringLiteral("%1 %2 %3").arg(QLatin1String(words[i % 8]), QLatin1String(words[(i / 8) % 8])).arg(i));
        set->setYear(qint16(1980 + i % 45));
        sets.push_back(set);
    }
    for (int i = 0; i < kCopies; ++i) {
        auto *copy = context->insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::fromMSecsSinceEpoch(1500000000000LL + i * 60000LL, Qt::UTC));
        copy->setCatalogSet(sets[size_t((i * 7919) % kSets)]);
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

} // namespace

int main(int argc, char **argv)
{
    // The settings file goes to the temporary folder too: the user's own settings are not touched.
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    auto opened = Container::open(CollectionModel::model(), dir.filePath(QStringLiteral("Kestrova.sqlite")));
    if (!dir.isValid() || !opened)
        qFatal("cannot make the store");
    Container &container = **opened;
    fill(container);
    Settings &settings = Settings::shared();
    settings.setValue(SettingKeys::inventoryStatusFilter.name, InventoryRows::allFilter);

    QElapsedTimer timer;
    timer.start();
    InventorySpreadsheetViewModel viewModel(container.viewContext(), settings);
    const double open = msSince(timer);
    std::printf("inventory spreadsheet over %d copies of %d sets: %d rows\n", kCopies, kSets, viewModel.rowCount());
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
    std::printf("  keystroke (%zu)      %8.2f ms median, %.2f ms slowest (target < 100 ms)\n", sorted.size(),
        sorted[sorted.size() / 2], sorted.back());

    // A save elsewhere, merged into the view context: the rows are made again from the fetch.
    settings.setValue(SettingKeys::inventoryStatusFilter.name, InventoryRows::allFilter);
    const ObjectID edited = viewModel.rows().at(100)->objectID();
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
    std::printf("  store save merged   %8.2f ms\n", msSince(timer));

    // Of that: what the spreadsheet's own part costs, taking every copy's entry again and filtering.
    {
        InventoryRows::Filter none { InventoryRows::allFilter, {}, {}, {} };
        timer.restart();
        QList<BrickSet *> all = viewModel.rows();
        [[maybe_unused]] const auto rows = InventoryRows::rows(all, none);
        std::printf("  rows made afresh    %8.2f ms (what every store change costs the spreadsheet)\n", msSince(timer));
    }
    return sorted.back() < 100 ? 0 : 1;
}
