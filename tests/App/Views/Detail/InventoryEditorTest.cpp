// The copy editor writes only what the collector changed in it and follows its copy: a change made elsewhere
// (another window's editor, an import, a save of another context, a pending change stored later) survives a
// save of another field and shows in the fields the collector is not editing. A copy that cannot be read
// offers no edit.

#include "InventoryTabFixture.h"

#include "Services/Exchange/CSVExportImportService.h"
#include "ViewModels/DateText.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/PriceText.h"
#include "Views/Common/DateField.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Detail/Inventory/InventoryRow.h"

#include "QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaCore::Decimal;

namespace {

class InventoryEditorTest : public InventoryTabFixture
{
protected:
    // Changes the copy in a context of its own and saves it, as another window or service would.
    void saveElsewhere(const ObjectID &id, const std::function<void(BrickSet *)> &change)
    {
        auto other = m_container->newBackgroundContext();
        auto *copy = other->existingObject<BrickSet>(id);
        ASSERT_TRUE(copy);
        change(copy);
        const auto saved = other->save();
        ASSERT_TRUE(saved) << qPrintable(saved.error().description());
    }

    static void pick(QComboBox *box, const char *raw)
    {
        const int index = box->findData(QString::fromUtf8(raw));
        ASSERT_GE(index, 0) << raw;
        box->setCurrentIndex(index);
    }

    static void appendText(QPlainTextEdit *edit, const QString &text)
    {
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, text);
    }

    // The tab's window takes the keyboard, so that fields get and lose the focus as on screen.
    static void activate(QWidget *window)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // The copy's acquisition and disposal dates, as the editor's two date fields.
    struct DateOf
    {
        const char *name;
        DateField *(InventoryEditor::*field)() const;
        std::optional<QDateTime> (BrickSet::*stored)() const;
    };
    static constexpr DateOf dateFields[] = {
        { "acquisition", &InventoryEditor::acquisitionDateField, &BrickSet::acquisitionDate },
        { "disposal", &InventoryEditor::disposalDateField, &BrickSet::disposalDate },
    };

    // A purchased copy, sold, with both dates on `day` at noon (local time).
    BrickSet *datedCopy(const QDate &day)
    {
        const QDateTime noon = QDateTime(day, QTime(12, 0)).toUTC();
        return storedCopy(1, [&](BrickSet *c) {
            c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
            c->setAcquisitionDate(noon);
            c->setIsDisposed(true);
            c->setDisposalTypeValue(KestrovaCore::DisposalType::sold);
            c->setDisposalDate(noon);
        });
    }

    // The stored day of a date of the copy; none when it has none.
    std::optional<QDate> storedDay(const ObjectID &id, const DateOf &date)
    {
        const auto s = stored(id);
        const std::optional<QDateTime> at = (s.copy->*date.stored)();
        return at ? std::optional<QDate>(at->toLocalTime().date()) : std::nullopt;
    }

    // The collector's locale: the United States (month before day).
    void SetUp() override
    {
        InventoryTabFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        InventoryTabFixture::TearDown();
        QLocale::setDefault(QLocale::system());
    }
};

// Two windows show one copy: each stores its own edit and shows the other's, neither undoes the other.
TEST_F(InventoryEditorTest, TwoEditorsOfOneCopyKeepEachOthersEdits)
{
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setNotes(QStringLiteral("first notes"));
    });
    InventoryEditor *left = makeTab(copy)->editor();
    InventoryEditor *right = makeTab(copy)->editor();

    appendText(left->notesEdit(), QStringLiteral(", boxed"));
    waitPastSaveDelay();
    ASSERT_EQ(stored(copy->objectID())->notes(), QStringLiteral("first notes, boxed"));
    EXPECT_EQ(right->notesEdit()->toPlainText(), QStringLiteral("first notes, boxed")) << "the other window follows";

    QTest::keyClicks(right->sourceField(), QStringLiteral("Market"));
    pick(right->completenessBox(), "complete");
    waitPastSaveDelay();
    {
        const auto s = stored(copy->objectID());
        EXPECT_EQ(s->notes(), QStringLiteral("first notes, boxed")) << "the first window's edit survives";
        EXPECT_EQ(s->acquisitionSource(), QStringLiteral("Market"));
        EXPECT_EQ(s->completeness(), QStringLiteral("complete"));
    }
    EXPECT_EQ(left->sourceField()->text(), QStringLiteral("Market"));
    EXPECT_EQ(left->completenessBox()->currentData().toString(), QStringLiteral("complete"));

    pick(left->boxConditionBox(), "fair");
    waitPastSaveDelay();
    const auto s = stored(copy->objectID());
    EXPECT_EQ(s->acquisitionSource(), QStringLiteral("Market")) << "the second window's edits survive";
    EXPECT_EQ(s->completeness(), QStringLiteral("complete"));
    EXPECT_EQ(s->boxCondition(), QStringLiteral("fair"));
    EXPECT_FALSE(left->viewModel().hasUnsavedChanges());
    EXPECT_FALSE(right->viewModel().hasUnsavedChanges());
}

