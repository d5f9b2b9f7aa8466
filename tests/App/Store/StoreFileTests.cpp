// The store file: URIs across a reopen, the in-memory variant, add-only migration of an older model
// version, and files that are no store of this model (left byte-identical; the application stops).

#include "StoreTestSupport.h"

#include <Models/PersistenceController.h>
#include <Store/EntityDescription.h>
#include <Store/ManagedObjectModel.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <Ostrande/SQLiteConnection.h>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

using namespace Kestrova;
using KestrovaTest::StoreFixture;

namespace {

std::vector<EntityDescription> itemEntities(int version)
{
    std::vector<EntityDescription> entities;
    EntityDescription owner(QStringLiteral("Owner"));
    owner.attribute("name", AttributeType::string, Presence::required)
        .toMany("items", "Item", "owner", DeleteRule::cascade);
    EntityDescription item(QStringLiteral("Item"));
    item.attribute("title", AttributeType::string, Presence::optional)
        .attribute("count", AttributeType::integer32, Presence::required)
        .toOne("owner", "Owner", "items")
        .index({ "title" });
    if (version >= 2) {
        item.attribute("price", AttributeType::decimal, Presence::optional, 2)
            .attribute("flag", AttributeType::boolean, Presence::required, 2)
            .toOne("tag", "Tag", "items", DeleteRule::nullify, 2)
            .index({ "price" }, 2);
        EntityDescription tag(QStringLiteral("Tag"), nullptr, 2);
        tag.attribute("label", AttributeType::string, Presence::required, 2).toMany("items", "Item", "tag");
        entities.push_back(std::move(tag));
    }
    entities.push_back(std::move(owner));
    entities.push_back(std::move(item));
    return entities;
}

const ManagedObjectModel &itemModel(int version)
{
    static const ManagedObjectModel v1(QStringLiteral("Items"), 1, itemEntities(1));
    static const ManagedObjectModel v2(QStringLiteral("Items"), 2, itemEntities(2));
    return version == 1 ? v1 : v2;
}

std::string bytesOf(const QString &path)
{
    return KestrovaTest::readFile(path.toStdString());
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class StoreFileTest : public StoreFixture
{
};

TEST_F(StoreFileTest, UrisRoundTripAcrossAReopenAndForeignOrMalformedOnesResolveToNothing)
{
    QUrl uri;
    QUuid storeID;
    {
        auto container = openStore();
        auto *set = makeCatalogSet(container->viewContext(), "6080-1", "King's Castle");
        EXPECT_TRUE(container->managedObjectID(set->objectID().uriRepresentation()) == std::nullopt)
            << "a temporary ID's URI names nothing in the store";
        saveOrFail(container->viewContext());
        uri = set->objectID().uriRepresentation();
        storeID = container->storeIdentifier();
        EXPECT_EQ(uri.scheme(), "x-kestrova");
    }
    auto container = openStore();
    EXPECT_EQ(container->storeIdentifier(), storeID) << "the store's UUID is kept in the file";
    const auto id = container->managedObjectID(QUrl(uri.toString()));
    ASSERT_TRUE(id.has_value());
    auto *set = container->viewContext().existingObject<CatalogSet>(*id);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->name(), "King's Castle");

    const QString store = storeID.toString(QUuid::WithoutBraces);
    const QString foreign = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList bad = {
        "x-kestrova://" + foreign + "/CatalogSet/p1", // another store
        "x-coredata://" + store + "/CatalogSet/p1", // another scheme
        "x-kestrova://" + store + "/Nothing/p1", // unknown entity
        "x-kestrova://" + store + "/CatalogSet/1", // no key mark
        "x-kestrova://" + store + "/CatalogSet/p", // no key
        "x-kestrova://" + store + "/CatalogSet/p-1", // negative
        "x-kestrova://" + store + "/CatalogSet/p0",
        "x-kestrova://" + store + "/CatalogSet/p1x",
        "x-kestrova://" + store + "/CatalogSet/p99999999999999999999",
        "x-kestrova://" + store + "/CatalogSet/t1", // temporary
        "x-kestrova://" + store + "/CatalogSet/p1/extra",
        "x-kestrova://" + store + "/CatalogSet/p1?x=1",
        "x-kestrova://not-a-uuid/CatalogSet/p1",
        "",
        "garbage",
    };
    for (const QString &text : bad)
        EXPECT_FALSE(container->managedObjectID(QUrl(text)).has_value()) << qPrintable(text);

    // A well-formed URI of a row that does not exist gives an ID that resolves to no object.
    const auto missing = container->managedObjectID(QUrl("x-kestrova://" + store + "/CatalogSet/p4242"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(container->viewContext().existingObject(*missing), nullptr);
}

TEST_F(StoreFileTest, InMemoryStoreWritesNothingToDiskAndStartsEmpty)
{
    const QString folder = QString::fromStdString(m_dir.path().string());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder); // a relative file created by mistake would land here
    {
        PersistenceController controller(true);
        Context &view = controller.container().viewContext();
        makeCopy(view, makeCatalogSet(view, "6080-1"));
        saveOrFail(view);
        auto background = controller.container().newBackgroundContext();
        EXPECT_EQ(KestrovaTest::storeCount(*background, BrickSet::fetchRequest()), 1)
            << "every context of the container sees the same memory store";
    }
    PersistenceController second(true);
    EXPECT_EQ(KestrovaTest::storeCount(second.container().viewContext(), BrickSet::fetchRequest()), 0);
    QDir::setCurrent(previous);
    EXPECT_TRUE(filesBelow(folder).isEmpty()) << qPrintable(filesBelow(folder).join(", "));
}

TEST_F(StoreFileTest, StoreOfAnOlderModelVersionOpensWithItsData)
{
    ObjectID ownerID;
    {
        auto container = Container::open(itemModel(1), storePath());
        ASSERT_TRUE(container);
        Context &view = (*container)->viewContext();
        ManagedObject *owner = view.insertNewObject(*itemModel(1).entity(u"Owner"));
        owner->setStoredValue(u"name", QStringLiteral("Ann"));
        ManagedObject *item = view.insertNewObject(*itemModel(1).entity(u"Item"));
        item->setStoredValue(u"title", QStringLiteral("Brick"));
        item->setStoredValue(u"count", qint64(3));
        item->setToOne(u"owner", owner);
        saveOrFail(view);
    }
    auto container = Container::open(itemModel(2), storePath());
    ASSERT_TRUE(container) << qPrintable(container.error().userInfoText());
    Context &view = (*container)->viewContext();
    FetchRequest request(*itemModel(2).entity(u"Item"));
    request.setPredicate(key("owner.name") == "Ann" && key("price") == nullptr && key("flag") == false);
    auto items = view.fetch(request);
    ASSERT_TRUE(items && items->size() == 1);
    ManagedObject *item = items->front();
    EXPECT_EQ(item->storedValue(u"title"), StoredValue(QStringLiteral("Brick")));
    EXPECT_EQ(item->storedValue(u"count"), StoredValue(qint64(3)));

    // The new entity and attributes work and keep their values.
    ManagedObject *tag = view.insertNewObject(*itemModel(2).entity(u"Tag"));
    tag->setStoredValue(u"label", QStringLiteral("red"));
    item->setToOne(u"tag", tag);
    item->setStoredValue(u"price", toStoredValue(KestrovaCore::Decimal::parse("12.5").value()));
    saveOrFail(view);
    container->reset();
    auto reopened = Container::open(itemModel(2), storePath());
    ASSERT_TRUE(reopened);
    FetchRequest tagged(*itemModel(2).entity(u"Item"));
    tagged.setPredicate(key("tag.label") == "red" && key("price") > KestrovaCore::Decimal(12));
    EXPECT_EQ(KestrovaTest::storeCount((*reopened)->viewContext(), tagged), 1);

    // The old model cannot open the newer store, and does not touch it.
    reopened->reset();
    const std::string before = bytesOf(storePath());
    auto old = Container::open(itemModel(1), storePath());
    ASSERT_FALSE(old);
    EXPECT_EQ(old.error().code(), StoreError::Code::newerModel);
    EXPECT_EQ(bytesOf(storePath()), before);
}

TEST_F(StoreFileTest, FilesThatAreNoStoreOfTheModelAreRefusedAndLeftUntouched)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        StoreError::Code code;
    };
    const std::vector<Case> cases = {
        { "garbage bytes",
            [](const QString &path) { KestrovaTest::writeFile(path.toStdString(), std::string(4096, '\x5a')); },
            StoreError::Code::cannotOpen },
        { "a store of another model", [](const QString &path) { ASSERT_TRUE(Container::open(itemModel(1), path)); },
            StoreError::Code::notAStore },
        { "an SQLite file of another program",
            [](const QString &path) {
                auto other = Container::open(itemModel(1), path); // then drop the metadata: no store any more
                ASSERT_TRUE(other);
                other->reset();
                sqlite3 *db = nullptr;
                ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
                EXPECT_EQ(sqlite3_exec(db, "DROP TABLE kestrova_metadata", nullptr, nullptr, nullptr), SQLITE_OK);
                sqlite3_close(db);
            },
            StoreError::Code::notAStore },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(m_dir.file(std::string("case-") + c.name).string());
        c.make(path);
        const std::string before = bytesOf(path);
        auto container = Container::open(CollectionModel::model(), path);
        ASSERT_FALSE(container);
        EXPECT_EQ(container.error().code(), c.code);
        EXPECT_EQ(container.error().userInfoValue("path"), path);
        EXPECT_EQ(bytesOf(path), before);
    }
}

