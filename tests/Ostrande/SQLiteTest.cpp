/*
 * Tests for the SQLite wrapper. Before each test, a fixture opens a new database file in a
 * temporary directory in create mode and makes a three-column table. The tests then run scripts,
 * prepared and cached statements, row-mapping queries and a custom SQL function through the
 * connection. Parameters are bound in order through a bind index that reset returns to 1. The
 * fixture walks the raw handle with sqlite3_next_stmt to check that helpers leave no statement
 * mid-step and that the statement cache stays bounded. Failures are checked by error code, message
 * text, raw SQLite code and whether they count as constraint violations.
 */
#include "Ostrande/SQLiteConnection.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Ostrande;
using KestrovaTest::TempDir;

namespace {

class SQLiteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Create mode is needed here: read-only and read-write opens fail on a missing file, as a
        // later test shows.
        auto opened = SQLiteConnection::open(dir.file("test.sqlite").string(), SQLiteConnection::OpenMode::create);
        ASSERT_TRUE(opened) << opened.error().description();
        // Kept as a shared_ptr member so that a test can drop it while a statement still lives.
        db = *opened;
        ASSERT_TRUE(db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, note TEXT)"));
    }

    std::int64_t count(const std::string &table)
    {
        auto n = db->queryOne<std::int64_t>(
            "SELECT COUNT(*) FROM " + table, nullptr, [](const SQLiteStatement &s) { return s.int64(0); });
        // Both layers must hold, a successful query and a present row; otherwise -1, which no real
        // COUNT(*) gives.
        return n && *n ? **n : -1;
    }

    // Statements of the connection that are stepping and not yet reset.
    int busyStatements()
    {
        int busy = 0;
        // Starting from nullptr walks every statement prepared on the connection, cached ones
        // included, until it returns null.
        for (sqlite3_stmt *s = sqlite3_next_stmt(db->handle(), nullptr); s; s = sqlite3_next_stmt(db->handle(), s))
            busy += sqlite3_stmt_busy(s) ? 1 : 0;
        return busy;
    }

    TempDir dir;
    std::shared_ptr<SQLiteConnection> db;
};

TEST_F(SQLiteTest, ExecuteRunsStatementsInOrderAndStopsAtTheFirstFailure)
{
    // Four statements in one script; the third names a table that does not exist.
    const auto result = db->execute("INSERT INTO t (name) VALUES ('a');\n"
                                    "INSERT INTO t (name) VALUES ('b');\n"
                                    "INSERT INTO missing (name) VALUES ('c');\n"
                                    "INSERT INTO t (name) VALUES ('d');");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), Error::Code::executeFailed);
    EXPECT_EQ(result.error().description(), "SQL execution failed: no such table: missing");
    // The two inserts before the failure stay and the fourth never runs, so the count is 2 rather
    // than 0 or 3.
    EXPECT_EQ(count("t"), 2);
}

TEST_F(SQLiteTest, PrepareFailsWithoutAStatement)
{
    // Empty, whitespace-only and comment-only text compile to no statement, which must be a
    // prepare failure just like the misspelled keyword.
    for (const char *sql : { "", "   ", "-- only a comment", "SELEKT 1" }) {
        const auto statement = db->prepare(sql);
        ASSERT_FALSE(statement) << sql;
        EXPECT_EQ(statement.error().code(), Error::Code::prepareFailed) << sql;
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with the prefix.
        EXPECT_EQ(statement.error().description().rfind("Failed to prepare statement: ", 0), 0u) << sql;
    }
}

TEST_F(SQLiteTest, PrepareCompilesOnlyTheFirstStatement)
{
    auto statement = db->prepare("INSERT INTO t (name) VALUES ('first'); INSERT INTO t (name) VALUES ('second')");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(statement->step());
    // Only the first INSERT runs and the rest of the text is ignored, leaving one row.
    EXPECT_EQ(count("t"), 1);
}

