#include "InventoryEditorViewModel.h"

#include "Formatters.h"
#include "Foundation/Logging.h"
#include "Foundation/Settings.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/PendingChanges.h"

#include <QStringList>

#include <algorithm>
#include <memory>

namespace Kestrova {

using KestrovaCore::Decimal;
using KestrovaCore::unexpected;

namespace {

QString priceText(const std::optional<Decimal> &price)
{
    return price ? QString::fromStdString(price->toString()) : QString();
}

std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The instant as UTC to whole seconds with a zero offset ("2024-01-05T10:00:00Z").
QString keyText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODate);
}

QString saveFailedText(const QString &reason)
{
    //% "Your changes to this copy could not be saved: %1"
    return qtTrId("detail.inventory.saveFailed").arg(reason);
}

//% "Prices cannot be negative: the \"-\" was left out."
QString negativePriceHint()
{
    return qtTrId("detail.inventory.negativePrice");
}

QString trashFailedText(const QString &reason)
{
    //% "The copy could not be moved to the trash: %1"
    return qtTrId("detail.inventory.trashFailed").arg(reason);
}

// What a save writes beside the form's values: which of the optional ones, and the parsed amounts.
struct WrittenValues
{
    bool date = false; // the acquisition date
    bool priceCurrency = false;
    bool disposalCurrency = false;
    std::optional<Decimal> pricePaid;
    std::optional<Decimal> disposalPrice;
};

// A copy's edit while it waits in the pending changes: what the form shows when it comes back to the copy.
struct PendingForm
{
    InventoryEditorViewModel::Form form;
    bool hasAcquisitionDate = false;
    bool hasPriceCurrency = false;
    bool hasDisposalCurrency = false;
};

// Writes the form's values into the copy. Vocabulary values go as the form holds them (absent or unknown
// text included).
void writeForm(BrickSet &copy, const InventoryEditorViewModel::Form &f, const WrittenValues &written)
{
    copy.setAcquisitionType(f.acquisitionType.raw);
    copy.setAcquisitionDate(written.date ? std::optional<QDateTime>(f.acquisitionDate) : std::nullopt);
    copy.setAcquisitionSource(unlessEmpty(f.source));
    copy.setPricePaid(written.pricePaid);
    copy.setPriceCurrency(written.priceCurrency ? unlessEmpty(f.priceCurrency) : std::nullopt);
    copy.setOverallCondition(f.overallCondition.raw);
    copy.setCompleteness(f.completeness.raw);
    copy.setBoxCondition(f.boxCondition.raw);
    copy.setInstructionsCondition(f.instructionsCondition.raw);
    copy.setBuiltStatus(f.builtStatus.raw);
    copy.setStickerStatus(f.stickerStatus.raw);
    copy.setIsDisposed(f.isDisposed);
    if (f.isDisposed) {
        copy.setDisposalType(f.disposalType.raw);
        copy.setDisposalDate(f.disposalDate);
        copy.setDisposalPrice(written.disposalPrice);
        copy.setDisposalCurrency(written.disposalCurrency ? unlessEmpty(f.disposalCurrency) : std::nullopt);
        copy.setDisposalNotes(unlessEmpty(f.disposalNotes));
    } else {
        // The form keeps its disposal values: switching the flag on again shows and stores them again.
        copy.setDisposalType(std::nullopt);
        copy.setDisposalDate(std::nullopt);
        copy.setDisposalPrice(std::nullopt);
        copy.setDisposalCurrency(std::nullopt);
        copy.setDisposalNotes(std::nullopt);
    }
    copy.setNotes(unlessEmpty(f.notes));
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
    // The quit hands a waiting edit in before it counts what is not stored.
    PendingChanges &changes = m_container.pendingChanges();
    connect(&changes, &PendingChanges::flushRequested, this, &InventoryEditorViewModel::flush);
    connect(&changes, &PendingChanges::changed, this, &InventoryEditorViewModel::pendingChanged);
    m_lastKey = changeKey();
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
    BrickSet *copy = m_copyID ? m_container.viewContext().existingObject<BrickSet>(*m_copyID) : nullptr;
    Form form;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    form.acquisitionDate = now;
    form.disposalDate = now;
    form.priceCurrency = preferredCurrency();
    form.disposalCurrency = form.priceCurrency;
    m_hasAcquisitionDate = false;
    m_hasPriceCurrency = false;
    m_hasDisposalCurrency = false;
    m_pricePaidTyped = false;
    m_disposalPriceTyped = false;
    if (copy) {
        form.acquisitionType.raw = copy->acquisitionType();
        if (const auto date = copy->acquisitionDate()) {
            form.acquisitionDate = *date;
            m_hasAcquisitionDate = true;
        }
        form.source = copy->acquisitionSource().value_or(QString());
        // The stored amount as it is, a negative one included: the price filter applies to typing only.
        form.pricePaidText = priceText(copy->pricePaid());
        m_hasPriceCurrency = copy->priceCurrency().has_value();
        form.priceCurrency = copy->priceCurrency().value_or(form.priceCurrency);
        form.overallCondition.raw = copy->overallCondition();
        form.completeness.raw = copy->completeness();
        form.boxCondition.raw = copy->boxCondition();
        form.instructionsCondition.raw = copy->instructionsCondition();
        form.builtStatus.raw = copy->builtStatus();
        form.stickerStatus.raw = copy->stickerStatus();
        form.isDisposed = copy->isDisposed();
        form.disposalType.raw = copy->disposalType();
        form.disposalDate = copy->disposalDate().value_or(now);
        form.disposalPriceText = priceText(copy->disposalPrice());
        m_hasDisposalCurrency = copy->disposalCurrency().has_value();
        form.disposalCurrency = copy->disposalCurrency().value_or(form.disposalCurrency);
        form.disposalNotes = copy->disposalNotes().value_or(QString());
        form.notes = copy->notes().value_or(QString());
    }
    m_pricePaidHint.clear();
    m_disposalPriceHint.clear();
    const PendingChanges &changes = m_container.pendingChanges();
    // A held edit is newer than a pending one of the same copy: it holds every value the form showed.
    const auto *pending = m_copyID ? changes.payload<PendingForm>(heldKey(*m_copyID)) : nullptr;
    if (!pending && m_copyID)
        pending = changes.payload<PendingForm>(pendingKey(*m_copyID));
    if (pending) {
        form = pending->form;
        m_hasAcquisitionDate = pending->hasAcquisitionDate;
        m_hasPriceCurrency = pending->hasPriceCurrency;
        m_hasDisposalCurrency = pending->hasDisposalCurrency;
    }
    m_form = form;
    m_lastKey = changeKey();
    m_loading = false;
    setUnsaved(pending != nullptr);
    setError(pendingError());
    emit formChanged();
}

