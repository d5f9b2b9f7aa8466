// The main window's File menu export and import: the save and open dialogs (answered here), what is
// written and read, and the alerts that tell the outcome.

#include "Services/Exchange/CSVTestSupport.h"

#include "Views/ViewTestSupport.h"

#include <Ostrande/SQLiteConnection.h>
#include <Services/Catalog/RebrickableCatalog.h>
#include <Services/Exchange/CSVDocument.h>
#include <ViewModels/CollectionExchangeViewModel.h>
#include <Views/Exchange/CollectionFileExchange.h>

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

using namespace Kestrova;
using namespace KestrovaTest;
using ImportResult = CSVExportImportService::ImportResult;

namespace {

// Gives the path's native string as a QString, the form the dialogs, Container::open and the
// exchange's import take.
QString qpath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

class CollectionFileExchangeTest : public ViewFixture
{
protected:
    // Each test gets a store file under m_dir rather than the fixture's memory store, so a second
    // SQLite connection can open the same file and alter it behind the window.
    void SetUp() override
    {
        ViewFixture::SetUp();
        // A store file in a temporary folder instead of the fixture's memory store.
        m_sync.reset();
        auto container = Container::open(CollectionModel::model(), qpath(m_dir.file("Kestrova.sqlite")));
        ASSERT_TRUE(container);
        m_container = std::move(*container);
        // It is rebuilt over the file store, with a pricing factory that always gives an empty
        // provider and the catalog host's default value.
        m_sync = std::make_unique<CatalogSyncService>(
            *m_container, testEnvironment().catalog,
            [](bool) { return std::shared_ptr<KestrovaAPI::PricingProvider>(); },
            [] { return SettingKeys::catalogHost.defaultValue; });
        // The window is made only once the file store and its sync service are in place.
        m_window = makeWindow();
        m_exchange = m_window->fileExchange();
    }

    // The fixture's teardown runs first; then the sync service goes before the container it was
    // built over, and both go before m_dir removes the folder.
    void TearDown() override
    {
        ViewFixture::TearDown();
        m_sync.reset();
        m_container.reset(); // before the folder of its file goes
    }

    // False when there is no dialog and when the dialog exists but is hidden.
    bool dialogOpen() const { return m_exchange->fileDialog() && m_exchange->fileDialog()->isVisible(); }

    // Answers the open file dialog with a file and returns the alert that follows.
    QMessageBox *answerDialog(const QString &path)
    {
        // An export that succeeds returns null here: its outcome is known as soon as the dialog is
        // accepted, and only a failure makes an alert.
        QFileDialog *dialog = m_exchange->fileDialog();
        EXPECT_TRUE(dialog && dialog->isVisible());
        if (!dialog)
            return nullptr;
        // The mode is read before accept(), because the exchange's dialog can be gone once
        // accepted, as the last test shows after a reject.
        const bool importing = dialog->acceptMode() == QFileDialog::AcceptOpen;
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // as the dialog's own button does
        drainEvents();
        // An import answers once its background work is done.
        if (importing) {
            // Without this wait the import's alert would still be null, since the import is done
            // off the GUI thread.
            EXPECT_TRUE(waitUntil([&] { return m_exchange->alert() != nullptr; }));
        }
        return m_exchange->alert();
    }

    // Writes the bytes into m_dir, opens the import dialog through the window's action and answers
    // it with that file; the dialog must be closed once the alert is shown.
    QMessageBox *importFile(const std::string &name, const std::string &bytes)
    {
        writeFile(m_dir.file(name), bytes);
        m_window->importAction()->trigger();
        QFileDialog *dialog = m_exchange->fileDialog();
        EXPECT_TRUE(dialog && dialog->acceptMode() == QFileDialog::AcceptOpen);
        QMessageBox *alert = answerDialog(qpath(m_dir.file(name)));
        EXPECT_FALSE(dialogOpen());
        return alert;
    }

