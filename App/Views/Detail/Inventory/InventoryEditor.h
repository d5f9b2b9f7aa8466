#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace Kestrova {

class DateField;
class InventoryEditorViewModel;
class PlainLabel;

// The form of one owned copy, bound to its view model: acquisition (how, price paid, date, source; the
// last three only while the acquisition is known), the six condition pickers, the disposal (how, date,
// sale price while sold, notes; all only while disposed), notes and the move-to-trash button. It has no
// save button: the view model stores each edit 0.3 s after the last one. A failed save is shown with the
// form's values marked unsaved, in a line of errorLines lines above the fields (a longer text shows whole as its
// tool tip); a price that does not read is named in a line below its field. A date field (DateField)
// shows "No Date" only while the copy has no such date; a typed date is taken when its editing ends, a step or
// a calendar pick at once, and moving the field to "No Date" clears the date. A copy that cannot be read
// shows why, and no field. The form stores a waiting edit when it leaves the screen (its window closes). These
// lines keep their room while hidden, so that no field moves as they come, change or go. GUI thread only; the
// view model must outlive the widget.
class InventoryEditor : public QWidget
{
    Q_OBJECT

public:
    // The room of the line that tells a failed save.
    static constexpr int errorLines = 2;

    explicit InventoryEditor(InventoryEditorViewModel &viewModel, QWidget *parent = nullptr);

    InventoryEditorViewModel &viewModel() { return m_viewModel; }

    QComboBox *acquisitionTypeBox() const { return m_acquisitionType; }
    QLineEdit *pricePaidField() const { return m_pricePaid; }
    QComboBox *priceCurrencyBox() const { return m_priceCurrency; }
    DateField *acquisitionDateField() const { return m_acquisitionDate; }
    QLineEdit *sourceField() const { return m_source; }
    QComboBox *overallConditionBox() const { return m_overall; }
    QComboBox *completenessBox() const { return m_completeness; }
    QComboBox *boxConditionBox() const { return m_box; }
    QComboBox *instructionsConditionBox() const { return m_instructions; }
    QComboBox *builtStatusBox() const { return m_built; }
    QComboBox *stickerStatusBox() const { return m_stickers; }
    QCheckBox *disposedBox() const { return m_disposed; }
    QComboBox *disposalTypeBox() const { return m_disposalType; }
    DateField *disposalDateField() const { return m_disposalDate; }
    QLineEdit *salePriceField() const { return m_salePrice; }
    QComboBox *saleCurrencyBox() const { return m_saleCurrency; }
    QLineEdit *disposalNotesField() const { return m_disposalNotes; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QPushButton *trashButton() const { return m_trash; }
    PlainLabel *errorLabel() const { return m_error; }
    PlainLabel *unsavedLabel() const { return m_unsaved; }
    PlainLabel *pricePaidHintLabel() const { return m_pricePaidHint; }
    PlainLabel *salePriceHintLabel() const { return m_salePriceHint; }

    // Whether the row of a field is shown in its section.
    bool isFieldShown(QWidget *field) const;
    // The width the form needs to show every field whole, its scroll bar's room included.
    int formWidth() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *priceRow(QLineEdit *&amount, QComboBox *&currency, PlainLabel *&hint);
    void bind();
    void showForm();
    void showSaveState();
    void moveToTrash();

    InventoryEditorViewModel &m_viewModel;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_fields = nullptr;
    QFormLayout *m_acquisitionForm = nullptr;
    QFormLayout *m_disposalForm = nullptr;
    QComboBox *m_acquisitionType = nullptr;
    QWidget *m_pricePaidRow = nullptr;
    QLineEdit *m_pricePaid = nullptr;
    QComboBox *m_priceCurrency = nullptr;
    PlainLabel *m_pricePaidHint = nullptr;
    DateField *m_acquisitionDate = nullptr;
    QLineEdit *m_source = nullptr;
    QComboBox *m_overall = nullptr;
    QComboBox *m_completeness = nullptr;
    QComboBox *m_box = nullptr;
    QComboBox *m_instructions = nullptr;
    QComboBox *m_built = nullptr;
    QComboBox *m_stickers = nullptr;
    QCheckBox *m_disposed = nullptr;
    QComboBox *m_disposalType = nullptr;
    DateField *m_disposalDate = nullptr;
    QWidget *m_salePriceRow = nullptr;
    QLineEdit *m_salePrice = nullptr;
    QComboBox *m_saleCurrency = nullptr;
    PlainLabel *m_salePriceHint = nullptr;
    QLineEdit *m_disposalNotes = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_trash = nullptr;
    PlainLabel *m_error = nullptr;
    PlainLabel *m_unsaved = nullptr;
};

} // namespace Kestrova