QString InventoryEditorViewModel::changeKey() const
{
    const Form &f = m_form;
    auto raw = [](const auto &choice) { return choice.raw.value_or(QString()); };
    return QStringList { raw(f.acquisitionType), f.pricePaidText, f.priceCurrency, keyText(f.acquisitionDate), f.source,
        raw(f.overallCondition), raw(f.completeness), raw(f.boxCondition), raw(f.instructionsCondition),
        raw(f.builtStatus), raw(f.stickerStatus), f.isDisposed ? QStringLiteral("true") : QStringLiteral("false"),
        raw(f.disposalType), keyText(f.disposalDate), f.disposalPriceText, f.disposalCurrency, f.disposalNotes,
        f.notes }
        .join(u'|');
}

template <typename T> void InventoryEditorViewModel::edit(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit formChanged();
    noteEdit();
}

void InventoryEditorViewModel::noteEdit()
{
    if (m_loading || !m_copyID)
        return;
    const QString key = changeKey();
    if (key == m_lastKey)
        return;
    m_lastKey = key;
    m_saveTimer.start();
    setUnsaved(true);
}

void InventoryEditorViewModel::setAcquisitionType(KestrovaCore::AcquisitionType value)
{
    edit(m_form.acquisitionType, VocabularyChoice<KestrovaCore::AcquisitionType>::of(value));
}

void InventoryEditorViewModel::setAcquisitionDate(const QDateTime &value)
{
    if (value.isValid() && value != m_form.acquisitionDate)
        m_hasAcquisitionDate = true;
    edit(m_form.acquisitionDate, value);
}

void InventoryEditorViewModel::setSource(const QString &value)
{
    edit(m_form.source, value);
}

