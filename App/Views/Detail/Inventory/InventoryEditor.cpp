#include "InventoryEditor.h"

#include "Models/VocabularyAttribute.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "Views/Common/DateField.h"
#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/FocusIntoView.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/WheelGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

namespace Kestrova {

using namespace KestrovaCore;

namespace {

template <typename E> QComboBox *caseBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (E value : allCases<E>()) {
        const std::string_view name = displayName(value);
        box->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())), rawString(value));
    }
    return box;
}

// The picker's extra row: "Unknown" while the value is absent, or the stored text that is no case. It is
// shown only while the form holds such a value and cannot be picked back once a case is chosen.
constexpr int extraRowRole = Qt::UserRole + 1;

template <typename E> void showChoice(QComboBox *box, const VocabularyChoice<E> &choice)
{
    const QSignalBlocker blocker(box);
    const bool hasExtra = box->count() > 0 && box->itemData(0, extraRowRole).toBool();
    // A vocabulary with its own "unknown" case shows an absent value as that case.
    const std::optional<QString> raw
        = !choice.raw && fromRawValue<E>("unknown") ? std::optional<QString>(QStringLiteral("unknown")) : choice.raw;
    const int index = raw ? box->findData(*raw) : -1;
    if (index >= 0 && !(hasExtra && index == 0)) {
        if (hasExtra)
            box->removeItem(0);
        box->setCurrentIndex(box->findData(*raw));
        return;
    }
    //% "Unknown"
    const QString text = raw ? *raw : qtTrId("detail.inventory.unknownValue");
    if (hasExtra) {
        box->setItemText(0, text);
        box->setItemData(0, raw ? QVariant(*raw) : QVariant());
    } else {
        box->insertItem(0, text, raw ? QVariant(*raw) : QVariant());
        box->setItemData(0, true, extraRowRole);
    }
    box->setCurrentIndex(0);
}

void showCurrency(QComboBox *box, const QString &code)
{
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findText(code, Qt::MatchExactly)); // an unknown code shows no row
}

void showText(QLineEdit *field, const QString &text)
{
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

// The day of a date as the form holds it, in local time.
std::optional<QDate> dayOf(const std::optional<QDateTime> &date)
{
    return date ? std::optional<QDate>(date->toLocalTime().date()) : std::nullopt;
}

// The chosen day at the time of day the form held (now for a form without a date), as an instant; no day
// gives none.
std::optional<QDateTime> onDay(const std::optional<QDate> &day, const std::optional<QDateTime> &previous)
{
    if (!day)
        return std::nullopt;
    const QDateTime local(*day, previous.value_or(QDateTime::currentDateTime()).toLocalTime().time());
    return (local.isValid() ? local : day->startOfDay()).toUTC(); // a time of day the day skips: its start
}

DateField *dateField(QWidget *parent)
{
    //% "No Date"
    return new DateField(qtTrId("detail.inventory.noDate"), parent);
}

// A form row whose title is plain text.
void addRow(QFormLayout *form, const QString &title, QWidget *field)
{
    form->addRow(new PlainLabel(title, field->parentWidget()), field);
}

QGroupBox *section(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setFlat(false);
    return box;
}

} // namespace

int InventoryEditor::formWidth() const
{
    const QWidget *content = m_scroll->widget();
    return (content ? content->minimumSizeHint().width() : 0) + m_scroll->verticalScrollBar()->sizeHint().width()
        + 2 * m_scroll->frameWidth();
}

