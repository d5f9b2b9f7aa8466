#include "CSVExportImportService.h"

#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/WishlistItem.h"
#include "Services/Catalog/RebrickableCatalog.h"
#include "Store/Container.h"
#include "Store/Context.h"

#include <KestrovaCore/CSVSyntax.h>
#include <KestrovaCore/ConditionVocabulary.h>

#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUuid>

#include <limits>

namespace CSVSyntax = KestrovaCore::CSVSyntax;
using KestrovaCore::Decimal;
using KestrovaCore::Expected;
using KestrovaCore::unexpected;

namespace Kestrova {

namespace {

namespace Column {
const QString id = QStringLiteral("id");
const QString setNumber = QStringLiteral("set_number");
const QString setName = QStringLiteral("set_name");
const QString year = QStringLiteral("year");
const QString theme = QStringLiteral("theme");
const QString pieceCount = QStringLiteral("piece_count");
const QString dateAdded = QStringLiteral("date_added");
const QString isFavorite = QStringLiteral("is_favorite");
const QString rating = QStringLiteral("rating");
const QString notes = QStringLiteral("notes");
const QString acquisitionType = QStringLiteral("acquisition_type");
const QString acquisitionDate = QStringLiteral("acquisition_date");
const QString acquisitionSource = QStringLiteral("acquisition_source");
const QString pricePaid = QStringLiteral("price_paid");
const QString priceCurrency = QStringLiteral("price_currency");
const QString overallCondition = QStringLiteral("overall_condition");
const QString boxCondition = QStringLiteral("box_condition");
const QString instructionsCondition = QStringLiteral("instructions_condition");
const QString builtStatus = QStringLiteral("built_status");
const QString stickerStatus = QStringLiteral("sticker_status");
const QString completeness = QStringLiteral("completeness");
const QString isDisposed = QStringLiteral("is_disposed");
const QString disposalType = QStringLiteral("disposal_type");
const QString disposalDate = QStringLiteral("disposal_date");
const QString disposalPrice = QStringLiteral("disposal_price");
const QString disposalCurrency = QStringLiteral("disposal_currency");
const QString disposalNotes = QStringLiteral("disposal_notes");
const QString isTrashed = QStringLiteral("is_trashed");
const QString trashedDate = QStringLiteral("trashed_date");
const QString retiredDate = QStringLiteral("retired_date");
const QString entryType = QStringLiteral("entry_type");
} // namespace Column

constexpr int kColumnCount = 31;
constexpr int kWishlistEmptyTail = 23; // "is_favorite" ... "retired_date"
constexpr int kEarliestYear = 1932; // a date before the toy maker's first year is noted as doubtful
constexpr int kHighestRating = 5;

// The text as UTF-8, the form the shared CSV rules read.
std::string_view utf8View(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QStringList toStringList(const std::vector<std::string> &fields)
{
    QStringList list;
    list.reserve(qsizetype(fields.size()));
    for (const std::string &field : fields)
        list.append(QString::fromStdString(field));
    return list;
}

// The header map: each name's position among the header's fields; a name given twice keeps its first.
QHash<QString, int> headerMap(const QStringList &names)
{
    QHash<QString, int> map;
    for (int i = names.size() - 1; i >= 0; --i)
        map.insert(names[i], i);
    return map;
}

// A whole number: optional sign and decimal digits only, fitting T.
template <typename T> std::optional<T> parseWholeNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    constexpr qint64 limit = qint64(std::numeric_limits<T>::max()) + 1;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return std::nullopt;
    return T(value);
}

// The digits of text[pos, pos + n) as a number; -1 when any of them is not a decimal digit.
int digits(QStringView text, qsizetype pos, int n)
{
    int value = 0;
    for (qsizetype i = pos; i < pos + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyy-MM-dd"; an invalid date when the text is not exactly that.
QDate parseCalendarDate(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day);
}

// "yyyy-MM-ddTHH:mm:ss" followed by "Z" or "+HH:mm"/"-HH:mm".
std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    const QDate date = parseCalendarDate(text.first(10));
    if (!date.isValid() || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    const QTime time(hour, minute, second);
    if (hour < 0 || minute < 0 || second < 0 || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (text[19] != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = text[19];
        const int offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || text[22] != u':' || offsetHours < 0 || offsetHours > 23
            || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (sign == u'-' ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString decimalText(const std::optional<Decimal> &value)
{
    return value ? QString::fromStdString(value->toString()) : QString();
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Appends the fields of one line, escaped and separated by commas.
class LineWriter
{
public:
    explicit LineWriter(QString &out)
        : m_out(out)
    {
        if (!m_out.isEmpty())
            m_out += u'\n';
    }
    LineWriter &operator<<(const QString &value)
    {
        if (m_fields++ > 0)
            m_out += u',';
        m_out += CSVExportImportService::escapeField(value);
        return *this;
    }
    void emptyFields(int n)
    {
        for (int i = 0; i < n; ++i)
            *this << QString();
    }

private:
    QString &m_out;
    int m_fields = 0;
};

// The calendar-date texts of one export by moment: the local-time conversion reads the time-zone rules,
// and copies of one set share its retired date.
class CalendarDates
{
public:
    QString text(const std::optional<QDateTime> &date)
    {
        if (!date || !date->isValid())
            return {};
        const qint64 ms = date->toMSecsSinceEpoch();
        auto it = m_texts.constFind(ms);
        if (it == m_texts.cend())
            it = m_texts.insert(
                ms, CSVExportImportService::formatDate(date, CSVExportImportService::DateForm::calendarDate));
        return *it;
    }

private:
    QHash<qint64, QString> m_texts;
};

void writeCopy(QString &out, BrickSet *copy, CalendarDates &calendarDates)
{
    using Form = CSVExportImportService::DateForm;
    const auto format = &CSVExportImportService::formatDate;
    const CatalogSet *set = copy->catalogSet();
    auto fromSet = [set](auto read) { return set ? read(set) : QString(); };
    LineWriter line(out);
    line << copy->id().toString(QUuid::WithoutBraces).toUpper()
         << fromSet([](const CatalogSet *s) { return s->setNumber(); })
         << fromSet([](const CatalogSet *s) { return s->name().value_or(QString()); })
         << fromSet([](const CatalogSet *s) { return QString::number(s->year()); })
         << fromSet([](const CatalogSet *s) { return s->themeName().value_or(QString()); })
         << fromSet([](const CatalogSet *s) { return QString::number(s->pieceCount()); })
         << format(copy->dateAdded(), Form::internetDateTime) << booleanText(copy->isFavorite())
         << QString::number(copy->rating()) << copy->notes().value_or(QString())
         << copy->acquisitionType().value_or(QString()) << format(copy->acquisitionDate(), Form::internetDateTime)
         << copy->acquisitionSource().value_or(QString()) << decimalText(copy->pricePaid())
         << copy->priceCurrency().value_or(QString()) << copy->overallCondition().value_or(QString())
         << copy->boxCondition().value_or(QString()) << copy->instructionsCondition().value_or(QString())
         << copy->builtStatus().value_or(QString()) << copy->stickerStatus().value_or(QString())
         << copy->completeness().value_or(QString()) << booleanText(copy->isDisposed())
         << copy->disposalType().value_or(QString()) << format(copy->disposalDate(), Form::internetDateTime)
         << decimalText(copy->disposalPrice()) << copy->disposalCurrency().value_or(QString())
         << copy->disposalNotes().value_or(QString()) << booleanText(copy->isTrashed())
         << format(copy->trashedDate(), Form::internetDateTime)
         << fromSet([&](const CatalogSet *s) { return calendarDates.text(s->dateLastAvailable()); })
         << QStringLiteral("owned");
}

void writeWishlistItem(QString &out, WishlistItem *item)
{
    auto positive = [](qint64 n) { return n >= 1 ? QString::number(n) : QString(); };
    LineWriter line(out);
    line << QString() << item->setNumber() << item->setName().value_or(QString()) << positive(item->year())
         << item->themeName().value_or(QString()) << positive(item->pieceCount())
         << CSVExportImportService::formatDate(item->dateAdded(), CSVExportImportService::DateForm::internetDateTime);
    line.emptyFields(kWishlistEmptyTail);
    line << QStringLiteral("wishlist");
}

// ---------------------------------------------------------------------------------------------------------
// Import

// The reading of one cell.
template <typename T> struct Cell
{
    bool present = false; // the column holds a non-blank value
    std::optional<T> value; // that value read; none when absent or unreadable
};

// One data record: its fields under the header's names, with typed readers.
class Row
{
public:
    Row(std::vector<std::string> fields, const QHash<QString, int> &header, int lineNumber)
        : m_fields(std::move(fields))
        , m_header(header)
        , m_lineNumber(lineNumber)
    {
    }

    int lineNumber() const { return m_lineNumber; }

    // The trimmed field; none when the header has no such column, the line is too short or the field blank.
    std::optional<QString> text(const QString &column) const
    {
        const auto it = m_header.constFind(column);
        if (it == m_header.cend() || std::size_t(*it) >= m_fields.size())
            return std::nullopt;
        const std::string_view value = CSVSyntax::trimmedBlanks(m_fields[std::size_t(*it)]);
        if (value.empty())
            return std::nullopt;
        return QString::fromUtf8(value.data(), qsizetype(value.size()));
    }

    bool boolean(const QString &column) const
    {
        const auto value = text(column);
        return value && (*value == QLatin1String("true") || *value == QLatin1String("1"));
    }

    Cell<QDateTime> date(const QString &column) const
    {
        return read<QDateTime>(column, [](const QString &t) { return CSVExportImportService::parseDate(t); });
    }
    Cell<Decimal> decimal(const QString &column) const
    {
        return read<Decimal>(column, [](const QString &t) { return CSVExportImportService::parseDecimal(t); });
    }
    template <typename T> Cell<T> wholeNumber(const QString &column) const
    {
        return read<T>(column, [](const QString &t) { return parseWholeNumber<T>(t); });
    }

private:
    template <typename T, typename Parse> Cell<T> read(const QString &column, Parse parse) const
    {
        Cell<T> cell;
        const auto value = text(column);
        if (!value)
            return cell;
        cell.present = true;
        cell.value = parse(*value);
        return cell;
    }

    std::vector<std::string> m_fields; // UTF-8, as split
    const QHash<QString, int> &m_header;
    int m_lineNumber;
};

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

template <typename T> std::optional<T> narrowed(qint64 value)
{
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return std::nullopt;
    return T(value);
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
        const auto setNumber = row.text(Column::setNumber);
        if (!setNumber) {
            skip(row, QStringLiteral("missing set_number"));
            return;
        }
        if (row.text(Column::entryType) == QLatin1String("wishlist")) {
            if (importWishlistRow(*setNumber, row))
                ++m_result.wishlistAdded;
            return;
        }
        const auto id = parseUuid(row.text(Column::id));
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

private:
    // Every object of the entity in the context, by key; of two with the same key the first fetched stays.
    template <typename T, typename Key, typename KeyOf>
    Expected<void, StoreError> indexAll(QHash<Key, T *> &index, KeyOf keyOf)
    {
        auto objects = m_context.fetch<T>(T::fetchRequest());
        if (!objects)
            return unexpected(objects.error());
        for (T *object : *objects) {
            const Key key = (object->*keyOf)();
            if (!index.contains(key))
                index.insert(key, object);
        }
        return {};
    }

    void skip(const Row &row, const QString &reason) { reject(row.lineNumber(), reason); }

    // Adds "Line n: column "value" reason" to the value notes.
    void note(const Row &row, const QString &column, const QString &reason)
    {
        m_result.valueNotes.append(QStringLiteral("Line %1: %2 %3 %4")
                                       .arg(row.lineNumber())
                                       .arg(column, quotedValue(row.text(column).value_or(QString())), reason));
    }

    // The cell, noted when it holds a value that cannot be read (the column rules then ignore it).
    template <typename T> Cell<T> noted(const Row &row, const QString &column, Cell<T> cell)
    {
        if (cell.present && !cell.value)
            note(row, column, QStringLiteral("cannot be read; ignored"));
        return cell;
    }

    Cell<QDateTime> date(const Row &row, const QString &column)
    {
        Cell<QDateTime> cell = noted(row, column, row.date(column));
        if (cell.value) {
            const int year = cell.value->toLocalTime().date().year();
            if (year < kEarliestYear || year > m_now.toLocalTime().date().year() + 1)
                note(row, column, QStringLiteral("is not a likely date; stored as read"));
        }
        return cell;
    }

    Cell<Decimal> amount(const Row &row, const QString &column)
    {
        Cell<Decimal> cell = noted(row, column, row.decimal(column));
        if (cell.value && cell.value->isNegative())
            note(row, column, QStringLiteral("is negative; stored as read"));
        return cell;
    }

    template <typename T> Cell<T> wholeNumber(const Row &row, const QString &column)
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
    template <typename E> std::optional<QString> term(const Row &row, const QString &column)
    {
        std::optional<QString> value = row.text(column);
        if (value && !KestrovaCore::fromRawValue<E>(value->toStdString()))
            note(row, column, QStringLiteral("is not a known value; stored as read"));
        return value;
    }

    std::optional<QString> currency(const Row &row, const QString &column)
    {
        std::optional<QString> value = row.text(column);
        if (value && !knownCurrencyCodes().contains(*value))
            note(row, column, QStringLiteral("is not a known currency code; stored as read"));
        return value;
    }

    // The 36-character form (hexadecimal digits of either case); the nil UUID is no copy's id.
    static std::optional<QUuid> parseUuid(const std::optional<QString> &text)
    {
        if (!text || text->size() != 36)
            return std::nullopt;
        const QUuid uuid = QUuid::fromString(*text);
        return uuid.isNull() ? std::nullopt : std::optional<QUuid>(uuid);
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
    static const QStringList names = { Column::id, Column::setNumber, Column::setName, Column::year, Column::theme,
        Column::pieceCount, Column::dateAdded, Column::isFavorite, Column::rating, Column::notes,
        Column::acquisitionType, Column::acquisitionDate, Column::acquisitionSource, Column::pricePaid,
        Column::priceCurrency, Column::overallCondition, Column::boxCondition, Column::instructionsCondition,
        Column::builtStatus, Column::stickerStatus, Column::completeness, Column::isDisposed, Column::disposalType,
        Column::disposalDate, Column::disposalPrice, Column::disposalCurrency, Column::disposalNotes, Column::isTrashed,
        Column::trashedDate, Column::retiredDate, Column::entryType };
    static_assert(kColumnCount == 31);
    return names;
}

QString CSVExportImportService::exportCSV(const QList<BrickSet *> &copies, const QList<WishlistItem *> &wishlistItems)
{
    QString out = columnNames().join(u',');
    out.reserve((copies.size() + wishlistItems.size() + 1) * 200);
    CalendarDates calendarDates;
    for (BrickSet *copy : copies)
        writeCopy(out, copy, calendarDates);
    for (WishlistItem *item : wishlistItems)
        writeWishlistItem(out, item);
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
    if (!date || !date->isValid())
        return {};
    switch (form) {
    case DateForm::internetDateTime:
        return date->toUTC().toString(Qt::ISODate); // whole seconds, "Z"
    case DateForm::calendarDate:
        return date->toLocalTime().date().toString(Qt::ISODate);
    }
    return {};
}

QStringList CSVExportImportService::parseLine(QStringView record)
{
    return toStringList(CSVSyntax::splitFields(utf8View(record.toUtf8())));
}

std::optional<QDateTime> CSVExportImportService::parseDate(QStringView text)
{
    if (auto dateTime = parseInternetDateTime(text))
        return dateTime;
    if (text.size() != 10)
        return std::nullopt;
    const QDate date = parseCalendarDate(text);
    if (!date.isValid())
        return std::nullopt;
    // The start of that local day: on a day whose clocks jump over midnight, local midnight does not exist
    // and the day starts at the first time that does.
    return date.startOfDay(Qt::LocalTime);
}

std::optional<Decimal> CSVExportImportService::parseDecimal(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return Decimal::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
}

Expected<CSVExportImportService::ImportResult, CSVExportImportService::ImportFailure> CSVExportImportService::importCSV(
    const QString &csv, Context &context, const std::shared_ptr<RebrickableCatalog> &catalog)
{
    const QByteArray utf8 = csv.toUtf8();
    const std::vector<std::string_view> records = CSVSyntax::splitRecords(utf8View(utf8));
    if (records.empty())
        return unexpected(ImportFailure(ImportError::emptyFile));
    const QHash<QString, int> header = headerMap(toStringList(CSVSyntax::splitFields(records.front())));
    if (!header.contains(Column::setNumber) || !header.contains(Column::id))
        return unexpected(ImportFailure(ImportError::missingRequiredColumns));

    ImportRun run(context, catalog);
    if (auto loaded = run.loadExisting(); !loaded)
        return unexpected(ImportFailure(loaded.error()));
    for (std::size_t i = 1; i < records.size(); ++i) {
        // A stray quote: the line is reported, not read with its columns shifted or merged with the next.
        if (CSVSyntax::endsInsideQuotes(records[i]))
            run.reject(int(i + 1), QStringLiteral("unclosed quote"));
        else
            run.importRow(Row(CSVSyntax::splitFields(records[i]), header, int(i + 1)));
    }
    if (auto saved = context.save(); !saved)
        return unexpected(ImportFailure(saved.error()));
    return run.result();
}

Expected<CSVExportImportService::ImportResult, CSVExportImportService::ImportFailure>
CSVExportImportService::importInBackground(
    const QString &csv, Container &container, const std::shared_ptr<RebrickableCatalog> &catalog)
{
    std::optional<Expected<ImportResult, ImportFailure>> outcome;
    container.performBackgroundTask([&](Context &context) { outcome = importCSV(csv, context, catalog); })
        .waitForFinished();
    return std::move(*outcome);
}

void CSVExportImportService::startImport(const QString &csv, Container &container,
    const std::shared_ptr<RebrickableCatalog> &catalog, QObject *receiver,
    std::function<void(const ImportOutcome &)> done)
{
    auto outcome = std::make_shared<std::optional<ImportOutcome>>();
    container
        .performBackgroundTask(
            [csv, catalog, outcome](Context &context) { *outcome = importCSV(csv, context, catalog); })
        .then(receiver, [outcome, done = std::move(done)] {
            if (*outcome && done)
                done(**outcome);
        });
}

} // namespace Kestrova
