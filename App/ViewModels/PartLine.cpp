/*
 * Turns catalog inventory rows into part lines and holds the rules both parts lists apply to them:
 * picker texts, line keys, search folding, name collation, sorting, image addresses and sections.
 * A list is built from rows first; indexLines() then folds each line's search fields and ranks its
 * name once. matches() reads those folded fields, and sort() reads the ranks by a line's offset in
 * the same vector, so the index must be remade whenever the vector changes. grouped() turns a list
 * of pointers that is already sorted into titled sections and keeps the order of lines within each
 * section.
 */
#include "PartLine.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace Kestrova::PartLines {

QString rawValue(PartGroupMode mode)
{
    switch (mode) {
    case PartGroupMode::none:
        return QStringLiteral("None");
    case PartGroupMode::color:
        return QStringLiteral("Color");
    case PartGroupMode::category:
        return QStringLiteral("Category");
    }
    // Reached only for a value outside the enum; the caller gets an empty text.
    return {};
}

QString rawValue(PartSortMode mode)
{
    switch (mode) {
    case PartSortMode::name:
        return QStringLiteral("Name");
    case PartSortMode::quantity:
        return QStringLiteral("Quantity");
    case PartSortMode::partNumber:
        return QStringLiteral("Part Number");
    case PartSortMode::completion:
        return QStringLiteral("Completion");
    }
    return {};
}

const QList<PartGroupMode> &allGroupModes()
{
    static const QList<PartGroupMode> modes { PartGroupMode::none, PartGroupMode::color, PartGroupMode::category };
    return modes;
}

QString lineKey(const QString &partNum, qint64 colorID)
{
    // Example: part 3023 in colour 72 gives "3023-72".
    return partNum + QLatin1Char('-') + QString::number(colorID);
}

std::vector<PartLine> build(const std::vector<RebrickableCatalog::CatalogInventoryLineResult> &rows)
{
    std::vector<PartLine> lines;
    lines.reserve(rows.size());
    for (const auto &row : rows) {
        PartLine line;
        line.id = lineKey(row.line.partNum, row.line.colorID);
        line.partNum = row.line.partNum;
        // Each fallback is taken on its own, so a known part in an unknown colour keeps its
        // catalog name.
        line.partName = row.part ? row.part->name : row.line.partNum;
        line.colorID = row.line.colorID;
        line.colorName = row.color ? row.color->name : unknownColorName;
        line.colorHex = row.color ? row.color->rgb : unknownColorHex;
        line.category = row.categoryName.value_or(otherCategory);
        // The clamp comes before the narrowing cast: a quantity of 3,000,000,000 becomes
        // 2,147,483,647 and does not wrap to a negative count.
        line.quantity = qint32(std::clamp<qint64>(
            row.line.quantity, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
        line.isSpare = row.line.isSpare;
        line.imgURL = row.line.imgURL;
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

// A text of ASCII characters alone with A to Z as a to z: there the Unicode lower-case mapping and case folding
// change nothing else. None for a text with any other character. A text without capitals is shared, not copied.
std::optional<QString> asciiLowered(const QString &text)
{
    const qsizetype size = text.size();
    // Reads the UTF-16 code units directly; any unit at or above 0x80, a surrogate half included,
    // sends the text to the full Unicode path.
    const auto *chars = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype firstCapital = -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i] >= 0x80)
            return std::nullopt;
        if (firstCapital < 0 && chars[i] >= u'A' && chars[i] <= u'Z')
            firstCapital = i;
    }
    if (firstCapital < 0)
        return text;
    // The copy is made only here, and lowering starts at the first capital because earlier units
    // need no change; for example, "bRick" is copied and index 1 onward becomes "brick".
    QString lowered(text.constData(), size);
    QChar *out = lowered.data();
    for (qsizetype i = firstCapital; i < size; ++i) {
        if (chars[i] >= u'A' && chars[i] <= u'Z')
            out[i] = QChar(char16_t(chars[i] + (u'a' - u'A')));
    }
    return lowered;
}

} // namespace

QString searchFolded(const QString &text)
{
    // QString::toLower is the locale-independent default mapping; most names are ASCII and take the short way.
    if (auto lowered = asciiLowered(text))
        return *std::move(lowered);
    return text.toLower();
}

bool matches(const SearchFields &fields, const QString &foldedQuery)
{
    return fields.partName.contains(foldedQuery) || fields.partNum.contains(foldedQuery)
        || fields.colorName.contains(foldedQuery) || fields.category.contains(foldedQuery);
}

