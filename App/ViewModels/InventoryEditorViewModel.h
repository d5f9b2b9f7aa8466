#pragma once

#include "Models/VocabularyAttribute.h"
#include "Store/ObjectID.h"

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
// save button. Every edit that changes the form restarts a 0.3 s wait; when it ends the form is written
// into the copy and stored. Loading a copy fills the form and schedules nothing.
//
// An edit is never dropped: handing the form another copy, moving the copy to the trash, the end of this
// model (the editor closed with its tab or window) and the application's quit first hand a waiting edit to
// the container's pending changes, which store it off the GUI thread. A save that fails is logged under
// "persistence" and stays pending under the copy's key ("copy <URI>"), retried by itself until the store
// takes it; while this model shows that copy its text is `error()` and `hasUnsavedChanges()` is true. An
// edit with a value the store cannot take as typed (a price with too many digits) is held there under
// "copy-held <URI>" with its reason, never tried, until a corrected edit replaces it. A form handed a copy
// whose edit is still pending or held shows those values, marked unsaved, not the stored ones.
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

    // The edited values. The initial values are those of a form that has loaded nothing. A vocabulary value
    // is stored as the form holds it: absent stays absent and an unknown text stays as it is until the
    // collector picks a case, so a save writes no value that nobody chose.
    struct Form
    {
        // An acquisition other than "unknown" (or absent) is stored: its price, date and source count.
        bool isAcquisitionKnown() const
        {
            return acquisitionType.raw && !acquisitionType.is(KestrovaCore::AcquisitionType::unknown);
        }

        VocabularyChoice<KestrovaCore::AcquisitionType> acquisitionType;
        QDateTime acquisitionDate = QDateTime::currentDateTimeUtc();
        QString source;
        QString pricePaidText;
        QString priceCurrency = QStringLiteral("USD");
        VocabularyChoice<KestrovaCore::OverallCondition> overallCondition;
        VocabularyChoice<KestrovaCore::SetCompleteness> completeness;
        VocabularyChoice<KestrovaCore::BoxCondition> boxCondition;
        VocabularyChoice<KestrovaCore::InstructionsCondition> instructionsCondition;
        VocabularyChoice<KestrovaCore::BuiltStatus> builtStatus;
        VocabularyChoice<KestrovaCore::StickerStatus> stickerStatus;
        bool isDisposed = false;
        VocabularyChoice<KestrovaCore::DisposalType> disposalType;
        QDateTime disposalDate = QDateTime::currentDateTimeUtc();
        QString disposalPriceText;
        QString disposalCurrency = QStringLiteral("USD");
        QString disposalNotes;
        QString notes;
    };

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
    // The 18 edited values joined by "|": two forms with equal keys count as unchanged.
    QString changeKey() const;

    void setAcquisitionType(KestrovaCore::AcquisitionType value);
    void setAcquisitionDate(const QDateTime &value);
    void setSource(const QString &value);
    // Price texts are filtered (filterPriceText) before they are taken; a "-" typed into a price that is not
    // negative already is refused and named by the field's hint.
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
    void setDisposalDate(const QDateTime &value);
    void setDisposalPriceText(const QString &value);
    void setDisposalCurrency(const QString &value);
    void setDisposalNotes(const QString &value);
    void setNotes(const QString &value);

    // A save is waiting for the end of its 0.3 s.
    bool isSavePending() const { return m_saveTimer.isActive(); }
    // The form holds edits that are not stored (waiting, being saved, or their save failed).
    bool hasUnsavedChanges() const { return m_unsaved; }
    // The text of the last failed save or trash move; empty after a success.
    const QString &error() const { return m_error; }
    // Why typing into a price field lost a character the collector may have meant (a "-"), until the next
    // load; empty otherwise.
    const QString &pricePaidHint() const { return m_pricePaidHint; }
    const QString &disposalPriceHint() const { return m_disposalPriceHint; }

    // Hands the form to the pending changes now (what the end of the wait runs); saved() or a failure
    // follow from the event loop.
    void save();
    // Hands a waiting edit in now; nothing when none waits.
    void flush();
    // Hands a waiting edit in, then moves the copy to the trash (flagged, dated now); a failure is error().
    void moveToTrash();

    // Keeps the ASCII digits and one decimal separator of `text`, in order; every other character goes. The
    // separator is the first "." or, in a text without ".", the first ",". With keepLeadingMinus a "-" at the
    // very start stays too (a stored negative amount being edited).
    static QString filterPriceText(const QString &text, bool keepLeadingMinus = false);
    // The amount of a price text ("12,50" and "12.50" alike); none for a text without digits. Fails (with
    // the reason for the collector) for an amount the decimal type cannot hold.
    static KestrovaCore::Expected<std::optional<KestrovaCore::Decimal>, QString> parsePrice(const QString &text);
    // Flags the copy trashed (dated now) and stores it off the GUI thread (a collector's action of the pending
    // changes: kept until stored while another program's lock holds it up); `done` gets the final outcome on
    // the GUI thread while `receiver` lives.
    static void moveCopyToTrash(Container &container, const ObjectID &copyID, const QObject *receiver,
        std::function<void(const ActionResult &)> done);
    // The key of a copy's pending edit, and of its held one (a value the store cannot take as typed).
    static QString pendingKey(const ObjectID &copyID);
    static QString heldKey(const ObjectID &copyID);

signals:
    // A value of the form changed (an edit or a load).
    void formChanged();
    // Another copy was loaded (or the form emptied).
    void copyChanged();
    // hasUnsavedChanges, isSavePending or error changed.
    void saveStateChanged();
    // A save stored the form.
    void saved();

private:
    template <typename T> void edit(T &field, const T &value);
    void noteEdit();
    void load();
    void setError(const QString &error);
    void setUnsaved(bool unsaved);
    void pendingChanged(const QString &key);
    // The shown copy's failure text: its held edit's reason, else its pending edit's last failure.
    QString pendingError() const;
    void setPriceText(QString &field, QString &hint, bool &typed, const QString &value);
    QString preferredCurrency() const;

    Container &m_container;
    Settings &m_settings;
    std::optional<ObjectID> m_copyID;
    Form m_form;
    // The copy had an acquisition date, or one was chosen or stored here: only then is a date written while
    // the acquisition is "unknown" (a blank date is never filled in unasked).
    bool m_hasAcquisitionDate = false;
    // The copy had a currency of the price (sale price), or one was chosen or stored here: only then, or
    // beside an amount typed here, is the shown currency written.
    bool m_hasPriceCurrency = false;
    bool m_hasDisposalCurrency = false;
    // The amount was typed here since the copy was loaded.
    bool m_pricePaidTyped = false;
    bool m_disposalPriceTyped = false;
    QString m_pricePaidHint;
    QString m_disposalPriceHint;
    bool m_loading = true;
    bool m_unsaved = false;
    QString m_lastKey;
    QString m_error;
    QTimer m_saveTimer;
};

} // namespace Kestrova