// A save of another context changes the copy under the open editor: the fields the collector is not editing
// show the stored values at once, a field with an unsaved edit keeps the collector's text, and the next save
// writes only what the collector changed.
TEST_F(InventoryEditorTest, AChangeElsewhereIsShownAndSurvivesASaveOfAnotherField)
{
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setAcquisitionSource(QStringLiteral("Shop"));
        c->setNotes(QStringLiteral("old notes"));
        c->setIsDisposed(true);
        c->setDisposalTypeValue(KestrovaCore::DisposalType::sold);
        c->setDisposalNotes(QStringLiteral("old sale"));
    });
    InventoryEditor *editor = makeTab(copy)->editor();
    saveElsewhere(copy->objectID(), [](BrickSet *c) {
        c->setNotes(QStringLiteral("new notes"));
        c->setAcquisitionSource(QStringLiteral("Fair"));
        c->setCompleteness(QStringLiteral("incomplete"));
        c->setDisposalNotes(QStringLiteral("new sale"));
        c->setDisposalPrice(Decimal(40));
    });
    ASSERT_TRUE(waitUntil([&] { return editor->notesEdit()->toPlainText() == QStringLiteral("new notes"); }));
    EXPECT_EQ(editor->sourceField()->text(), QStringLiteral("Fair"));
    EXPECT_EQ(editor->completenessBox()->currentData().toString(), QStringLiteral("incomplete"));
    EXPECT_EQ(editor->disposalNotesField()->text(), QStringLiteral("new sale"));
    EXPECT_EQ(editor->salePriceField()->text(), QStringLiteral("40"));
    EXPECT_FALSE(editor->viewModel().hasUnsavedChanges()) << "following the copy is no edit";

    pick(editor->boxConditionBox(), "poor");
    waitPastSaveDelay();
    {
        const auto s = stored(copy->objectID());
        EXPECT_EQ(s->boxCondition(), QStringLiteral("poor"));
        EXPECT_EQ(s->notes(), QStringLiteral("new notes"));
        EXPECT_EQ(s->acquisitionSource(), QStringLiteral("Fair"));
        EXPECT_EQ(s->completeness(), QStringLiteral("incomplete"));
        EXPECT_EQ(s->disposalNotes(), QStringLiteral("new sale"));
        EXPECT_EQ(s->disposalPrice(), Decimal(40));
    }

    // A change elsewhere while the collector types: the typed field keeps the collector's text, the others
    // follow, and the save stores the typed text beside the other change.
    appendText(editor->notesEdit(), QStringLiteral(" and mine"));
    ASSERT_TRUE(editor->viewModel().isSavePending());
    saveElsewhere(copy->objectID(), [](BrickSet *c) {
        c->setNotes(QStringLiteral("theirs"));
        c->setAcquisitionSource(QStringLiteral("Auction"));
    });
    ASSERT_TRUE(waitUntil([&] { return editor->sourceField()->text() == QStringLiteral("Auction"); }));
    EXPECT_EQ(editor->notesEdit()->toPlainText(), QStringLiteral("new notes and mine"));
    waitPastSaveDelay();
    const auto s = stored(copy->objectID());
    EXPECT_EQ(s->notes(), QStringLiteral("new notes and mine"));
    EXPECT_EQ(s->acquisitionSource(), QStringLiteral("Auction"));
    EXPECT_EQ(s->boxCondition(), QStringLiteral("poor"));
    EXPECT_EQ(editor->notesEdit()->toPlainText(), QStringLiteral("new notes and mine"));
    EXPECT_FALSE(editor->viewModel().hasUnsavedChanges());
}