QCollator nameCollator()
{
    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

QCollatorSortKey nameSortKey(const QCollator &collator, const QString &name)
{
    // For ASCII text this lowering equals case folding, so both paths give the collator the same
    // form of a name.
    if (auto folded = asciiLowered(name))
        return collator.sortKey(*folded);
    return collator.sortKey(name.toCaseFolded());
}

LineIndex indexLines(const std::vector<PartLine> &lines)
{
    LineIndex index;
    index.searchFields.reserve(lines.size());
    // Names, colours and categories recur from line to line (a part in several colours, a colour in many
    // lines): each text is folded, and each name's sort key made, once.
    QHash<QString, QString> folded;
    auto foldedOnce = [&folded](const QString &text) {
        auto at = folded.constFind(text);
        if (at == folded.constEnd())
            at = folded.insert(text, searchFolded(text));
        return *at;
    };
    const QCollator collator = nameCollator();
    QHash<QString, QCollatorSortKey> keysByName;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(lines.size());
    for (const PartLine &line : lines) {
        // The part number does not go through the cache and is folded separately for each line.
        index.searchFields.push_back({ foldedOnce(line.partName), searchFolded(line.partNum),
            foldedOnce(line.colorName), foldedOnce(line.category) });
        auto key = keysByName.constFind(line.partName);
        if (key == keysByName.constEnd())
            key = keysByName.insert(line.partName, nameSortKey(collator, line.partName));
        keys.push_back(*key);
    }
    // The name order is made here, once: a sort by name then compares two numbers.
    std::vector<qsizetype> byName(lines.size());
    std::iota(byName.begin(), byName.end(), 0);
    // The stable sort keeps equal names in list order, so each line gets a distinct rank from 0 to
    // n-1; for example, names B, A, B get ranks 1, 0, 2.
    std::stable_sort(byName.begin(), byName.end(),
        [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    index.nameRanks.resize(lines.size());
    for (size_t rank = 0; rank < byName.size(); ++rank)
        index.nameRanks[size_t(byName[rank])] = qsizetype(rank);
    return index;
}

bool matches(const LineIndex &index, size_t position, const QString &foldedQuery)
{
    // An empty query matches every line and never reads the search fields.
    return foldedQuery.isEmpty() || matches(index.searchFields[position], foldedQuery);
}

void sort(QList<const PartLine *> &shown, PartSortMode mode, const std::vector<PartLine> &lines, const LineIndex &index,
    const std::function<double(const PartLine &)> &completion)
{
    // A line's rank is found by its pointer's offset from the start of `lines`, so every pointer
    // in `shown` must point into that vector.
    const PartLine *base = lines.data();
    switch (mode) {
    case PartSortMode::name:
        // A plain sort is enough here: the ranks are distinct, so no two lines compare equal.
        std::sort(shown.begin(), shown.end(), [&](const PartLine *a, const PartLine *b) {
            return index.nameRanks[size_t(a - base)] < index.nameRanks[size_t(b - base)];
        });
        break;
    case PartSortMode::quantity:
        std::stable_sort(
            shown.begin(), shown.end(), [](const PartLine *a, const PartLine *b) { return a->quantity > b->quantity; });
        break;
    case PartSortMode::partNumber:
        std::stable_sort(shown.begin(), shown.end(),
            [](const PartLine *a, const PartLine *b) { return QString::compare(a->partNum, b->partNum) < 0; });
        break;
    case PartSortMode::completion:
        // Without a completion function the order stays as it is.
        if (completion)
            std::stable_sort(shown.begin(), shown.end(),
                [&](const PartLine *a, const PartLine *b) { return completion(*a) < completion(*b); });
        break;
    }
}

QString quantityText(qint32 quantity)
{
    //% "×%1"
    return qtTrId("parts.quantity.%lld").arg(quantity);
}

QString imageURL(const PartLine &line, const QString &partImageBase)
{
    // An empty catalog address counts as none and falls through to the built address.
    if (line.imgURL && !line.imgURL->isEmpty())
        return *line.imgURL;
    if (partImageBase.isEmpty())
        return {};
    // Example: base ".../media/parts/", colour 4 and part 3001 give
    // ".../media/parts/ldraw/4/3001.png".
    return partImageBase + QStringLiteral("ldraw/") + QString::number(line.colorID) + QLatin1Char('/') + line.partNum
        + QStringLiteral(".png");
}

namespace {

// Sections keyed by `key`, in the order first met, then sorted stably by title in code-point order.
template <typename Key, typename KeyOf, typename Fill>
QList<PartSection> grouped(const QList<const PartLine *> &lines, KeyOf keyOf, Fill fill)
{
    QList<PartSection> sections;
    QHash<Key, qsizetype> index;
    for (const PartLine *line : lines) {
        // The first line of each key fills the section's title and colour; later lines with that
        // key are only appended, so a section keeps the input order of its lines.
        const Key key = keyOf(*line);
        auto at = index.constFind(key);
        if (at == index.constEnd()) {
            at = index.insert(key, sections.size());
            PartSection section;
            fill(section, *line);
            sections.append(std::move(section));
        }
        sections[*at].lines.append(line);
    }
    // Titles are compared with plain QString::compare in a stable sort, so sections with the same
    // title (two colour ids both named Unknown) stay in the order they were first met.
    std::stable_sort(sections.begin(), sections.end(),
        [](const PartSection &a, const PartSection &b) { return QString::compare(a.title, b.title) < 0; });
    return sections;
}

} // namespace

QList<PartSection> groupedByColor(const QList<const PartLine *> &lines)
{
    return grouped<qint64>(
        lines, [](const PartLine &line) { return line.colorID; },
        [](PartSection &section, const PartLine &line) {
            section.title = line.colorName;
            section.colorID = line.colorID;
            section.colorHex = line.colorHex;
        });
}

QList<PartSection> groupedByCategory(const QList<const PartLine *> &lines)
{
    return grouped<QString>(
        lines, [](const PartLine &line) { return line.category; },
        [](PartSection &section, const PartLine &line) { section.title = line.category; });
}

QList<PartSection> groupedByColorName(const QList<const PartLine *> &lines)
{
    // Keyed by name, not id: different colour ids that share a name merge into one section, which
    // shows the colour of its first line.
    return grouped<QString>(
        lines, [](const PartLine &line) { return line.colorName; },
        [](PartSection &section, const PartLine &line) {
            section.title = line.colorName;
            section.colorID = line.colorID;
            section.colorHex = line.colorHex;
        });
}

} // namespace Kestrova::PartLines