TEST_F(SQLiteTest, ConstraintViolationIsReportedAndTheStatementTakesTheNextRowAfterReset)
{
    auto insert = db->prepare("INSERT INTO t (id, name) VALUES (?, ?)");
    ASSERT_TRUE(insert);
    // Each pair is an id and whether its insert should succeed; the second reuses id 1 and breaks
    // the primary key.
    const std::pair<std::int64_t, bool> rows[] = { { 1, true }, { 1, false }, { 2, true } };
    for (const auto &[id, accepted] : rows) {
        insert->bindInt64(id);
        insert->bindText("x");
        const auto step = insert->step();
        if (accepted) {
            ASSERT_TRUE(step) << step.error().description();
            // A successful INSERT yields no row, so the step succeeds with the value false.
            EXPECT_FALSE(*step);
        } else {
            ASSERT_FALSE(step);
            EXPECT_TRUE(step.error().isConstraintViolation());
            EXPECT_EQ(step.error().description(), "SQL execution failed: UNIQUE constraint failed: t.id");
        }
        // Reset also follows the failed step, and the final count of 2 shows that id 2 still went
        // in after the rejected row.
        insert->reset();
    }
    EXPECT_EQ(count("t"), 2);
}

TEST_F(SQLiteTest, FullDatabaseIsAFailureNotAConstraintViolation)
{
    // Caps the file at three pages so that repeated 3000-byte rows soon run out of space.
    ASSERT_TRUE(db->execute("PRAGMA max_page_count = 3"));
    auto insert = db->prepare("INSERT INTO t (name) VALUES (?)");
    ASSERT_TRUE(insert);
    const std::string big(3000, 'x');
    Result<bool> step = false;
    // A Result holding false still tests as success, so the loop runs until a step fails, at most
    // 100 times.
    for (int i = 0; i < 100 && step; ++i) {
        insert->bindText(big);
        step = insert->step();
        insert->reset();
    }
    ASSERT_FALSE(step);
    EXPECT_FALSE(step.error().isConstraintViolation());
    // Masking with 0xff keeps the primary result code, so an extended code still compares equal to
    // SQLITE_FULL.
    EXPECT_EQ(step.error().sqliteCode() & 0xff, SQLITE_FULL);
    EXPECT_EQ(step.error().description(), "SQL execution failed: database or disk is full");
}

TEST_F(SQLiteTest, RefusedBindFailsTheStepInsteadOfBindingNull)
{
    // A text over the length limit is refused at bind time; the NOT NULL column
    // must not turn that into a (skippable) constraint violation.
    sqlite3_limit(db->handle(), SQLITE_LIMIT_LENGTH, 100);
    // With the length limit at 100 bytes, the 1000-byte text below cannot be bound.
    auto insert = db->prepare("INSERT INTO t (name) VALUES (?)");
    ASSERT_TRUE(insert);
    insert->bindText(std::string(1000, 'x'));
    const auto step = insert->step();
    ASSERT_FALSE(step);
    EXPECT_FALSE(step.error().isConstraintViolation());
    // Here the raw code is compared whole, with no mask.
    EXPECT_EQ(step.error().sqliteCode(), SQLITE_TOOBIG);
    // After reset a short text inserts one row, so the refused bind left nothing that blocks later
    // use.
    insert->reset();
    insert->bindText("short");
    EXPECT_TRUE(insert->step());
    EXPECT_EQ(count("t"), 1);
}

TEST_F(SQLiteTest, NullColumnsReadAsDefaultsOrNoValue)
{
    auto row = db->prepare("SELECT NULL, NULL, NULL, NULL, NULL");
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->step());
    // NULL reads as 0, an empty string and false from the plain readers, while the optional
    // readers give no value.
    EXPECT_EQ(row->int64(0), 0);
    EXPECT_EQ(row->string(1), "");
    EXPECT_FALSE(row->boolean(2));
    EXPECT_FALSE(row->optionalString(3));
    EXPECT_FALSE(row->optionalInt(4));
}

TEST_F(SQLiteTest, ColumnReadersGiveStoredValues)
{
    // The 2 must read as true, and the empty text in the last column must read as an empty string
    // rather than no value.
    auto row = db->prepare("SELECT 42, 'héllo', 2, 'x', -7, ''");
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->step());
    EXPECT_EQ(row->int64(0), 42);
    EXPECT_EQ(row->string(1), "héllo");
    EXPECT_TRUE(row->boolean(2));
    EXPECT_EQ(row->optionalString(3), "x");
    EXPECT_EQ(row->optionalInt(4), -7);
    EXPECT_EQ(row->optionalString(5), "");
}