// File > Import... of a file that updates the open copy: the editor shows the imported values, and an edit
// of one field afterwards leaves every imported value as the import stored it.
TEST_F(InventoryEditorTest, AnImportUnderTheOpenEditorIsShownAndKept)
{
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setNotes(QStringLiteral("before the import"));
    });
    InventoryEditor *editor = makeTab(copy)->editor();

    // The file: the copy as exported, with the values the import is to change.
    QString csv;
    {
        auto other = m_container->newBackgroundContext();
        auto *exported = other->existingObject<BrickSet>(copy->objectID());
        ASSERT_TRUE(exported);
        exported->setNotes(QStringLiteral("imported notes"));
        exported->setAcquisitionSource(QStringLiteral("Imported source"));
        exported->setCompleteness(QStringLiteral("complete"));
        exported->setIsDisposed(true);
        exported->setDisposalNotes(QStringLiteral("imported disposal"));
        auto written = CSVExportImportService::exportCSV({ exported }, {});
        ASSERT_TRUE(written);
        csv = *written;
    } // dropped unsaved: only the import stores these values
    QObject receiver;
    std::optional<CSVExportImportService::ImportOutcome> outcome;
    CSVExportImportService::startImport(csv, *m_container, nullptr, &receiver,
        [&](const CSVExportImportService::ImportOutcome &result) { outcome = result; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(*outcome);
    ASSERT_EQ((*outcome)->updated, 1) << qPrintable((*outcome)->errors.join(u'\n'));
    drainEvents();
    EXPECT_EQ(editor->notesEdit()->toPlainText(), QStringLiteral("imported notes"));
    EXPECT_EQ(editor->sourceField()->text(), QStringLiteral("Imported source"));
    EXPECT_EQ(editor->completenessBox()->currentData().toString(), QStringLiteral("complete"));
    EXPECT_TRUE(editor->disposedBox()->isChecked());
    EXPECT_EQ(editor->disposalNotesField()->text(), QStringLiteral("imported disposal"));

    pick(editor->stickerStatusBox(), "applied");
    waitPastSaveDelay();
    const auto s = stored(copy->objectID());
    EXPECT_EQ(s->stickerStatus(), QStringLiteral("applied"));
    EXPECT_EQ(s->notes(), QStringLiteral("imported notes"));
    EXPECT_EQ(s->acquisitionSource(), QStringLiteral("Imported source"));
    EXPECT_EQ(s->completeness(), QStringLiteral("complete"));
    EXPECT_TRUE(s->isDisposed());
    EXPECT_EQ(s->disposalNotes(), QStringLiteral("imported disposal"));
}

// A copy without an acquisition date (an imported one) shows no date, and a save of Notes stores none; the
// same holds for the disposal date when the disposed flag is switched on. A picked date is stored.
TEST_F(InventoryEditorTest, AnAbsentDateStaysAbsentUntilOneIsPicked)
{
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::gift);
        c->setAcquisitionDate(std::nullopt);
    });
    InventoryEditor *editor = makeTab(copy)->editor();
    const QString noDate = qtTrId("detail.inventory.noDate");
    ASSERT_TRUE(editor->isFieldShown(editor->acquisitionDateField()));
    EXPECT_EQ(editor->acquisitionDateField()->text(), noDate);
    EXPECT_FALSE(editor->viewModel().form().acquisitionDate.has_value());

    QTest::keyClicks(editor->notesEdit(), QStringLiteral("from the import"));
    editor->disposedBox()->click();
    EXPECT_EQ(editor->disposalDateField()->text(), noDate);
    waitPastSaveDelay();
    {
        const auto s = stored(copy->objectID());
        EXPECT_EQ(s->notes(), QStringLiteral("from the import"));
        EXPECT_TRUE(s->isDisposed());
        EXPECT_FALSE(s->acquisitionDate().has_value()) << "today's date was never chosen";
        EXPECT_FALSE(s->disposalDate().has_value());
    }
    EXPECT_EQ(editor->acquisitionDateField()->text(), noDate);

    const QDate acquired(2019, 12, 24);
    const QDate disposed(2023, 5, 1);
    pickFromCalendar(editor->acquisitionDateField(), acquired);
    pickFromCalendar(editor->disposalDateField(), disposed);
    waitPastSaveDelay();
    const auto s = stored(copy->objectID());
    EXPECT_EQ(s->acquisitionDate().value_or(QDateTime()).toLocalTime().date(), acquired);
    EXPECT_EQ(s->disposalDate().value_or(QDateTime()).toLocalTime().date(), disposed);
    EXPECT_EQ(s->notes(), QStringLiteral("from the import"));
}

