#include "CSVExportImportService.h"

#include "Foundation/HandBack.h"
#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/WishlistItem.h"
#include "Services/Catalog/RebrickableCatalog.h"
#include "Store/Container.h"
#include "Store/Context.h"

#include <KestrovaCore/CSVCodec.h>
#include <KestrovaCore/CSVSyntax.h>
#include <KestrovaCore/ConditionVocabulary.h>

#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUuid>

#include <ctime>
#include <limits>

namespace CSVCodec = KestrovaCore::CSVCodec;
namespace CSVSyntax = KestrovaCore::CSVSyntax;
using KestrovaCore::Decimal;
using KestrovaCore::Expected;
using KestrovaCore::unexpected;

namespace Kestrova {

namespace {

// The file's columns: the 29 of the inventory record codec, in their order and text forms, then two of its own.
namespace Column {
using namespace KestrovaCore::CSVCodec::Column;
constexpr std::string_view retiredDate = "retired_date";
constexpr std::string_view entryType = "entry_type";
} // namespace Column

constexpr std::string_view kOwned = "owned";
constexpr std::string_view kWishlist = "wishlist";
constexpr int kSetColumns = 5; // "set_number" ... "piece_count"
constexpr int kWishlistEmptyTail = 23; // "is_favorite" ... "retired_date"
constexpr int kEarliestYear = 1932; // a date before the toy maker's first year is noted as doubtful
constexpr int kHighestRating = 5;

// The text as UTF-8, the form the shared CSV rules read.
std::string_view utf8View(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QStringList toStringList(const std::vector<std::string> &fields)
{
    QStringList list;
    list.reserve(qsizetype(fields.size()));
    for (const std::string &field : fields)
        list.append(QString::fromStdString(field));
    return list;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::optional<std::string> utf8(const std::optional<QString> &text)
{
    return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

std::optional<CSVCodec::Date> toDate(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return CSVCodec::Date(std::chrono::milliseconds(date->toMSecsSinceEpoch()));
}

QDateTime toDateTime(CSVCodec::Date date)
{
    return QDateTime::fromMSecsSinceEpoch(date.time_since_epoch().count(), Qt::UTC);
}

KestrovaCore::Uuid toUuid(const QUuid &id)
{
    return KestrovaCore::Uuid::parse(id.toByteArray(QUuid::WithoutBraces).toStdString()).value_or(KestrovaCore::Uuid());
}

// Tells the C library to read the system's time zone again, so that a file's local calendar days follow the
// zone as it is now; once per file, not once per date.
void readLocalTimeZone()
{
    tzset();
}

void writeCopy(std::string &out, BrickSet *copy)
{
    const CatalogSet *set = copy->catalogSet();
    CSVCodec::LineWriter line(out);
    line.uuid(toUuid(copy->id()));
    if (set)
        line.text(utf8(set->setNumber()))
            .text(utf8(set->name()))
            .integer(set->year())
            .text(utf8(set->themeName()))
            .integer(set->pieceCount());
    else
        line.empty(kSetColumns);
    line.dateTime(toDate(copy->dateAdded()))
        .boolean(copy->isFavorite())
        .integer(copy->rating())
        .text(utf8(copy->notes()))
        .text(utf8(copy->acquisitionType()))
        .dateTime(toDate(copy->acquisitionDate()))
        .text(utf8(copy->acquisitionSource()))
        .decimal(copy->pricePaid())
        .text(utf8(copy->priceCurrency()))
        .text(utf8(copy->overallCondition()))
        .text(utf8(copy->boxCondition()))
        .text(utf8(copy->instructionsCondition()))
        .text(utf8(copy->builtStatus()))
        .text(utf8(copy->stickerStatus()))
        .text(utf8(copy->completeness()))
        .boolean(copy->isDisposed())
        .text(utf8(copy->disposalType()))
        .dateTime(toDate(copy->disposalDate()))
        .decimal(copy->disposalPrice())
        .text(utf8(copy->disposalCurrency()))
        .text(utf8(copy->disposalNotes()))
        .boolean(copy->isTrashed())
        .dateTime(toDate(copy->trashedDate()))
        .calendarDate(set ? toDate(set->dateLastAvailable()) : std::nullopt)
        .text(kOwned);
}

// Reads every value the export writes that is not in memory yet: the copies, their catalog sets and the
// wishlist items.
Expected<void, StoreError> loadExportedValues(const QList<BrickSet *> &copies, const QList<WishlistItem *> &items)
{
    if (!copies.isEmpty()) {
        Context &context = *copies.front()->context();
        if (auto loaded = context.loadValues(copies); !loaded)
            return loaded;
        QList<CatalogSet *> sets;
        for (BrickSet *copy : copies)
            if (CatalogSet *set = copy->catalogSet())
                sets.append(set);
        if (auto loaded = context.loadValues(sets); !loaded)
            return loaded;
    }
    if (!items.isEmpty())
        return items.front()->context()->loadValues(items);
    return {};
}

void writeWishlistItem(std::string &out, WishlistItem *item)
{
    auto positive = [](qint64 n) { return n >= 1 ? std::optional<std::int64_t>(n) : std::nullopt; };
    CSVCodec::LineWriter line(out);
    line.empty()
        .text(utf8(item->setNumber()))
        .text(utf8(item->setName()))
        .integer(positive(item->year()))
        .text(utf8(item->themeName()))
        .integer(positive(item->pieceCount()))
        .dateTime(toDate(item->dateAdded()))
        .empty(kWishlistEmptyTail)
        .text(kWishlist);
}

// ---------------------------------------------------------------------------------------------------------
// Import

template <typename T> std::optional<T> narrowed(qint64 value)
{
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return std::nullopt;
    return T(value);
}

// The reading of one cell.
template <typename T> struct Cell
{
    bool present = false; // the column holds a non-blank value
    std::optional<T> value; // that value read; none when absent or unreadable
};

// One data record: its fields under the header's names, read in the codec's value forms.
class Row
{
public:
    Row(std::string_view record, const CSVCodec::Header &header, int lineNumber)
        : m_line(record, header)
        , m_lineNumber(lineNumber)
    {
    }

    int lineNumber() const { return m_lineNumber; }
    std::optional<QString> fieldCountMismatch() const
    {
        const auto mismatch = m_line.fieldCountMismatch();
        return mismatch ? std::optional<QString>(QString::fromStdString(*mismatch)) : std::nullopt;
    }

    // The trimmed field; none when the header has no such column, the line is too short or the field blank.
    std::optional<QString> text(std::string_view column) const
    {
        const auto value = m_line.value(column);
        return value ? std::optional<QString>(fromUtf8(*value)) : std::nullopt;
    }

    bool boolean(std::string_view column) const { return m_line.boolean(column); }

    // "entry_type" is exactly "wishlist"; any other line is an owned copy's.
    bool isWishlistLine() const { return text(Column::entryType) == fromUtf8(kWishlist); }
    // The copy's "id" in the 36-character form (hexadecimal digits of either case); the nil UUID is no
    // copy's id.
    std::optional<QUuid> id() const
    {
        const auto value = text(Column::id);
        if (!value || value->size() != 36)
            return std::nullopt;
        const QUuid uuid = QUuid::fromString(*value);
        return uuid.isNull() ? std::nullopt : std::optional<QUuid>(uuid);
    }

    Cell<QDateTime> date(std::string_view column) const
    {
        return read<QDateTime>(column, [](std::string_view t) {
            const auto date = CSVCodec::parseDate(t);
            return date ? std::optional<QDateTime>(toDateTime(*date)) : std::nullopt;
        });
    }
    Cell<Decimal> decimal(std::string_view column) const { return read<Decimal>(column, Decimal::parse); }
    template <typename T> Cell<T> wholeNumber(std::string_view column) const
    {
        return read<T>(column, [](std::string_view t) {
            const auto value = CSVCodec::parseInteger(t);
            return value ? narrowed<T>(*value) : std::nullopt;
        });
    }

private:
    template <typename T, typename Parse> Cell<T> read(std::string_view column, Parse parse) const
    {
        Cell<T> cell;
        const auto value = m_line.value(column);
        if (!value)
            return cell;
        cell.present = true;
        cell.value = parse(*value);
        return cell;
    }

    CSVCodec::DataLine m_line;
    int m_lineNumber;
};

// The records of the file (CSVSyntax::readRecords). A line that a quoted field runs over reads as a line of the
// file of its own when it has the header's number of fields and a copy's id or a wishlist entry. The last line
// of an exported multi-line note carries the columns after "notes" and, with nine commas of its own, the
// header's number of fields; it starts with note text, not an id.
CSVSyntax::Records recordsOf(std::string_view text)
{
    std::optional<CSVCodec::Header> names;
    return CSVSyntax::readRecords(text, [&names](std::string_view header, std::string_view line) {
        if (!names)
            names.emplace(header);
        const Row row(line, *names, 0);
        return row.isWishlistLine() || row.id().has_value();
    });
}

// Absent or unreadable: the attribute keeps its value; read: it is written.
template <typename T, typename Set> void writeIfRead(const Cell<T> &cell, Set set)
{
    if (cell.value)
        set(*cell.value);
}

// Absent: the attribute is cleared; read: it is written; unreadable: it keeps its value.
template <typename T, typename Set> void writeOrClear(const Cell<T> &cell, Set set)
{
    if (!cell.present)
        set(std::nullopt);
    else if (cell.value)
        set(cell.value);
}

// The ISO 4217 codes of the currencies some locale uses.
const QSet<QString> &knownCurrencyCodes()
{
    static const QSet<QString> codes = [] {
        QSet<QString> set;
        for (const QLocale &locale :
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const QString code = locale.currencySymbol(QLocale::CurrencyIsoCode);
            if (!code.isEmpty())
                set.insert(code);
        }
        return set;
    }();
    return codes;
}

// A cell's text as a report quotes it: at most 40 characters, a longer one cut with an ellipsis.
QString quotedValue(const QString &value)
{
    constexpr qsizetype limit = 40;
    const QString shown = value.size() > limit ? value.first(limit) + QChar(0x2026) : value;
    return u'"' + shown + u'"';
}

// One import into one context. The objects that lines look up (copies by id, catalog sets and wishlist
// items by set number) are fetched once at the start and the ones the import inserts are added, so each
// line finds what a fetch over the context would find, saved or pending, without a fetch per line.
class ImportRun
{
public:
    ImportRun(Context &context, std::shared_ptr<RebrickableCatalog> catalog)
        : m_context(context)
        , m_catalog(std::move(catalog))
        , m_now(QDateTime::currentDateTimeUtc())
    {
        // Likely dates lie from the toy maker's first year to the end of next year, in local calendar years:
        // the bounds as instants, so that a date is judged without a local-time conversion of its own.
        const int nextYear = m_now.toLocalTime().date().year() + 1;
        m_likelyFrom = QDate(kEarliestYear, 1, 1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        m_likelyUntil = QDate(nextYear + 1, 1, 1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    }

    Expected<void, StoreError> loadExisting()
    {
        if (auto loaded = indexAll<BrickSet>(m_copies, &BrickSet::id); !loaded)
            return loaded;
        if (auto loaded = indexAll<CatalogSet>(m_catalogSets, &CatalogSet::setNumber); !loaded)
            return loaded;
        return indexAll<WishlistItem>(m_wishlist, &WishlistItem::setNumber);
    }

    void importRow(const Row &row)
    {
        // Its values would be stored under the wrong columns.
        if (const auto mismatch = row.fieldCountMismatch()) {
            skip(row, *mismatch);
            return;
        }
        const auto setNumber = row.text(Column::setNumber);
        if (!setNumber) {
            skip(row, QStringLiteral("missing set_number"));
            return;
        }
        if (row.isWishlistLine()) {
            if (importWishlistRow(*setNumber, row))
                ++m_result.wishlistAdded;
            return;
        }
        const auto id = row.id();
        if (!id) {
            skip(row, QStringLiteral("missing id"));
            return;
        }
        CatalogSet *set = linkCatalogSet(*setNumber);
        writeCatalogSetColumns(set, row);
        auto [copy, created] = copyWithId(*id);
        copy->setCatalogSet(set);
        writeCopyColumns(copy, created, row);
        writeIfRead(date(row, Column::retiredDate), [&](const QDateTime &d) { set->setDateLastAvailable(d); });
        ++(created ? m_result.created : m_result.updated);
    }

    CSVExportImportService::ImportResult result() const { return m_result; }

    // A line that is not read at all, with the reason.
    void reject(int lineNumber, const QString &reason)
    {
        m_result.errors.append(QStringLiteral("Line %1: %2").arg(lineNumber).arg(reason));
    }

    // A quoted field that was read as written although lines it runs over read as lines of the file.
    void noteRunOn(const CSVSyntax::RunOnField &field)
    {
        m_result.valueNotes.append(QStringLiteral("Line %1: %2")
                                       .arg(qsizetype(field.openedOn))
                                       .arg(fromUtf8(CSVSyntax::runOnDescription(field))));
    }

private:
    // Every object of the entity in the context, by key; of two with the same key the first fetched stays.
    // Their values are read here: a key that cannot be read would find no object, and a line would add a second
    // one with the same key.
    template <typename T, typename Key, typename KeyOf>
    Expected<void, StoreError> indexAll(QHash<Key, T *> &index, KeyOf keyOf)
    {
        auto objects = m_context.fetch<T>(T::fetchRequest());
        if (!objects)
            return unexpected(objects.error());
        if (auto loaded = m_context.loadValues(*objects); !loaded)
            return loaded;
        for (T *object : *objects) {
            const Key key = (object->*keyOf)();
            if (!index.contains(key))
                index.insert(key, object);
        }
        return {};
    }

    void skip(const Row &row, const QString &reason) { reject(row.lineNumber(), reason); }

    // Adds "Line n: column "value" reason" to the value notes.
    void note(const Row &row, std::string_view column, const QString &reason)
    {
        m_result.valueNotes.append(
            QStringLiteral("Line %1: %2 %3 %4")
                .arg(row.lineNumber())
                .arg(fromUtf8(column), quotedValue(row.text(column).value_or(QString())), reason));
    }

    // The cell, noted when it holds a value that cannot be read (the column rules then ignore it).
    template <typename T> Cell<T> noted(const Row &row, std::string_view column, Cell<T> cell)
    {
        if (cell.present && !cell.value)
            note(row, column, QStringLiteral("cannot be read; ignored"));
        return cell;
    }

    Cell<QDateTime> date(const Row &row, std::string_view column)
    {
        Cell<QDateTime> cell = noted(row, column, row.date(column));
        if (cell.value) {
            const qint64 ms = cell.value->toMSecsSinceEpoch();
            if (ms < m_likelyFrom || ms >= m_likelyUntil)
                note(row, column, QStringLiteral("is not a likely date; stored as read"));
        }
        return cell;
    }

    Cell<Decimal> amount(const Row &row, std::string_view column)
    {
        Cell<Decimal> cell = noted(row, column, row.decimal(column));
        if (cell.value && cell.value->isNegative())
            note(row, column, QStringLiteral("is negative; stored as read"));
        return cell;
    }

    template <typename T> Cell<T> wholeNumber(const Row &row, std::string_view column)
    {
        return noted(row, column, row.wholeNumber<T>(column));
    }

    Cell<qint16> rating(const Row &row)
    {
        Cell<qint16> cell = wholeNumber<qint16>(row, Column::rating);
        if (cell.value && (*cell.value < 0 || *cell.value > kHighestRating))
            note(row, Column::rating, QStringLiteral("is outside 0 to 5; stored as read"));
        return cell;
    }

    // The text of an enumerated column, noted when it is no raw string of the vocabulary.
    template <typename E> std::optional<QString> term(const Row &row, std::string_view column)
    {
        std::optional<QString> value = row.text(column);
        if (value && !KestrovaCore::fromRawValue<E>(value->toStdString()))
            note(row, column, QStringLiteral("is not a known value; stored as read"));
        return value;
    }

    std::optional<QString> currency(const Row &row, std::string_view column)
    {
        std::optional<QString> value = row.text(column);
        if (value && !knownCurrencyCodes().contains(*value))
            note(row, column, QStringLiteral("is not a known currency code; stored as read"));
        return value;
    }

    std::optional<RebrickableCatalog::CatalogSetResult> lookupSet(const QString &setNumber) const
    {
        return m_catalog ? m_catalog->lookupSet(setNumber) : std::nullopt;
    }

    // The catalog set of the set number (exactly as given), found or inserted; a new set, or one without a
    // picture, is completed from the catalog database.
    CatalogSet *linkCatalogSet(const QString &setNumber)
    {
        if (CatalogSet *set = m_catalogSets.value(setNumber)) {
            if (!set->imageURL())
                if (const auto found = lookupSet(setNumber))
                    set->setImageURL(found->imgURL);
            return set;
        }
        auto *set = m_context.insert<CatalogSet>();
        set->setSetNumber(setNumber);
        m_catalogSets.insert(setNumber, set);
        if (const auto found = lookupSet(setNumber)) {
            set->setImageURL(found->imgURL);
            if (!set->name())
                set->setName(found->name);
            if (set->year() == 0)
                if (const auto year = narrowed<qint16>(found->year))
                    set->setYear(*year);
            if (set->pieceCount() == 0)
                if (const auto parts = narrowed<qint32>(found->numParts))
                    set->setPieceCount(*parts);
        }
        return set;
    }

    std::pair<BrickSet *, bool> copyWithId(const QUuid &id)
    {
        if (BrickSet *copy = m_copies.value(id))
            return { copy, false };
        auto *copy = m_context.insert<BrickSet>();
        copy->setId(id);
        m_copies.insert(id, copy);
        return { copy, true };
    }

    void writeCatalogSetColumns(CatalogSet *set, const Row &row)
    {
        if (const auto name = row.text(Column::setName))
            set->setName(*name);
        writeIfRead(wholeNumber<qint16>(row, Column::year), [&](qint16 year) { set->setYear(year); });
        if (const auto theme = row.text(Column::theme))
            set->setThemeName(*theme);
        writeIfRead(wholeNumber<qint32>(row, Column::pieceCount), [&](qint32 n) { set->setPieceCount(n); });
    }

    void writeCopyColumns(BrickSet *copy, bool created, const Row &row)
    {
        using namespace KestrovaCore;
        const Cell<QDateTime> added = date(row, Column::dateAdded);
        if (added.value)
            copy->setDateAdded(*added.value);
        else if (created)
            copy->setDateAdded(m_now);
        copy->setIsFavorite(row.boolean(Column::isFavorite));
        writeIfRead(rating(row), [&](qint16 rating) { copy->setRating(rating); });
        copy->setNotes(row.text(Column::notes));
        copy->setAcquisitionType(term<AcquisitionType>(row, Column::acquisitionType));
        writeIfRead(date(row, Column::acquisitionDate), [&](const QDateTime &d) { copy->setAcquisitionDate(d); });
        copy->setAcquisitionSource(row.text(Column::acquisitionSource));
        writeOrClear(amount(row, Column::pricePaid), [&](const std::optional<Decimal> &p) { copy->setPricePaid(p); });
        copy->setPriceCurrency(currency(row, Column::priceCurrency));
        copy->setOverallCondition(term<OverallCondition>(row, Column::overallCondition));
        copy->setBoxCondition(term<BoxCondition>(row, Column::boxCondition));
        copy->setInstructionsCondition(term<InstructionsCondition>(row, Column::instructionsCondition));
        copy->setBuiltStatus(term<BuiltStatus>(row, Column::builtStatus));
        copy->setStickerStatus(term<StickerStatus>(row, Column::stickerStatus));
        copy->setCompleteness(term<SetCompleteness>(row, Column::completeness));
        copy->setIsDisposed(row.boolean(Column::isDisposed));
        copy->setDisposalType(term<DisposalType>(row, Column::disposalType));
        writeIfRead(date(row, Column::disposalDate), [&](const QDateTime &d) { copy->setDisposalDate(d); });
        writeOrClear(
            amount(row, Column::disposalPrice), [&](const std::optional<Decimal> &p) { copy->setDisposalPrice(p); });
        copy->setDisposalCurrency(currency(row, Column::disposalCurrency));
        copy->setDisposalNotes(row.text(Column::disposalNotes));
        copy->setIsTrashed(row.boolean(Column::isTrashed));
        writeIfRead(date(row, Column::trashedDate), [&](const QDateTime &d) { copy->setTrashedDate(d); });
    }

    // Adds the wishlist item of a set number the wishlist does not hold yet; false when it holds it.
    bool importWishlistRow(const QString &setNumber, const Row &row)
    {
        if (m_wishlist.contains(setNumber))
            return false;
        auto *item = m_context.insert<WishlistItem>();
        item->setSetNumber(setNumber);
        item->setSetName(row.text(Column::setName));
        item->setThemeName(row.text(Column::theme));
        item->setNotes(row.text(Column::notes));
        writeIfRead(wholeNumber<qint16>(row, Column::year), [&](qint16 year) { item->setYear(year); });
        writeIfRead(wholeNumber<qint32>(row, Column::pieceCount), [&](qint32 n) { item->setPieceCount(n); });
        item->setDateAdded(date(row, Column::dateAdded).value.value_or(m_now));
        m_wishlist.insert(setNumber, item);
        return true;
    }

    Context &m_context;
    std::shared_ptr<RebrickableCatalog> m_catalog;
    const QDateTime m_now;
    qint64 m_likelyFrom = 0; // the first instant of the local year 1932
    qint64 m_likelyUntil = 0; // the first instant of the local year after next
    QHash<QUuid, BrickSet *> m_copies;
    QHash<QString, CatalogSet *> m_catalogSets;
    QHash<QString, WishlistItem *> m_wishlist;
    CSVExportImportService::ImportResult m_result;
};

} // namespace

QString CSVExportImportService::description(ImportError error)
{
    switch (error) {
    case ImportError::emptyFile:
        return QStringLiteral("The CSV file is empty.");
    case ImportError::missingRequiredColumns:
        return QStringLiteral("The CSV file is missing required columns (id, set_number).");
    }
    return {};
}

QString CSVExportImportService::description(const ImportFailure &failure)
{
    if (const auto *error = std::get_if<ImportError>(&failure))
        return description(*error);
    return std::get<StoreError>(failure).userText();
}

const QStringList &CSVExportImportService::columnNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const std::string_view name : CSVCodec::columns)
            list.append(fromUtf8(name));
        list << fromUtf8(Column::retiredDate) << fromUtf8(Column::entryType);
        return list;
    }();
    return names;
}

Expected<QString, StoreError> CSVExportImportService::exportCSV(
    const QList<BrickSet *> &copies, const QList<WishlistItem *> &wishlistItems)
{
    if (auto loaded = loadExportedValues(copies, wishlistItems); !loaded)
        return unexpected(loaded.error());
    readLocalTimeZone();
    QString out = columnNames().join(u',');
    // Room for lines of the usual length, the rest given back at the end, so that the text is seldom copied
    // as it grows. Each line is written as UTF-8 in one reused buffer and appended.
    constexpr qsizetype roomPerLine = 256;
    out.reserve((copies.size() + wishlistItems.size() + 1) * roomPerLine);
    std::string line;
    auto append = [&](auto write) {
        line.clear();
        write(line);
        out += u'\n';
        out += fromUtf8(line);
    };
    for (BrickSet *copy : copies)
        append([copy](std::string &text) { writeCopy(text, copy); });
    for (WishlistItem *item : wishlistItems)
        append([item](std::string &text) { writeWishlistItem(text, item); });
    out.squeeze();
    return out;
}

QString CSVExportImportService::escapeField(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    const std::string escaped = CSVSyntax::escapeField(utf8View(utf8));
    if (escaped.size() == std::size_t(utf8.size()))
        return value; // unchanged: quoting always adds two quotes
    return QString::fromStdString(escaped);
}

QString CSVExportImportService::formatDate(const std::optional<QDateTime> &date, DateForm form)
{
    const auto instant = toDate(date);
    if (!instant)
        return {};
    switch (form) {
    case DateForm::internetDateTime:
        return QString::fromStdString(CSVCodec::dateTimeText(*instant));
    case DateForm::calendarDate:
        return QString::fromStdString(CSVCodec::calendarDateText(*instant));
    }
    return {};
}

QStringList CSVExportImportService::parseLine(QStringView record)
{
    return toStringList(CSVSyntax::splitFields(utf8View(record.toUtf8())));
}

std::optional<QDateTime> CSVExportImportService::parseDate(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    const auto date = CSVCodec::parseDate(utf8View(bytes));
    return date ? std::optional<QDateTime>(toDateTime(*date)) : std::nullopt;
}

std::optional<Decimal> CSVExportImportService::parseDecimal(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return Decimal::parse(utf8View(bytes));
}

Expected<CSVExportImportService::ImportResult, CSVExportImportService::ImportFailure> CSVExportImportService::importCSV(
    const QString &csv, Context &context, const std::shared_ptr<RebrickableCatalog> &catalog)
{
    const QByteArray utf8 = csv.toUtf8();
    const CSVSyntax::Records read = recordsOf(utf8View(utf8));
    const std::vector<CSVSyntax::Record> &records = read.records;
    if (records.empty())
        return unexpected(ImportFailure(ImportError::emptyFile));
    const CSVCodec::Header header(records.front().text);
    if (!header.contains(Column::setNumber) || !header.contains(Column::id))
        return unexpected(ImportFailure(ImportError::missingRequiredColumns));

    readLocalTimeZone();
    ImportRun run(context, catalog);
    if (auto loaded = run.loadExisting(); !loaded)
        return unexpected(ImportFailure(loaded.error()));
    auto runOn = read.runOnFields.begin();
    for (std::size_t i = 1; i < records.size(); ++i) {
        const int line = int(records[i].line);
        // A stray quote: the line is reported, not read with its columns shifted or merged with the next ones.
        if (CSVSyntax::endsInsideQuotes(records[i].text))
            run.reject(line, QStringLiteral("a quote that is not closed on its line"));
        else
            run.importRow(Row(records[i].text, header, line));
        for (; runOn != read.runOnFields.end() && runOn->record == i; ++runOn)
            run.noteRunOn(*runOn);
    }
    if (auto saved = context.save(); !saved)
        return unexpected(ImportFailure(saved.error()));
    return run.result();
}

void CSVExportImportService::startImport(const QString &csv, Container &container,
    const std::shared_ptr<RebrickableCatalog> &catalog, QObject *receiver,
    std::function<void(const ImportOutcome &)> done)
{
    auto outcome = std::make_shared<std::optional<ImportOutcome>>();
    const QFuture<void> job = container.performBackgroundTask(
        [csv, catalog, outcome](Context &context) { *outcome = importCSV(csv, context, catalog); });
    // An import that threw saved nothing (its context is saved only at its end): a failed import.
    handBack(
        job, receiver,
        [outcome, done] {
            if (*outcome && done)
                done(**outcome);
        },
        [done](const QString &reason) {
            if (done)
                done(unexpected(ImportFailure(StoreError::thrown(reason))));
        });
}

} // namespace Kestrova