TEST_F(SQLiteTest, ResetStartsBindingAtTheFirstParameterWithNoEarlierBinding)
{
    auto insert = db->prepare("INSERT INTO t (id, name, note) VALUES (?, ?, ?)");
    ASSERT_TRUE(insert);
    insert->bindInt64(1);
    insert->bindText("a");
    insert->bindOptionalText(std::string("note"));
    // Three binds moved the index from 1 to 4, one past the last parameter.
    EXPECT_EQ(insert->bindIndex(), 4);
    ASSERT_TRUE(insert->step());
    insert->reset();
    EXPECT_EQ(insert->bindIndex(), 1);
    insert->bindInt64(2);
    insert->bindText("b"); // the note is not bound again: NULL
    ASSERT_TRUE(insert->step());
    auto note = db->queryOne<std::optional<std::string>>(
        "SELECT note FROM t WHERE id = ?", [](SQLiteStatement &s) { s.bindInt64(2); },
        [](const SQLiteStatement &s) { return s.optionalString(0); });
    // The note is read only once the query succeeded and found a row; no value there shows that
    // reset also cleared the earlier binding.
    ASSERT_TRUE(note && *note);
    EXPECT_FALSE(**note);
}

TEST_F(SQLiteTest, EmptyTextIsBoundAsTextNotNull)
{
    auto insert = db->prepare("INSERT INTO t (name) VALUES (?)");
    ASSERT_TRUE(insert);
    // Both the static and the copied empty view must bind as text, since a NULL would break the
    // NOT NULL name column.
    insert->bindStaticText(std::string_view());
    EXPECT_TRUE(insert->step());
    insert->reset();
    insert->bindText(std::string_view());
    EXPECT_TRUE(insert->step());
    EXPECT_EQ(count("t"), 2);
}

TEST_F(SQLiteTest, QueryMapsEveryRowInOrder)
{
    // Rows go in out of order, so ORDER BY and the bound lower bound of 2 both show in the result:
    // ids 2 and 3 give b then c.
    ASSERT_TRUE(db->execute("INSERT INTO t (id, name) VALUES (3, 'c'), (1, 'a'), (2, 'b')"));
    auto names = db->query<std::string>(
        "SELECT name FROM t WHERE id >= ? ORDER BY id", [](SQLiteStatement &s) { s.bindInt64(2); },
        [](const SQLiteStatement &s) { return s.string(0); });
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string> { "b", "c" }));
}

TEST_F(SQLiteTest, QueryReportsAFailingStepInsteadOfAShortList)
{
    ASSERT_TRUE(db->execute("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b')"));
    // abs() of the smallest integer overflows on the second row, at step time.
    auto values = db->query<std::int64_t>(
        "SELECT abs(CASE id WHEN 1 THEN -5 ELSE -9223372036854775807 - 1 END) FROM t ORDER BY id", nullptr,
        [](const SQLiteStatement &s) { return s.int64(0); });
    // The first row succeeded, yet the whole query fails rather than returning a list of one.
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error().code(), Error::Code::executeFailed);
    // The failed step must not leave the statement running.
    EXPECT_EQ(busyStatements(), 0);
}

TEST_F(SQLiteTest, QueryOneWithoutRowsGivesNoValueAndLeavesNoStatementRunning)
{
    auto value = db->queryOne<std::string>(
        "SELECT name FROM t WHERE id = 99", nullptr, [](const SQLiteStatement &s) { return s.string(0); });
    ASSERT_TRUE(value);
    // No matching row is a success that holds no value, not an error.
    EXPECT_FALSE(*value);
    EXPECT_EQ(busyStatements(), 0);
    ASSERT_TRUE(db->execute("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b')"));
    auto first = db->queryOne<std::string>(
        "SELECT name FROM t ORDER BY id", nullptr, [](const SQLiteStatement &s) { return s.string(0); });
    // The query matches two rows; queryOne takes only the first, which is a.
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, "a");
    EXPECT_EQ(busyStatements(), 0) << "a statement stopped after its first row is reset";
}