// A save the store refuses stays pending and is retried; meanwhile another program changes other fields of
// the copy. The retry stores only the field the collector changed: the other program's values stay.
TEST_F(InventoryEditorTest, APendingEditAndItsRetriesHoldOnlyTheChangedFields)
{
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setAcquisitionSource(QStringLiteral("Shop"));
    });
    InventoryEditor *editor = makeTab(copy)->editor();
    execOnStore(R"(CREATE TRIGGER refuse BEFORE UPDATE OF "notes" ON "BrickSet"
                   BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("kept"));
    ASSERT_TRUE(waitUntil([&] { return !editor->viewModel().error().isEmpty(); }));
    EXPECT_TRUE(editor->viewModel().hasUnsavedChanges());

    saveElsewhere(copy->objectID(), [](BrickSet *c) {
        c->setAcquisitionSource(QStringLiteral("Elsewhere"));
        c->setBuiltStatus(QStringLiteral("disassembled"));
    });
    ASSERT_TRUE(waitUntil([&] { return editor->sourceField()->text() == QStringLiteral("Elsewhere"); }));
    EXPECT_EQ(editor->notesEdit()->toPlainText(), QStringLiteral("kept"));

    execOnStore("DROP TRIGGER refuse");
    ASSERT_TRUE(waitUntil([&] { return stored(copy->objectID())->notes() == QStringLiteral("kept"); }));
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
    const auto s = stored(copy->objectID());
    EXPECT_EQ(s->acquisitionSource(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(s->builtStatus(), QStringLiteral("disassembled"));
    EXPECT_TRUE(waitUntil([&] { return !editor->viewModel().hasUnsavedChanges(); }));
    EXPECT_FALSE(editor->errorLabel()->isVisible());
}

// The copy's values cannot be read (its table is gone from under the store for a while), whether the view
// context has not read the copy at all or a fetch left some of its columns unread: the editor says so, shows
// no field and takes no edit, so it stores nothing; once the store reads again the form shows the copy.
TEST_F(InventoryEditorTest, ACopyThatCannotBeReadOffersNoEditUntilItReads)
{
    const ObjectID id = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setPricePaid(Decimal(25));
        c->setNotes(QStringLiteral("stored notes"));
    })->objectID();
    struct Case
    {
        const char *name;
        // What the view context has read of the copy before its table goes.
        std::function<void(Context &)> before;
    };
    const Case cases[] = {
        { "nothing", [](Context &) {} },
        { "the columns a fetch reads",
            [](Context &view) {
                FetchRequest request = BrickSet::fetchRequest();
                request.setSortDescriptors({ SortDescriptor(QStringLiteral("dateAdded")) });
                ASSERT_TRUE(view.fetch(request));
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new start: the view context holds nothing of the copy yet.
        m_container.reset();
        auto opened = Container::open(CollectionModel::model(), storePath());
        ASSERT_TRUE(opened.has_value());
        m_container = std::move(*opened);
        c.before(context());
        InventoryEditorViewModel viewModel(*m_container, Settings::shared());
        InventoryEditor editor(viewModel);
        editor.resize(480, 640);
        editor.show();

        execOnStore(R"(ALTER TABLE "BrickSet" RENAME TO "BrickSet_away")");
        viewModel.setCopy(id);
        drainEvents();
        EXPECT_FALSE(viewModel.canEdit());
        EXPECT_FALSE(viewModel.readError().isEmpty());
        EXPECT_TRUE(editor.errorLabel()->isVisible());
        EXPECT_EQ(editor.errorLabel()->text(), viewModel.readError());
        for (QWidget *field : { static_cast<QWidget *>(editor.notesEdit()),
                 static_cast<QWidget *>(editor.pricePaidField()), static_cast<QWidget *>(editor.trashButton()) })
            EXPECT_FALSE(field->isVisible());
        saveScreenshot(&editor, QStringLiteral("inventory-editor-unreadable"));

        // No edit is taken, so nothing is written.
        viewModel.setNotes(QStringLiteral("typed blind"));
        EXPECT_FALSE(viewModel.isSavePending());
        EXPECT_FALSE(viewModel.hasUnsavedChanges());

        execOnStore(R"(ALTER TABLE "BrickSet_away" RENAME TO "BrickSet")");
        ASSERT_TRUE(waitUntil([&] { return viewModel.canEdit(); })) << "read again by itself";
        drainEvents();
        EXPECT_FALSE(editor.errorLabel()->isVisible());
        EXPECT_TRUE(editor.notesEdit()->isVisible());
        EXPECT_EQ(editor.notesEdit()->toPlainText(), QStringLiteral("stored notes"));
        EXPECT_EQ(editor.pricePaidField()->text(), QStringLiteral("25"));
        waitPastSaveDelay();
        const auto s = stored(id);
        EXPECT_EQ(s->notes(), QStringLiteral("stored notes"));
        EXPECT_EQ(s->pricePaid(), Decimal(25));
        EXPECT_EQ(s->acquisitionType(), QStringLiteral("purchased"));
    }
}

// A date is typed as the collector writes it and taken once the editing ends (Enter, or the field loses the
// focus): nothing is stored while typing, a text that reads is stored as typed with one save, and any other
// text stores nothing and gives way to the stored date again. Both date fields, each from Tab into it.
TEST_F(InventoryEditorTest, ATypedDateIsStoredAsTypedOnceItsEditingEnds)
{
    enum class End { enter, focusOut };
    struct Case
    {
        const char *typed;
        End end;
        std::optional<QDate> stored; // none: nothing is stored
    };
    const Case cases[] = {
        { "15 Mar 2024", End::enter, QDate(2024, 3, 15) },
        { "01Jan1900", End::focusOut, QDate(1900, 1, 1) }, // the lowest date is a date
        { "7/4/2021", End::enter, QDate(2021, 7, 4) }, // the locale's order: month, day, year
        { "2022-12-31", End::focusOut, QDate(2022, 12, 31) },
        { "March 5, 2023", End::enter, QDate(2023, 3, 5) },
        { "2023 mar 6", End::focusOut, QDate(2023, 3, 6) },
        { "6 March 2023", End::enter, std::nullopt }, // the date stored already: no save
        { "31 Apr 2024", End::enter, std::nullopt }, // a day April does not have
        { "15 Mar 24", End::focusOut, std::nullopt }, // a two-digit year
        { "31 Dec 1899", End::enter, std::nullopt }, // before the lowest date
        { "15th Mar 2024", End::focusOut, std::nullopt },
        { "tomorrow", End::enter, std::nullopt },
        { "", End::focusOut, std::nullopt },
    };
    BrickSet *copy = datedCopy(QDate(2020, 6, 10));
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    activate(tab);
    QSignalSpy saves(&editor->viewModel(), &InventoryEditorViewModel::saved);
    for (const DateOf &date : dateFields) {
        SCOPED_TRACE(date.name);
        DateField *field = (editor->*date.field)();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            const std::optional<QDate> before = storedDay(copy->objectID(), date);
            const qsizetype savesBefore = saves.count();
            editor->sourceField()->setFocus(Qt::TabFocusReason);
            field->setFocus(Qt::TabFocusReason); // selects the shown date, which the typing replaces
            ASSERT_TRUE(field->hasFocus());
            EXPECT_EQ(field->selectedText(), field->text());
            if (*c.typed)
                QTest::keyClicks(field, QString::fromUtf8(c.typed));
            else
                QTest::keyClick(field, Qt::Key_Backspace);
            EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));
            EXPECT_FALSE(editor->viewModel().isSavePending()) << "nothing is taken while typing";
            if (c.end == End::enter)
                QTest::keyClick(field, Qt::Key_Return);
            else
                editor->sourceField()->setFocus(Qt::TabFocusReason);
            waitPastSaveDelay();
            const std::optional<QDate> expected = c.stored ? c.stored : before;
            EXPECT_EQ(storedDay(copy->objectID(), date), expected);
            EXPECT_EQ(saves.count() - savesBefore, c.stored ? 1 : 0);
            EXPECT_EQ(field->text(), DateText::show(*expected)) << "the field shows the stored date";
            const auto s = stored(copy->objectID());
            EXPECT_EQ((s.copy->*date.stored)().value_or(QDateTime()).toLocalTime().time(), QTime(12, 0))
                << "the time of day stays";
        }
    }
}