// A new store is the owner's only whatever the umask, and so are SQLite's -wal and -shm beside it.
TEST_F(StoreFileTest, ANewStoreAndItsLogFilesAreTheOwnersOnly)
{
    const KestrovaTest::ScopedUmask mask(022);
    auto container = openStore();
    ASSERT_TRUE(container);
    makeCatalogSet(container->viewContext(), QStringLiteral("6080-1"));
    saveOrFail(container->viewContext());
    for (const char *suffix : { "", "-wal", "-shm" })
        EXPECT_EQ(KestrovaTest::modeOf((storePath() + QLatin1String(suffix)).toStdString()), "0600") << suffix;
}

// A store that SQLite opens read-only (asked for here: as root any file can be written) says so, and a save
// fails with SQLite's reason and stores nothing; the same file opened normally can be written.
TEST_F(StoreFileTest, AReadOnlyStoreSaysSoAndRefusesSaves)
{
    {
        auto writable = openStore();
        ASSERT_TRUE(writable);
        EXPECT_FALSE(writable->isReadOnly());
        makeCatalogSet(writable->viewContext(), QStringLiteral("6080-1"));
        saveOrFail(writable->viewContext());
    }
    auto opened = Container::open(CollectionModel::model(), storePath(), Container::OpenMode::readOnly);
    ASSERT_TRUE(opened);
    std::unique_ptr<Container> &readOnly = *opened;
    EXPECT_TRUE(readOnly->isReadOnly());
    EXPECT_EQ(KestrovaTest::storeCount(readOnly->viewContext(), CatalogSet::fetchRequest()), 1);
    makeCatalogSet(readOnly->viewContext(), QStringLiteral("10179-1"));
    auto refused = readOnly->viewContext().save();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().userInfoValue("reason").contains("readonly"))
        << qPrintable(refused.error().userInfoText());
    auto other = readOnly->newBackgroundContext();
    EXPECT_EQ(KestrovaTest::storeCount(*other, CatalogSet::fetchRequest()), 1);

    const QString missing = QString::fromStdString(m_dir.file("missing.sqlite").string());
    EXPECT_FALSE(Container::open(CollectionModel::model(), missing, Container::OpenMode::readOnly));
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a read-only open creates nothing";
}

