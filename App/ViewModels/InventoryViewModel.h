#pragma once

#include "InventoryEditorViewModel.h"
#include "Store/FetchedResultsModel.h"
#include "Store/ObjectID.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <KestrovaCore/Decimal.h>
#include <KestrovaCore/Expected.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Kestrova {

class BrickSet;
class Container;
class Settings;

// What one row of the inventory list shows of a copy.
struct InventoryRowData
{
    // How far the copy's parts are counted: lines of the set (spares left out) whose owned count reaches
    // their quantity, of all such lines.
    struct Progress
    {
        qint64 complete = 0;
        qint64 total = 0;
        bool isComplete() const { return complete == total; }
        friend bool operator==(const Progress &, const Progress &) = default;
    };

    std::optional<KestrovaCore::OverallCondition> overallCondition;
    // The acquisition's display name; "Other" for an absent or unknown text.
    QString acquisitionText;
    std::optional<QDateTime> acquisitionDate;
    // Empty when there is none.
    QString source;
    std::optional<KestrovaCore::Decimal> pricePaid;
    std::optional<QString> priceCurrency;
    // The built state's display name; empty when the copy has none.
    QString builtText;
    bool isDisposed = false;
    // None while no part of the copy is counted, or while the set's parts are not known.
    std::optional<Progress> progress;
    // Part counts of the copy wait to be stored after a failed save (progress shows the stored ones).
    bool countsUnsaved = false;

    static InventoryRowData of(const BrickSet &copy);
};

// The live list of a set's copies outside the trash, oldest first. Its display text is the row's
// acquisition text.
class InventoryCopiesModel : public FetchedResultsModel
{
    Q_OBJECT

public:
    InventoryCopiesModel(Context &context, const QString &setNumber, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

protected:
    QVariant objectData(ManagedObject *object, int column, int role) const override;
};

// The inventory tab of an owned copy's detail: every copy of the copy's set that is not in the trash
// (a collector may own several), the selected one (held as its object ID) and the editor that shows it.
//
// Actions, each returning its result; a failure is logged under "persistence" and its text is `error()`
// until the next action:
// - addCopy(): a new copy of the set (new UUID, added now, acquisition "unknown") is stored and selected
//   once stored;
//   nothing happens for a copy without a catalog set.
// - moveToTrash(copy): the copy is flagged trashed (dated now) and stored off the GUI thread; its
//   selection is cleared at once, which hands the editor's waiting edit in first. The editor's trash button
//   asks for this move of the copy it shows.
// - openChecklist(): asks the host (checklistRequested) to open the selected copy's parts checklist.
// Changes are stored in contexts of their own; the list follows the view context's automatic merge.
//
// The selected copy is the selected ID while the list holds it: a copy moved to the trash elsewhere
// leaves no selected copy, and no other copy becomes selected in its place. The editor is handed the
// selected copy whenever it changes, which first hands its waiting edit to the pending changes: it stays
// pending (and is retried) until stored.
//
// GUI thread only; the container and the settings must outlive the model.
class InventoryViewModel : public QObject
{
    Q_OBJECT

public:
    using AddResult = KestrovaCore::Expected<ObjectID, QString>;
    using ActionResult = InventoryEditorViewModel::ActionResult;

    InventoryViewModel(Container &container, Settings &settings, const ObjectID &shownCopy, QObject *parent = nullptr);
    ~InventoryViewModel() override;

    // The set number the list shows; empty for a copy without a catalog set.
    const QString &setNumber() const { return m_setNumber; }
    InventoryCopiesModel &copies() { return *m_copies; }
    int count() const;
    InventoryRowData rowData(int row) const;

    const std::optional<ObjectID> &selectedID() const { return m_selectedID; }
    // The selected ID while the list holds that copy.
    std::optional<ObjectID> selectedCopy() const;
    // False when the editor's waiting edit could not be stored: the selection then stays.
    bool select(const std::optional<ObjectID> &id);
    // The oldest copy, unless a copy is selected.
    void selectFirstCopy();

    // Stores the new copy off the GUI thread; copyAdded() (after it is selected) or error() follow.
    void addCopy();
    void moveToTrash(const ObjectID &copyID);
    void openChecklist();

    InventoryEditorViewModel &editor() { return *m_editor; }
    const QString &error() const { return m_error; }

signals:
    void countChanged();
    // The selected copy changed (selected, cleared, or gone from the list).
    void selectionChanged();
    void errorChanged();
    // The host opens the parts checklist of this copy.
    void checklistRequested(const Kestrova::ObjectID &copyID);
    // What rowData() gives for the rows changed without a change of the list (pending part counts).
    void rowsChanged();
    // addCopy() stored the copy and selected it.
    void copyAdded(const Kestrova::ObjectID &copyID);

private:
    void listChanged();
    void syncEditor();
    void setError(const QString &error);

    Container &m_container;
    QString m_setNumber;
    ObjectID m_catalogSetID;
    std::unique_ptr<InventoryCopiesModel> m_copies;
    std::unique_ptr<InventoryEditorViewModel> m_editor;
    std::optional<ObjectID> m_selectedID;
    std::optional<ObjectID> m_shownSelection;
    int m_lastCount = 0;
    QString m_error;
};

} // namespace Kestrova