// In a locale whose dates carry digits of another script, right-to-left marks or a word after the year, a date
// typed as the field shows dates is stored at Enter (and shown so again), not dropped for the stored date.
TEST_F(InventoryEditorTest, ADateTypedAsTheFieldShowsDatesIsStoredInOtherScripts)
{
    const QLocale locales[] = { QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
        QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Arabic, QLocale::Morocco),
        QLocale(QLocale::Persian, QLocale::Iran), QLocale(QLocale::Bengali, QLocale::Bangladesh),
        QLocale(QLocale::Marathi, QLocale::India), QLocale(QLocale::Nepali, QLocale::Nepal) };
    const QDate typedDay(2024, 3, 15);
    for (const QLocale &locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        m_set = catalogSet(locale.name() + QStringLiteral("-1"), QStringLiteral("One copy"));
        BrickSet *copy = datedCopy(QDate(2020, 6, 10));
        InventoryTab *tab = makeTab(copy);
        activate(tab);
        DateField *field = tab->editor()->acquisitionDateField();
        const QString typed = DateText::show(typedDay);
        field->setFocus(Qt::TabFocusReason);
        typeText(field, typed);
        ASSERT_EQ(field->text(), typed);
        EXPECT_FALSE(tab->editor()->viewModel().isSavePending()) << "nothing is taken while typing";
        QTest::keyClick(field, Qt::Key_Return);
        waitPastSaveDelay();
        EXPECT_EQ(storedDay(copy->objectID(), dateFields[0]), typedDay);
        EXPECT_EQ(field->text(), typed);
        m_tabs.clear();
    }
}