TEST_F(SQLiteTest, CachedStatementIsPreparedOnceAndResetAfterEachUse)
{
    ASSERT_TRUE(db->execute("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b')"));
    // Address of the statement handed out on the first pass, compared with the one from the second
    // pass.
    const SQLiteStatement *first = nullptr;
    for (const std::int64_t id : { 1, 2 }) {
        auto statement = db->cached("SELECT name FROM t WHERE id = ?");
        ASSERT_TRUE(statement);
        if (!first)
            first = &**statement;
        EXPECT_EQ(&**statement, first) << "one compiled statement per text";
        // The second pass sees index 1 again, so the cache reset the statement after its earlier
        // use.
        EXPECT_EQ((*statement)->bindIndex(), 1) << "no binding left from the last use";
        (*statement)->bindInt64(id);
        ASSERT_TRUE((*statement)->step());
        EXPECT_EQ((*statement)->string(0), id == 1 ? "a" : "b");
    }
    EXPECT_EQ(busyStatements(), 0);
    // A text that fails to compile is reported by cached as a prepare failure, as with prepare.
    const auto bad = db->cached("SELECT nothing FROM t");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code(), Error::Code::prepareFailed);
}

TEST_F(SQLiteTest, StatementCacheStaysBoundedAndNeverDropsAStatementInUse)
{
    auto held = db->cached("SELECT 0");
    ASSERT_TRUE(held);
    // held is stepped and kept alive across the loop, so the cache must not reset or finalize it
    // while making room.
    ASSERT_TRUE((*held)->step());
    // Twice the cache size in distinct texts forces evictions.
    for (std::size_t i = 1; i <= SQLiteConnection::kStatementCacheSize * 2; ++i) {
        auto statement = db->cached("SELECT " + std::to_string(i));
        ASSERT_TRUE(statement);
        ASSERT_TRUE((*statement)->step());
        EXPECT_EQ((*statement)->int64(0), std::int64_t(i));
    }
    EXPECT_EQ((*held)->int64(0), 0) << "the statement in use kept its row";
    int prepared = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db->handle(), nullptr); s; s = sqlite3_next_stmt(db->handle(), s))
        ++prepared;
    // Every statement still prepared on the connection is counted, held included, and the total
    // must not exceed the cache size.
    EXPECT_LE(prepared, int(SQLiteConnection::kStatementCacheSize));
}

TEST_F(SQLiteTest, ValuesKeepTheirTypeThroughBindsAndReads)
{
    auto row = db->prepare("SELECT ?, ?, ?, ?, ?, typeof(?)");
    ASSERT_TRUE(row);
    // 2^40 does not fit in 32 bits, so reading it back whole shows that the bind kept all 64 bits.
    row->bindInt64(std::int64_t(1) << 40);
    row->bindDouble(2.5);
    row->bindText("text");
    row->bindNull();
    row->bindInt64(-(std::int64_t(1) << 62));
    // typeof gives real for 3.0, so a whole-valued double keeps its type and is not stored as an
    // integer.
    row->bindDouble(3.0);
    ASSERT_TRUE(row->step());
    EXPECT_EQ(row->type(0), SQLiteType::integer);
    EXPECT_EQ(row->int64(0), std::int64_t(1) << 40) << "a 64-bit integer is bound whole";
    EXPECT_EQ(row->type(1), SQLiteType::real);
    EXPECT_EQ(row->real(1), 2.5);
    EXPECT_EQ(row->type(2), SQLiteType::text);
    EXPECT_EQ(row->text(2), "text");
    EXPECT_EQ(row->type(3), SQLiteType::null);
    // A NULL column reads as 0.0 from real.
    EXPECT_EQ(row->real(3), 0.0);
    EXPECT_EQ(row->optionalInt(4), -(std::int64_t(1) << 62));
    EXPECT_EQ(row->string(5), "real");

    // The same columns read by value(): the type with its value from one look-up.
    const auto integer = row->value(0), real = row->value(1), text = row->value(2), null = row->value(3);
    EXPECT_EQ(integer.type, SQLiteType::integer);
    EXPECT_EQ(integer.integer, std::int64_t(1) << 40);
    EXPECT_EQ(real.type, SQLiteType::real);
    EXPECT_EQ(real.real, 2.5);
    EXPECT_EQ(text.type, SQLiteType::text);
    EXPECT_EQ(text.text, "text");
    EXPECT_EQ(null.type, SQLiteType::null);
    EXPECT_TRUE(null.text.empty());
}