InventoryEditor::InventoryEditor(InventoryEditorViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    passFocusThrough(scroll);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(ViewStyle::standardMargin, 8, ViewStyle::standardMargin, ViewStyle::standardMargin);

    //% "Unsaved changes"
    m_unsaved = new PlainLabel(qtTrId("detail.inventory.unsaved"), content);
    m_unsaved->setObjectName(QStringLiteral("unsavedMark"));
    m_unsaved->setFont(ViewStyle::headline());
    ViewStyle::setTextColor(m_unsaved, ViewStyle::red());
    m_error = new FixedLinesLabel(errorLines, content);
    m_error->setObjectName(QStringLiteral("saveError"));
    ViewStyle::setTextColor(m_error, ViewStyle::red());
    // One line above the fields whose room is kept while both are hidden: the fields stay in place when the
    // mark or the failure shows while the collector types.
    auto *saveState = new QHBoxLayout;
    saveState->addWidget(m_unsaved, 0, Qt::AlignTop);
    saveState->addWidget(m_error, 1);
    layout->addLayout(saveState);
    // The sections, hidden while the copy cannot be read.
    m_fields = new QWidget(content);
    auto *fieldsLayout = new QVBoxLayout(m_fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fields);
    layout->addStretch();
    content = m_fields;
    layout = fieldsLayout;

    //% "Acquisition"
    auto *acquisition = section(qtTrId("detail.inventory.acquisition"), content);
    m_acquisitionForm = new QFormLayout(acquisition);
    m_acquisitionType = caseBox<AcquisitionType>(acquisition);
    //% "How Acquired"
    addRow(m_acquisitionForm, qtTrId("detail.inventory.howAcquired"), m_acquisitionType);
    m_pricePaidRow = priceRow(m_pricePaid, m_priceCurrency, m_pricePaidHint);
    //% "Price Paid"
    addRow(m_acquisitionForm, qtTrId("detail.inventory.pricePaid"), m_pricePaidRow);
    m_acquisitionDate = dateField(acquisition);
    //% "Date"
    addRow(m_acquisitionForm, qtTrId("detail.inventory.date"), m_acquisitionDate);
    m_source = new QLineEdit(acquisition);
    //% "Store, seller or person"
    m_source->setPlaceholderText(qtTrId("detail.inventory.sourcePrompt"));
    //% "Source"
    addRow(m_acquisitionForm, qtTrId("detail.inventory.source"), m_source);
    layout->addWidget(acquisition);

    //% "Condition"
    auto *condition = section(qtTrId("detail.inventory.condition"), content);
    auto *conditionForm = new QFormLayout(condition);
    m_overall = caseBox<OverallCondition>(condition);
    m_completeness = caseBox<SetCompleteness>(condition);
    m_box = caseBox<BoxCondition>(condition);
    m_instructions = caseBox<InstructionsCondition>(condition);
    m_built = caseBox<BuiltStatus>(condition);
    m_stickers = caseBox<StickerStatus>(condition);
    //% "Overall"
    addRow(conditionForm, qtTrId("detail.inventory.overall"), m_overall);
    //% "Completeness"
    addRow(conditionForm, qtTrId("detail.inventory.completeness"), m_completeness);
    //% "Box"
    addRow(conditionForm, qtTrId("detail.inventory.box"), m_box);
    //% "Instructions"
    addRow(conditionForm, qtTrId("detail.inventory.instructions"), m_instructions);
    //% "Built Status"
    addRow(conditionForm, qtTrId("detail.inventory.builtStatus"), m_built);
    //% "Stickers"
    addRow(conditionForm, qtTrId("detail.inventory.stickers"), m_stickers);
    layout->addWidget(condition);

    //% "Disposal"
    auto *disposal = section(qtTrId("detail.inventory.disposal"), content);
    m_disposalForm = new QFormLayout(disposal);
    m_disposed = new QCheckBox(qtTrId("detail.inventory.disposed"), disposal);
    m_disposalForm->addRow(m_disposed);
    m_disposalType = caseBox<DisposalType>(disposal);
    //% "How"
    addRow(m_disposalForm, qtTrId("detail.inventory.how"), m_disposalType);
    m_disposalDate = dateField(disposal);
    addRow(m_disposalForm, qtTrId("detail.inventory.date"), m_disposalDate);
    m_salePriceRow = priceRow(m_salePrice, m_saleCurrency, m_salePriceHint);
    //% "Sale Price"
    addRow(m_disposalForm, qtTrId("detail.inventory.salePrice"), m_salePriceRow);
    m_disposalNotes = new QLineEdit(disposal);
    //% "Notes"
    addRow(m_disposalForm, qtTrId("detail.inventory.notes"), m_disposalNotes);
    layout->addWidget(disposal);

    auto *notes = section(qtTrId("detail.inventory.notes"), content);
    auto *notesLayout = new QVBoxLayout(notes);
    m_notes = new QPlainTextEdit(notes);
    m_notes->setFixedHeight(80);
    // Tab goes on to the next control (the buttons below), as in the form's other fields.
    m_notes->setTabChangesFocus(true);
    notesLayout->addWidget(m_notes);
    layout->addWidget(notes);

    //% "Move to Trash"
    m_trash = new QPushButton(qtTrId("detail.inventory.moveToTrash"), content);
    m_trash->setIcon(Symbols::icon(QStringLiteral("trash"), ViewStyle::red()));
    Symbols::tag(m_trash, QStringLiteral("trash"));
    ViewStyle::setButtonTextColor(m_trash, ViewStyle::red());
    layout->addWidget(m_trash, 0, Qt::AlignLeft);

    // Scrolling the form over a picker leaves the picker's value as it is.
    guardWheel(this);
    bind();
    showForm();
    showSaveState();
}

