// A collector's change whose write cannot read what it looks for (the store fails the fetch) is neither dropped
// as refused nor written as if nothing had been found: it saves nothing, stays pending with its failure shown,
// and the retry stores it once the store reads again. Over a store file, whose reads are failed for real by a
// second connection.

#include "ChecklistFixture.h"

#include "KestrovaApp.h"
#include "Models/CatalogColor.h"
#include "Models/CatalogPart.h"
#include "Models/CatalogSetPart.h"
#include "Models/PartInventoryEntry.h"
#include "Models/WishlistItem.h"
#include "Store/PendingChanges.h"
#include "ViewModels/PartsChecklistViewModel.h"
#include "ViewModels/PendingActionsNoticeModel.h"
#include "ViewModels/WishlistModel.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// Makes every statement of the store that compares one text column fail, while an insert into its table still
// works: the column is declared with a collation that the store's connections do not have, so a fetch by it
// fails to prepare ("no such collation sequence"), and an insert compares nothing once the column's index
// (which would) is gone. restore() puts the table's definition and its indexes back.
class ColumnThatCannotBeCompared
{
public:
    ColumnThatCannotBeCompared(QString path, std::string table, std::string column)
        : m_path(std::move(path))
        , m_table(std::move(table))
    {
        for (const auto &row : query("SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = '"
                 + m_table + "' AND sql IS NOT NULL")) {
            m_indexSQL.push_back(row[1]);
            exec("DROP INDEX \"" + row[0] + "\"");
        }
        m_tableSQL = query("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = '" + m_table + "'")[0][0];
        const std::string declared = "\"" + column + "\" TEXT";
        const auto at = m_tableSQL.find(declared);
        EXPECT_NE(at, std::string::npos) << m_tableSQL;
        std::string changed = m_tableSQL;
        changed.insert(at + declared.size(), " COLLATE kestrova_unknown");
        setTableSQL(changed);
    }
    ~ColumnThatCannotBeCompared() { restore(); }

    void restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        setTableSQL(m_tableSQL);
        for (const std::string &sql : m_indexSQL)
            exec(sql);
    }

private:
    // Rewrites the table's definition in place and moves the schema's version on, so that every connection
    // reads the schema again before its next statement.
    void setTableSQL(const std::string &sql)
    {
        const std::string version = query("PRAGMA schema_version")[0][0];
        exec("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" + escaped(sql)
            + "' WHERE type = 'table' AND name = '" + m_table
            + "'; PRAGMA writable_schema = OFF; PRAGMA schema_version = " + std::to_string(std::stoll(version) + 1));
    }

    static std::string escaped(const std::string &text)
    {
        std::string out;
        for (char c : text)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        return out;
    }

    void exec(const std::string &sql) { execOnStoreFile(m_path, sql.c_str()); }

    std::vector<std::vector<std::string>> query(const std::string &sql)
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto *text = sqlite3_column_text(statement, i);
                row.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    QString m_path;
    std::string m_table;
    std::string m_tableSQL;
    std::vector<std::string> m_indexSQL;
    bool m_restored = false;
};

class FailedReadInWriteTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        KestrovaApp::installTranslations();
        m_container = openStore();
        ASSERT_TRUE(m_container);
    }

    Context &context() { return m_container->viewContext(); }
    PendingChanges &changes() { return m_container->pendingChanges(); }

    // The rows of an entity as a new context reads them from the store file (-1 when it cannot).
    int stored(const FetchRequest &request)
    {
        auto reader = m_container->newBackgroundContext();
        return storeCount(*reader, request);
    }

    std::unique_ptr<Container> m_container;
};

