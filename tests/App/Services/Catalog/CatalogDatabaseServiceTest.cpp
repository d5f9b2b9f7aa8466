#include "Services/Catalog/CatalogDatabaseService.h"
#include "CatalogDumps.h"
#include "CatalogFixture.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Settings.h"
#include "QtPrinters.h"
#include "Services/Catalog/RebrickableCatalog.h"
#include "TestSupport.h"

#include "Ostrande/UpdateLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

using Kestrova::CatalogDatabaseService;
using Kestrova::NotificationCenter;
using Kestrova::RebrickableCatalog;
using Kestrova::Settings;
namespace SettingKeys = Kestrova::SettingKeys;
using State = CatalogDatabaseService::State;
using namespace KestrovaTest;
namespace fs = std::filesystem;

namespace {

const char *const kLastModified = "Wed, 01 Apr 2026 04:10:12 GMT";

// Spins the event loop until `done` holds or 30 s have passed.
template <typename Predicate> bool waitFor(Predicate done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

int countOf(const std::vector<std::string> &requests, const std::string &request)
{
    return static_cast<int>(std::count(requests.begin(), requests.end(), request));
}

class CatalogDatabaseServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test gets its own application folder.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        source.setLastModified(std::string(kLastModified));
        source.start();
        settings.setValue(SettingKeys::catalogHost, QString::fromStdString(source.host()));
        service = makeService(settings);
        QObject::connect(service.get(), &CatalogDatabaseService::stateChanged,
            [this](const State &state) { states.push_back(state); });
    }

    void TearDown() override { service.reset(); }

    // A service over `serviceSettings`, the test's notification centre and its catalog slot.
    std::unique_ptr<CatalogDatabaseService> makeService(Settings &serviceSettings)
    {
        return std::make_unique<CatalogDatabaseService>(serviceSettings, notifications,
            CatalogDatabaseService::CatalogSlot { [this] { return catalogSlot; },
                [this](std::shared_ptr<RebrickableCatalog> catalog) { catalogSlot = std::move(catalog); } });
    }

    fs::path support() const { return fs::path(service->supportDirectory().toStdString()); }
    fs::path livePath() const { return support() / "rebrickable.sqlite"; }

    // A live catalog from an earlier build, to check that failures leave it alone.
    // Its ten sets are twice the served dump's five: a rebuild loses no more than half.
    std::string installLiveCatalog()
    {
        const fs::path made = makeCatalogFile(
            support(), std::string(kSmallCatalogRows) + "DELETE FROM sets WHERE set_num = '21309-1';");
        EXPECT_EQ(made, livePath());
        return readFile(livePath());
    }

    bool runUpdate()
    {
        QSignalSpy finished(service.get(), &CatalogDatabaseService::updateFinished);
        service->startUpdate();
        return waitFor([&] { return finished.count() > 0; });
    }

    void expectNoLeftovers() const
    {
        EXPECT_FALSE(fs::exists(support() / "rebrickable.sqlite.building"));
        EXPECT_FALSE(fs::exists(support() / "RebrickableCSV"));
    }

    void expectProgressNeverDecreases() const
    {
        double last = 0;
        for (const State &s : states) {
            if (!s.isWorking())
                continue;
            EXPECT_GE(s.progress, last) << s.status.toStdString();
            last = s.progress;
        }
    }

    TempDir home;
    // The test's own settings, notification centre and catalog slot.
    Settings settings { QString::fromStdString((home.path() / "Kestrova.conf").string()) };
    NotificationCenter notifications;
    std::shared_ptr<RebrickableCatalog> catalogSlot;
    DumpSource source;
    std::unique_ptr<CatalogDatabaseService> service;
    std::vector<State> states;
};

