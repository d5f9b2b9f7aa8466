#include "PartLine.h"

#include <QLocale>

#include <algorithm>
#include <limits>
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
    return partNum + QLatin1Char('-') + QString::number(colorID);
}

std::vector<PartLine> build(
    const RebrickableCatalog &catalog, const std::vector<RebrickableCatalog::CatalogInventoryPartResult> &rows)
{
    QHash<qint64, RebrickableCatalog::CatalogColorResult> colors;
    QHash<QString, RebrickableCatalog::CatalogPartResult> parts;
    QHash<qint64, QString> categories;
    std::vector<PartLine> lines;
    lines.reserve(rows.size());
    for (const auto &row : rows) {
        auto color = colors.constFind(row.colorID);
        if (color == colors.constEnd()) {
            if (auto found = catalog.lookupColor(row.colorID))
                color = colors.insert(row.colorID, *found);
        }
        auto part = parts.constFind(row.partNum);
        if (part == parts.constEnd()) {
            if (auto found = catalog.lookupPart(row.partNum))
                part = parts.insert(row.partNum, *found);
        }
        const bool hasPart = part != parts.constEnd();
        const qint64 categoryID = hasPart ? part->partCatID : 0;
        auto category = categories.constFind(categoryID);
        if (category == categories.constEnd())
            category = categories.insert(categoryID, catalog.lookupCategoryName(categoryID).value_or(otherCategory));
        const bool hasColor = color != colors.constEnd();

        PartLine line;
        line.id = lineKey(row.partNum, row.colorID);
        line.partNum = row.partNum;
        line.partName = hasPart ? part->name : row.partNum;
        line.colorID = row.colorID;
        line.colorName = hasColor ? color->name : unknownColorName;
        line.colorHex = hasColor ? color->rgb : unknownColorHex;
        line.category = *category;
        line.quantity = qint32(
            std::clamp<qint64>(row.quantity, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
        line.isSpare = row.isSpare;
        line.imgURL = row.imgURL;
        lines.push_back(std::move(line));
    }
    return lines;
}

QString searchFolded(const QString &text)
{
    // QString::toLower is the locale-independent default mapping.
    return text.toLower();
}

SearchFields searchFields(const PartLine &line)
{
    return { searchFolded(line.partName), searchFolded(line.partNum), searchFolded(line.colorName),
        searchFolded(line.category) };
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
    return collator.sortKey(name.toCaseFolded());
}

LineIndex indexLines(const std::vector<PartLine> &lines)
{
    LineIndex index;
    index.searchFields.reserve(lines.size());
    index.nameKeys.reserve(lines.size());
    const QCollator collator = nameCollator();
    for (const PartLine &line : lines) {
        index.searchFields.push_back(searchFields(line));
        index.nameKeys.push_back(nameSortKey(collator, line.partName));
    }
    return index;
}

bool matches(const LineIndex &index, size_t position, const QString &foldedQuery)
{
    return foldedQuery.isEmpty() || matches(index.searchFields[position], foldedQuery);
}

void sort(QList<const PartLine *> &shown, PartSortMode mode, const std::vector<PartLine> &lines, const LineIndex &index,
    const std::function<double(const PartLine &)> &completion)
{
    const PartLine *base = lines.data();
    switch (mode) {
    case PartSortMode::name:
        std::stable_sort(shown.begin(), shown.end(), [&](const PartLine *a, const PartLine *b) {
            return index.nameKeys[size_t(a - base)].compare(index.nameKeys[size_t(b - base)]) < 0;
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
        if (completion)
            std::stable_sort(shown.begin(), shown.end(),
                [&](const PartLine *a, const PartLine *b) { return completion(*a) < completion(*b); });
        break;
    }
}

QString imageURL(const PartLine &line, const QString &partImageBase)
{
    if (line.imgURL && !line.imgURL->isEmpty())
        return *line.imgURL;
    if (partImageBase.isEmpty())
        return {};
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
    return grouped<QString>(
        lines, [](const PartLine &line) { return line.colorName; },
        [](PartSection &section, const PartLine &line) {
            section.title = line.colorName;
            section.colorID = line.colorID;
            section.colorHex = line.colorHex;
        });
}

} // namespace Kestrova::PartLines
