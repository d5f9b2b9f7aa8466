#include "InventoryEditorViewModel.h"

#include "Formatters.h"
#include "Foundation/Logging.h"
#include "Foundation/Settings.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/PendingChanges.h"
#include "ViewModels/PriceText.h"

#include <QStringList>

#include <memory>
#include <utility>

namespace Kestrova {

using KestrovaCore::Decimal;
using KestrovaCore::unexpected;

namespace {

using Field = InventoryEditorViewModel::Field;
using Fields = InventoryEditorViewModel::Fields;
using Form = InventoryEditorViewModel::Form;

constexpr Fields bit(Field field)
{
    return InventoryEditorViewModel::bit(field);
}

// The five values that go with the disposed flag: written as none while the copy is not disposed.
constexpr Fields disposalFields = bit(Field::disposalType) | bit(Field::disposalDate) | bit(Field::disposalPrice)
    | bit(Field::disposalCurrency) | bit(Field::disposalNotes);

// The stored amount as the price field shows it; empty when none is stored.
QString priceText(const std::optional<Decimal> &price)
{
    return price ? PriceText::show(*price) : QString();
}

std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> unlessEmpty(const std::optional<QString> &text)
{
    return text ? unlessEmpty(*text) : std::nullopt;
}

// The instant as UTC to whole seconds with a zero offset ("2024-01-05T10:00:00Z"); empty when absent.
QString keyText(const std::optional<QDateTime> &date)
{
    return date ? date->toUTC().toString(Qt::ISODate) : QString();
}

QString saveFailedText(const QString &reason)
{
    //% "Your changes to this copy could not be saved: %1"
    return qtTrId("detail.inventory.saveFailed").arg(reason);
}

QString trashFailedText(const QString &reason)
{
    //% "The copy could not be moved to the trash: %1"
    return qtTrId("detail.inventory.trashFailed").arg(reason);
}

// Runs fn on the members of `field` in two forms (fn(a.member, b.member)) and returns its result.
template <typename A, typename B, typename Fn> auto withField(A &a, B &b, Field field, Fn fn)
{
    switch (field) {
    case Field::acquisitionType:
        return fn(a.acquisitionType, b.acquisitionType);
    case Field::acquisitionDate:
        return fn(a.acquisitionDate, b.acquisitionDate);
    case Field::source:
        return fn(a.source, b.source);
    case Field::pricePaid:
        return fn(a.pricePaidText, b.pricePaidText);
    case Field::priceCurrency:
        return fn(a.priceCurrency, b.priceCurrency);
    case Field::overallCondition:
        return fn(a.overallCondition, b.overallCondition);
    case Field::completeness:
        return fn(a.completeness, b.completeness);
    case Field::boxCondition:
        return fn(a.boxCondition, b.boxCondition);
    case Field::instructionsCondition:
        return fn(a.instructionsCondition, b.instructionsCondition);
    case Field::builtStatus:
        return fn(a.builtStatus, b.builtStatus);
    case Field::stickerStatus:
        return fn(a.stickerStatus, b.stickerStatus);
    case Field::isDisposed:
        return fn(a.isDisposed, b.isDisposed);
    case Field::disposalType:
        return fn(a.disposalType, b.disposalType);
    case Field::disposalDate:
        return fn(a.disposalDate, b.disposalDate);
    case Field::disposalPrice:
        return fn(a.disposalPriceText, b.disposalPriceText);
    case Field::disposalCurrency:
        return fn(a.disposalCurrency, b.disposalCurrency);
    case Field::disposalNotes:
        return fn(a.disposalNotes, b.disposalNotes);
    case Field::notes:
        return fn(a.notes, b.notes);
    }
    Q_UNREACHABLE();
}

// Price texts are the same when they are equal or read as the same amount ("12,50" and the stored "12.5"):
// the form keeps the collector's way of writing an amount that is stored.
bool sameField(const Form &a, const Form &b, Field field)
{
    if (field == Field::pricePaid || field == Field::disposalPrice) {
        const QString &x = field == Field::pricePaid ? a.pricePaidText : a.disposalPriceText;
        const QString &y = field == Field::pricePaid ? b.pricePaidText : b.disposalPriceText;
        if (x == y)
            return true;
        const auto readX = PriceText::read(x);
        const auto readY = PriceText::read(y);
        return readX && readY && *readX == *readY;
    }
    return withField(a, b, field, [](const auto &x, const auto &y) { return x == y; });
}

void copyField(Form &into, const Form &from, Field field)
{
    withField(into, from, field, [](auto &x, const auto &y) { x = y; });
}

template <typename Fn> void forEachField(Fields fields, Fn fn)
{
    for (int i = 0; i < InventoryEditorViewModel::fieldCount; ++i)
        if (fields & bit(Field(i)))
            fn(Field(i));
}

// The copy's stored values as the form shows them.
Form formOf(const BrickSet &copy)
{
    Form f;
    f.acquisitionType.raw = copy.acquisitionType();
    f.acquisitionDate = copy.acquisitionDate();
    f.source = copy.acquisitionSource().value_or(QString());
    // The stored amount as it is, a negative one included: the price rule applies to what is typed.
    f.pricePaidText = priceText(copy.pricePaid());
    f.priceCurrency = copy.priceCurrency();
    f.overallCondition.raw = copy.overallCondition();
    f.completeness.raw = copy.completeness();
    f.boxCondition.raw = copy.boxCondition();
    f.instructionsCondition.raw = copy.instructionsCondition();
    f.builtStatus.raw = copy.builtStatus();
    f.stickerStatus.raw = copy.stickerStatus();
    f.isDisposed = copy.isDisposed();
    f.disposalType.raw = copy.disposalType();
    f.disposalDate = copy.disposalDate();
    f.disposalPriceText = priceText(copy.disposalPrice());
    f.disposalCurrency = copy.disposalCurrency();
    f.disposalNotes = copy.disposalNotes().value_or(QString());
    f.notes = copy.notes().value_or(QString());
    return f;
}

// The fields the collector changed and their values: what a save writes, what waits in the pending changes
// (and is retried), and what a form shows of it when it comes back to the copy.
struct CopyEdit
{
    Fields fields = 0;
    Form values;
    // The amounts of the price texts, read when the edit was made.
    std::optional<Decimal> pricePaid;
    std::optional<Decimal> disposalPrice;

