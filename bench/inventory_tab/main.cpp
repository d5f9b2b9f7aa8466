// inventory_tab_bench [--switches N]
//
// Over a collection store file in a temporary folder: 5,000 owned copies of 4,999 sets, and one set with a
// 1,000-line parts inventory owned twice, each copy with a count for every line. Shows that set's inventory
// tab offscreen and measures:
//   1. the tab built and painted with its first copy's editor;
//   2. switching between the two copies (N times, default 200): from the list selection to the editor painted
//      with the other copy (the waiting edit of the copy left is stored first when there is one: half the
//      switches follow an edit).
// Target: a switch under 16 ms.

#include "Foundation/Settings.h"
#include "KestrovaApp.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/CatalogSetPart.h"
#include "Models/CollectionModel.h"
#include "Models/PartInventoryEntry.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "ViewModels/InventoryViewModel.h"
#include "Views/Detail/Inventory/InventoryEditor.h"
#include "Views/Detail/Inventory/InventoryTab.h"

#include <KestrovaCore/ConditionVocabulary.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Kestrova;

namespace {

// The 4,998 filler copies, each on a set of its own, and the two copies of the measured set make
// up these 5,000 copies over 4,999 sets.
constexpr int kCopies = 5000;
constexpr int kLines = 1000;

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes the samples by value, so sorting leaves the caller's vector in its order.
void printFigures(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // Picks the sample at index floor(q × n), clamped to the last one: with 100 samples, 0.95
    // gives index 95 and 0.5 gives index 50.
    const auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size())))]; };
    std::printf("%-44s n=%-4zu median %7.2f ms   p95 %7.2f ms   max %7.2f ms\n", what, times.size(), at(0.5), at(0.95),
        times.back());
}

// Keeps the event loop running, in slices of at most 5 ms, until the deadline passes, so timers
// such as the tab's editor delay can fire meanwhile.
void wait(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Three passes, so that events posted while the previous pass was handled are handled as well.
void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The copies of the measured set.
std::pair<ObjectID, ObjectID> fillStore(Container &container)
{
    // Everything goes into the view context and is saved once at the end.
    Context &context = container.viewContext();
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    for (int i = 0; i < kCopies - 2; ++i) {
        auto *set = context.insert<CatalogSet>();
        set->setSetNumber(QStringLiteral("%1-1").arg(10000 + i));
        set->setName(QStringLiteral("Set %1").arg(i));
        auto *copy = context.insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(start.addSecs(i));
        copy->setCatalogSet(set);
        copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
    }
    auto *set = context.insert<CatalogSet>();
    set->setSetNumber(QStringLiteral("75192-1"));
    set->setName(QStringLiteral("Millennium Falcon"));
    set->setPartsSyncDate(QDateTime::currentDateTimeUtc()); // its lines are known: the rows count them
    QList<CatalogSetPart *> lines;
    for (int i = 0; i < kLines; ++i) {
        auto *line = context.insert<CatalogSetPart>();
        line->setCatalogSet(set);
        line->setQuantity(1 + i % 7);
        line->setIsSpare(i % 50 == 0);
        lines.append(line);
    }
    BrickSet *copies[2];
    for (int c = 0; c < 2; ++c) {
        auto *copy = context.insert<BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(start.addDays(c));
        copy->setCatalogSet(set);
        copy->setAcquisitionTypeValue(
            c ? KestrovaCore::AcquisitionType::gift : KestrovaCore::AcquisitionType::purchased);
        copy->setNotes(QStringLiteral("copy %1").arg(c + 1));
        for (CatalogSetPart *line : lines) {
            auto *entry = context.insert<PartInventoryEntry>();
            entry->setBrickSet(copy);
            entry->setCatalogSetPart(line);
            // The first copy counts one fewer of every line and the second counts the full
            // quantity, so the two editors show different counts: a line of quantity 3 is counted
            // 2 and 3.
            entry->setQuantityOwned(c ? line->quantity() : line->quantity() - 1);
        }
        copies[c] = copy;
    }
    if (auto saved = context.save(); !saved) {
        std::fprintf(stderr, "the store could not be filled: %s\n", qPrintable(saved.error().userText()));
        std::exit(1);
    }
    // The IDs are read after the save, so they name the stored objects; the pair is the first
    // copy, then the second.
    return { copies[0]->objectID(), copies[1]->objectID() };
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the QApplication is made, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int switches = 200;
    // The count has a floor of 2, so both the plain and the after-edit lists get at least one
    // sample.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--switches") == 0)
            switches = std::max(2, std::atoi(argv[i + 1]));
    // The settings and data folders point into the temporary folder, so the user's own files are
    // left alone.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    KestrovaApp::installTranslations();
    Settings settings(home.filePath(QStringLiteral("settings.ini")));

    auto opened = Container::open(CollectionModel::model(), home.filePath(QStringLiteral("Kestrova.sqlite")));
    if (!opened) {
        std::fprintf(stderr, "the store could not be opened: %s\n", qPrintable(opened.error().userText()));
        return 1;
    }
    Container &container = **opened;
    QElapsedTimer fill;
    fill.start();
    const auto [first, second] = fillStore(container);
    std::printf("store of %d copies, one set of %d lines counted twice, filled in %.0f ms\n", kCopies, kLines,
        milliseconds(fill));

    std::vector<double> firstPaint;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Each round builds a new tab, so every sample includes construction.
        InventoryTab tab(std::make_unique<InventoryViewModel>(container, settings, second));
        tab.resize(1000, 720);
        tab.show();
        wait(InventoryTab::editorDelayMs + 10);
        tab.repaint();
        processEvents();
        // The wait for the editor delay, plus 10 ms, is taken off, so the figure keeps only the
        // work of building and painting.
        firstPaint.push_back(milliseconds(timer) - InventoryTab::editorDelayMs - 10);
    }

    InventoryTab tab(std::make_unique<InventoryViewModel>(container, settings, second));
    tab.resize(1000, 720);
    tab.show();
    wait(InventoryTab::editorDelayMs + 20);
    processEvents();
    QListView *list = tab.listView();
    std::vector<double> plain;
    std::vector<double> afterEdit;
    for (int i = 0; i < switches; ++i) {
        // On odd switches an "x" is typed into the notes first, so the switch has a waiting edit
        // to store.
        const bool edit = i % 2 == 1;
        if (edit)
            tab.editor()->notesEdit()->insertPlainText(QStringLiteral("x"));
        // The row alternates: switch 0 selects row 1, switch 1 selects row 0, and so on.
        const int row = (i + 1) % 2;
        QElapsedTimer timer;
        timer.start();
        // The timed span covers the selection change and a synchronous repaint; events still
        // queued are handled after the timer is read.
        list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
        tab.repaint();
        const double ms = milliseconds(timer);
        (edit ? afterEdit : plain).push_back(ms);
        const ObjectID expected = row == 0 ? first : second;
        // Checks that the editor now holds the copy for that row, so a switch that did not happen
        // is not counted as a fast one.
        if (tab.viewModel().editor().copyID() != expected) {
            std::fprintf(stderr, "the switch to row %d did not reach the editor\n", row);
            return 1;
        }
        processEvents();
    }
    printFigures("tab built and painted (first copy's editor)", firstPaint);
    printFigures("switch between the copies", plain);
    printFigures("switch right after an edit (edit stored)", afterEdit);
    std::printf("target: a switch under 16 ms\n");
    return 0;
}