// Remove from Wishlist while the wishlist cannot be read: the removal is the collector's action, kept and shown
// in the window's notice (not "Dropped" as refused), and the item goes once the retry can read it.
TEST_F(FailedReadInWriteTest, ARemovalFromTheWishlistWhoseFetchFailsIsKeptShownAndStoredLater)
{
    RebrickableCatalog::setShared(nullptr);
    auto *item = context().insert<WishlistItem>();
    item->setSetNumber(QStringLiteral("6080-1"));
    item->setSetName(QStringLiteral("King's Castle"));
    item->setDateAdded(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context().save().has_value());
    WishlistModel model(*m_container, testEnvironment());
    PendingActionsNoticeModel notice(*m_container);
    ASSERT_EQ(model.rowCount(), 1);

    execOnStoreFile(storePath(), R"(ALTER TABLE "WishlistItem" RENAME TO "WishlistItem_away")");
    model.removeFromWishlist(QStringLiteral("6080-1"));
    const QString key = PendingChanges::key(QStringLiteral("wishlist"), QStringLiteral("6080-1"));
    ASSERT_TRUE(waitUntil([&] { return !changes().failedActions().isEmpty() || !changes().isPending(key); }));
    EXPECT_TRUE(changes().isPending(key)) << "dropped as refused";
    ASSERT_EQ(changes().failedActions().size(), 1);
    const PendingChanges::FailedAction failed = changes().failedActions().first();
    EXPECT_EQ(failed.description, WishlistModel::removeActionText(QStringLiteral("King's Castle")));
    EXPECT_EQ(changes().pendingCount(), 1);
    EXPECT_TRUE(notice.isShown());
    EXPECT_TRUE(notice.lines().join(u'\n').contains(failed.description)) << notice.lines().join(u'\n').toStdString();
    EXPECT_EQ(model.rowCount(), 1);

    execOnStoreFile(storePath(), R"(ALTER TABLE "WishlistItem_away" RENAME TO "WishlistItem")");
    ASSERT_TRUE(waitUntil([&] { return changes().pendingCount() == 0; }, 30000)) << "the retry stores it";
    EXPECT_TRUE(waitUntil([&] { return model.rowCount() == 0; }));
    EXPECT_EQ(stored(WishlistItem::fetchRequest()), 0);
    EXPECT_FALSE(notice.isShown());
    EXPECT_TRUE(model.errorText().isEmpty());
}

// A count on the checklist whose write looks for the part row while that look-up fails: no second row of the
// part (nor a second line) is made; the count stays pending with its failure shown and is stored by the retry,
// on the one part row.
TEST_F(FailedReadInWriteTest, AChecklistCountWhosePartLookUpFailsMakesNoSecondRow)
{
    SharedCatalog catalog(kChecklistCatalogRows);
    BrickSet *copy = KestrovaTest::makeCopy(context(), QStringLiteral("1000-1"));
    PartsChecklistViewModel vm(*copy, *m_container, testEnvironment());
    ASSERT_TRUE(loadChecklist(vm));
    auto itemOf = [&](const QString &id) {
        for (const auto &item : vm.items())
            if (item.id == id)
                return item;
        ADD_FAILURE() << "no item " << id.toStdString();
        return PartsChecklistViewModel::ChecklistItem();
    };
    // The red line stores part 3001; the blue line of the same part then has to find that row.
    vm.increment(itemOf(QStringLiteral("3001-4")));
    ASSERT_TRUE(waitUntil([&] { return changes().pendingCount() == 0 && changes().isSettled(); }));
    ASSERT_EQ(stored(CatalogPart::fetchRequest()), 1);

    ColumnThatCannotBeCompared unreadable(storePath(), "CatalogPart", "partNumber");
    vm.increment(itemOf(QStringLiteral("3001-1")));
    ASSERT_TRUE(waitUntil([&] { return !vm.saveError().isEmpty() || changes().pendingCount() == 0; }));
    EXPECT_FALSE(vm.saveError().isEmpty()) << "stored as if the part had not been found";
    EXPECT_TRUE(vm.hasUnsavedCounts());
    EXPECT_EQ(changes().pendingCount(), 1);
    EXPECT_EQ(stored(CatalogPart::fetchRequest()), 1);
    EXPECT_EQ(stored(CatalogSetPart::fetchRequest()), 1);
    EXPECT_EQ(stored(PartInventoryEntry::fetchRequest()), 1);

    unreadable.restore();
    ASSERT_TRUE(waitUntil([&] { return changes().pendingCount() == 0; }, 30000)) << "the retry stores it";
    drainEvents();
    EXPECT_TRUE(vm.saveError().isEmpty());
    EXPECT_EQ(stored(CatalogPart::fetchRequest()), 1);
    EXPECT_EQ(stored(CatalogColor::fetchRequest()), 2);
    EXPECT_EQ(stored(CatalogSetPart::fetchRequest()), 2);
    EXPECT_EQ(stored(PartInventoryEntry::fetchRequest()), 2);
    EXPECT_EQ(vm.totalOwned(), 2);
}

} // namespace
