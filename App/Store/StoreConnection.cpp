/*
 * Opens the store's SQLite connections through Ostrande and converts between the store's
 * StoredValue variant and SQLite parameters and columns. openStoreConnection registers the two
 * scalar SQL functions below on each connection it opens, so any pooled connection can run queries
 * that call them. The bind helpers fill a statement's next parameter, and the column readers map
 * the current row's column type back onto the variant.
 */
#include "StoreConnection_p.h"

#include "KeySet_p.h"
#include "TextFolding.h"

namespace Kestrova {

namespace {

void foldFunction(Ostrande::SQLiteFunctionCall &call)
{
    // A NULL argument gives NULL instead of the folded form of an empty text, so comparisons
    // against a missing value stay NULL.
    if (call.type(0) == Ostrande::SQLiteType::null) {
        call.resultNull();
        return;
    }
    const std::string_view text = call.text(0);
    const QByteArray folded = foldedForSearch(QString::fromUtf8(text.data(), qsizetype(text.size()))).toUtf8();
    call.resultText(std::string_view(folded.constData(), size_t(folded.size())));
}

void inSetFunction(Ostrande::SQLiteFunctionCall &call)
{
    const auto *set = static_cast<const KeySet *>(call.pointer(0, kKeySetPointerType));
    // With no set, or a key that is not an integer (NULL, text or real), the result is 0 rather
    // than NULL, so the function always answers yes or no.
    if (!set || call.type(1) != Ostrande::SQLiteType::integer) {
        call.resultInt64(0);
        return;
    }
    call.resultInt64(set->count(call.int64(1)) ? 1 : 0);
}

} // namespace

Ostrande::Result<std::shared_ptr<SQLiteConnection>> openStoreConnection(
    const QByteArray &name, SQLiteConnection::OpenMode mode, bool uri)
{
    SQLiteConnection::OpenOptions options;
    options.uri = uri;
    // The connection is used by one thread at a time, so it is opened without SQLite's
    // per-connection mutex.
    options.noMutex = true;
    options.busyTimeoutMs = kBusyTimeoutMs;
    auto db = SQLiteConnection::open(name.toStdString(), mode, options);
    if (!db)
        return db.error();
    // A failed registration returns its error, and the freshly opened connection goes out of scope
    // with db.
    if (auto added = (*db)->createFunction("kestrova_fold", 1, true, foldFunction); !added)
        return added.error();
    if (auto added = (*db)->createFunction("kestrova_in_set", 2, false, inSetFunction); !added)
        return added.error();
    return db;
}

void bindStoredValue(SQLiteStatement &statement, const StoredValue &value)
{
    // Dispatches on the variant's alternative: integer, text as UTF-8 bytes, real, and anything
    // else, such as monostate, as NULL; each call fills the next parameter, so calls must follow
    // the order of the placeholders.
    if (const auto *n = std::get_if<qint64>(&value)) {
        statement.bindInt64(*n);
    } else if (const auto *text = std::get_if<QString>(&value)) {
        const QByteArray utf8 = text->toUtf8();
        statement.bindText(std::string_view(utf8.constData(), size_t(utf8.size())));
    } else if (const auto *real = std::get_if<double>(&value)) {
        statement.bindDouble(*real);
    } else {
        statement.bindNull();
    }
}

void bindKeySet(SQLiteStatement &statement, const KeySet *set)
{
    statement.bindPointer(set, kKeySetPointerType);
}

StoredValue storedColumn(const SQLiteStatement &statement, int column)
{
    // Builds an empty value and reuses readStoredColumn, so both readers share one type mapping.
    StoredValue value;
    readStoredColumn(statement, column, value);
    return value;
}

void readStoredColumn(const SQLiteStatement &statement, int column, StoredValue &into)
{
    const auto value = statement.value(column);
    switch (value.type) {
    case Ostrande::SQLiteType::integer:
        into = qint64(value.integer);
        return;
    case Ostrande::SQLiteType::real:
        into = value.real;
        return;
    case Ostrande::SQLiteType::null:
        into = std::monostate();
        return;
    case Ostrande::SQLiteType::text:
    // A BLOB falls through with TEXT and is decoded as UTF-8 from value.text.
    case Ostrande::SQLiteType::blob:
        break;
    }
    into = QString::fromUtf8(value.text.data(), qsizetype(value.text.size()));
}

} // namespace Kestrova
