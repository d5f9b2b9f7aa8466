#pragma once

#include "Models/VocabularyAttribute.h"
#include "Store/ObjectChanges.h"
#include "Store/ObjectID.h"
#include "Store/OutcomeReceiver.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <KestrovaCore/Decimal.h>
#include <KestrovaCore/Expected.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace Kestrova {

class BrickSet;
class Container;
class Settings;

// A vocabulary value as the form holds it: absent, a case's raw string, or a stored text that is no case of
// its vocabulary (an import's "mint"), which is kept as it is until the collector picks a case.
template <typename E> struct VocabularyChoice
{
    std::optional<QString> raw;

    static VocabularyChoice of(E value) { return { rawString(value) }; }
    // The case, when the value is one.
    std::optional<E> value() const { return vocabularyValue<E>(raw); }
    bool is(E value) const { return raw == rawString(value); }
    friend bool operator==(const VocabularyChoice &, const VocabularyChoice &) = default;
};

// The form in which the collector edits one owned copy: acquisition, condition, disposal and notes, with no
// save button. Every edit that changes the form restarts a 0.3 s wait; when it ends the fields the collector
// changed are written into the copy and stored. Loading a copy fills the form and schedules nothing.
//
// A save writes only the fields the collector changed in this form since the copy was loaded; nothing else of
// the copy is touched, so a change made elsewhere (another window, an import, a pending change stored later)
// survives it. The form follows its copy: when the view context's copy changes, each field without an unsaved
// edit shows the stored value, and each field with one keeps the collector's value. A value nobody chose is
// never written: an absent date stays absent (shown as no date) until the collector picks one, and the shown
// currency is written only when picked or beside an amount typed here. The collector may clear a date.
//
// An edit is never dropped: handing the form another copy, moving the copy to the trash, the end of this
// model (the editor closed with its tab or window) and the application's quit first hand a waiting edit to
// the container's pending changes, which store it off the GUI thread. A save that fails is logged under
// "persistence" and stays pending under the copy's key ("copy <URI>"), retried by itself until the store
// takes it; while this model shows that copy its text is `error()` and `hasUnsavedChanges()` is true. The
// pending change and its retries hold only the changed fields; a change made under the key of a pending one
// adds its fields to it. A price text that does not read (PriceText) is not written: the field's hint says
// why, and the typed text is held under "copy-held <URI>" (counted and shown unsaved, never tried) until the
// text reads. A form handed a copy whose edit is still pending or held shows those values, marked unsaved.
//
// A copy whose values cannot be read (the store is locked by another program, an I/O error) is never shown
// with empty values: `readError()` says so, the form offers no edit, and the copy is read again (every
// readRetryMs, at each change of the view context and each load) until it reads.
//
// Every save is made in a context of its own: the view context only ever holds what is stored, and a
// saved change reaches it (and the lists) by its automatic merge.
//
// GUI thread only; the container and the settings must outlive the model.
class InventoryEditorViewModel : public QObject
{
    Q_OBJECT

public:
    // The failure's text for the user.
    using ActionResult = KestrovaCore::Expected<void, QString>;

    // The wait between the last edit and its save.
    static constexpr int saveDelayMs = 300;
    // The wait before a copy that could not be read is read again.
    static constexpr int readRetryMs = 2000;

    // The edited values. The initial values are those of a form that has loaded nothing. A vocabulary value
    // is held as the store has it: absent stays absent and an unknown text stays as it is until the
    // collector picks a case, so a save writes no value that nobody chose.
    struct Form
    {
        // An acquisition other than "unknown" (or absent) is stored: its price, date and source count.
        bool isAcquisitionKnown() const
        {
            return acquisitionType.raw && !acquisitionType.is(KestrovaCore::AcquisitionType::unknown);
        }

        VocabularyChoice<KestrovaCore::AcquisitionType> acquisitionType;
        std::optional<QDateTime> acquisitionDate; // absent: none stored or picked
        QString source;
        QString pricePaidText;
        std::optional<QString> priceCurrency; // absent: none stored or chosen (the preferred one is shown)
        VocabularyChoice<KestrovaCore::OverallCondition> overallCondition;
        VocabularyChoice<KestrovaCore::SetCompleteness> completeness;
        VocabularyChoice<KestrovaCore::BoxCondition> boxCondition;
        VocabularyChoice<KestrovaCore::InstructionsCondition> instructionsCondition;
        VocabularyChoice<KestrovaCore::BuiltStatus> builtStatus;
        VocabularyChoice<KestrovaCore::StickerStatus> stickerStatus;
        bool isDisposed = false;
        VocabularyChoice<KestrovaCore::DisposalType> disposalType;
        std::optional<QDateTime> disposalDate;
        QString disposalPriceText;
        std::optional<QString> disposalCurrency;
        QString disposalNotes;
        QString notes;
    };

    // The fields of the form, in the order of the change key; a set of them is a mask of their bits.
    enum class Field {
        acquisitionType,
        acquisitionDate,
        source,
        pricePaid,
        priceCurrency,
        overallCondition,
        completeness,
        boxCondition,
        instructionsCondition,
        builtStatus,
        stickerStatus,
        isDisposed,
        disposalType,
        disposalDate,
        disposalPrice,
        disposalCurrency,
        disposalNotes,
        notes,
    };
    static constexpr int fieldCount = int(Field::notes) + 1;
    using Fields = quint32;
    static constexpr Fields bit(Field field) { return Fields(1) << int(field); }

    InventoryEditorViewModel(Container &container, Settings &settings, QObject *parent = nullptr);
    // Stores a waiting or failed edit first.
    ~InventoryEditorViewModel() override;

