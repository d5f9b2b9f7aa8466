/*
 * Backs the inventory tab of a copy's detail: a live list of the copies of the same catalog set,
 * the row data computed from each copy, the selected copy, and an editor bound to it. The
 * constructor finds the set through the shown copy. listChanged and syncEditor keep the count and
 * the editor's copy in step with the list. addCopy and moveToTrash hand their work to static
 * helpers whose callbacks select the new copy or record an error text, which each action resets
 * first.
 */
#include "InventoryViewModel.h"

#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/CatalogSetPart.h"
#include "Models/PartInventoryEntry.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/KeyPath.h"
#include "Store/PendingChanges.h"
#include "ViewModels/CatalogSetDetailViewModel.h"
#include "ViewModels/PartsChecklistViewModel.h"

#include <QHash>

namespace Kestrova {

using KestrovaCore::unexpected;

namespace {

template <typename E> QString displayText(E value)
{
    // The display name is a string_view, so its length is passed rather than relying on a
    // terminator.
    const std::string_view name = KestrovaCore::displayName(value);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

FetchRequest activeCopiesRequest(const QString &setNumber)
{
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(
        key(QStringLiteral("catalogSet.setNumber")) == setNumber && key(QStringLiteral("isTrashed")) == false);
    request.setSortDescriptors({ SortDescriptor(QStringLiteral("dateAdded")) });
    return request;
}

// Every line of the set but its spares counts: a line the checklist never counted is not complete. Until the
// set's parts are synced its lines are not known (the store holds only the lines counted so far), so there
// is nothing to count against.
std::optional<InventoryRowData::Progress> partsProgress(const BrickSet &copy)
{
    const QList<PartInventoryEntry *> entries = copy.inventoryEntries();
    const CatalogSet *set = copy.catalogSet();
    if (entries.isEmpty() || !set || !set->partsSyncDate())
        return std::nullopt;
    // Per line, the largest quantityOwned among the copy's entries counts, so entries of 3 and 5
    // for one line give 5; entries without a line are ignored.
    QHash<const CatalogSetPart *, qint64> owned;
    for (const PartInventoryEntry *entry : entries)
        if (const CatalogSetPart *line = entry->catalogSetPart())
            owned[line] = std::max(owned.value(line), qint64(entry->quantityOwned()));
    InventoryRowData::Progress progress;
    // Lines A (quantity 4, owned 4) and B (quantity 2, owned 1) plus a spare give total 2 and
    // complete 1; a line with no entry counts only in the total.
    for (const CatalogSetPart *line : set->catalogSetParts()) {
        if (line->isSpare())
            continue;
        ++progress.total;
        if (const auto count = owned.find(line); count != owned.end() && *count >= line->quantity())
            ++progress.complete;
    }
    // A set of only spares gives no progress rather than 0 of 0, which isComplete would report as
    // complete.
    if (progress.total == 0)
        return std::nullopt;
    return progress;
}

} // namespace

InventoryRowData InventoryRowData::of(const BrickSet &copy)
{
    InventoryRowData row;
    row.overallCondition = copy.overallConditionValue();
    const auto acquisition = copy.acquisitionTypeValue();
    // A missing acquisition type reads as other.
    row.acquisitionText = displayText(acquisition.value_or(KestrovaCore::AcquisitionType::other));
    row.acquisitionDate = copy.acquisitionDate();
    row.source = copy.acquisitionSource().value_or(QString());
    row.pricePaid = copy.pricePaid();
    row.priceCurrency = copy.priceCurrency();
    if (const auto built = copy.builtStatusValue())
        row.builtText = displayText(*built);
    row.isDisposed = copy.isDisposed();
    row.progress = partsProgress(copy);
    return row;
}

InventoryCopiesModel::InventoryCopiesModel(Context &context, const QString &setNumber, QObject *parent)
    : FetchedResultsModel(context, activeCopiesRequest(setNumber), parent)
{
    // The row data reads these paths through partsProgress.
    setDisplayedKeyPaths({ QStringLiteral("partInventoryEntries"), QStringLiteral("catalogSet.catalogSetParts"),
        QStringLiteral("catalogSet.partsSyncDate") });
}

int InventoryCopiesModel::columnCount(const QModelIndex &parent) const
{
    // A flat, single-column list.
    return parent.isValid() ? 0 : 1;
}

QVariant InventoryCopiesModel::objectData(ManagedObject *object, int column, int role) const
{
    // Column 0 answers only display and accessibility text.
    if (column != 0 || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return InventoryRowData::of(*static_cast<BrickSet *>(object)).acquisitionText;
}

InventoryViewModel::InventoryViewModel(
    Container &container, Settings &settings, const ObjectID &shownCopy, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_editor(std::make_unique<InventoryEditorViewModel>(container, settings))
{
    // A missing copy, or one without a set, leaves the set number empty and m_catalogSetID null,
    // which disables addCopy.
    if (auto *copy = container.viewContext().existingObject<BrickSet>(shownCopy))
        if (CatalogSet *set = copy->catalogSet()) {
            m_setNumber = set->setNumber();
            m_catalogSetID = set->objectID();
        }
    m_copies = std::make_unique<InventoryCopiesModel>(container.viewContext(), m_setNumber);
    // Seeded, so listChanged emits countChanged only on a real change.
    m_lastCount = m_copies->rowCount();
    connect(m_copies.get(), &FetchedResultsModel::resultsChanged, this, &InventoryViewModel::listChanged);
    connect(m_editor.get(), &InventoryEditorViewModel::trashRequested, this, &InventoryViewModel::moveToTrash);
    // Pending checklist counts change countsUnsaved, so the rows repaint; other keys are ignored.
    connect(&container.pendingChanges(), &PendingChanges::changed, this, [this](const QString &key) {
        if (key.startsWith(PartsChecklistViewModel::pendingKindPrefix()))
            emit rowsChanged();
    });
}

InventoryViewModel::~InventoryViewModel() = default;

int InventoryViewModel::count() const
{
    return m_copies->rowCount();
}

InventoryRowData InventoryViewModel::rowData(int row) const
{
    auto *copy = static_cast<BrickSet *>(m_copies->objectAt(row));
    if (!copy)
        return InventoryRowData();
    InventoryRowData data = InventoryRowData::of(*copy);
    const PendingChanges &changes = m_container.pendingChanges();
    const QString key = PartsChecklistViewModel::pendingKey(copy->objectID());
    // True only for a pending change that carries an error text, meaning a failed save is waiting.
    data.countsUnsaved = changes.isPending(key) && !changes.errorText(key).isEmpty();
    return data;
}

std::optional<ObjectID> InventoryViewModel::selectedCopy() const
{
    if (m_selectedID && m_copies->rowOf(*m_selectedID) >= 0)
        return m_selectedID;
    return std::nullopt;
}

bool InventoryViewModel::select(const std::optional<ObjectID> &id)
{
    if (id == m_selectedID)
        return true;
    // An ID not in the list is kept as selected, but the editor gets nothing; if the copy appears
    // later, syncEditor shows it.
    const std::optional<ObjectID> shown = id && m_copies->rowOf(*id) >= 0 ? id : std::nullopt;
    // An edit of the copy shown so far stays pending until it is stored.
    m_editor->setCopy(shown);
    m_selectedID = id;
    m_shownSelection = shown;
    emit selectionChanged();
    return true;
}

void InventoryViewModel::selectFirstCopy()
{
    // Row 0 is the first copy in the request's dateAdded order.
    if (!m_selectedID && count() > 0)
        select(m_copies->objectAt(0)->objectID());
}

void InventoryViewModel::listChanged()
{
    if (count() != m_lastCount) {
        m_lastCount = count();
        emit countChanged();
    }
    syncEditor();
}

void InventoryViewModel::syncEditor()
{
    // Acts only when the listed selection differs from what the editor shows; a copy trashed
    // elsewhere yields none, clearing the editor.
    const std::optional<ObjectID> shown = selectedCopy();
    if (shown == m_shownSelection)
        return;
    m_shownSelection = shown;
    m_editor->setCopy(shown);
    emit selectionChanged();
}

void InventoryViewModel::addCopy()
{
    setError(QString());
    // No catalog set: nothing to add a copy to.
    if (m_catalogSetID.isNull())
        return;
    CatalogSetDetailViewModel::createCopy(m_container, m_catalogSetID, this, [this](const AddResult &created) {
        if (!created) {
            //% "The copy could not be added: %1"
            setError(qtTrId("detail.inventory.addFailed").arg(created.error()));
            return;
        }
        // Selects the new copy before copyAdded, so listeners already see it selected.
        select(*created);
        emit copyAdded(*created);
    });
}

void InventoryViewModel::moveToTrash(const ObjectID &copyID)
{
    setError(QString());
    // Clearing the selection first hands the editor's waiting edit in before the trash.
    if (copyID == m_selectedID)
        select(std::nullopt);
    InventoryEditorViewModel::moveCopyToTrash(m_container, copyID, this, [this](const ActionResult &moved) {
        // On success nothing happens here; the list drops the copy through the view context's
        // merge.
        if (!moved)
            setError(moved.error());
    });
}

void InventoryViewModel::openChecklist()
{
    if (const auto copy = selectedCopy())
        emit checklistRequested(*copy);
}

void InventoryViewModel::setError(const QString &error)
{
    // Emits only on a change of the text.
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace Kestrova