// The real application binary, against a store folder of its own.
class ApplicationStartTest : public StoreFixture
{
protected:
    static QString binary() { return KestrovaTest::applicationBinary(); }

    // Runs the application until it ends by itself, or, with stopOnceStoreExists, until its store file
    // exists and it has then been asked to quit (SIGTERM, as when the session ends).
    int run(QString *errorOutput, bool stopOnceStoreExists = false)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", QString::fromStdString(m_dir.path().string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(binary(), {});
        if (stopOnceStoreExists) {
            QDeadlineTimer deadline(60000);
            while (!QFileInfo::exists(storeFile()) && process.state() != QProcess::NotRunning && !deadline.hasExpired())
                process.waitForFinished(50);
            process.terminate();
        }
        if (!process.waitForFinished(120000))
            return -1;
        *errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    QString storeFile() const { return QString::fromStdString(m_dir.file("Kestrova/Kestrova.sqlite").string()); }
};

TEST_F(ApplicationStartTest, OpensTheStoreAndQuitsCleanly)
{
    ASSERT_TRUE(QFileInfo(binary()).isExecutable()) << "build the kestrova target first: " << qPrintable(binary());
    QString errors;
    EXPECT_EQ(run(&errors, true), 0) << qPrintable(errors);
    auto container = Container::open(CollectionModel::model(), storeFile());
    EXPECT_TRUE(container) << "the application made a store in its folder";
}