QWidget *InventoryEditor::priceRow(QLineEdit *&amount, QComboBox *&currency, PlainLabel *&hint)
{
    auto *row = new QWidget(this);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    amount = new QLineEdit(row);
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    currency = new QComboBox(row);
    currency->addItems(Formatters::supportedCurrencyCodes());
    currency->setFixedWidth(80);
    //% "Currency"
    currency->setAccessibleName(qtTrId("detail.inventory.currency"));
    layout->addWidget(amount, 1, Qt::AlignVCenter);
    layout->addWidget(currency, 0, Qt::AlignVCenter);
    column->addLayout(layout);
    // Why a typed text was refused, in a line whose room is kept: the rows below stay in place.
    hint = new FixedLinesLabel(1, row);
    hint->setFont(ViewStyle::caption());
    ViewStyle::setTextColor(hint, ViewStyle::orange());
    hint->hide();
    column->addWidget(hint);
    return row;
}

void InventoryEditor::bind()
{
    auto &vm = m_viewModel;
    auto onCase = [this]<typename E>(QComboBox *box, void (InventoryEditorViewModel::*setter)(E)) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, setter](int index) {
            if (index < 0 || box->itemData(index, extraRowRole).toBool())
                return; // what the form holds already
            // std::invoke rather than .*: GCC 12's vptr check miscomputes `this` for a member call made
            // through a pointer to member inside a lambda.
            if (const auto value = vocabularyValue<E>(box->currentData().toString()))
                std::invoke(setter, m_viewModel, *value);
        });
    };
    onCase(m_acquisitionType, &InventoryEditorViewModel::setAcquisitionType);
    onCase(m_overall, &InventoryEditorViewModel::setOverallCondition);
    onCase(m_completeness, &InventoryEditorViewModel::setCompleteness);
    onCase(m_box, &InventoryEditorViewModel::setBoxCondition);
    onCase(m_instructions, &InventoryEditorViewModel::setInstructionsCondition);
    onCase(m_built, &InventoryEditorViewModel::setBuiltStatus);
    onCase(m_stickers, &InventoryEditorViewModel::setStickerStatus);
    onCase(m_disposalType, &InventoryEditorViewModel::setDisposalType);

    auto onCurrency = [this](QComboBox *box, void (InventoryEditorViewModel::*setter)(const QString &)) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, setter](int index) {
            if (index >= 0)
                std::invoke(setter, m_viewModel, box->currentText());
        });
    };
    onCurrency(m_priceCurrency, &InventoryEditorViewModel::setPriceCurrency);
    onCurrency(m_saleCurrency, &InventoryEditorViewModel::setDisposalCurrency);

    // A price is taken as typed; a text that does not read is named by the hint below its field.
    connect(m_pricePaid, &QLineEdit::textEdited, &vm, &InventoryEditorViewModel::setPricePaidText);
    connect(m_salePrice, &QLineEdit::textEdited, &vm, &InventoryEditorViewModel::setDisposalPriceText);
    connect(m_source, &QLineEdit::textEdited, &vm, &InventoryEditorViewModel::setSource);
    connect(m_disposalNotes, &QLineEdit::textEdited, &vm, &InventoryEditorViewModel::setDisposalNotes);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_viewModel.setNotes(m_notes->toPlainText()); });
    connect(m_disposed, &QCheckBox::toggled, &vm, &InventoryEditorViewModel::setIsDisposed);
    // A date is taken once the collector settles on it: a finished typing, a step or a calendar pick.
    connect(m_acquisitionDate, &DateField::dateEdited, this, [this](const std::optional<QDate> &day) {
        m_viewModel.setAcquisitionDate(onDay(day, m_viewModel.form().acquisitionDate));
    });
    connect(m_disposalDate, &DateField::dateEdited, this, [this](const std::optional<QDate> &day) {
        m_viewModel.setDisposalDate(onDay(day, m_viewModel.form().disposalDate));
    });
    connect(m_trash, &QPushButton::clicked, this, &InventoryEditor::moveToTrash);

    connect(&vm, &InventoryEditorViewModel::formChanged, this, &InventoryEditor::showForm);
    connect(&vm, &InventoryEditorViewModel::saveStateChanged, this, &InventoryEditor::showSaveState);
}