// The arrow keys step the date and store the day they land on; "No Date" shows only while no date is stored,
// and a step below the lowest date moves the field to "No Date", which clears the stored date: the copy's row
// and an editor opened again then show none. Up from "No Date" gives today; the calendar stores its pick.
TEST_F(InventoryEditorTest, SteppingStoresTheDayAndNoDateClearsIt)
{
    const QString noDate = qtTrId("detail.inventory.noDate");
    for (const DateOf &date : dateFields) {
        SCOPED_TRACE(date.name);
        m_set = catalogSet(QStringLiteral("%1-1").arg(QLatin1String(date.name)), QStringLiteral("One copy"));
        BrickSet *copy = datedCopy(QDate(1900, 1, 2));
        InventoryTab *tab = makeTab(copy);
        InventoryEditor *editor = tab->editor();
        DateField *field = (editor->*date.field)();
        QSignalSpy saves(&editor->viewModel(), &InventoryEditorViewModel::saved);
        struct Step
        {
            Qt::Key key;
            std::optional<QDate> lands; // none: "No Date"
            int saves;
        };
        const Step steps[] = {
            { Qt::Key_Up, QDate(1900, 1, 3), 1 }, { Qt::Key_PageUp, QDate(1900, 2, 3), 1 },
            { Qt::Key_PageDown, QDate(1900, 1, 3), 1 }, { Qt::Key_Down, QDate(1900, 1, 2), 1 },
            { Qt::Key_Down, QDate(1900, 1, 1), 1 }, { Qt::Key_Down, std::nullopt, 1 },
            { Qt::Key_Down, std::nullopt, 0 }, // nothing below "No Date"
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.lands ? step.lands->toString(Qt::ISODate).toStdString() : std::string("No Date"));
            const qsizetype savesBefore = saves.count();
            QTest::keyClick(field, step.key);
            EXPECT_EQ(field->text(), step.lands ? DateText::show(*step.lands) : noDate);
            waitPastSaveDelay();
            EXPECT_EQ(storedDay(copy->objectID(), date), step.lands);
            EXPECT_EQ(saves.count() - savesBefore, step.saves);
        }
        if (date.stored == &BrickSet::acquisitionDate) {
            EXPECT_TRUE(tab->rowWidget(0)->dateLabel()->isHidden()) << "the row shows no date";
        }
        {
            InventoryEditor *reopened = makeTab(copy)->editor();
            EXPECT_EQ((reopened->*date.field)()->text(), noDate);
        }

        QTest::keyClick(field, Qt::Key_Up);
        waitPastSaveDelay();
        EXPECT_EQ(storedDay(copy->objectID(), date), QDate::currentDate());
        EXPECT_NE(field->text(), noDate);

        const QDate picked(2019, 12, 24);
        pickFromCalendar(field, picked);
        waitPastSaveDelay();
        EXPECT_EQ(storedDay(copy->objectID(), date), picked);
        EXPECT_EQ(field->text(), DateText::show(picked));
        m_tabs.clear();
    }
}