    // Clicks the alert's one button (an alert with details also has the details button).
    static void dismiss(QMessageBox *alert)
    {
        // ActionRole buttons are left out because that is the role of the alert's Show Details
        // button; what remains must be exactly one OK button.
        QList<QAbstractButton *> answers;
        for (QAbstractButton *button : alert->buttons())
            if (alert->buttonRole(button) != QMessageBox::ActionRole)
                answers.append(button);
        // An ASSERT in this void helper returns only from dismiss, so callers go on; the tests
        // that call it do nothing after the dismiss that needs the click.
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first()->text(), qtTrId("general.ok"));
        answers.first()->click();
        drainEvents();
    }

    TempDir m_dir;
    MainWindow *m_window = nullptr;
    CollectionFileExchange *m_exchange = nullptr;
};

// Copies and wishlist items are made out of order: wishlist days 1, 3, 2 check newest first, and
// the trashed copy (copyOf with true) must not be written at all.
TEST_F(CollectionFileExchangeTest, ExportSavesTheCopiesOutsideTheTrashThenTheWishlistNewestFirst)
{
    BrickSet *castle = copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle")));
    BrickSet *falcon = copyOf(catalogSet(QStringLiteral("10179-1"), QStringLiteral("Falcon")));
    BrickSet *trashed = copyOf(catalogSet(QStringLiteral("421-1"), QStringLiteral("Castle Set")), true);
    for (int day : { 1, 3, 2 }) {
        auto *item = context().insert<WishlistItem>();
        item->setSetNumber(QStringLiteral("wish-%1").arg(day));
        item->setDateAdded(utc(2024, 1, day));
    }
    save();

    m_window->exportAction()->trigger();
    QFileDialog *dialog = m_exchange->fileDialog();
    ASSERT_TRUE(dialog);
    // Export opens the save mode of the dialog, with the default file name already filled in.
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/Kestrova-Inventory.csv")));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(answerDialog(qpath(m_dir.file("Kestrova-Inventory.csv"))), nullptr) << "success shows nothing";
    EXPECT_FALSE(dialogOpen());

    // Header, two copies and three wishlist items make 6 lines; splitting on newline gives 6 only
    // when the file does not end with a newline.
    const QStringList lines = QString::fromStdString(readFile(m_dir.file("Kestrova-Inventory.csv"))).split(u'\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], CSVExportImportService::columnNames().join(u','));
    // Copy ids are written in upper case without braces, which is why the expected prefixes are
    // built the same way.
    const QString id = falcon->id().toString(QUuid::WithoutBraces).toUpper();
    // "10179-1" sorts before "6080-1" because set numbers compare as text, so Falcon comes before
    // King's Castle.
    EXPECT_TRUE(lines[1].startsWith(id + QStringLiteral(",10179-1,"))) << "by set number";
    EXPECT_TRUE(lines[2].startsWith(castle->id().toString(QUuid::WithoutBraces).toUpper()));
    // Wishlist rows have an empty id column, so they begin with a comma.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(",wish-3,")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral(",wish-2,")));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral(",wish-1,")));
    EXPECT_FALSE(lines.join(u'\n').contains(trashed->id().toString(QUuid::WithoutBraces).toUpper()));
}

// Lists that cannot be read are told at once, instead of a save dialog for a file that would lack them.
TEST_F(CollectionFileExchangeTest, ListsThatCannotBeReadAreShownInsteadOfTheSaveDialog)
{
    // A second connection renames the wishlist table so that reading the lists fails; it is
    // renamed back right after the trigger so the later export and the teardown see the usual
    // schema.
    auto other = Ostrande::SQLiteConnection::open(
        m_dir.file("Kestrova.sqlite").string(), Ostrande::SQLiteConnection::OpenMode::readWrite, {});
    ASSERT_TRUE(other) << other.error().description();
    ASSERT_TRUE((*other)->execute(R"(ALTER TABLE "WishlistItem" RENAME TO "Away")"));
    LogCapture log;
    m_window->exportAction()->trigger();
    drainEvents();
    ASSERT_TRUE((*other)->execute(R"(ALTER TABLE "Away" RENAME TO "WishlistItem")"));

    // The read failed before any file was chosen, so no save dialog was made.
    EXPECT_FALSE(m_exchange->fileDialog());
    QMessageBox *alert = m_exchange->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), qtTrId("export.failed.title"));
    ASSERT_TRUE(m_exchange->exportError());
    EXPECT_EQ(alert->text(), *m_exchange->exportError());
    // The failure is logged exactly once under the app's general category.
    EXPECT_EQ(log.lines().filter(QStringLiteral("com.kestrova.app.general: CSV export failed: ")).size(), 1);
    dismiss(alert);
    // Dismissing the alert clears the stored error, so the next export starts clean.
    EXPECT_FALSE(m_exchange->exportError());

    // Readable again: the next export opens its dialog.
    m_window->exportAction()->trigger();
    ASSERT_TRUE(m_exchange->fileDialog());
    static_cast<QDialog *>(m_exchange->fileDialog())->reject();
    drainEvents();
}

