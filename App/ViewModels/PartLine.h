#pragma once

#include "Services/Catalog/RebrickableCatalog.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Kestrova {

// One line of a set's parts inventory as the parts lists show it: the part, its colour and category as the
// catalog names them, and how many the set needs. `id` is the line key: part number, "-", colour id in
// decimal (a negative id keeps its sign: part 3001 in colour -1 is "3001--1"). Lines whose part or colour
// the catalog lacks are named by their part number, "Unknown" with "808080", and filed under "Other".
struct PartLine
{
    QString id;
    QString partNum;
    QString partName;
    qint64 colorID = 0;
    QString colorName;
    QString colorHex;
    QString category;
    qint32 quantity = 0;
    bool isSpare = false;
    std::optional<QString> imgURL;

    friend bool operator==(const PartLine &, const PartLine &) = default;
};

// One section of a grouped parts list: its lines in the order of the list they came from. A colour section
// carries the colour of its first line (`colorID`, `colorHex`), a category section only its title.
struct PartSection
{
    QString title;
    std::optional<qint64> colorID;
    QString colorHex;
    QList<const PartLine *> lines;
};

// How a parts list is sectioned and ordered; the raw values are what the pickers show.
enum class PartGroupMode { none, color, category };
enum class PartSortMode { name, quantity, partNumber, completion };

// The rules the parts checklist and the parts tab share. Pure functions; any thread.
namespace PartLines {

QString rawValue(PartGroupMode mode); // "None", "Color", "Category"
QString rawValue(PartSortMode mode); // "Name", "Quantity", "Part Number", "Completion"
const QList<PartGroupMode> &allGroupModes();

inline const QString unknownColorName = QStringLiteral("Unknown");
inline const QString unknownColorHex = QStringLiteral("808080");
inline const QString otherCategory = QStringLiteral("Other");

QString lineKey(const QString &partNum, qint64 colorID);

// The lines of catalog inventory rows, one per row in order, named by the part, colour and category each row
// came with. A quantity beyond the 32-bit range is clamped to it.
std::vector<PartLine> build(const std::vector<RebrickableCatalog::CatalogInventoryLineResult> &rows);

// The lower-case search form of a text: the locale-independent Unicode lower-case mapping, nothing else.
QString searchFolded(const QString &text);

// What a search compares of a line, lower-cased once: name, part number, colour name, category.
struct SearchFields
{
    QString partName;
    QString partNum;
    QString colorName;
    QString category;
};
// Whether a line matches an already lower-cased, non-empty query: one of its four fields contains it.
bool matches(const SearchFields &fields, const QString &foldedQuery);

// The comparison of part names: the current locale's, case-insensitive, digits one at a time (a name
// ending in 10 sorts before the same name ending in 2). Names are compared through their sort keys, made
// from the case-folded name so that case never counts, whatever collation the platform offers.
QCollator nameCollator();
QCollatorSortKey nameSortKey(const QCollator &collator, const QString &name);

// What searching and sorting read of each line of a list, made once per load: the lower-cased search
// fields and the rank of the line's name among the list's names (equal names in list order), by the line's
// position in the list.
struct LineIndex
{
    std::vector<SearchFields> searchFields;
    std::vector<qsizetype> nameRanks;
};
LineIndex indexLines(const std::vector<PartLine> &lines);

// The positions of the lines that match an already lower-cased query (every line when it is empty).
bool matches(const LineIndex &index, size_t position, const QString &foldedQuery);

// Sorts `shown` (pointers into `lines`) stably: by name (the index's ranks), quantity descending, part
// number in code-point order, or by `completion` ascending (the completion ratio of a line).
void sort(QList<const PartLine *> &shown, PartSortMode mode, const std::vector<PartLine> &lines, const LineIndex &index,
    const std::function<double(const PartLine &)> &completion = {});

// What a line needs, as a list shows it without a count: "×3".
QString quantityText(qint32 quantity);

// The picture of a line: its catalog address when it has one, else `partImageBase` (an address ending in
// "/media/parts/") + "ldraw/" + colour id + "/" + part number + ".png"; empty when neither is known.
QString imageURL(const PartLine &line, const QString &partImageBase);

// Sections by colour id, ordered by the colour name of each section's first line in plain code-point order
// (colours of one name in the order first met), each with its lines in the order given.
QList<PartSection> groupedByColor(const QList<const PartLine *> &lines);
// Sections by category name in plain code-point order.
QList<PartSection> groupedByCategory(const QList<const PartLine *> &lines);
// Sections by colour name (all colours the catalog lacks share "Unknown"), ordered by name.
QList<PartSection> groupedByColorName(const QList<const PartLine *> &lines);

} // namespace PartLines

} // namespace Kestrova
