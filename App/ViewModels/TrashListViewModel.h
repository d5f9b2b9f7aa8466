#pragma once

#include "Store/ObjectID.h"

#include <KestrovaCore/Expected.h>

#include <QList>
#include <QObject>
#include <QString>

namespace Kestrova {

class Container;
class ObjectSelection;
class TrashListModel;

// The trash list: the live list of trashed copies, and emptying the trash.
//
// emptyTrash() first clears the window's selected copy, then deletes every copy of the list in a context
// of its own and saves once. A copy that left the trash meanwhile (restored or deleted elsewhere) is left
// alone. A save that fails deletes nothing (the view context keeps the stored state) and its text is the
// error property until the next action. The deletion reaches the view context at once, not only with the
// queued merge, so no list, selection or detail keeps a deleted copy meanwhile.
//
// GUI thread only; the container and the selection must outlive the view model.
class TrashListViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // How many copies were deleted, or the text of the failure.
    using DeleteResult = KestrovaCore::Expected<int, QString>;

    TrashListViewModel(Container &container, ObjectSelection &selectedCopy, QObject *parent = nullptr);

    TrashListModel *model() const { return m_model; }
    ObjectSelection &selectedCopy() const { return m_selectedCopy; }
    int count() const;
    const QString &error() const { return m_error; }

    DeleteResult emptyTrash();

    // Deletes the copies of these IDs that are still in the trash, in a context of its own, saving once;
    // then drops them from the view context at once. Returns the number deleted, or the store's failure
    // text (nothing deleted). Shared with the trash detail.
    static KestrovaCore::Expected<int, QString> deleteFromTrash(Container &container, const QList<ObjectID> &copies);

signals:
    void countChanged();
    void errorChanged();

private:
    void setError(const QString &error);

    Container &m_container;
    ObjectSelection &m_selectedCopy;
    TrashListModel *m_model;
    int m_lastCount = 0;
    QString m_error;
};

} // namespace Kestrova