TEST_F(CollectionFileExchangeTest, FailedExportWriteIsShownAndLogged)
{
    LogCapture log;
    m_window->exportAction()->trigger();
    // A path below a plain file cannot be written, not even by root (and, unlike
    // /proc, the dialog has no large folder to list on the way).
    writeFile(m_dir.file("not-a-folder"), "x");
    // Accepting the dialog with this path is what makes the export write, and fail; the alert
    // comes back at once, with no waiting.
    QMessageBox *alert = answerDialog(qpath(m_dir.file("not-a-folder") / "Kestrova-Inventory.csv"));

    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), qtTrId("export.failed.title"));
    // The alert leads with the plain sentence; only its start is checked.
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("The file could not be saved."))) << qPrintable(alert->text());
    EXPECT_EQ(log.lines().filter(QStringLiteral("com.kestrova.app.general: CSV export failed: ")).size(), 1);
    ASSERT_TRUE(m_exchange->exportError());
    dismiss(alert);
    EXPECT_FALSE(m_exchange->exportError());
    EXPECT_FALSE(m_exchange->alert());
}

TEST_F(CollectionFileExchangeTest, ImportStoresTheRowsAndTellsTheCounts)
{
    const std::string csv = "id,set_number,set_name,entry_type\n"
                            "00000000-0000-4000-8000-000000000001,6080-1,,owned\n"
                            ",75192-1,Millennium Falcon,wishlist\n"
                            ",,no set number,owned\n";
    QMessageBox *alert = importFile("collection.csv", csv);

    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), qtTrId("import.complete.title"));
    EXPECT_EQ(alert->text(), QStringLiteral("1 set added, 1 wishlist item added, 1 row skipped."));
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Line 4: missing set_number"));
    // The fields read, in order: sets added, sets updated, wishlist items added, skipped lines,
    // value notes.
    EXPECT_EQ(m_exchange->importResult(), (ImportResult { 1, 0, 1, { "Line 4: missing set_number" }, {} }));
    // The import is saved on another context; the view context sees it only after a merge, hence
    // the wait.
    EXPECT_TRUE(waitUntil([&] { return storeCount(context(), BrickSet::fetchRequest()) == 1; }))
        << "the view context merged the import";
    EXPECT_EQ(storeCount(context(), WishlistItem::fetchRequest()), 1);
    BrickSet *copy = copyWithId(context(), QUuid(QStringLiteral("00000000-0000-4000-8000-000000000001")));
    ASSERT_TRUE(copy && copy->catalogSet());
    EXPECT_EQ(copy->catalogSet()->name(), "King's Castle") << "completed from the catalog";

    // Escape dismisses the alert like its button.
    QTest::keyClick(alert, Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(m_exchange->importResult());
    EXPECT_FALSE(m_exchange->alert());
}

