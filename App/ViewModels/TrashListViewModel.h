#pragma once

#include "Store/ObjectID.h"
#include "Store/OutcomeReceiver.h"

#include <KestrovaCore/Expected.h>

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace Kestrova {

class Container;
class ObjectSelection;
class TickingClock;
class TrashListModel;

// The trash list: the live list of trashed copies, and emptying the trash.
//
// emptyTrash() first clears the window's selected copy, then hands the deletion of every copy of the list
// to the container's pending changes, which store it off the GUI thread in one save. A copy that left the
// trash meanwhile (restored or deleted elsewhere) is left alone. A save that fails deletes nothing (the
// view context keeps the stored state): held up by another program's lock, the deletion is listed by the
// window's notice of pending actions and tried again until stored; any other failure's text is the error
// property until the next action. The deletion reaches the view context by its merge before the outcome
// comes back.
//
// GUI thread only; the container, the selection and the clock must outlive the view model.
class TrashListViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // The store's failure text when the deletion was not stored.
    using DeleteResult = KestrovaCore::Expected<void, QString>;

    // The list tells its trashed dates against `clock`.
    TrashListViewModel(
        Container &container, ObjectSelection &selectedCopy, TickingClock &clock, QObject *parent = nullptr);

    TrashListModel *model() const { return m_model; }
    ObjectSelection &selectedCopy() const { return m_selectedCopy; }
    int count() const;
    const QString &error() const { return m_error; }

    // The outcome comes back through the event loop: emptied(), or the error property.
    void emptyTrash();

    // An action of the trash's detail whose outcome came back after the detail went failed: the text is the
    // error property until the next action.
    void showFailure(const QString &error) { setError(error); }

    // What an action on copies that are no longer in the trash says.
    static QString noLongerInTrashText();
    // The key of the pending deletion of these copies (deleteFromTrash()); one of an emptying of the trash
    // (several copies) holds the IDs of the copies as its payload (QList<ObjectID>).
    static QString deleteKey(const QList<ObjectID> &copies);
    // The key of a pending emptying of the trash.
    static QString emptyingKey();
    // Hands the deletion of the copies of these IDs that are still in the trash to the pending changes
    // (one save, off the GUI thread, a collector's action of the pending changes). `done` gets, on the GUI
    // thread while `receiver` lives, the failure's text (nothing deleted; noLongerInTrashText() when none was
    // still in the trash) or success. Shared with the trash detail.
    static void deleteFromTrash(Container &container, const QList<ObjectID> &copies, OutcomeReceiver receiver,
        std::function<void(const DeleteResult &)> done);

signals:
    void countChanged();
    void errorChanged();
    // An emptying was stored.
    void emptied();

private:
    void setError(const QString &error);

    Container &m_container;
    ObjectSelection &m_selectedCopy;
    TrashListModel *m_model;
    int m_lastCount = 0;
    QString m_error;
};

} // namespace Kestrova