void InventoryEditor::showForm()
{
    const InventoryEditorViewModel::Form &f = m_viewModel.form();
    showChoice(m_acquisitionType, f.acquisitionType);
    showText(m_pricePaid, f.pricePaidText);
    showCurrency(m_priceCurrency, m_viewModel.shownPriceCurrency());
    m_acquisitionDate->setDate(dayOf(f.acquisitionDate));
    showText(m_source, f.source);
    showChoice(m_overall, f.overallCondition);
    showChoice(m_completeness, f.completeness);
    showChoice(m_box, f.boxCondition);
    showChoice(m_instructions, f.instructionsCondition);
    showChoice(m_built, f.builtStatus);
    showChoice(m_stickers, f.stickerStatus);
    {
        const QSignalBlocker blocker(m_disposed);
        m_disposed->setChecked(f.isDisposed);
    }
    showChoice(m_disposalType, f.disposalType);
    m_disposalDate->setDate(dayOf(f.disposalDate));
    showText(m_salePrice, f.disposalPriceText);
    showCurrency(m_saleCurrency, m_viewModel.shownDisposalCurrency());
    showText(m_disposalNotes, f.disposalNotes);
    if (m_notes->toPlainText() != f.notes) {
        const QSignalBlocker blocker(m_notes);
        m_notes->setPlainText(f.notes);
    }

    const QString paidHint = m_viewModel.pricePaidHint();
    m_pricePaidHint->setText(paidHint);
    m_pricePaidHint->setVisible(!paidHint.isEmpty());
    const QString saleHint = m_viewModel.disposalPriceHint();
    m_salePriceHint->setText(saleHint);
    m_salePriceHint->setVisible(!saleHint.isEmpty());

    const bool known = f.isAcquisitionKnown();
    m_acquisitionForm->setRowVisible(m_pricePaidRow, known);
    m_acquisitionForm->setRowVisible(m_acquisitionDate, known);
    m_acquisitionForm->setRowVisible(m_source, known);
    m_disposalForm->setRowVisible(m_disposalType, f.isDisposed);
    m_disposalForm->setRowVisible(m_disposalDate, f.isDisposed);
    m_disposalForm->setRowVisible(m_salePriceRow, f.isDisposed && f.disposalType.is(DisposalType::sold));
    m_disposalForm->setRowVisible(m_disposalNotes, f.isDisposed);
    m_trash->setEnabled(m_viewModel.copyID().has_value());
    showSaveState();
}

void InventoryEditor::showSaveState()
{
    // A copy that cannot be read shows why and no field: its values would be empties, not the copy's.
    const QString &readError = m_viewModel.readError();
    m_fields->setVisible(readError.isEmpty());
    const QString &error = readError.isEmpty() ? m_viewModel.error() : readError;
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_unsaved->setVisible(
        m_viewModel.hasUnsavedChanges() && (!m_viewModel.error().isEmpty() || m_viewModel.hasRefusedPrice()));
}

bool InventoryEditor::isFieldShown(QWidget *field) const
{
    for (QWidget *widget = field; widget && widget != this; widget = widget->parentWidget()) {
        for (QFormLayout *form : { m_acquisitionForm, m_disposalForm }) {
            int row = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(widget, &row, &role);
            if (row >= 0)
                return form->isRowVisible(row);
        }
    }
    return !field->isHidden();
}

void InventoryEditor::moveToTrash()
{
    // The owner of the selection moves the copy: a failure shows on the inventory tab's error line, not on
    // this form's.
    m_viewModel.moveToTrash();
}

void InventoryEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_viewModel.reload(); // a pending edit keeps the form and shows why
}

void InventoryEditor::hideEvent(QHideEvent *event)
{
    // The window closes or the editor is taken off screen: a waiting edit is stored now.
    m_viewModel.flush(); // it stays pending until stored; a failure shows in the error label
    QWidget::hideEvent(event);
}

} // namespace Kestrova