// The alert says why: each skipped line and each dropped or doubtful value with its line number, the first
// twenty in the alert and all of them in its details, which can be copied.
TEST_F(CollectionFileExchangeTest, ImportResultListsEverySkippedRowAndDoubtfulValue)
{
    std::string csv = "id,set_number,rating,acquisition_date,price_paid,price_currency,overall_condition,entry_type\n"
                      "00000000-0000-4000-8000-000000000001,6080-1,99,0001-01-01,-5,XYZ,mint,owned\n"
                      "00000000-0000-4000-8000-000000000002,6080-1,x,05/03/2024,\"12,50\",EUR,used,owned\n"
                      ",75192-1,,,,,,wishlist\n"
                      ",10305-1,,,,,,wishlist\n"
                      "not-a-uuid,6080-1,,,,,,owned\n";
    for (int i = 0; i < 20; ++i)
        csv += ",,,,,,,owned\n";
    QMessageBox *alert = importFile("report.csv", csv);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(),
        QStringLiteral("2 sets added, 2 wishlist items added, 21 rows skipped, 8 values dropped or doubtful."));
    const QStringList all = alert->detailedText().split(u'\n');
    // 21 skipped lines plus 8 value notes give 29 detail lines, the skipped lines first.
    ASSERT_EQ(all.size(), 29);
    EXPECT_EQ(all[0], QStringLiteral("Line 6: missing id"));
    EXPECT_EQ(all[1], QStringLiteral("Line 7: missing set_number"));
    EXPECT_EQ(all.mid(21),
        (QStringList { QStringLiteral("Line 2: rating \"99\" is outside 0 to 5; stored as read"),
            QStringLiteral("Line 2: acquisition_date \"0001-01-01\" is not a likely date; stored as read"),
            QStringLiteral("Line 2: price_paid \"-5\" is negative; stored as read"),
            QStringLiteral("Line 2: price_currency \"XYZ\" is not a known currency code; stored as read"),
            QStringLiteral("Line 2: overall_condition \"mint\" is not a known value; stored as read"),
            QStringLiteral("Line 3: rating \"x\" cannot be read; ignored"),
            QStringLiteral("Line 3: acquisition_date \"05/03/2024\" cannot be read; ignored"),
            QStringLiteral("Line 3: price_paid \"12,50\" cannot be read; ignored") }));
    const QStringList shown = alert->informativeText().split(u'\n');
    // The first 20 lines plus one summary line; 29 - 20 = 9 is the number named in it.
    ASSERT_EQ(shown.size(), 21);
    EXPECT_EQ(shown.mid(0, 20), all.mid(0, 20));
    EXPECT_EQ(shown.last(), QStringLiteral("…and 9 more (see Show Details)."));
    saveScreenshot(alert, QStringLiteral("import-result-with-skipped-rows"));

    // What is stored follows the column rules: doubtful values as read, unreadable ones left out.
    ASSERT_TRUE(waitUntil([&] { return storeCount(context(), BrickSet::fetchRequest()) == 2; }));
    BrickSet *first = copyWithId(context(), QUuid(QStringLiteral("00000000-0000-4000-8000-000000000001")));
    ASSERT_TRUE(first);
    // Doubtful values are stored as read, so 99 stays 99 even though it is outside 0 to 5.
    EXPECT_EQ(first->rating(), 99);
    EXPECT_EQ(first->pricePaid(), KestrovaCore::Decimal::parse("-5"));
    EXPECT_EQ(first->priceCurrency(), "XYZ");
    EXPECT_EQ(first->overallCondition(), "mint");
    dismiss(alert);
}