TEST_F(CatalogDatabaseServiceTest, FirstBuildDownloadsBuildsAndAnnounces)
{
    QSignalSpy announced(&notifications, &Kestrova::NotificationCenter::catalogDatabaseDidUpdate);
    ASSERT_TRUE(runUpdate());

    EXPECT_EQ(service->state(), State::completed());
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), State::working("Downloading themes.csv...", 0)) << "no check before the first build";
    // Each case calls makePrivateFolder and then reads the mode of each listed path. Folders it
    // makes come out 0700. An existing folder keeps its mode and still counts as made. A path
    // through ".." gives the folder it names. A plain file in the way gives false, and nothing is
    // made beneath it.
    EXPECT_NE(std::find(states.begin(), states.end(), State::working("Done", 1.0)), states.end());
    expectProgressNeverDecreases();

    // Twelve GETs in table order, then one HEAD for the Last-Modified value.
    const auto requests = source.requests();
    ASSERT_EQ(requests.size(), 13u);
    EXPECT_EQ(requests.front(), "GET themes");
    EXPECT_EQ(requests.back(), "HEAD sets");

    EXPECT_EQ(settings.string(SettingKeys::catalogLastModifiedHeader.name), QString(kLastModified));
    ASSERT_TRUE(service->lastBuildDate());
    EXPECT_LE(service->lastBuildDate()->secsTo(QDateTime::currentDateTimeUtc()), 60);
    ASSERT_TRUE(service->databaseFileSize());
    EXPECT_GT(*service->databaseFileSize(), 0);

    const auto catalog = catalogSlot;
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->countSets(), 5);
    EXPECT_EQ(catalog->path(), QString::fromStdString(livePath().string()));
    EXPECT_EQ(announced.count(), 1);
    expectNoLeftovers();
}

TEST_F(CatalogDatabaseServiceTest, RebuildWithAStoredValueChecksFirstAndStillRebuilds)
{
    settings.setValue(SettingKeys::catalogLastModifiedHeader.name, QString(kLastModified));
    const std::string before = installLiveCatalog();
    ASSERT_TRUE(runUpdate());

    EXPECT_EQ(service->state(), State::completed());
    EXPECT_EQ(states.front(), State::working("Checking for updates...", 0));
    const auto requests = source.requests();
    EXPECT_EQ(requests.front(), "HEAD sets");
    EXPECT_EQ(countOf(requests, "HEAD sets"), 1) << "the value from the first check is kept";
    EXPECT_EQ(countOf(requests, "GET inventory_parts"), 1);
    EXPECT_NE(readFile(livePath()), before) << "the new build replaced the live file";
    EXPECT_EQ(catalogSlot->countSets(), 5);
    expectProgressNeverDecreases();
}

struct FailureCase
{
    const char *name;
    std::function<void(DumpSource &)> arrange;
    std::function<void(const QString &message)> checkMessage;
    bool checkStillAnswers = true; // a later update check reaches the source
};

// Answers a table's requests with `body` and status 200.
std::function<void(DumpSource &)> serving(const std::string &table, std::string body)
{
    return [table, body](DumpSource &s) {
        s.answer(table, [body](const httplib::Request &, httplib::Response &r) { r.set_content(body, "text/html"); });
    };
}