TEST_F(ApplicationStartTest, GarbageStoreGivesTheErrorLineAndAnOrderlyStop)
{
    ASSERT_TRUE(QFileInfo(binary()).isExecutable()) << "build the kestrova target first: " << qPrintable(binary());
    std::filesystem::create_directories(m_dir.file("Kestrova"));
    std::string garbage(8192, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    KestrovaTest::writeFile(storeFile().toStdString(), garbage);

    QString errors;
    const int status = run(&errors);
    EXPECT_NE(status, 0);
    EXPECT_GT(status, 0) << "an exit with a status, not a crash";
    EXPECT_TRUE(errors.contains("com.kestrova.app.persistence: Failed to load persistent stores: "))
        << qPrintable(errors);
    EXPECT_TRUE(errors.contains("Unresolved error The store file could not be opened., {")) << qPrintable(errors);
    EXPECT_TRUE(errors.contains("file is not a database")) << qPrintable(errors);
    EXPECT_EQ(KestrovaTest::readFile(storeFile().toStdString()), garbage) << "the file stays byte-identical";
}

// Another program keeps the store file locked as Kestrova starts (its exclusive locking mode: not even a read
// gets through). The start gives up within seconds, with the error line, rather than after SQLite's long busy
// wait; and asked to quit meanwhile (SIGTERM, as when the session ends) it ends at once, as asked: nothing of
// the collection was loaded or changed yet.
TEST_F(ApplicationStartTest, AStoreLockedByAnotherProgramEndsTheStartWithinSeconds)
{
    ASSERT_TRUE(QFileInfo(binary()).isExecutable()) << "build the kestrova target first: " << qPrintable(binary());
    std::filesystem::create_directories(m_dir.file("Kestrova"));
    ASSERT_TRUE(Container::open(CollectionModel::model(), storeFile())) << "a sound store first";
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The run before ended without taking its lock file away.
    const QString profileLock = QString::fromStdString(m_dir.file("Kestrova/Kestrova.lock").string());
    struct Run
    {
        qint64 ended = 0; // ms from the start, or from the signal
        QProcess::ExitStatus status = QProcess::NormalExit;
        int code = -1;
        QString errors;
    };
    // One start; with a signal `signalAfterMs` after it holds its profile (its lock file, made just before the
    // store's load, which waits briefly for the store's lock and then gives up).
    auto start = [&](std::optional<int> signalAfterMs) -> std::optional<Run> {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", QString::fromStdString(m_dir.path().string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        QFile::remove(profileLock);
        QElapsedTimer clock;
        clock.start();
        process.start(binary(), {});
        if (!process.waitForStarted(30000))
            return std::nullopt;
        if (signalAfterMs) {
            QDeadlineTimer deadline(30000);
            while (!QFileInfo::exists(profileLock) && !deadline.hasExpired())
                QThread::msleep(5);
            QThread::msleep(*signalAfterMs);
            clock.restart();
            process.terminate();
        }
        if (!process.waitForFinished(120000))
            return std::nullopt;
        return Run { clock.elapsed(), process.exitStatus(), process.exitCode(),
            QString::fromLocal8Bit(process.readAllStandardError()) };
    };

    {
        SCOPED_TRACE("left alone");
        const std::optional<Run> run = start(std::nullopt);
        ASSERT_TRUE(run);
        std::printf(
            "[ figures  ] start under another program's lock, no signal: ended after %lld ms\n", qlonglong(run->ended));
        // Generous for a loaded machine; the long busy wait took half a minute.
        EXPECT_LT(run->ended, 10000) << qPrintable(run->errors);
        EXPECT_EQ(run->status, QProcess::NormalExit);
        EXPECT_EQ(run->code, 1);
        EXPECT_TRUE(run->errors.contains("Unresolved error The store file could not be opened., {"))
            << qPrintable(run->errors);
        EXPECT_TRUE(run->errors.contains("database is locked")) << qPrintable(run->errors);
    }
    {
        SCOPED_TRACE("asked to quit");
        // The signal has to fall within the load: on a loaded machine it can come before the process left its
        // claim of the profile (the signal's default action ends it then), or after the load gave up (exit 1).
        // Each such run is tried again with the signal moved towards the load.
        int signalAfterMs = 200;
        std::optional<Run> withinLoad;
        for (int attempt = 0; attempt < 8 && !withinLoad; ++attempt) {
            const std::optional<Run> run = start(signalAfterMs);
            ASSERT_TRUE(run);
            // Generous for a loaded machine; the long busy wait ignored the signal for half a minute.
            EXPECT_LT(run->ended, 10000) << qPrintable(run->errors);
            if (run->status == QProcess::CrashExit)
                signalAfterMs += 100; // still claiming the profile
            else if (run->code == 1 && run->errors.contains("database is locked"))
                signalAfterMs = std::max(0, signalAfterMs / 2); // the load had given up already
            else
                withinLoad = run;
        }
        ASSERT_TRUE(withinLoad) << "no signal fell within the load";
        std::printf("[ figures  ] start under another program's lock, SIGTERM: ended after %lld ms\n",
            qlonglong(withinLoad->ended));
        EXPECT_EQ(withinLoad->status, QProcess::NormalExit);
        EXPECT_EQ(withinLoad->code, 0) << "ended as asked, not by the failed load: " << qPrintable(withinLoad->errors);
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// Stores that must be refused without a change: damaged metadata (which once ended in an uncaught
// exception) and a store of a newer version whose last writes are still in its log (which the closing of a
// writing connection would have folded into the main file).
TEST_F(ApplicationStartTest, DamagedOrNewerStoresGiveTheErrorLineAndStayByteIdentical)
{
    ASSERT_TRUE(QFileInfo(binary()).isExecutable()) << "build the kestrova target first: " << qPrintable(binary());
    auto change = [](const std::string &path, const std::string &sql) {
        auto db = Ostrande::SQLiteConnection::open(path, Ostrande::SQLiteConnection::OpenMode::readWrite);
        ASSERT_TRUE(db);
        const auto done = (*db)->execute(sql);
        ASSERT_TRUE(done) << done.error().description();
    };
    // The metadata table again without its column types and constraints, so that any value fits.
    const std::string untyped = "CREATE TABLE m2 (key, value);"
                                "INSERT INTO m2 SELECT key, value FROM kestrova_metadata;"
                                "DROP TABLE kestrova_metadata;"
                                "ALTER TABLE m2 RENAME TO kestrova_metadata;";
    struct Case
    {
        const char *name;
        std::function<void(const std::string &store)> make;
        const char *error;
    };
    const std::vector<Case> cases = {
        { "version NULL",
            [&](const std::string &store) {
                change(store, untyped + "UPDATE kestrova_metadata SET value = NULL WHERE key = 'modelVersion'");
            },
            "Unresolved error The file is not a Kestrova store., {" },
        { "version an integer",
            [&](const std::string &store) {
                change(store, untyped + "UPDATE kestrova_metadata SET value = 1 WHERE key = 'modelVersion'");
            },
            "Unresolved error The file is not a Kestrova store., {" },
        { "key NULL",
            [&](const std::string &store) {
                change(store, untyped + "INSERT INTO kestrova_metadata VALUES (NULL, 'x')");
            },
            "Unresolved error The file is not a Kestrova store., {" },
        { "newer version with its log",
            [&](const std::string &store) {
                // Written by a newer version that has not folded its log into the file yet: copied while
                // the writer still has it open, as after a crash.
                const std::string scratch = m_dir.file("scratch.sqlite").string();
                std::filesystem::rename(store, scratch);
                auto writer
                    = Ostrande::SQLiteConnection::open(scratch, Ostrande::SQLiteConnection::OpenMode::readWrite);
                ASSERT_TRUE(writer);
                ASSERT_TRUE(
                    (*writer)->execute("UPDATE kestrova_metadata SET value = '999' WHERE key = 'modelVersion'"));
                ASSERT_TRUE(std::filesystem::exists(scratch + "-wal"));
                std::filesystem::copy_file(scratch, store);
                std::filesystem::copy_file(scratch + "-wal", store + "-wal");
            },
            "Unresolved error The store was written by a newer version of Kestrova., {" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir.file("Kestrova"));
        std::filesystem::remove_all(m_dir.file("scratch.sqlite"));
        std::filesystem::remove_all(m_dir.file("scratch.sqlite-wal"));
        std::filesystem::remove_all(m_dir.file("scratch.sqlite-shm"));
        std::filesystem::create_directories(m_dir.file("Kestrova"));
        const std::string store = storeFile().toStdString();
        ASSERT_TRUE(Container::open(CollectionModel::model(), storeFile())) << "a sound store first";
        c.make(store);
        const std::string before = KestrovaTest::readFile(store);
        const bool hasLog = std::filesystem::exists(store + "-wal");
        const std::string logBefore = hasLog ? KestrovaTest::readFile(store + "-wal") : std::string();

        QString errors;
        EXPECT_EQ(run(&errors), 1) << qPrintable(errors);
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.error))) << qPrintable(errors);
        EXPECT_EQ(KestrovaTest::readFile(store), before) << "the store file stays byte-identical";
        EXPECT_EQ(std::filesystem::exists(store + "-wal"), hasLog);
        if (hasLog) {
            EXPECT_EQ(KestrovaTest::readFile(store + "-wal"), logBefore) << "and so does its log";
        }
    }
}

