#pragma once

#include "Services/Catalog/RebrickableCatalog.h"

#include <QAbstractTableModel>

#include <vector>

namespace Kestrova {

// The theme browser's table: path, number of sets (grouped for the locale), first and last year (plain
// digits). Reset when the filtered list changes. Column titles are the "catalog.themes.column.*" texts.
class ThemeListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { pathColumn, setsColumn, minYearColumn, maxYearColumn, columnCountValue };
    static constexpr int ThemeIDRole = Qt::UserRole + 1;

    explicit ThemeListModel(QObject *parent = nullptr);

    void setThemes(const std::vector<RebrickableCatalog::FlatThemeResult> &themes);
    // The row of a theme id, or -1.
    int rowOf(qint64 themeID) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<RebrickableCatalog::FlatThemeResult> m_themes;
};

} // namespace Kestrova