std::function<void(const QString &)> says(QString expected)
{
    return [expected](const QString &m) { EXPECT_EQ(m, expected); };
}

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class CatalogDatabaseServiceFailure : public CatalogDatabaseServiceTest,
                                      public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CatalogDatabaseServiceFailure, LeavesTheLiveCatalogAndSettingsUntouched)
{
    settings.setValue(SettingKeys::catalogLastModifiedHeader.name, QStringLiteral("older"));
    const QDateTime builtBefore = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    settings.setValue(SettingKeys::catalogLastBuildDate.name, builtBefore);
    const std::string before = installLiveCatalog();
    catalogSlot = RebrickableCatalog::loadCatalog();
    const auto liveHandle = catalogSlot;
    GetParam().arrange(source);

    service->setDownloadDeadline(std::chrono::seconds(2));

    ASSERT_TRUE(runUpdate());

    ASSERT_EQ(service->state().kind, State::Kind::failed);
    GetParam().checkMessage(service->state().message);
    EXPECT_EQ(readFile(livePath()), before) << "the live file is byte-identical";
    EXPECT_EQ(settings.string(SettingKeys::catalogLastModifiedHeader.name), QStringLiteral("older"));
    EXPECT_EQ(service->lastBuildDate(), builtBefore);
    EXPECT_EQ(catalogSlot, liveHandle) << "the reader keeps the live catalog";
    expectNoLeftovers();

    // The stored value still differs from the source's: the next check tries again.
    if (GetParam().checkStillAnswers) {
        std::optional<bool> hasUpdates;
        service->checkForUpdates(
            nullptr, [&](const CatalogDatabaseService::UpdateCheck &check) { hasUpdates = check.hasUpdates; });
        ASSERT_TRUE(waitFor([&] { return hasUpdates.has_value(); }));
        EXPECT_TRUE(*hasUpdates);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, CatalogDatabaseServiceFailure,
    ::testing::Values(
        FailureCase { "HttpError",
            [](DumpSource &s) {
                s.answer("parts", [](const httplib::Request &, httplib::Response &r) { r.status = 503; });
            },
            [](const QString &m) { EXPECT_EQ(m, QStringLiteral("Failed to download parts.csv.gz: HTTP 503")); } },
        FailureCase { "CorruptGzip",
            [](DumpSource &s) {
                s.answer("sets", [](const httplib::Request &, httplib::Response &r) {
                    const std::string whole = gzip(dumpCSV("sets", defaultDumps().at("sets")));
                    r.set_content(whole.substr(0, whole.size() / 2), "application/gzip");
                });
            },
            [](const QString &m) {
                EXPECT_TRUE(m.startsWith(QStringLiteral("Failed to decompress"))) << m.toStdString();
            } },
        FailureCase { "NoSets", [](DumpSource &s) { s.setLines("sets", ""); },
            says(QStringLiteral("Invalid catalogue dump sets.csv: it holds no rows")) },
        FailureCase { "HtmlWith200", serving("themes", "<!DOCTYPE html><html><body>Down for maintenance</body></html>"),
            says(QStringLiteral("Invalid catalogue dump themes.csv.gz: the download is not gzip data")) },
        FailureCase { "EmptyBody", serving("inventory_parts", ""),
            says(QStringLiteral("Invalid catalogue dump inventory_parts.csv.gz: the download is not gzip data")) },
        FailureCase { "ReorderedHeader",
            serving("minifigs", gzip("fig_num,num_parts,name,img_url\r\nfig-000001,4,Castle Knight,\r\n")),
            says(QStringLiteral("Invalid catalogue dump minifigs.csv: its header names the columns "
                                "\"fig_num,num_parts,name,img_url\", not \"fig_num,name,num_parts,img_url\"")) },
        FailureCase { "InsertedColumn",
            serving("inventories", gzip("id,version,is_latest,set_num\r\n1,1,t,21166-1\r\n")),
            says(QStringLiteral("Invalid catalogue dump inventories.csv: its header names the columns "
                                "\"id,version,is_latest,set_num\", not \"id,version,set_num\"")) },
        FailureCase { "OpenQuote",
            [](DumpSource &s) {
                s.setLines("parts",
                    defaultDumps().at("parts")
                        + "3003,\"Brick 2 x 2,11,Plastic\r\n"
                          "3004,Brick 1 x 2,11,Plastic\r\n");
            },
            says(QStringLiteral("Invalid catalogue dump parts.csv: a quoted field is still open at the end of "
                                "the file")) },
        FailureCase { "TrickleOverTheDeadline",
            [](DumpSource &s) {
                s.answer("colors", [](const httplib::Request &, httplib::Response &r) {
                    r.set_content_provider(100000, "application/gzip", [](size_t, size_t, httplib::DataSink &sink) {
                        for (int i = 0; i < 16; ++i) {
                            if (!sink.write("\x1f", 1))
                                return false;
                            std::this_thread::sleep_for(std::chrono::milliseconds(500));
                        }
                        return false;
                    });
                });
            },
            says(QStringLiteral("Failed to download colors.csv.gz: the downloads did not finish within 2 "
                                "seconds")) },
        FailureCase { "SetsLostMoreThanHalf",
            [](DumpSource &s) {
                const std::string sets = defaultDumps().at("sets");
                s.setLines("sets", sets.substr(0, sets.find("6080-1")));
            },
            says(QStringLiteral("Invalid catalogue dump sets.csv: it holds 2 rows, less than half of the 10 rows of "
                                "the previous catalog")) },
        FailureCase { "CheckFails",
            [](DumpSource &s) {
                s.answer("sets", [](const httplib::Request &q, httplib::Response &r) { r.status = 500; });
            },
            [](const QString &m) { EXPECT_FALSE(m.isEmpty()); }, false }),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(CatalogDatabaseServiceTest, AnUpdateAlreadyRunningElsewhereIsReportedAndLeftAlone)
{
    const std::string before = installLiveCatalog();
    // Another instance (or a catalog tool) holds the folder and has files in it.
    const fs::path csv = support() / "RebrickableCSV";
    fs::create_directories(csv);
    writeFile(csv / "themes.csv", "the other update's download");
    writeFile(support() / "rebrickable.sqlite.building", "the other update's build");
    auto lock = Ostrande::UpdateLock::tryAcquire(csv);
    ASSERT_TRUE(lock) << lock.error().description();
    std::optional<Ostrande::UpdateLock> held(std::move(*lock));

    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(service->state(),
        State::failed(QString::fromStdString("Cannot update " + csv.string() + ": an update is already running")));
    EXPECT_EQ(readFile(livePath()), before);
    EXPECT_EQ(readFile(csv / "themes.csv"), "the other update's download");
    EXPECT_EQ(readFile(support() / "rebrickable.sqlite.building"), "the other update's build");
    EXPECT_TRUE(source.requests().empty());

    // Once the other update has ended, the next one runs.
    held.reset();
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(service->state(), State::completed());
    expectNoLeftovers();
}

TEST_F(CatalogDatabaseServiceTest, CancelDuringDownloadsEndsIdleAndRemovesLeftovers)
{
    const std::string before = installLiveCatalog();
    std::atomic<bool> release { false };
    source.answer("parts", [&](const httplib::Request &, httplib::Response &r) {
        for (int i = 0; i < 300 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r.status = 503;
    });
    QSignalSpy finished(service.get(), &CatalogDatabaseService::updateFinished);
    service->startUpdate();
    ASSERT_TRUE(waitFor([&] { return service->state().status == QStringLiteral("Downloading parts.csv..."); }));
    service->cancelUpdate();
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }));
    release = true;

    EXPECT_EQ(service->state(), State::idle());
    EXPECT_EQ(readFile(livePath()), before);
    expectNoLeftovers();
    EXPECT_FALSE(service->isUpdateRunning());
    EXPECT_TRUE(service->lastUpdateWasCancelled());
}

