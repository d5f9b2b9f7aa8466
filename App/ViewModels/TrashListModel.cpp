/*
 * Lists the trashed copies through a fetched results model, using a request for copies with
 * isTrashed set, newest trashed first, with their catalog sets prefetched. Each row gives the
 * copy's name, its normalized set number and a relative trashed date told against the shared
 * clock. Each tick marks the date and accessible texts of every row changed, so that views read
 * them again. The static text helpers are also used by the trash detail, so both show the same
 * texts.
 */
#include "TrashListModel.h"

#include "Formatters.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Store/KeyPath.h"
#include "TickingClock.h"

#include <KestrovaCore/SetNumberNormalizer.h>

namespace Kestrova {

namespace {

FetchRequest trashRequest()
{
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(key(QStringLiteral("isTrashed")) == true);
    request.setSortDescriptors({ SortDescriptor(QStringLiteral("trashedDate"), SortDescriptor::Order::descending) });
    request.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    return request;
}

} // namespace

TrashListModel::TrashListModel(Context &context, TickingClock &clock, QObject *parent)
    : FetchedResultsModel(context, trashRequest(), parent)
    , m_clock(clock)
{
    setDisplayedKeyPaths({ QStringLiteral("catalogSet") });
    connect(&m_clock, &TickingClock::ticked, this, [this] {
        // An empty list emits nothing, since index(rows - 1, 0) would then be invalid.
        if (const int rows = rowCount(); rows > 0)
            emit dataChanged(index(0, 0), index(rows - 1, 0), { TrashedDateTextRole, Qt::AccessibleTextRole });
    });
}

BrickSet *TrashListModel::copyAt(int row) const
{
    return static_cast<BrickSet *>(objectAt(row));
}

QString TrashListModel::setNumberText(const BrickSet *copy)
{
    const CatalogSet *set = copy ? copy->catalogSet() : nullptr;
    // A null copy, or one without a catalog set, gets an empty text, which the accessible text
    // then leaves out.
    if (!set)
        return QString();
    return QString::fromStdString(KestrovaCore::SetNumberNormalizer::displayNumber(set->setNumber().toStdString()));
}

std::optional<QString> TrashListModel::trashedDateText(const BrickSet *copy, const QDateTime &now)
{
    const std::optional<QDateTime> trashed = copy ? copy->trashedDate() : std::nullopt;
    // A missing or invalid date yields none, rather than a text built from an invalid date.
    if (!trashed || !trashed->isValid())
        return std::nullopt;
    //% "Trashed %1"
    return qtTrId("trash.trashedDate.%@").arg(Formatters::relativeDate(*trashed, now));
}

int TrashListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QHash<int, QByteArray> TrashListModel::roleNames() const
{
    QHash<int, QByteArray> names = FetchedResultsModel::roleNames();
    names.insert(ObjectIDRole, "objectID");
    names.insert(SetNumberTextRole, "setNumberText");
    names.insert(TrashedDateTextRole, "trashedDateText");
    return names;
}

QVariant TrashListModel::objectData(ManagedObject *object, int column, int role) const
{
    const auto *copy = static_cast<const BrickSet *>(object);
    // Only column 0 carries data, matching the single column of columnCount.
    if (column != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Formatters::copyDisplayName(copy);
    case Qt::AccessibleTextRole: {
        // Joins the name, set number and date with ", " and skips the absent parts; for example, a
        // copy without a catalog set reads only its name and its date.
        QStringList parts { Formatters::copyDisplayName(copy) };
        if (const QString number = setNumberText(copy); !number.isEmpty())
            parts.append(number);
        if (const auto date = trashedDateText(copy, m_clock.now()))
            parts.append(*date);
        return parts.join(QStringLiteral(", "));
    }
    case ObjectIDRole:
        return QVariant::fromValue(copy->objectID());
    case SetNumberTextRole:
        return setNumberText(copy);
    case TrashedDateTextRole:
        if (const auto date = trashedDateText(copy, m_clock.now()))
            return *date;
        return {};
    default:
        return {};
    }
}

} // namespace Kestrova
