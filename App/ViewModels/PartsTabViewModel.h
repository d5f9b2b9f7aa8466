#pragma once

#include "PartLine.h"
#include "ViewModels/ViewModelEnvironment.h"

#include <QList>
#include <QObject>
#include <QString>

#include <vector>

namespace Kestrova {

// The parts of one catalog set as the set detail's parts tab lists them: every line of the set's newest
// inventory (spares included) from the catalog, searchable, sorted by name, quantity or part number, the
// regular lines in sections by colour name or category (or one section) and the spares apart. Read-only:
// it reads the catalog and nothing else, and writes nothing.
//
// State (searchText, groupBy, sortBy) lives as long as the view model; the derived lists are computed at
// every call. GUI thread only.
class PartsTabViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    using PartRow = PartLine;

    using GroupMode = PartGroupMode;
    // The tab offers name, quantity and part number.
    using SortMode = PartSortMode;

    static QString rawValue(GroupMode mode) { return PartLines::rawValue(mode); }
    static QString rawValue(SortMode mode) { return PartLines::rawValue(mode); }
    static const QList<GroupMode> &allGroupModes() { return PartLines::allGroupModes(); }
    static const QList<SortMode> &allSortModes();

    PartsTabViewModel(const QString &setNum, const ViewModelEnvironment &environment, QObject *parent = nullptr);
    ~PartsTabViewModel() override;

    const QString &setNum() const { return m_setNum; }

    // Reads the set's lines from the catalog. Without a catalog the lines stay as they were; isLoading is
    // false afterwards and never true again.
    void loadParts();

    const std::vector<PartRow> &parts() const { return m_parts; }
    bool isLoading() const { return m_isLoading; }
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    GroupMode groupBy() const { return m_groupBy; }
    void setGroupBy(GroupMode mode);
    SortMode sortBy() const { return m_sortBy; }
    void setSortBy(SortMode mode);

    // The lines that match the search, sorted; then split into regular lines and spares.
    QList<const PartRow *> filteredParts() const;
    QList<const PartRow *> regularParts() const;
    QList<const PartRow *> spareParts() const;
    // The pieces of the regular lines that match the search.
    qint64 totalPieces() const;

    // The sections of the regular lines by groupBy (with `noneTitle` as the one section's title), then the
    // spares' section titled `sparesTitle` when there are spares. Each section keeps the sort order.
    QList<PartSection> sections(const QString &noneTitle, const QString &sparesTitle) const;

    QString imageURL(const PartRow &row) const;

signals:
    void partsChanged();
    void isLoadingChanged();
    void searchTextChanged();
    void groupByChanged();
    void sortByChanged();

private:
    QString m_setNum;
    ViewModelEnvironment::CatalogProvider m_catalog;
    QString m_catalogHost; // "host[:port]" of the part pictures
    QString m_partImageBase;
    std::vector<PartRow> m_parts;
    PartLines::LineIndex m_index; // of m_parts
    bool m_isLoading = true;
    QString m_searchText;
    GroupMode m_groupBy = GroupMode::color;
    SortMode m_sortBy = SortMode::name;
};

} // namespace Kestrova