    bool has(Field field) const { return fields & bit(field); }

    // This edit with the fields of an earlier one that it does not change.
    CopyEdit over(const CopyEdit &earlier) const
    {
        CopyEdit merged = *this;
        forEachField(earlier.fields & ~fields, [&](Field field) { copyField(merged.values, earlier.values, field); });
        if (earlier.has(Field::pricePaid) && !has(Field::pricePaid))
            merged.pricePaid = earlier.pricePaid;
        if (earlier.has(Field::disposalPrice) && !has(Field::disposalPrice))
            merged.disposalPrice = earlier.disposalPrice;
        merged.fields |= earlier.fields;
        return merged;
    }
};

// Writes the edit's fields into the copy, and nothing else. The disposal values are written as none while
// the edit's copy is not disposed. Vocabulary values go as the form holds them (absent or unknown text
// included).
void writeEdit(BrickSet &copy, const CopyEdit &e)
{
    const Form &f = e.values;
    const bool disposed = f.isDisposed;
    if (e.has(Field::acquisitionType))
        copy.setAcquisitionType(f.acquisitionType.raw);
    if (e.has(Field::acquisitionDate))
        copy.setAcquisitionDate(f.acquisitionDate);
    if (e.has(Field::source))
        copy.setAcquisitionSource(unlessEmpty(f.source));
    if (e.has(Field::pricePaid))
        copy.setPricePaid(e.pricePaid);
    if (e.has(Field::priceCurrency))
        copy.setPriceCurrency(unlessEmpty(f.priceCurrency));
    if (e.has(Field::overallCondition))
        copy.setOverallCondition(f.overallCondition.raw);
    if (e.has(Field::completeness))
        copy.setCompleteness(f.completeness.raw);
    if (e.has(Field::boxCondition))
        copy.setBoxCondition(f.boxCondition.raw);
    if (e.has(Field::instructionsCondition))
        copy.setInstructionsCondition(f.instructionsCondition.raw);
    if (e.has(Field::builtStatus))
        copy.setBuiltStatus(f.builtStatus.raw);
    if (e.has(Field::stickerStatus))
        copy.setStickerStatus(f.stickerStatus.raw);
    if (e.has(Field::isDisposed))
        copy.setIsDisposed(disposed);
    if (e.has(Field::disposalType))
        copy.setDisposalType(disposed ? f.disposalType.raw : std::nullopt);
    if (e.has(Field::disposalDate))
        copy.setDisposalDate(disposed ? f.disposalDate : std::nullopt);
    if (e.has(Field::disposalPrice))
        copy.setDisposalPrice(disposed ? e.disposalPrice : std::nullopt);
    if (e.has(Field::disposalCurrency))
        copy.setDisposalCurrency(disposed ? unlessEmpty(f.disposalCurrency) : std::nullopt);
    if (e.has(Field::disposalNotes))
        copy.setDisposalNotes(disposed ? unlessEmpty(f.disposalNotes) : std::nullopt);
    if (e.has(Field::notes))
        copy.setNotes(unlessEmpty(f.notes));
}

//% "This copy cannot be read, so it cannot be edited until it can (it is read again every few seconds): %1"
QString readFailedText(const StoreError &error)
{
    return qtTrId("detail.inventory.readFailed").arg(error.userText());
}

} // namespace

InventoryEditorViewModel::InventoryEditorViewModel(Container &container, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_settings(settings)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    // A failure is shown through error() and hasUnsavedChanges().
    connect(&m_saveTimer, &QTimer::timeout, this, &InventoryEditorViewModel::save);
    m_readRetryTimer.setSingleShot(true);
    m_readRetryTimer.setInterval(readRetryMs);
    connect(&m_readRetryTimer, &QTimer::timeout, this, &InventoryEditorViewModel::retryRead);
    // The quit hands a waiting edit in before it counts what is not stored.
    PendingChanges &changes = m_container.pendingChanges();
    connect(&changes, &PendingChanges::flushRequested, this, &InventoryEditorViewModel::flush);
    connect(&changes, &PendingChanges::changed, this, &InventoryEditorViewModel::pendingChanged);
    connect(&m_container.viewContext(), &Context::objectsDidChange, this, &InventoryEditorViewModel::contextChanged);
}

InventoryEditorViewModel::~InventoryEditorViewModel()
{
    // The edit stays pending after this model: nobody is left to show a failure, so it is logged.
    flush();
}

QString InventoryEditorViewModel::pendingKey(const ObjectID &copyID)
{
    return PendingChanges::key(QStringLiteral("copy"), copyID.uriRepresentation().toString());
}

QString InventoryEditorViewModel::heldKey(const ObjectID &copyID)
{
    return PendingChanges::key(QStringLiteral("copy-held"), copyID.uriRepresentation().toString());
}

QString InventoryEditorViewModel::preferredCurrency() const
{
    return m_settings.preferredCurrency();
}

QString InventoryEditorViewModel::shownPriceCurrency() const
{
    return m_form.priceCurrency.value_or(preferredCurrency());
}

QString InventoryEditorViewModel::shownDisposalCurrency() const
{
    return m_form.disposalCurrency.value_or(preferredCurrency());
}

void InventoryEditorViewModel::setCopy(const std::optional<ObjectID> &copyID)
{
    if (copyID == m_copyID)
        return;
    flush();
    m_copyID = copyID;
    load();
    emit copyChanged();
}

void InventoryEditorViewModel::reload()
{
    flush();
    load();
}

void InventoryEditorViewModel::load()
{
    m_saveTimer.stop();
    m_loading = true;
    m_form = Form();
    m_edited = 0;
    m_submittedFields = 0;
    if (m_copyID) {
        // An edit of the copy still pending or held is shown as the collector left it, over the stored values.
        const PendingChanges &changes = m_container.pendingChanges();
        for (const QString &key : { pendingKey(*m_copyID), heldKey(*m_copyID) })
            if (const auto *edit = changes.payload<CopyEdit>(key)) {
                forEachField(edit->fields, [&](Field field) { copyField(m_form, edit->values, field); });
                m_edited |= edit->fields;
                if (key == pendingKey(*m_copyID)) {
                    m_submittedFields = edit->fields;
                    m_submitted = edit->values;
                }
            }
    }
    m_readError.clear();
    m_readRetryTimer.stop();
    follow(true);
    m_loading = false;
    updateUnsaved();
    setError(pendingError());
    emit formChanged();
    emit saveStateChanged();
}

bool InventoryEditorViewModel::follow(bool loading)
{
    if (!m_copyID)
        return true;
    Context &view = m_container.viewContext();
    view.takeReadFailure(); // an earlier read's failure is not this copy's
    BrickSet *copy = view.existingObject<BrickSet>(*m_copyID);
    std::optional<StoreError> failure;
    if (!copy) {
        // Gone, or its row cannot be read now: the store tells which.
        failure = view.takeReadFailure();
    } else if (const auto loaded = view.loadValues(copy); !loaded) {
        failure = loaded.error();
    }
    if (failure) {
        // The values are not to be used: the form keeps what it holds and offers no edit until a read works.
        qCWarning(Logger::persistence()).noquote()
            << "Could not read the edited copy:" << failure->description() << failure->userInfoText();
        setReadError(readFailedText(*failure));
        m_readRetryTimer.start();
        return false;
    }
    setReadError(QString());
    m_readRetryTimer.stop();
    if (!copy)
        return true; // gone: the form keeps what it holds; saving reports the copy gone
    const Form stored = formOf(*copy);
    bool changed = false;
    forEachField(~m_edited, [&](Field field) {
        // The disposal values of a copy that is not disposed are kept by the form: switching the flag on
        // again shows them and stores them again.
        if (!loading && (bit(field) & disposalFields) && !m_form.isDisposed && !stored.isDisposed)
            return;
        if (!sameField(m_form, stored, field)) {
            copyField(m_form, stored, field);
            changed = true;
        }
    });
    if (changed && !loading)
        emit formChanged();
    return true;
}

void InventoryEditorViewModel::contextChanged(const ObjectChanges &changes)
{
    if (!m_copyID || m_loading)
        return;
    if (!m_readError.isEmpty()) {
        retryRead();
        return;
    }
    if (changes.invalidated || changes.updated.contains(*m_copyID))
        follow(false);
}

void InventoryEditorViewModel::retryRead()
{
    if (m_copyID && !m_readError.isEmpty())
        follow(false);
}

void InventoryEditorViewModel::settle(Fields fields, const Form &stored)
{
    forEachField(fields & m_edited, [&](Field field) {
        // A disposal value was stored as none while its edit was not disposed: the form's value is still
        // the collector's when the flag has been switched on since.
        const bool disposal = bit(field) & disposalFields;
        if (sameField(m_form, stored, field) && !(disposal && m_form.isDisposed != stored.isDisposed))
            m_edited &= ~bit(field);
    });
    follow(false);
}

QString InventoryEditorViewModel::changeKey() const
{
    const Form &f = m_form;
    auto raw = [](const auto &choice) { return choice.raw.value_or(QString()); };
    return QStringList { raw(f.acquisitionType), f.pricePaidText, f.priceCurrency.value_or(QString()),
        keyText(f.acquisitionDate), f.source, raw(f.overallCondition), raw(f.completeness), raw(f.boxCondition),
        raw(f.instructionsCondition), raw(f.builtStatus), raw(f.stickerStatus),
        f.isDisposed ? QStringLiteral("true") : QStringLiteral("false"), raw(f.disposalType), keyText(f.disposalDate),
        f.disposalPriceText, f.disposalCurrency.value_or(QString()), f.disposalNotes, f.notes }
        .join(u'|');
}

template <typename T> void InventoryEditorViewModel::edit(Field field, T &member, const T &value)
{
    if (m_loading || !canEdit() || member == value)
        return;
    member = value;
    m_edited |= bit(field);
    emit formChanged();
    m_saveTimer.start();
    setUnsaved(true);
}

void InventoryEditorViewModel::setAcquisitionType(KestrovaCore::AcquisitionType value)
{
    edit(Field::acquisitionType, m_form.acquisitionType, VocabularyChoice<KestrovaCore::AcquisitionType>::of(value));
}

void InventoryEditorViewModel::setAcquisitionDate(const std::optional<QDateTime> &value)
{
    if (!value || value->isValid())
        edit(Field::acquisitionDate, m_form.acquisitionDate, value);
}

void InventoryEditorViewModel::setSource(const QString &value)
{
    edit(Field::source, m_form.source, value);
}

void InventoryEditorViewModel::setPricePaidText(const QString &value)
{
    edit(Field::pricePaid, m_form.pricePaidText, value);
}

void InventoryEditorViewModel::setPriceCurrency(const QString &value)
{
    edit(Field::priceCurrency, m_form.priceCurrency, std::optional<QString>(value));
}

void InventoryEditorViewModel::setOverallCondition(KestrovaCore::OverallCondition value)
{
    edit(Field::overallCondition, m_form.overallCondition, VocabularyChoice<KestrovaCore::OverallCondition>::of(value));
}

void InventoryEditorViewModel::setCompleteness(KestrovaCore::SetCompleteness value)
{
    edit(Field::completeness, m_form.completeness, VocabularyChoice<KestrovaCore::SetCompleteness>::of(value));
}

void InventoryEditorViewModel::setBoxCondition(KestrovaCore::BoxCondition value)
{
    edit(Field::boxCondition, m_form.boxCondition, VocabularyChoice<KestrovaCore::BoxCondition>::of(value));
}

void InventoryEditorViewModel::setInstructionsCondition(KestrovaCore::InstructionsCondition value)
{
    edit(Field::instructionsCondition, m_form.instructionsCondition,
        VocabularyChoice<KestrovaCore::InstructionsCondition>::of(value));
}

void InventoryEditorViewModel::setBuiltStatus(KestrovaCore::BuiltStatus value)
{
    edit(Field::builtStatus, m_form.builtStatus, VocabularyChoice<KestrovaCore::BuiltStatus>::of(value));
}

void InventoryEditorViewModel::setStickerStatus(KestrovaCore::StickerStatus value)
{
    edit(Field::stickerStatus, m_form.stickerStatus, VocabularyChoice<KestrovaCore::StickerStatus>::of(value));
}

void InventoryEditorViewModel::setIsDisposed(bool value)
{
    const bool was = m_form.isDisposed;
    edit(Field::isDisposed, m_form.isDisposed, value);
    // The flag takes the five disposal values the form holds along: none are written while it is off, the
    // form's are written again when it is switched back on.
    if (m_form.isDisposed != was)
        m_edited |= disposalFields;
}

void InventoryEditorViewModel::setDisposalType(KestrovaCore::DisposalType value)
{
    edit(Field::disposalType, m_form.disposalType, VocabularyChoice<KestrovaCore::DisposalType>::of(value));
}

void InventoryEditorViewModel::setDisposalDate(const std::optional<QDateTime> &value)
{
    if (!value || value->isValid())
        edit(Field::disposalDate, m_form.disposalDate, value);
}

void InventoryEditorViewModel::setDisposalPriceText(const QString &value)
{
    edit(Field::disposalPrice, m_form.disposalPriceText, value);
}

void InventoryEditorViewModel::setDisposalCurrency(const QString &value)
{
    edit(Field::disposalCurrency, m_form.disposalCurrency, std::optional<QString>(value));
}

void InventoryEditorViewModel::setDisposalNotes(const QString &value)
{
    edit(Field::disposalNotes, m_form.disposalNotes, value);
}

void InventoryEditorViewModel::setNotes(const QString &value)
{
    edit(Field::notes, m_form.notes, value);
}

QString InventoryEditorViewModel::pricePaidHint() const
{
    if (!(m_edited & bit(Field::pricePaid)))
        return {};
    const auto amount = PriceText::read(m_form.pricePaidText);
    return amount ? QString() : amount.error();
}

QString InventoryEditorViewModel::disposalPriceHint() const
{
    if (!(m_edited & bit(Field::disposalPrice)) || !m_form.isDisposed)
        return {};
    const auto amount = PriceText::read(m_form.disposalPriceText);
    return amount ? QString() : amount.error();
}

void InventoryEditorViewModel::flush()
{
    if (m_saveTimer.isActive())
        save();
}

void InventoryEditorViewModel::save()
{
    m_saveTimer.stop();
    if (!m_copyID) {
        setUnsaved(false);
        return;
    }
    const ObjectID copyID = *m_copyID;
    PendingChanges &changes = m_container.pendingChanges();
    CopyEdit edit;
    edit.fields = m_edited;
    // The disposed flag takes its five values along: none when switched off, the form's when switched on.
    if (edit.has(Field::isDisposed))
        edit.fields |= disposalFields;
    // A price text that does not read is held as typed, never written, until it reads.
    CopyEdit held;
    QString heldReason;
    auto readPrice = [&](Field field, const QString &text, std::optional<Decimal> &amount) {
        if (!edit.has(field) || (field == Field::disposalPrice && !m_form.isDisposed))
            return;
        const auto read = PriceText::read(text);
        if (read) {
            amount = *read;
            return;
        }
        edit.fields &= ~bit(field);
        held.fields |= bit(field);
        heldReason = read.error();
    };
    readPrice(Field::pricePaid, m_form.pricePaidText, edit.pricePaid);
    readPrice(Field::disposalPrice, m_form.disposalPriceText, edit.disposalPrice);
    // The shown currency goes with an amount typed here when none was stored or chosen: it is the one the
    // collector saw beside the amount.
    if (edit.has(Field::pricePaid) && edit.pricePaid && !m_form.priceCurrency) {
        m_form.priceCurrency = preferredCurrency();
        m_edited |= bit(Field::priceCurrency);
        edit.fields |= bit(Field::priceCurrency);
    }
    if (m_form.isDisposed && edit.has(Field::disposalPrice) && edit.disposalPrice && !m_form.disposalCurrency) {
        m_form.disposalCurrency = preferredCurrency();
        m_edited |= bit(Field::disposalCurrency);
        edit.fields |= bit(Field::disposalCurrency);
    }
    edit.values = m_form;
    held.values = m_form;
    if (held.fields)
        changes.hold(heldKey(copyID), QStringLiteral("the edit of a copy"), heldReason, held);
    else
        changes.release(heldKey(copyID));
    if (!edit.fields) {
        updateUnsaved();
        return;
    }
    // A change pending under the key is replaced: this one carries its fields along.
    if (const auto *earlier = changes.payload<CopyEdit>(pendingKey(copyID)))
        edit = edit.over(*earlier);
    m_submittedFields = edit.fields;
    m_submitted = edit.values;
    auto write = [copyID, edit](Context &context) -> ActionResult {
        auto *copy = context.existingObject<BrickSet>(copyID);
        if (!copy)
            //% "The copy is no longer in the collection."
            return unexpected(qtTrId("detail.inventory.copyGone"));
        writeEdit(*copy, edit);
        return {};
    };
    setUnsaved(true);
    changes.submit(pendingKey(copyID), QStringLiteral("the edit of a copy"), std::move(write),
        PendingChanges::Retry::untilStored, edit, this, [this, copyID](const ActionResult &outcome) {
            if (copyID == m_copyID && outcome)
                emit saved();
        });
}

void InventoryEditorViewModel::pendingChanged(const QString &key)
{
    if (!m_copyID || (key != pendingKey(*m_copyID) && key != heldKey(*m_copyID)))
        return;
    if (key == pendingKey(*m_copyID) && !m_container.pendingChanges().isPending(key) && m_submittedFields) {
        // Stored (or refused for good): the fields that still hold what was stored follow the copy again.
        const Fields fields = std::exchange(m_submittedFields, 0);
        settle(fields, m_submitted);
    }
    setError(pendingError());
    updateUnsaved();
}

void InventoryEditorViewModel::updateUnsaved()
{
    const PendingChanges &changes = m_container.pendingChanges();
    setUnsaved(m_copyID
        && (m_saveTimer.isActive() || changes.isPending(pendingKey(*m_copyID))
            || changes.isPending(heldKey(*m_copyID))));
}

QString InventoryEditorViewModel::pendingError() const
{
    if (!m_copyID)
        return {};
    const QString error = m_container.pendingChanges().errorText(pendingKey(*m_copyID));
    return error.isEmpty() ? QString() : saveFailedText(error);
}

void InventoryEditorViewModel::moveToTrash()
{
    if (!m_copyID)
        return;
    // A copy of the ID: the move hands the form no copy while the signal runs.
    const ObjectID copyID = *m_copyID;
    emit trashRequested(copyID);
}

void InventoryEditorViewModel::moveCopyToTrash(Container &container, const ObjectID &copyID, OutcomeReceiver receiver,
    std::function<void(const ActionResult &)> done)
{
    // Dated when the collector moved it, also when a busy store stores it later.
    auto write = [copyID, trashed = QDateTime::currentDateTimeUtc()](Context &context) -> ActionResult {
        auto *copy = context.existingObject<BrickSet>(copyID);
        if (!copy)
            return unexpected(qtTrId("detail.inventory.copyGone"));
        copy->setIsTrashed(true);
        copy->setTrashedDate(trashed);
        return {};
    };
    //% "Moving %1 to the trash"
    const QString description
        = qtTrId("detail.inventory.trashAction")
              .arg(Formatters::copyDisplayName(container.viewContext().existingObject<BrickSet>(copyID)));
    container.pendingChanges().submitAction(
        PendingChanges::key(QStringLiteral("trash"), copyID.uriRepresentation().toString()),
        QStringLiteral("the move of a copy to the trash"), description, std::move(write), receiver,
        [done = std::move(done)](const ActionResult &moved) {
            if (done)
                done(moved ? moved : ActionResult(unexpected(trashFailedText(moved.error()))));
        });
}

void InventoryEditorViewModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit saveStateChanged();
}

void InventoryEditorViewModel::setReadError(const QString &error)
{
    if (error == m_readError)
        return;
    m_readError = error;
    emit saveStateChanged();
}

void InventoryEditorViewModel::setUnsaved(bool unsaved)
{
    if (unsaved == m_unsaved)
        return;
    m_unsaved = unsaved;
    emit saveStateChanged();
}

} // namespace Kestrova
