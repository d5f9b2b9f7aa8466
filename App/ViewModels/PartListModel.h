#pragma once

#include "PartLine.h"

#include <QAbstractListModel>
#include <QList>
#include <QMultiHash>
#include <QStringList>

namespace Kestrova {

class PartsChecklistViewModel;

// The rows of a sectioned parts list as one flat list model: each section is a header row followed by its
// line rows, so that one item view with one delegate shows thousands of lines. The model does not own the
// lines: they belong to the view model that made the sections and stay valid until the next setSections().
//
// setSections() replaces every row (one model reset); linesChanged() repaints only the rows of the given
// line keys (dataChanged), for a count that changed without changing which lines are shown.
//
// Lines are drawn by a delegate, so the model tells assistive tools what a line shows. With a checklist a
// line reads its part, colour and count ("Brick 2 x 4, Red, 1 of 3"; Qt::AccessibleTextRole) and, when
// complete, "accessibility.parts.complete" (Qt::AccessibleDescriptionRole).
// GUI thread only; the checklist must outlive the model.
class PartListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1, // bool
        LineKeyRole, // QString, empty on a header
        ColorHexRole, // QString: the line's colour, or the colour of a colour section's header
        HasSwatchRole, // bool: a header of a colour section
        SectionLineCountRole, // qint64, on a header
    };

    explicit PartListModel(QObject *parent = nullptr);
    ~PartListModel() override;

    // The checklist whose counts the lines read to assistive tools; none for a list without counts.
    void setChecklist(const PartsChecklistViewModel *checklist) { m_checklist = checklist; }

    void setSections(QList<PartSection> sections);
    const QList<PartSection> &sections() const { return m_sections; }
    // The lines in row order, headers left out.
    QList<const PartLine *> lines() const;

    bool isHeader(int row) const;
    // The line of a row; null for a header or a row out of range.
    const PartLine *line(int row) const;
    // The section of a row (a header or one of its lines); null for a row out of range.
    const PartSection *section(int row) const;

    // Emits dataChanged for the rows of these line keys; for every line row when `keys` is empty.
    void linesChanged(const QStringList &keys);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        int section = 0;
        int line = -1; // -1: the header
    };

    const PartsChecklistViewModel *m_checklist = nullptr;
    QList<PartSection> m_sections;
    QList<Row> m_rows;
    QMultiHash<QString, int> m_rowsByKey; // line key -> its rows
};

} // namespace Kestrova
