/*
 * Presents its own copy of a theme vector as a flat four-column table, with each id available
 * through ThemeIDRole. setThemes resets the whole model, and rowOf finds an id by a linear scan.
 */
#include "ThemeListModel.h"

#include <QLocale>

namespace Kestrova {

ThemeListModel::ThemeListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ThemeListModel::setThemes(const std::vector<RebrickableCatalog::FlatThemeResult> &themes)
{
    // Equal content skips the reset, so attached views are not reset when refiltering yields the
    // same list.
    if (themes == m_themes)
        return;
    beginResetModel();
    m_themes = themes;
    endResetModel();
}

int ThemeListModel::rowOf(qint64 themeID) const
{
    for (size_t row = 0; row < m_themes.size(); ++row)
        if (m_themes[row].id == themeID)
            return int(row);
    return -1;
}

int ThemeListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_themes.size());
}

int ThemeListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCountValue;
}

QVariant ThemeListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of other models, of child rows or out of range before m_themes is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RebrickableCatalog::FlatThemeResult &theme = m_themes[size_t(index.row())];
    if (role == ThemeIDRole)
        return theme.id;
    // Alignment is answered before the role filter below; the numeric columns align right, while
    // the path column falls through to an empty answer.
    if (role == Qt::TextAlignmentRole && index.column() != pathColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case pathColumn:
        return theme.path;
    case setsColumn:
        // The set count is grouped for the locale, so 1234 may read "1,234", while years use plain
        // digits so that 2005 never reads "2,005".
        return QLocale().toString(theme.setCount);
    case minYearColumn:
        return QString::number(theme.minYear);
    case maxYearColumn:
        return QString::number(theme.maxYear);
    default:
        return {};
    }
}

QVariant ThemeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case pathColumn:
        //% "Theme"
        return qtTrId("catalog.themes.column.theme");
    case setsColumn:
        //% "Sets"
        return qtTrId("catalog.themes.column.sets");
    case minYearColumn:
        //% "From"
        return qtTrId("catalog.themes.column.minYear");
    case maxYearColumn:
        //% "To"
        return qtTrId("catalog.themes.column.maxYear");
    default:
        return {};
    }
}

} // namespace Kestrova