    const std::optional<ObjectID> &copyID() const { return m_copyID; }
    // Hands the form another copy (none empties it): a waiting edit of the copy shown so far is handed in
    // first (it stays pending until stored), then the copy is loaded.
    void setCopy(const std::optional<ObjectID> &copyID);
    // Fills the form again from the shown copy (the editor came on screen), after handing in a waiting edit.
    void reload();

    const Form &form() const { return m_form; }
    // The currency codes the price pickers show: the form's, else the preferred currency.
    QString shownPriceCurrency() const;
    QString shownDisposalCurrency() const;
    // The fields the collector changed since the copy was loaded that are not known to be stored yet.
    Fields editedFields() const { return m_edited; }
    // The 18 edited values joined by "|" (an absent date or currency as empty text).
    QString changeKey() const;

    // Whether the form takes edits: a copy is shown and its values were read.
    bool canEdit() const { return m_copyID.has_value() && m_readError.isEmpty(); }
    // Why the shown copy cannot be read now; empty once it was read.
    const QString &readError() const { return m_readError; }

    void setAcquisitionType(KestrovaCore::AcquisitionType value);
    // A date the collector settled on; none clears it.
    void setAcquisitionDate(const std::optional<QDateTime> &value);
    void setSource(const QString &value);
    // A price text is taken as typed; one that does not read is named by the field's hint and not written.
    void setPricePaidText(const QString &value);
    void setPriceCurrency(const QString &value);
    void setOverallCondition(KestrovaCore::OverallCondition value);
    void setCompleteness(KestrovaCore::SetCompleteness value);
    void setBoxCondition(KestrovaCore::BoxCondition value);
    void setInstructionsCondition(KestrovaCore::InstructionsCondition value);
    void setBuiltStatus(KestrovaCore::BuiltStatus value);
    void setStickerStatus(KestrovaCore::StickerStatus value);
    void setIsDisposed(bool value);
    void setDisposalType(KestrovaCore::DisposalType value);
    void setDisposalDate(const std::optional<QDateTime> &value);
    void setDisposalPriceText(const QString &value);
    void setDisposalCurrency(const QString &value);
    void setDisposalNotes(const QString &value);
    void setNotes(const QString &value);

    // A save is waiting for the end of its 0.3 s.
    bool isSavePending() const { return m_saveTimer.isActive(); }
    // The form holds edits that are not stored (waiting, being saved, their save failed, or held).
    bool hasUnsavedChanges() const { return m_unsaved; }
    // The text of the last failed save; empty after a success.
    const QString &error() const { return m_error; }
    // Why the price text the collector typed does not read (PriceText::read); empty while it reads or was
    // not typed here.
    QString pricePaidHint() const;
    QString disposalPriceHint() const;
    // A typed price is held because it does not read.
    bool hasRefusedPrice() const { return !pricePaidHint().isEmpty() || !disposalPriceHint().isEmpty(); }

    // Hands the changed fields to the pending changes now (what the end of the wait runs); saved() or a
    // failure follow from the event loop.
    void save();
    // Hands a waiting edit in now; nothing when none waits.
    void flush();
    // The collector asks to move the shown copy to the trash: trashRequested() hands the request to the owner
    // of the selection (InventoryViewModel), which moves the copy and hands the form no copy, so that the form
    // takes no further edit or click meant for the trashed copy. Nothing while no copy is shown.
    void moveToTrash();

    // Flags the copy trashed (dated now) and stores it off the GUI thread (a collector's action of the pending
    // changes: kept until stored while another program's lock holds it up); `done` gets the final outcome on
    // the GUI thread while `receiver` lives.
    static void moveCopyToTrash(Container &container, const ObjectID &copyID, OutcomeReceiver receiver,
        std::function<void(const ActionResult &)> done);
    // The key of a copy's pending edit, and of its held one (a price text that does not read).
    static QString pendingKey(const ObjectID &copyID);
    static QString heldKey(const ObjectID &copyID);

signals:
    // A value of the form changed (an edit, a load or a change of the stored copy).
    void formChanged();
    // Another copy was loaded (or the form emptied).
    void copyChanged();
    // hasUnsavedChanges, isSavePending, error or readError changed.
    void saveStateChanged();
    // A save stored the form.
    void saved();
    // The collector asked to move the shown copy to the trash (moveToTrash()).
    void trashRequested(const Kestrova::ObjectID &copyID);

private:
    template <typename T> void edit(Field field, T &member, const T &value);
    void load();
    // Takes the stored values of the copy into the fields without an unsaved edit (all of them when
    // `loading`); a copy that cannot be read sets readError() and changes nothing. True when read.
    bool follow(bool loading);
    void contextChanged(const ObjectChanges &changes);
    void retryRead();
    // The collector's edits of `stored` are stored: the fields still holding those values follow the copy.
    void settle(Fields fields, const Form &stored);
    void setError(const QString &error);
    void setReadError(const QString &error);
    void setUnsaved(bool unsaved);
    void updateUnsaved();
    void pendingChanged(const QString &key);
    // The shown copy's failure text: its pending edit's last failure.
    QString pendingError() const;
    QString preferredCurrency() const;

    Container &m_container;
    Settings &m_settings;
    std::optional<ObjectID> m_copyID;
    Form m_form;
    // The fields changed here since the load whose values are not known to be stored.
    Fields m_edited = 0;
    // The fields and values of the edit this form knows to be pending under the copy's key.
    Fields m_submittedFields = 0;
    Form m_submitted;
    bool m_loading = true;
    bool m_unsaved = false;
    QString m_error;
    QString m_readError;
    QTimer m_saveTimer;
    QTimer m_readRetryTimer;
};

} // namespace Kestrova
