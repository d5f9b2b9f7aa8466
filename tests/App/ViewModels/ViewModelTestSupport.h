#pragma once

// Helpers of the view-model tests: a small catalog installed as the shared catalog reader, a clean
// slate of the settings the view models read, and an in-memory collection store.

#include "Foundation/NotificationCenter.h"
#include "Foundation/Settings.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/CollectionModel.h"
#include "Services/Catalog/CatalogFixture.h"
#include "Services/Catalog/RebrickableCatalog.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/StoreTestSupport.h"
#include "TestSupport.h"
#include "ViewModels/ViewModelEnvironment.h"

#include <QString>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace KestrovaTest {

// Installs a catalog file made from `rows` as RebrickableCatalog::shared() for the object's life; `extraRows`
// go into the tables after the full-text index is built, so the full-text search does not find them while
// exact lookups do. Replaced by no catalog at the end.
class SharedCatalog
{
public:
    explicit SharedCatalog(const std::string &rows = kSmallCatalogRows, const std::string &extraRows = {})
    {
        install(rows, extraRows);
    }
    ~SharedCatalog() { Kestrova::RebrickableCatalog::setShared(nullptr); }
    SharedCatalog(const SharedCatalog &) = delete;
    SharedCatalog &operator=(const SharedCatalog &) = delete;

    // A rebuilt catalog: a new file with these rows replaces the shared reader, then the rebuild is announced.
    void rebuild(const std::string &rows)
    {
        install(rows, {});
        Kestrova::NotificationCenter::shared().post(Kestrova::NotificationCenter::catalogDatabaseDidUpdateName);
    }

private:
    void install(const std::string &rows, const std::string &extraRows)
    {
        m_dirs.push_back(std::make_unique<TempDir>());
        const auto path = makeCatalogFile(m_dirs.back()->path(), rows);
        if (!extraRows.empty()) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, extraRows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        auto catalog = Kestrova::RebrickableCatalog::open(QString::fromStdString(path.string()));
        ASSERT_TRUE(catalog);
        Kestrova::RebrickableCatalog::setShared(catalog);
    }

    std::vector<std::unique_ptr<TempDir>> m_dirs;
};

// The pool of the tests' catalog reads: two threads, as the catalog database service has.
inline QThreadPool &testCatalogPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

// The view models' environment of the tests: the process's settings and notification centre, the catalog
// a SharedCatalog installed (none without one) and the test catalog pool.
inline Kestrova::ViewModelEnvironment testEnvironment()
{
    return { Kestrova::Settings::shared(), Kestrova::NotificationCenter::shared(),
        [] { return Kestrova::RebrickableCatalog::shared(); }, testCatalogPool() };
}

// Removes the settings the view models read, so each test starts from a first launch.
inline void clearViewModelSettings()
{
    for (const char *key : { "sidebar.lastSelectedItem", "collectionSortColumn", "collectionSortAscending",
             "catalogSortColumn", "catalogSortAscending", "collectionIsGridView" })
        Kestrova::Settings::shared().remove(QString::fromLatin1(key));
}

inline std::unique_ptr<Kestrova::Container> openMemoryStore()
{
    auto container = Kestrova::Container::openInMemory(Kestrova::CollectionModel::model());
    EXPECT_TRUE(container.has_value());
    return container ? std::move(*container) : nullptr;
}

// A collection store in a file (another connection can then lock it, refuse its writes or rename its tables).
inline std::unique_ptr<Kestrova::Container> openStoreFile(const QString &path)
{
    auto container = Kestrova::Container::open(Kestrova::CollectionModel::model(), path);
    EXPECT_TRUE(container.has_value());
    return container ? std::move(*container) : nullptr;
}

} // namespace KestrovaTest