TEST_F(CatalogDatabaseServiceTest, ASecondStartIsRefusedEvenBeforeTheFirstReport)
{
    QSignalSpy finished(service.get(), &CatalogDatabaseService::updateFinished);
    service->startUpdate();
    EXPECT_TRUE(service->isUpdateRunning());
    service->startUpdate();
    bool checkAnswer = true;
    service->checkForUpdates(
        nullptr, [&](const CatalogDatabaseService::UpdateCheck &check) { checkAnswer = check.hasUpdates; });
    EXPECT_FALSE(checkAnswer) << "a check is refused while an update runs";
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }));
    EXPECT_EQ(countOf(source.requests(), "GET themes"), 1);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(CatalogDatabaseServiceTest, CheckForUpdatesComparesLastModifiedAndReturnsToIdle)
{
    struct Case
    {
        std::optional<QString> stored;
        bool expected;
    };
    for (const Case &c :
        { Case { std::nullopt, true }, Case { QString(kLastModified), false }, Case { "older", true } }) {
        if (c.stored)
            settings.setValue(SettingKeys::catalogLastModifiedHeader.name, *c.stored);
        else
            settings.remove(SettingKeys::catalogLastModifiedHeader.name);
        std::optional<bool> answer;
        service->checkForUpdates(
            nullptr, [&](const CatalogDatabaseService::UpdateCheck &check) { answer = check.hasUpdates; });
        EXPECT_EQ(service->state(), State::working("Checking for updates...", 0));
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(service->state(), State::idle());
    }
    source.answer("sets", [](const httplib::Request &, httplib::Response &r) { r.status = 404; });
    std::optional<CatalogDatabaseService::UpdateCheck> failed;
    service->checkForUpdates(nullptr, [&](const CatalogDatabaseService::UpdateCheck &check) { failed = check; });
    ASSERT_TRUE(waitFor([&] { return failed.has_value(); }));
    EXPECT_FALSE(failed->hasUpdates) << "a failed check finds nothing newer";
    EXPECT_FALSE(failed->failure.isEmpty()) << "and says why";
    EXPECT_EQ(service->state(), State::idle());
}

