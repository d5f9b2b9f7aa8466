#pragma once

#include "Store/FetchedResultsModel.h"

#include <optional>

namespace Kestrova {

class BrickSet;
class TickingClock;

// The copies in the trash as a live list, most recently trashed first (a copy without a trashed date
// last): a live fetch of "isTrashed == YES" by trashedDate descending over the view context, so a copy
// trashed, restored or deleted anywhere enters or leaves the list at once. One column; the texts of a row
// are roles. Also the texts the trash shows of a copy, shared with its detail.
//
// The trashed dates are told against the window's clock, the one its trash detail reads too; at each of
// its ticks every row's date text is drawn again, so the texts advance and agree with the detail's.
//
// GUI thread only; the context and the clock must outlive the model.
class TrashListModel : public FetchedResultsModel
{
    Q_OBJECT

public:
    enum Role {
        ObjectIDRole = Qt::UserRole + 1, // the copy's ObjectID
        SetNumberTextRole, // the shown set number; empty without a catalog set
        TrashedDateTextRole, // "Trashed 3 days ago", or an invalid variant without a trashed date
    };

    TrashListModel(Context &context, TickingClock &clock, QObject *parent = nullptr);

    BrickSet *copyAt(int row) const;

    // The set number as shown (a trailing "-1" hidden); empty without a catalog set.
    static QString setNumberText(const BrickSet *copy);
    // When the copy was trashed, told relative to `now`; none without a trashed date.
    static std::optional<QString> trashedDateText(const BrickSet *copy, const QDateTime &now);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant objectData(ManagedObject *object, int column, int role) const override;

private:
    TickingClock &m_clock;
};

} // namespace Kestrova