// The import does not hold the GUI thread: timers fire while it runs, the window shows it is busy and
// refuses a second import until the outcome is shown.
TEST_F(CollectionFileExchangeTest, TheWindowStaysResponsiveDuringAnImport)
{
    std::string csv = "id,set_number,set_name,entry_type\n";
    // 3000 rows make the import last over many turns of the event loop, so the zero-interval timer
    // gets a chance to fire while it runs.
    for (int i = 0; i < 3000; ++i)
        csv += QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ",6080-1,,owned\n";
    writeFile(m_dir.file("large.csv"), csv);

    int ticksWhileImporting = 0;
    QTimer ticker;
    ticker.setInterval(0);
    // The timer counts only the ticks that fire while the exchange reports an import running,
    // which shows the GUI thread stayed free.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (m_exchange->isImporting())
            ++ticksWhileImporting;
    });
    ticker.start();

    m_exchange->importCSVFile(qpath(m_dir.file("large.csv")));
    // Right after the call the import has begun but has no result yet; the busy cursor and the
    // disabled action keep a second import from starting.
    EXPECT_TRUE(m_exchange->isImporting());
    EXPECT_FALSE(m_exchange->importResult());
    EXPECT_EQ(m_window->cursor().shape(), Qt::BusyCursor);
    EXPECT_FALSE(m_window->importAction()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return m_exchange->alert() != nullptr; }));
    EXPECT_GT(ticksWhileImporting, 0);
    EXPECT_FALSE(m_exchange->isImporting());
    EXPECT_NE(m_window->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(m_window->importAction()->isEnabled());
    // All 3000 rows have distinct fresh ids, so every one is added and none is an update.
    EXPECT_EQ(m_exchange->importResult(), (ImportResult { 3000, 0, 0, {}, {} }));
    EXPECT_TRUE(waitUntil([&] { return storeCount(context(), BrickSet::fetchRequest()) == 3000; }));
}

TEST_F(CollectionFileExchangeTest, RefusedFilesShowImportFailedAndChangeNothing)
{
    // The one existing copy and catalog set must still be the only rows after every refused file.
    copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle")));
    save();
    const struct
    {
        std::string bytes;
        QString message;
    } cases[] = {
        { "id,set_number,notes\n00000000-0000-4000-8000-000000000001,1-1,Stra\xdf"
          "e\n",
            CSVDocument::Error { CSVDocument::Error::Code::fileReadCorruptFile, {} }.description() },
        { "\n\n", QStringLiteral("The CSV file is empty.") },
        { "set_number\n1-1", QStringLiteral("The CSV file is missing required columns (id, set_number).") },
    };
    for (const auto &c : cases) {
        QMessageBox *alert = importFile("refused.csv", c.bytes);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->windowTitle(), qtTrId("import.failed.title"));
        EXPECT_EQ(alert->text(), c.message);
        // The error kept by the exchange is the alert's text, and dismissing the alert clears it.
        EXPECT_EQ(m_exchange->importError(), c.message);
        dismiss(alert);
        EXPECT_FALSE(m_exchange->importError());
    }
    drainEvents();
    EXPECT_EQ(storeCount(context(), BrickSet::fetchRequest()), 1);
    EXPECT_EQ(storeCount(context(), CatalogSet::fetchRequest()), 1);
}

// A store that refuses the import's save: the alert names the cause in words, never the store's own text,
// and nothing of the file is stored.
TEST_F(CollectionFileExchangeTest, AnImportTheStoreRefusesSaysWhyInWords)
{
    auto other = Ostrande::SQLiteConnection::open(
        m_dir.file("Kestrova.sqlite").string(), Ostrande::SQLiteConnection::OpenMode::readWrite, {});
    ASSERT_TRUE(other) << other.error().description();
    // The trigger makes every BrickSet insert from any connection abort, so the import's save
    // fails inside the store.
    ASSERT_TRUE((*other)->execute(
        R"(CREATE TRIGGER refuse BEFORE INSERT ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'no writes today'); END)"));
    QMessageBox *alert
        = importFile("refused-by-store.csv", "id,set_number\n00000000-0000-4000-8000-000000000001,6080-1\n");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), qtTrId("import.failed.title"));
    const QString shown = alert->text() + u'\n' + alert->informativeText();
    // The alert must give the cause's own wording, not the generic store sentence and not the text
    // raised by the trigger.
    EXPECT_TRUE(shown.contains(StoreError::causeText(StoreError::Cause::writeRefused))) << qPrintable(shown);
    EXPECT_FALSE(shown.contains(QStringLiteral("A store operation failed."))) << qPrintable(shown);
    EXPECT_FALSE(shown.contains(QStringLiteral("no writes today"))) << qPrintable(shown);
    dismiss(alert);
    // Nothing of the file is stored: the failed save leaves no rows behind.
    EXPECT_EQ(storeCount(context(), BrickSet::fetchRequest()), 0);
}