TEST_F(CatalogDatabaseServiceTest, ACheckAskedWhileAnotherRunsJoinsIt)
{
    std::atomic<bool> release { false };
    source.answer("sets", [&](const httplib::Request &, httplib::Response &r) {
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        r.set_header("Last-Modified", kLastModified);
        r.status = 200;
    });
    std::optional<bool> first;
    std::optional<bool> second;
    std::optional<bool> gone;
    service->checkForUpdates(
        nullptr, [&](const CatalogDatabaseService::UpdateCheck &check) { first = check.hasUpdates; });
    service->checkForUpdates(
        nullptr, [&](const CatalogDatabaseService::UpdateCheck &check) { second = check.hasUpdates; });
    {
        QObject shortLived;
        service->checkForUpdates(
            &shortLived, [&](const CatalogDatabaseService::UpdateCheck &check) { gone = check.hasUpdates; });
    }
    EXPECT_FALSE(second.has_value()) << "the second asker waits instead of hearing \"no updates\"";
    release = true;
    ASSERT_TRUE(waitFor([&] { return first.has_value() && second.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    EXPECT_FALSE(gone.has_value()) << "an asker that went away is not answered";
    EXPECT_EQ(countOf(source.requests(), "HEAD sets"), 1);
    EXPECT_EQ(service->state(), State::idle());
}

TEST_F(CatalogDatabaseServiceTest, DailyCheckRunsAtMostOncePerCalendarDay)
{
    const QDateTime morning(QDate(2026, 12, 14), QTime(8, 0));
    auto heads = [&] { return countOf(source.requests(), "HEAD sets"); };

    service->dailyCatalogUpdateCheck(morning);
    EXPECT_FALSE(settings.contains(SettingKeys::catalogLastUpdateCheck.name)) << "no catalog: nothing is stored";
    EXPECT_EQ(heads(), 0);

    installLiveCatalog();
    catalogSlot = RebrickableCatalog::loadCatalog();
    settings.setValue(SettingKeys::catalogLastModifiedHeader.name, QString(kLastModified));

    service->dailyCatalogUpdateCheck(morning);
    ASSERT_TRUE(waitFor([&] { return heads() == 1 && !service->state().isWorking(); }));
    EXPECT_EQ(settings.value(SettingKeys::catalogLastUpdateCheck.name).toDateTime(), morning);

    service->dailyCatalogUpdateCheck(morning.addSecs(10 * 3600));
    QCoreApplication::processEvents();
    EXPECT_EQ(heads(), 1) << "later the same day: no second check";

    // The next day the source has newer data: the check starts a rebuild.
    source.setLastModified(std::string("Thu, 02 Apr 2026 04:10:12 GMT"));
    QSignalSpy finished(service.get(), &CatalogDatabaseService::updateFinished);
    service->dailyCatalogUpdateCheck(morning.addDays(1));
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }));
    EXPECT_EQ(service->state(), State::completed());
    EXPECT_EQ(
        settings.string(SettingKeys::catalogLastModifiedHeader.name), QStringLiteral("Thu, 02 Apr 2026 04:10:12 GMT"));
}

// Two services over settings of their own: each asks its own dump host and records its own checks.
TEST_F(CatalogDatabaseServiceTest, ServicesWithTheirOwnSettingsShareNoState)
{
    TempDir otherHome;
    Settings other(QString::fromStdString((otherHome.path() / "Kestrova.conf").string()));
    other.setValue(SettingKeys::catalogHost, QStringLiteral("127.0.0.1:9")); // nothing answers there
    const auto second = makeService(other);
    settings.setValue(SettingKeys::catalogLastModifiedHeader.name, QStringLiteral("older"));

    std::optional<bool> firstAnswer, secondAnswer;
    service->checkForUpdates(
        nullptr, [&](const CatalogDatabaseService::UpdateCheck &check) { firstAnswer = check.hasUpdates; });
    second->checkForUpdates(
        nullptr, [&](const CatalogDatabaseService::UpdateCheck &check) { secondAnswer = check.hasUpdates; });
    ASSERT_TRUE(waitFor([&] { return firstAnswer && secondAnswer; }));
    EXPECT_TRUE(*firstAnswer) << "the first service's host has newer data";
    // The second service's check counts as failed, and a failed check reports no updates; its host
    // answers nothing.
    EXPECT_FALSE(*secondAnswer) << "the second service asked its own host, which does not answer";
    EXPECT_EQ(countOf(source.requests(), "HEAD sets"), 1);

    installLiveCatalog();
    catalogSlot = RebrickableCatalog::loadCatalog();
    const QDateTime morning(QDate(2026, 12, 14), QTime(8, 0));
    second->dailyCatalogUpdateCheck(morning);
    EXPECT_EQ(other.value(SettingKeys::catalogLastUpdateCheck.name).toDateTime(), morning);
    EXPECT_FALSE(settings.contains(SettingKeys::catalogLastUpdateCheck.name));
    ASSERT_TRUE(waitFor([&] { return !second->state().isWorking(); }));
}

} // namespace