void InventoryEditorViewModel::setPriceText(QString &field, QString &hint, bool &typed, const QString &value)
{
    const bool negative = field.startsWith(u'-');
    const QString filtered = filterPriceText(value, negative);
    // The hint stays until the next load: it explains why the field does not show what was typed.
    if (filtered.count(u'-') < value.count(u'-') && hint.isEmpty()) {
        hint = negativePriceHint();
        emit formChanged();
    }
    typed = typed || filtered != field;
    edit(field, filtered);
}

void InventoryEditorViewModel::setPricePaidText(const QString &value)
{
    setPriceText(m_form.pricePaidText, m_pricePaidHint, m_pricePaidTyped, value);
}

void InventoryEditorViewModel::setPriceCurrency(const QString &value)
{
    if (value != m_form.priceCurrency)
        m_hasPriceCurrency = true;
    edit(m_form.priceCurrency, value);
}

void InventoryEditorViewModel::setOverallCondition(KestrovaCore::OverallCondition value)
{
    edit(m_form.overallCondition, VocabularyChoice<KestrovaCore::OverallCondition>::of(value));
}

void InventoryEditorViewModel::setCompleteness(KestrovaCore::SetCompleteness value)
{
    edit(m_form.completeness, VocabularyChoice<KestrovaCore::SetCompleteness>::of(value));
}

void InventoryEditorViewModel::setBoxCondition(KestrovaCore::BoxCondition value)
{
    edit(m_form.boxCondition, VocabularyChoice<KestrovaCore::BoxCondition>::of(value));
}

void InventoryEditorViewModel::setInstructionsCondition(KestrovaCore::InstructionsCondition value)
{
    edit(m_form.instructionsCondition, VocabularyChoice<KestrovaCore::InstructionsCondition>::of(value));
}

void InventoryEditorViewModel::setBuiltStatus(KestrovaCore::BuiltStatus value)
{
    edit(m_form.builtStatus, VocabularyChoice<KestrovaCore::BuiltStatus>::of(value));
}

void InventoryEditorViewModel::setStickerStatus(KestrovaCore::StickerStatus value)
{
    edit(m_form.stickerStatus, VocabularyChoice<KestrovaCore::StickerStatus>::of(value));
}

void InventoryEditorViewModel::setIsDisposed(bool value)
{
    edit(m_form.isDisposed, value);
}

void InventoryEditorViewModel::setDisposalType(KestrovaCore::DisposalType value)
{
    edit(m_form.disposalType, VocabularyChoice<KestrovaCore::DisposalType>::of(value));
}

void InventoryEditorViewModel::setDisposalDate(const QDateTime &value)
{
    edit(m_form.disposalDate, value);
}

void InventoryEditorViewModel::setDisposalPriceText(const QString &value)
{
    setPriceText(m_form.disposalPriceText, m_disposalPriceHint, m_disposalPriceTyped, value);
}

void InventoryEditorViewModel::setDisposalCurrency(const QString &value)
{
    if (value != m_form.disposalCurrency)
        m_hasDisposalCurrency = true;
    edit(m_form.disposalCurrency, value);
}

void InventoryEditorViewModel::setDisposalNotes(const QString &value)
{
    edit(m_form.disposalNotes, value);
}

void InventoryEditorViewModel::setNotes(const QString &value)
{
    edit(m_form.notes, value);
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
    const Form form = m_form;
    const auto pricePaid = parsePrice(form.pricePaidText);
    const auto disposalPrice = form.isDisposed ? parsePrice(form.disposalPriceText) : std::optional<Decimal>();
    if (!pricePaid || !disposalPrice) {
        // Nothing can be written: the form is held as typed, marked unsaved with the reason, until the
        // collector corrects it; it is shown again when the copy comes back and counted at quit.
        const QString reason = !pricePaid ? pricePaid.error() : disposalPrice.error();
        m_container.pendingChanges().hold(heldKey(*m_copyID), QStringLiteral("the edit of a copy"), reason,
            PendingForm { form, m_hasAcquisitionDate, m_hasPriceCurrency, m_hasDisposalCurrency });
        setError(saveFailedText(reason));
        setUnsaved(true);
        return;
    }
    WrittenValues written;
    written.date = form.isAcquisitionKnown() || m_hasAcquisitionDate;
    // A currency is written when it was stored or chosen, or beside an amount typed here; never on its own
    // unasked, nor added to a stored amount that had none.
    written.priceCurrency = m_hasPriceCurrency || (m_pricePaidTyped && pricePaid->has_value());
    written.disposalCurrency
        = form.isDisposed && (m_hasDisposalCurrency || (m_disposalPriceTyped && disposalPrice->has_value()));
    written.pricePaid = *pricePaid;
    written.disposalPrice = *disposalPrice;
    // The pending change is what the copy holds from now on: the next save writes what this one does.
    m_hasAcquisitionDate = written.date;
    m_hasPriceCurrency = written.priceCurrency;
    m_hasDisposalCurrency = m_hasDisposalCurrency || written.disposalCurrency;
    const ObjectID copyID = *m_copyID;
    auto write = [copyID, form, written](Context &context) -> ActionResult {
        auto *copy = context.existingObject<BrickSet>(copyID);
        if (!copy)
            //% "The copy is no longer in the collection."
            return unexpected(qtTrId("detail.inventory.copyGone"));
        writeForm(*copy, form, written);
        return {};
    };
    setUnsaved(true);
    m_container.pendingChanges().release(heldKey(copyID));
    m_container.pendingChanges().submit(pendingKey(copyID), QStringLiteral("the edit of a copy"), std::move(write),
        PendingChanges::Retry::untilStored,
        PendingForm { form, m_hasAcquisitionDate, m_hasPriceCurrency, m_hasDisposalCurrency }, this,
        [this, copyID](const ActionResult &outcome) {
            if (copyID != m_copyID)
                return;
            if (outcome)
                emit saved();
        });
}

