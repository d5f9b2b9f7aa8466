#pragma once

#include "Store/StoreError.h"

#include <KestrovaCore/Decimal.h>
#include <KestrovaCore/Expected.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QObject;

namespace Kestrova {

class BrickSet;
class Container;
class Context;
class RebrickableCatalog;
class WishlistItem;

// The collection CSV file: its format, the export and the import. Stateless operations only.
//
// The file is UTF-8 text: a header of the 31 column names (columnNames()), then one line per owned copy
// ("entry_type" "owned") and one per wishlist item ("entry_type" "wishlist"); lines are joined by a line
// feed, with none after the last. Quoting and splitting are the shared rules of KestrovaCore::CSVSyntax
// (the inventory record codec uses them too): fields are separated by ","; a field holding a comma, a
// double quote or a line-break character (line feed, carriage return, vertical tab, form feed, U+0085,
// U+2028, U+2029) is quoted with its double quotes doubled. Date-times are ISO 8601 in UTC to whole seconds
// ("2024-03-05T14:07:09Z"); "retired_date" is the calendar date "yyyy-MM-dd" in the local time zone.
// Money is the canonical decimal text ("45.5"), UUIDs the upper-case 36-character form, Booleans
// "true"/"false".
//
// The import reads records quote-aware (a quoted field may span lines; CSVSyntax::readRecords): a file whose
// quoted fields all close properly and whose records have the header's number of fields reads as written, so
// an exported file reads back field for field, whatever its notes hold: export then import into the same
// store changes nothing, except that blanks at the ends of texts are trimmed, dates lose fractions of a
// second and a retired date becomes local midnight. Where a record that runs over lines is not well formed
// (a quote open to the end of the file, text after a closing quote, another number of fields), the line
// where its quote opened is skipped with "Line 2: a quote that is not closed on its line" and the lines after
// it are read on their own. A quoted field read as written that runs over lines of the file of their own
// (the header's number of fields, and a copy's id or a wishlist entry) is noted: "Line 2: a quoted field runs
// over lines 3 to 5; lines 3 to 5 read as records of their own". Lines are numbered as in the file, from 1
// for the header; lines with no character are not counted.
class CSVExportImportService
{
public:
    CSVExportImportService() = delete;

    struct ImportResult
    {
        int created = 0; // owned copies created
        int updated = 0; // existing owned copies updated
        int wishlistAdded = 0; // wishlist items added (a set number already on the wishlist adds none)
        // One message per skipped line, in line order: "Line 3: missing id", "Line 7: 32 fields where the
        // header has 31".
        QStringList errors;
        // One message per value of a line that was read that the import dropped (it cannot be read) or
        // stored although it looks wrong (a negative price, a date before 1932, a condition or currency
        // outside the known ones, a rating outside 0...5, a quoted field that runs over lines of the file of
        // their own), in line order: "Line 4: price_paid "-5" is negative; stored as read". Whether a value
        // is stored follows the column rules alone.
        QStringList valueNotes;

        friend bool operator==(const ImportResult &, const ImportResult &) = default;
    };

    // Refusals of the whole file, before any object is touched.
    enum class ImportError {
        emptyFile, // "The CSV file is empty."
        missingRequiredColumns, // "The CSV file is missing required columns (id, set_number)."
    };
    static QString description(ImportError error);

    // Why an import stored nothing: the file was refused, or a store operation (a lookup before the first
    // line, the final save) failed.
    using ImportFailure = std::variant<ImportError, StoreError>;
    static QString description(const ImportFailure &failure);

    enum class DateForm {
        internetDateTime, // "2024-03-05T14:07:09Z", UTC, whole seconds
        calendarDate, // "2024-03-05", the local time zone
    };

    static const QStringList &columnNames();

    // The whole file: the header, a line per copy, then a line per wishlist item, each in the given order.
    // Every value of the objects (and of the copies' catalog sets) not in memory yet is read first: a read
    // that fails gives its error and no text, never lines with empty values. The objects are of one context;
    // call on its thread.
    static KestrovaCore::Expected<QString, StoreError> exportCSV(
        const QList<BrickSet *> &copies, const QList<WishlistItem *> &wishlistItems);

    // One field: empty for an absent or empty value; quoted (double quotes doubled) when the value holds a
    // comma, a double quote or a line-break character; otherwise unchanged (CSVSyntax::escapeField).
    static QString escapeField(const QString &value);
    // A null string for an absent (or invalid) date.
    static QString formatDate(const std::optional<QDateTime> &date, DateForm form);

    // Reads the text into the context and saves it once. An owned-copy line creates or updates the copy
    // of its "id" and links it to the CatalogSet of its "set_number" (created when the context has none,
    // and completed from `catalog` when that is not null); a wishlist line adds a WishlistItem unless the
    // wishlist already holds its set number. Lines that cannot be used are skipped with a message (a quote
    // left open, a number of fields other than the header's, no set number or id); cells
    // that cannot be read, or that hold a doubtful value, get a message in valueNotes. On any failure
    // nothing is saved and the context keeps the changes made so far; the caller drops it.
    //
    // Call on the context's thread. `catalog` is read through its own lock.
    static KestrovaCore::Expected<ImportResult, ImportFailure> importCSV(
        const QString &csv, Context &context, const std::shared_ptr<RebrickableCatalog> &catalog);

    using ImportOutcome = KestrovaCore::Expected<ImportResult, ImportFailure>;

    // Runs importCSV in a new background context of the container on the container's pool (the context is
    // dropped afterwards) and returns at once; `done` gets the outcome on the thread of `receiver`
    // (which must have an event loop) after the import saved, while `receiver` lives; an import that threw is
    // a failed one. The saved changes reach the view context by its merge, queued before `done`.
    static void startImport(const QString &csv, Container &container,
        const std::shared_ptr<RebrickableCatalog> &catalog, QObject *receiver,
        std::function<void(const ImportOutcome &)> done);

    // The fields of one record: a quote that begins a field (after blanks at most) opens quoting, any other
    // quote outside quotes is text; inside quotes a doubled quote is one quote and commas and line breaks are
    // text. Always at least one field (CSVSyntax::splitFields).
    static QStringList parseLine(QStringView record);
    // An ISO 8601 internet date-time ("Z" or "+hh:mm"/"-hh:mm", whole seconds), else a "yyyy-MM-dd" date at
    // the start of that local day (local midnight, or the first local time of a day whose clocks skip
    // midnight); no value for any other text.
    static std::optional<QDateTime> parseDate(QStringView text);
    // A decimal number with "." as separator, whatever the locale ("12,50" is no number).
    static std::optional<KestrovaCore::Decimal> parseDecimal(QStringView text);
};

} // namespace Kestrova
