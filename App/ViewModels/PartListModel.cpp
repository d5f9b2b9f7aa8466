/*
 * Flattens part sections into one row list for a single item view. setSections() rebuilds a table
 * of (section, line) pairs, using line -1 for each section's header, and a multi-hash from line
 * key to row so that linesChanged() can repaint single rows. data() and flags() look rows up in
 * that table; they read the line texts from the sections, and counts and completion from the
 * optional checklist.
 */
#include "PartListModel.h"

#include "PartsChecklistViewModel.h"

namespace Kestrova {

PartListModel::PartListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

PartListModel::~PartListModel() = default;

void PartListModel::setSections(QList<PartSection> sections)
{
    beginResetModel();
    m_sections = std::move(sections);
    m_rows.clear();
    m_rowsByKey.clear();
    // The header row comes first, then the section's lines; for example, sections of 2 and 1 lines
    // give rows H0, L, L, H1, L, with the line keys mapped to rows 1, 2 and 4.
    for (int s = 0; s < m_sections.size(); ++s) {
        m_rows.append({ s, -1 });
        for (int l = 0; l < m_sections[s].lines.size(); ++l) {
            // A multi-hash, so that every row holding a line with this key is found.
            m_rowsByKey.insert(m_sections[s].lines[l]->id, int(m_rows.size()));
            m_rows.append({ s, l });
        }
    }
    endResetModel();
}

QList<const PartLine *> PartListModel::lines() const
{
    QList<const PartLine *> all;
    for (const PartSection &section : m_sections)
        all.append(section.lines);
    return all;
}

bool PartListModel::isHeader(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row].line < 0;
}

const PartLine *PartListModel::line(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].line < 0)
        return nullptr;
    return m_sections[m_rows[row].section].lines[m_rows[row].line];
}

const PartSection *PartListModel::section(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return &m_sections[m_rows[row].section];
}

void PartListModel::linesChanged(const QStringList &keys)
{
    // With no rows, index(0) would be invalid, so nothing is emitted.
    if (m_rows.isEmpty())
        return;
    if (keys.isEmpty()) {
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    for (const QString &key : keys) {
        // Walks every row stored under the key and stops at the first entry whose key differs.
        for (auto at = m_rowsByKey.constFind(key); at != m_rowsByKey.cend() && at.key() == key; ++at)
            emit dataChanged(index(*at), index(*at));
    }
}

int PartListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PartListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid or child indexes, so m_rows[index.row()] below is in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PartSection &owner = m_sections[m_rows[index.row()].section];
    const PartLine *shown = line(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shown ? shown->partName : owner.title;
    case IsHeaderRole:
        return shown == nullptr;
    case LineKeyRole:
        return shown ? shown->id : QString();
    case ColorHexRole:
        return shown ? shown->colorHex : owner.colorHex;
    case HasSwatchRole:
        // Only the headers of colour sections show a swatch; category sections have no colorID.
        return !shown && owner.colorID.has_value();
    case SectionLineCountRole:
        // Line rows answer too, with the size of their own section.
        return qint64(owner.lines.size());
    case Qt::AccessibleTextRole:
        // Without a checklist there is no count to read, so no accessible text is given.
        if (!shown || !m_checklist)
            return {};
        return QStringList { shown->partName, shown->colorName, m_checklist->countText(*shown) }.join(
            QStringLiteral(", "));
    case Qt::AccessibleDescriptionRole:
        if (!shown || !m_checklist || !m_checklist->isComplete(*shown))
            return {};
        //: VoiceOver label for part completion checkmark
        //% "Part complete"
        return qtTrId("accessibility.parts.complete");
    default:
        return {};
    }
}

Qt::ItemFlags PartListModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // Headers stay enabled but cannot be selected.
    return isHeader(index.row()) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QHash<int, QByteArray> PartListModel::roleNames() const
{
    // Starts from the base names, such as "display", so views can still use them next to the
    // custom roles.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IsHeaderRole, "isHeader");
    names.insert(LineKeyRole, "lineKey");
    names.insert(ColorHexRole, "colorHex");
    names.insert(HasSwatchRole, "hasSwatch");
    names.insert(SectionLineCountRole, "sectionLineCount");
    return names;
}

} // namespace Kestrova