void InventoryEditorViewModel::pendingChanged(const QString &key)
{
    if (!m_copyID || (key != pendingKey(*m_copyID) && key != heldKey(*m_copyID)))
        return;
    const PendingChanges &changes = m_container.pendingChanges();
    const bool pending = changes.isPending(pendingKey(*m_copyID)) || changes.isPending(heldKey(*m_copyID));
    setError(pendingError());
    setUnsaved(pending || m_saveTimer.isActive());
}

QString InventoryEditorViewModel::pendingError() const
{
    if (!m_copyID)
        return {};
    const PendingChanges &changes = m_container.pendingChanges();
    QString error = changes.errorText(heldKey(*m_copyID));
    if (error.isEmpty())
        error = changes.errorText(pendingKey(*m_copyID));
    return error.isEmpty() ? QString() : saveFailedText(error);
}

void InventoryEditorViewModel::moveToTrash()
{
    if (!m_copyID)
        return;
    // The edit is handed in first: it stays pending until stored, whatever the move does.
    flush();
    moveCopyToTrash(m_container, *m_copyID, this, [this](const ActionResult &moved) {
        if (!moved)
            setError(moved.error());
    });
}

QString InventoryEditorViewModel::filterPriceText(const QString &text, bool keepLeadingMinus)
{
    // A "," is the decimal separator only in a text without "." ("12,50"); beside a "." it groups digits.
    const QChar separator = text.contains(u'.') ? u'.' : u',';
    QString filtered;
    filtered.reserve(text.size());
    bool hasSeparator = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            filtered.append(c);
        } else if (c == separator && !hasSeparator) {
            hasSeparator = true;
            filtered.append(c);
        } else if (c == u'-' && i == 0 && keepLeadingMinus) {
            filtered.append(c);
        }
    }
    return filtered;
}

KestrovaCore::Expected<std::optional<Decimal>, QString> InventoryEditorViewModel::parsePrice(const QString &text)
{
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::optional<Decimal>();
    QString plain = text;
    plain.replace(u',', u'.');
    if (auto amount = Decimal::parse(plain.toStdString()))
        return std::optional<Decimal>(*amount);
    //% "The price %1 has more digits than can be stored."
    return unexpected(qtTrId("detail.inventory.priceTooLong").arg(text));
}

void InventoryEditorViewModel::moveCopyToTrash(Container &container, const ObjectID &copyID, const QObject *receiver,
    std::function<void(const ActionResult &)> done)
{
    auto write = [copyID](Context &context) -> ActionResult {
        auto *copy = context.existingObject<BrickSet>(copyID);
        if (!copy)
            return unexpected(qtTrId("detail.inventory.copyGone"));
        copy->setIsTrashed(true);
        copy->setTrashedDate(QDateTime::currentDateTimeUtc());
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

void InventoryEditorViewModel::setUnsaved(bool unsaved)
{
    if (unsaved == m_unsaved)
        return;
    m_unsaved = unsaved;
    emit saveStateChanged();
}

} // namespace Kestrova