TEST_F(CollectionFileExchangeTest, HeaderAloneTellsNoChangesAndACancelledDialogDoesNothing)
{
    // A header alone, even without a final newline, is a valid file with no rows, which gives the
    // no-changes message rather than a failure.
    QMessageBox *alert = importFile("header.csv", "id,set_number");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), qtTrId("import.result.noChanges"));
    dismiss(alert);

    // A cancelled dialog then makes no alert at all.
    m_window->importAction()->trigger();
    ASSERT_TRUE(m_exchange->fileDialog());
    m_exchange->fileDialog()->reject();
    drainEvents();
    EXPECT_FALSE(dialogOpen());
    EXPECT_FALSE(m_exchange->alert());
}

TEST(CollectionFileExchangeMessage, JoinsTheNonzeroCounts)
{
    KestrovaApp::installTranslations();
    // qtTrId gives back the id itself when no translation is found, so each key that differs from
    // its text is present in the loaded catalog.
    for (const char *key : { "import.result.setsAdded", "import.result.setsUpdated", "import.result.rowsSkipped",
             "import.result.wishlistAdded", "import.result.valueNotes", "import.result.moreLines",
             "import.result.noChanges", "import.complete.title", "import.failed.title", "import.error.fileAccess",
             "export.failed.title", "general.ok" })
        EXPECT_NE(qtTrId(key), QString::fromLatin1(key)) << "the string catalog has " << key;
    // One of each count takes the singular form of the string catalog, every other count the plural.
    const struct
    {
        ImportResult result;
        QString message;
    } cases[] = {
        { { 3, 0, 0, { "x" }, {} }, QStringLiteral("3 sets added, 1 row skipped.") },
        { { 1, 2, 0, {}, {} }, QStringLiteral("1 set added, 2 sets updated.") },
        { { 0, 1, 0, { "x", "y" }, {} }, QStringLiteral("1 set updated, 2 rows skipped.") },
        { { 1234, 0, 0, {}, {} }, QStringLiteral("1234 sets added.") },
        { { -1, 0, 0, { "x", "y" }, {} }, QStringLiteral("2 rows skipped.") },
        { { 6, 0, 3, {}, {} }, QStringLiteral("6 sets added, 3 wishlist items added.") },
        { { 0, 0, 1, {}, { "x" } }, QStringLiteral("1 wishlist item added, 1 value dropped or doubtful.") },
        { { 0, 0, 0, {}, { "x", "y" } }, QStringLiteral("2 values dropped or doubtful.") },
        { { 0, 0, 0, {}, {} }, qtTrId("import.result.noChanges") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CollectionFileExchange::importResultMessage(c.result), c.message);
}

} // namespace

namespace {

// Goes through a real application rather than the fixture's window, checking that each new main
// window makes its own exchange and that its import action opens a dialog.
TEST(CollectionFileExchangeInApp, EveryMainWindowOfTheApplicationHasItsFileExchange)
{
    Kestrova::KestrovaApp app;
    Kestrova::MainWindow *window = app.newMainWindow();
    ASSERT_TRUE(window->findChild<Kestrova::CollectionFileExchange *>());
    window->importAction()->trigger();
    auto *dialog = window->findChild<QFileDialog *>();
    ASSERT_TRUE(dialog);
    static_cast<QDialog *>(dialog)->reject();
    KestrovaTest::drainEvents();
    // Once rejected, the dialog is dropped by the exchange.
    EXPECT_FALSE(window->fileExchange()->fileDialog());
}

} // namespace