TEST_F(SQLiteTest, FunctionsSeeTheirArgumentsAndPointersOnlyUnderTheirType)
{
    static const char *const kType = "ostrande_test_set";
    ASSERT_TRUE(db->createFunction("test_describe", 2, true, [](SQLiteFunctionCall &call) {
        if (call.type(0) == SQLiteType::null) {
            call.resultNull();
            return;
        }
        // The pointer is found only when bound under kType; with three elements and 7 this gives 3
        // * 1000 + 7 = 3007.
        if (const auto *set = static_cast<const std::vector<std::int64_t> *>(call.pointer(1, kType))) {
            call.resultInt64(std::int64_t(set->size()) * 1000 + call.int64(0));
            return;
        }
        // Any other non-null first argument is returned as text in brackets, so a pointer under
        // another type also lands here.
        call.resultText("[" + std::string(call.text(0)) + "]");
    }));
    const std::vector<std::int64_t> set { 1, 2, 3 };
    struct Case
    {
        const char *name;
        std::function<void(SQLiteStatement &)> bind;
        std::string expected; // the result as text; "NULL" for null
    };
    const Case cases[] = {
        { "pointer under its type",
            [&](SQLiteStatement &s) {
                s.bindInt64(7);
                s.bindPointer(&set, kType);
            },
            "3007" },
        { "pointer under another type",
            [&](SQLiteStatement &s) {
                s.bindInt64(7);
                s.bindPointer(&set, "other_type");
            },
            "[7]" },
        { "text, no pointer",
            [&](SQLiteStatement &s) {
                s.bindText("héllo");
                s.bindInt64(1);
            },
            "[héllo]" },
        { "null",
            [&](SQLiteStatement &s) {
                s.bindNull();
                s.bindNull();
            },
            "NULL" },
    };
    for (const Case &c : cases) {
        // CAST and coalesce turn every result into text, with NULL spelled out, so one string
        // comparison serves all cases.
        auto row = db->cached("SELECT coalesce(CAST(test_describe(?, ?) AS TEXT), 'NULL')");
        ASSERT_TRUE(row) << c.name;
        c.bind(**row);
        ASSERT_TRUE((*row)->step()) << c.name;
        EXPECT_EQ((*row)->string(0), c.expected) << c.name;
    }
    // With literal arguments no pointer reaches the function, so it takes the text branch and the
    // statement succeeds.
    EXPECT_TRUE(db->execute("SELECT test_describe(1, 2)")) << "a pointer is NULL to plain SQL";
}

TEST_F(SQLiteTest, StatementKeepsItsConnectionOpen)
{
    auto statement = db->prepare("SELECT 7");
    ASSERT_TRUE(statement);
    // This drops the test's own reference; the step below still works because the statement keeps
    // its connection alive.
    db.reset();
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->int64(0), 7);
}

TEST(SQLiteOpenTest, ReadOnlyNeedsAnExistingFileAndCreateMakesOne)
{
    TempDir dir;
    const std::string path = dir.file("new.sqlite").string();
    // A read-only open of a missing file fails and must not create the file.
    const auto readOnly = SQLiteConnection::open(path, SQLiteConnection::OpenMode::readOnly);
    ASSERT_FALSE(readOnly);
    EXPECT_EQ(readOnly.error().code(), Error::Code::openFailed);
    EXPECT_EQ(readOnly.error().description(), "Failed to open database: unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(path));

    // Read-write also refuses a missing file; only create makes it, after which a read-only open
    // succeeds.
    EXPECT_FALSE(SQLiteConnection::open(path, SQLiteConnection::OpenMode::readWrite));
    ASSERT_TRUE(SQLiteConnection::open(path, SQLiteConnection::OpenMode::create));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(SQLiteConnection::open(path, SQLiteConnection::OpenMode::readOnly));
}

TEST(SQLiteOpenTest, ReadOnlyConnectionRefusesWrites)
{
    TempDir dir;
    const std::string path = dir.file("ro.sqlite").string();
    // A temporary connection in create mode makes the file and the table, and is then released.
    ASSERT_TRUE((*SQLiteConnection::open(path, SQLiteConnection::OpenMode::create))->execute("CREATE TABLE t (x)"));
    auto readOnly = SQLiteConnection::open(path, SQLiteConnection::OpenMode::readOnly);
    ASSERT_TRUE(readOnly);
    const auto write = (*readOnly)->execute("INSERT INTO t VALUES (1)");
    ASSERT_FALSE(write);
    // The write fails at execute time with SQLite's read-only message.
    EXPECT_EQ(write.error().description(), "SQL execution failed: attempt to write a readonly database");
}

} // namespace
