// The copy editor writes only what the collector changed in it and follows its copy: a change made elsewhere
// (another window's editor, an import, a save of another context, a pending change stored later) survives a
// save of another field and shows in the fields the collector is not editing. A copy that cannot be read
// offers no edit.

#include "InventoryTabFixture.h"

#include "Services/Exchange/CSVExportImportService.h"
#include "ViewModels/PriceText.h"
#include "Views/Common/PlainLabel.h"

#include "QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    ASSERT_TRUE(editor->isFieldShown(editor->acquisitionDateEdit()));
    EXPECT_EQ(editor->acquisitionDateEdit()->text(), noDate);
    EXPECT_FALSE(editor->viewModel().form().acquisitionDate.has_value());

    QTest::keyClicks(editor->notesEdit(), QStringLiteral("from the import"));
    editor->disposedBox()->click();
    EXPECT_EQ(editor->disposalDateEdit()->text(), noDate);
    waitPastSaveDelay();
    {
        const auto s = stored(copy->objectID());
        EXPECT_EQ(s->notes(), QStringLiteral("from the import"));
        EXPECT_TRUE(s->isDisposed());
        EXPECT_FALSE(s->acquisitionDate().has_value()) << "today's date was never chosen";
        EXPECT_FALSE(s->disposalDate().has_value());
    }
    EXPECT_EQ(editor->acquisitionDateEdit()->text(), noDate);

    const QDate acquired(2019, 12, 24);
    const QDate disposed(2023, 5, 1);
    editor->acquisitionDateEdit()->setDate(acquired);
    editor->disposalDateEdit()->setDate(disposed);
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

} // namespace
