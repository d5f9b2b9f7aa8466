#include "InventoryEditorViewModel.h"

#include "Foundation/Logging.h"
#include "Foundation/Settings.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Store/Container.h"
#include "Store/Context.h"

#include <QCoreApplication>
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

QString copyName(BrickSet *copy)
{
    const CatalogSet *set = copy->catalogSet();
    return set ? set->setNumber() : copy->id().toString(QUuid::WithoutBraces);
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

} // namespace

InventoryEditorViewModel::InventoryEditorViewModel(Container &container, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_settings(settings)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    // A failure is shown through error() and hasUnsavedChanges().
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { [[maybe_unused]] const auto stored = save(); });
    // A quit within the wait stores the edit before the store closes.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { [[maybe_unused]] const auto stored = flush(); });
    m_lastKey = changeKey();
}

InventoryEditorViewModel::~InventoryEditorViewModel()
{
    // Nobody is left to show a failure: it is logged.
    [[maybe_unused]] const auto stored = flush();
}

QString InventoryEditorViewModel::preferredCurrency() const
{
    return m_settings.preferredCurrency();
}

InventoryEditorViewModel::ActionResult InventoryEditorViewModel::setCopy(const std::optional<ObjectID> &copyID)
{
    if (copyID == m_copyID)
        return {};
    if (auto flushed = flush(); !flushed)
        return flushed;
    m_copyID = copyID;
    load();
    emit copyChanged();
    return {};
}

InventoryEditorViewModel::ActionResult InventoryEditorViewModel::reload()
{
    if (auto flushed = flush(); !flushed)
        return flushed;
    load();
    return {};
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
    m_form = form;
    m_lastKey = changeKey();
    m_loading = false;
    setUnsaved(false);
    setError(QString());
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

InventoryEditorViewModel::ActionResult InventoryEditorViewModel::flush()
{
    if (!m_unsaved)
        return {};
    return save();
}

InventoryEditorViewModel::ActionResult InventoryEditorViewModel::save()
{
    m_saveTimer.stop();
    if (!m_copyID) {
        setUnsaved(false);
        return {};
    }
    const std::unique_ptr<Context> context = m_container.newBackgroundContext();
    auto *copy = context->existingObject<BrickSet>(*m_copyID);
    if (!copy) {
        // Deleted elsewhere (the trash emptied): there is nothing left to write the edit into.
        qCWarning(Logger::persistence(), "The edited copy is gone; its last edit is dropped");
        setUnsaved(false);
        return {};
    }
    const Form &f = m_form;
    const auto pricePaid = parsePrice(f.pricePaidText);
    const auto disposalPrice = f.isDisposed ? parsePrice(f.disposalPriceText) : std::optional<Decimal>();
    if (!pricePaid || !disposalPrice) {
        // Nothing is written: the form stays as typed, marked unsaved with the reason.
        const QString text = saveFailedText(!pricePaid ? pricePaid.error() : disposalPrice.error());
        setError(text);
        setUnsaved(true);
        return unexpected(text);
    }
    copy->setAcquisitionType(f.acquisitionType.raw);
    const bool writeDate = f.isAcquisitionKnown() || m_hasAcquisitionDate;
    copy->setAcquisitionDate(writeDate ? std::optional<QDateTime>(f.acquisitionDate) : std::nullopt);
    copy->setAcquisitionSource(unlessEmpty(f.source));
    copy->setPricePaid(*pricePaid);
    // A currency is written when it was stored or chosen, or beside an amount typed here; never on its own
    // unasked, nor added to a stored amount that had none.
    const bool writeCurrency = m_hasPriceCurrency || (m_pricePaidTyped && pricePaid->has_value());
    copy->setPriceCurrency(writeCurrency ? unlessEmpty(f.priceCurrency) : std::nullopt);
    copy->setOverallCondition(f.overallCondition.raw);
    copy->setCompleteness(f.completeness.raw);
    copy->setBoxCondition(f.boxCondition.raw);
    copy->setInstructionsCondition(f.instructionsCondition.raw);
    copy->setBuiltStatus(f.builtStatus.raw);
    copy->setStickerStatus(f.stickerStatus.raw);
    copy->setIsDisposed(f.isDisposed);
    const bool writeDisposalCurrency
        = f.isDisposed && (m_hasDisposalCurrency || (m_disposalPriceTyped && disposalPrice->has_value()));
    if (f.isDisposed) {
        copy->setDisposalType(f.disposalType.raw);
        copy->setDisposalDate(f.disposalDate);
        copy->setDisposalPrice(*disposalPrice);
        copy->setDisposalCurrency(writeDisposalCurrency ? unlessEmpty(f.disposalCurrency) : std::nullopt);
        copy->setDisposalNotes(unlessEmpty(f.disposalNotes));
    } else {
        // The form keeps its disposal values: switching the flag on again shows and stores them again.
        copy->setDisposalType(std::nullopt);
        copy->setDisposalDate(std::nullopt);
        copy->setDisposalPrice(std::nullopt);
        copy->setDisposalCurrency(std::nullopt);
        copy->setDisposalNotes(std::nullopt);
    }
    copy->setNotes(unlessEmpty(f.notes));
    if (auto stored = context->save(); !stored) {
        qCCritical(Logger::persistence()).noquote()
            << QStringLiteral("Failed to save the edit of a copy of %1: %2 %3")
                   .arg(copyName(copy), stored.error().description(), stored.error().userInfoText());
        const QString text = saveFailedText(stored.error().userText());
        setError(text);
        setUnsaved(true);
        return unexpected(text);
    }
    m_hasAcquisitionDate = writeDate;
    m_hasPriceCurrency = writeCurrency;
    m_hasDisposalCurrency = m_hasDisposalCurrency || writeDisposalCurrency;
    setError(QString());
    setUnsaved(false);
    emit saved();
    return {};
}

InventoryEditorViewModel::ActionResult InventoryEditorViewModel::moveToTrash()
{
    if (!m_copyID)
        return {};
    // The edit is stored first; should that fail, the move still runs and the edit stays shown as unsaved.
    [[maybe_unused]] const auto stored = flush();
    const QString saveError = m_error;
    auto moved = moveCopyToTrash(m_container, *m_copyID);
    if (!moved) {
        setError(moved.error());
        return moved;
    }
    setError(saveError);
    return {};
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

InventoryEditorViewModel::ActionResult InventoryEditorViewModel::moveCopyToTrash(
    Container &container, const ObjectID &copyID)
{
    const std::unique_ptr<Context> context = container.newBackgroundContext();
    auto *copy = context->existingObject<BrickSet>(copyID);
    if (!copy) {
        qCWarning(Logger::persistence(), "The copy to move to the trash is gone");
        //% "The copy is no longer in the collection."
        return unexpected(trashFailedText(qtTrId("detail.inventory.copyGone")));
    }
    copy->setIsTrashed(true);
    copy->setTrashedDate(QDateTime::currentDateTimeUtc());
    if (auto stored = context->save(); !stored) {
        qCCritical(Logger::persistence()).noquote()
            << QStringLiteral("Failed to move a copy of %1 to the trash: %2 %3")
                   .arg(copyName(copy), stored.error().description(), stored.error().userInfoText());
        return unexpected(trashFailedText(stored.error().userText()));
    }
    return {};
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