// The "Unsaved changes" line shows while the collector types a price that does not read; the form does not
// move: the field being typed in and the fields above it keep their place.
TEST_F(InventoryEditorTest, TheFormKeepsItsPlaceWhenTheUnsavedLineShows)
{
    BrickSet *copy
        = storedCopy(1, [](BrickSet *c) { c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::gift); });
    InventoryTab *tab = makeTab(copy);
    tab->resize(900, 1400); // the form fits: no scroll bar comes with the price's hint
    drainEvents();
    InventoryEditor *editor = tab->editor();
    auto placeOf = [&](QWidget *field) { return QRect(field->mapTo(editor, QPoint()), field->size()); };
    const QRect type = placeOf(editor->acquisitionTypeBox());
    const QRect price = placeOf(editor->pricePaidField());
    ASSERT_FALSE(editor->unsavedLabel()->isVisible());

    QTest::keyClicks(editor->pricePaidField(), QStringLiteral("1.2.3"));
    drainEvents();
    ASSERT_TRUE(editor->unsavedLabel()->isVisible());
    EXPECT_EQ(placeOf(editor->acquisitionTypeBox()), type);
    EXPECT_EQ(placeOf(editor->pricePaidField()), price);
}

// In a locale that writes amounts in digits of another script, with a decimal sign or group separator of its
// own, a price typed as the lists show prices is stored once the collector tabs out of the field.
TEST_F(InventoryEditorTest, APriceTypedAsTheListsShowPricesIsStoredInOtherScripts)
{
    struct Case
    {
        QLocale locale;
        const char *amount;
    };
    const Case cases[] = {
        { QLocale(QLocale::Arabic, QLocale::Egypt), "12.5" }, // "١٢٫٥٠"
        { QLocale(QLocale::Arabic, QLocale::Egypt), "1234.5" }, // "١٬٢٣٤٫٥٠"
        { QLocale(QLocale::Persian, QLocale::Iran), "99.99" },
        { QLocale(QLocale::French, QLocale::France), "1234.5" }, // a narrow no-break space between the groups
        { QLocale(QLocale::English, QLocale::India), "1234567.5" }, // "12,34,567.50"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + ' ' + c.amount);
        QLocale::setDefault(c.locale);
        m_set = catalogSet(c.locale.name() + QString::fromUtf8(c.amount), QStringLiteral("One copy"));
        BrickSet *copy = storedCopy(1, [](BrickSet *s) {
            s->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
            s->setPricePaid(Decimal::parse("7"));
            s->setPriceCurrency(QStringLiteral("USD"));
        });
        InventoryTab *tab = makeTab(copy);
        activate(tab);
        InventoryEditor *editor = tab->editor();
        QLineEdit *field = editor->pricePaidField();
        const Decimal amount = *Decimal::parse(c.amount);
        const QString typed = Formatters::formatAmount(amount, QStringLiteral("USD"));
        ASSERT_TRUE(Formatters::formatPrice(amount, QStringLiteral("USD")).contains(typed));
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        typeText(field, typed);
        ASSERT_EQ(field->text(), typed);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus());
        waitPastSaveDelay();
        EXPECT_EQ(stored(copy->objectID())->pricePaid(), amount);
        EXPECT_EQ(editor->pricePaidHintLabel()->text(), QString());
        EXPECT_FALSE(editor->unsavedLabel()->isVisible());
        m_tabs.clear();
    }
}

// A stored amount with three decimals (from an import) is shown so that it reads back as that amount, not as
// thousands: a field the collector touches without changing the amount stores it unchanged.
TEST_F(InventoryEditorTest, AStoredAmountWithThreeDecimalsReadsBackAsStored)
{
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setPricePaid(Decimal::parse("1.234"));
        c->setPriceCurrency(QStringLiteral("USD"));
    });
    InventoryEditor *editor = makeTab(copy)->editor();
    QLineEdit *field = editor->pricePaidField();
    const auto shown = PriceText::read(field->text());
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, Decimal::parse("1.234"));
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("9"));
    QTest::keyClick(field, Qt::Key_Backspace);
    waitPastSaveDelay();
    EXPECT_EQ(stored(copy->objectID())->pricePaid(), Decimal::parse("1.234"));
}

