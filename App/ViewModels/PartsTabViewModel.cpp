/*
 * Implements the parts tab's view model. The constructor fixes the set number, the catalog
 * provider, the catalog host and the part image prefix built from that host. loadParts() fetches
 * the inventory lines and builds the rows and a search index over them. The setters emit a signal
 * only when the value actually changes. Every list getter recomputes from m_parts and returns
 * pointers into it, so those pointers stay valid only until the next loadParts() replaces the
 * vector.
 */
#include "PartsTabViewModel.h"

#include "Foundation/Settings.h"

#include <algorithm>

namespace Kestrova {

const QList<PartsTabViewModel::SortMode> &PartsTabViewModel::allSortModes()
{
    static const QList<SortMode> modes { SortMode::name, SortMode::quantity, SortMode::partNumber };
    return modes;
}

PartsTabViewModel::PartsTabViewModel(const QString &setNum, const ViewModelEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_setNum(setNum)
    , m_catalog(environment.catalog)
    , m_catalogHost(environment.settings.catalogHost())
    , m_partImageBase(RebrickableCatalog::partImageURLPrefix(m_catalogHost))
{
}

PartsTabViewModel::~PartsTabViewModel() = default;

void PartsTabViewModel::loadParts()
{
    // An empty provider, or one that yields a null catalog, skips the fetch and leaves the current
    // rows and index as they were.
    if (const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr) {
        m_parts = PartLines::build(catalog->fetchInventoryLines(m_setNum, m_catalogHost));
        // The index is rebuilt right after m_parts because matches() and sort() look rows up by
        // position; a stale index would pair rows with the wrong entries.
        m_index = PartLines::indexLines(m_parts);
        emit partsChanged();
    }
    // isLoading is cleared even when there was no catalog to read, so the view stops waiting.
    if (m_isLoading) {
        m_isLoading = false;
        emit isLoadingChanged();
    }
}

void PartsTabViewModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void PartsTabViewModel::setGroupBy(GroupMode mode)
{
    if (mode == m_groupBy)
        return;
    m_groupBy = mode;
    emit groupByChanged();
}

void PartsTabViewModel::setSortBy(SortMode mode)
{
    if (mode == m_sortBy)
        return;
    m_sortBy = mode;
    emit sortByChanged();
}

QList<const PartsTabViewModel::PartRow *> PartsTabViewModel::filteredParts() const
{
    const QString query = PartLines::searchFolded(m_searchText);
    QList<const PartRow *> shown;
    // Position i is shared by m_parts and m_index, which keeps the index lookup and the pointer
    // taken aligned.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (PartLines::matches(m_index, i, query))
            shown.append(&m_parts[i]);
    }
    // Sorting happens before the regular/spare split, so both halves and every section keep this
    // order.
    PartLines::sort(shown, m_sortBy, m_parts, m_index);
    return shown;
}

QList<const PartsTabViewModel::PartRow *> PartsTabViewModel::regularParts() const
{
    QList<const PartRow *> rows = filteredParts();
    rows.removeIf([](const PartRow *row) { return row->isSpare; });
    return rows;
}

QList<const PartsTabViewModel::PartRow *> PartsTabViewModel::spareParts() const
{
    QList<const PartRow *> rows = filteredParts();
    rows.removeIf([](const PartRow *row) { return !row->isSpare; });
    return rows;
}

qint64 PartsTabViewModel::totalPieces() const
{
    qint64 total = 0;
    // Only non-spare rows are counted, so spares never add to the piece total.
    for (const PartRow *row : regularParts())
        total += row->quantity;
    return total;
}

QList<PartSection> PartsTabViewModel::sections(const QString &noneTitle, const QString &sparesTitle) const
{
    const QList<const PartRow *> regular = regularParts();
    const QList<const PartRow *> spares = spareParts();
    QList<PartSection> sections;
    switch (m_groupBy) {
    case GroupMode::none:
        // An empty result produces no section at all, yet the spares section below can still
        // appear on its own.
        if (!regular.isEmpty())
            sections.append(PartSection { noneTitle, std::nullopt, QString(), regular });
        break;
    case GroupMode::color:
        sections = PartLines::groupedByColorName(regular);
        break;
    case GroupMode::category:
        sections = PartLines::groupedByCategory(regular);
        break;
    }
    if (!spares.isEmpty())
        sections.append(PartSection { sparesTitle, std::nullopt, QString(), spares });
    return sections;
}

QString PartsTabViewModel::imageURL(const PartRow &row) const
{
    return PartLines::imageURL(row, m_partImageBase);
}

} // namespace Kestrova