// The in-memory store under the same load as a file: several threads' contexts saving and reading at once,
// while the view context merges their saves.
TEST_F(StoreFileTest, InMemoryStoreTakesSavesFromSeveralThreads)
{
    PersistenceController controller(true);
    Container &container = controller.container();
    constexpr int kThreads = 4;
    constexpr int kSaves = 15;
    std::atomic<int> failures { 0 };
    std::atomic<int> finished { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            auto context = container.newBackgroundContext();
            for (int i = 0; i < kSaves; ++i) {
                makeCopy(*context, makeCatalogSet(*context, QStringLiteral("%1-%2").arg(t).arg(i)));
                if (!context->save())
                    ++failures;
                if (KestrovaTest::storeCount(*context, BrickSet::fetchRequest()) < i + 1)
                    ++failures;
            }
            ++finished;
        });
    EXPECT_TRUE(KestrovaTest::waitUntil([&] { return finished.load() == kThreads; }));
    for (auto &thread : threads)
        thread.join();
    KestrovaTest::drainEvents();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(KestrovaTest::storeCount(container.viewContext(), BrickSet::fetchRequest()), kThreads * kSaves);
    FetchRequest linked = BrickSet::fetchRequest();
    linked.setPredicate(key("catalogSet") != nullptr);
    EXPECT_EQ(KestrovaTest::storeCount(container.viewContext(), linked), kThreads * kSaves);
}