// The wheel over a picker the collector did not focus (another field holds the focus) scrolls the form and
// leaves the picker's value: nothing is stored for it. A picker the collector tabbed into takes the wheel as
// before, and only those steps are stored.
TEST_F(InventoryEditorTest, TheWheelOverAnUnfocusedPickerScrollsTheFormAndStoresNothing)
{
    struct Picker
    {
        const char *name;
        QComboBox *(InventoryEditor::*box)() const;
        void (BrickSet::*store)(const std::optional<QString> &);
        std::optional<QString> (BrickSet::*stored)() const;
        const char *shown;
        const char *nextDown; // the row below it in the picker's list
    };
    const Picker pickers[] = {
        { "how acquired", &InventoryEditor::acquisitionTypeBox, &BrickSet::setAcquisitionType,
            &BrickSet::acquisitionType, "purchased", "gift" },
        { "price currency", &InventoryEditor::priceCurrencyBox, &BrickSet::setPriceCurrency, &BrickSet::priceCurrency,
            "EUR", "GBP" },
        { "overall", &InventoryEditor::overallConditionBox, &BrickSet::setOverallCondition, &BrickSet::overallCondition,
            "new", "used" },
        { "completeness", &InventoryEditor::completenessBox, &BrickSet::setCompleteness, &BrickSet::completeness,
            "complete", "incomplete" },
        { "box", &InventoryEditor::boxConditionBox, &BrickSet::setBoxCondition, &BrickSet::boxCondition, "good",
            "fair" },
        { "instructions", &InventoryEditor::instructionsConditionBox, &BrickSet::setInstructionsCondition,
            &BrickSet::instructionsCondition, "sealed", "good" },
        { "built", &InventoryEditor::builtStatusBox, &BrickSet::setBuiltStatus, &BrickSet::builtStatus, "built",
            "disassembled" },
        { "stickers", &InventoryEditor::stickerStatusBox, &BrickSet::setStickerStatus, &BrickSet::stickerStatus,
            "applied", "unapplied" },
        { "sale currency", &InventoryEditor::saleCurrencyBox, &BrickSet::setDisposalCurrency,
            &BrickSet::disposalCurrency, "USD", "EUR" },
        // Last: "gifted" hides the sale price row.
        { "how disposed", &InventoryEditor::disposalTypeBox, &BrickSet::setDisposalType, &BrickSet::disposalType,
            "sold", "gifted" },
    };
    BrickSet *copy = storedCopy(1, [&](BrickSet *c) {
        c->setIsDisposed(true);
        for (const Picker &p : pickers)
            (c->*p.store)(QString::fromLatin1(p.shown));
    });
    InventoryTab *tab = makeTab(copy);
    tab->resize(900, 260); // the form scrolls
    activate(tab);
    InventoryEditor *editor = tab->editor();
    auto *form = editor->findChild<QScrollArea *>();
    ASSERT_TRUE(form);
    QScrollBar *bar = form->verticalScrollBar();
    // The picker at the top of the form's view, with more of the form below.
    auto showAtTop = [&](QComboBox *box) {
        bar->setValue(box->mapTo(form->widget(), QPoint()).y() - 4);
        ASSERT_LT(bar->value(), bar->maximum());
        ASSERT_TRUE(form->viewport()->rect().contains(box->mapTo(form->viewport(), box->rect().center())));
    };
    editor->sourceField()->setFocus(Qt::TabFocusReason);
    for (const Picker &p : pickers) {
        SCOPED_TRACE(p.name);
        QComboBox *box = (editor->*p.box)();
        ASSERT_TRUE(editor->isFieldShown(box));
        ASSERT_NO_FATAL_FAILURE(showAtTop(box));
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        ASSERT_NE(focused, box);
        const int index = box->currentIndex();
        const int place = bar->value();

        EXPECT_TRUE(turnWheel(box));
        EXPECT_EQ(box->currentIndex(), index) << "the picker keeps its value";
        EXPECT_GT(bar->value(), place) << "the form scrolls";
        EXPECT_EQ(QApplication::focusWidget(), focused) << "the wheel focuses no picker";

        box->setFocus(Qt::TabFocusReason);
        ASSERT_NO_FATAL_FAILURE(showAtTop(box));
        const int focusedPlace = bar->value();
        EXPECT_TRUE(turnWheel(box));
        EXPECT_EQ(box->currentIndex(), index + 1) << "a focused picker takes the wheel";
        EXPECT_EQ(bar->value(), focusedPlace);
    }
    waitPastSaveDelay();
    const auto s = stored(copy->objectID());
    for (const Picker &p : pickers)
        EXPECT_EQ((s.copy->*p.stored)(), QString::fromLatin1(p.nextDown)) << p.name;
}

} // namespace
