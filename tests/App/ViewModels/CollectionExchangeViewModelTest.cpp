// The file exchange's actions without any window: the export's reads and write, the import and its one
// run at a time, and the error property a view binds to.

#include "ViewModelTestSupport.h"

#include "Models/WishlistItem.h"
#include "ViewModels/CollectionExchangeViewModel.h"

#include <Ostrande/SQLiteConnection.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

using Kestrova::CollectionExchangeViewModel;
using Kestrova::Container;
using namespace KestrovaTest;

namespace {

// Turns a path into the QString that the container and the view model take, going through its
// narrow string form.
QString qpath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Each test gets its own store file in a fresh temporary directory, with one exchange view model
// built over that store's container.
class CollectionExchangeViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto opened = Container::open(Kestrova::CollectionModel::model(), qpath(m_dir.file("Kestrova.sqlite")));
        ASSERT_TRUE(opened);
        m_container = std::move(*opened);
        // The model is handed the container by reference, so the container must outlive it.
        m_model = std::make_unique<CollectionExchangeViewModel>(*m_container, nullptr);
    }

    // The model is reset before the container because the model was built over a reference to it.
    void TearDown() override
    {
        m_model.reset();
        m_container.reset();
    }

    Kestrova::Context &view() { return m_container->viewContext(); }

    // A failed save stops the test and prints the store error's description followed by its user
    // info.
    void save()
    {
        auto saved = view().save();
        ASSERT_TRUE(saved) << qPrintable(saved.error().description() + saved.error().userInfoText());
    }

    // Inserts only, without saving: each test calls save() once its rows are in place.
    void wish(const char *number)
    {
        auto *item = view().insert<Kestrova::WishlistItem>();
        item->setSetNumber(QString::fromLatin1(number));
        item->setDateAdded(QDateTime::currentDateTimeUtc());
    }

    // Renames a table of the store away (or back) through a second connection: the store's reads of it fail.
    void renameTable(const std::string &from, const std::string &to)
    {
        // The second connection opens the same file read-write, so the rename is visible to the
        // store's next statement. A fatal assertion here returns from this helper only, not from
        // the test.
        auto other = Ostrande::SQLiteConnection::open(
            m_dir.file("Kestrova.sqlite").string(), Ostrande::SQLiteConnection::OpenMode::readWrite, {});
        ASSERT_TRUE(other) << other.error().description();
        const auto renamed = (*other)->execute("ALTER TABLE \"" + from + "\" RENAME TO \"" + to + "\"");
        ASSERT_TRUE(renamed) << renamed.error().description();
    }

    // Works like renameTable, but renames one column, so the table still reads while statements
    // that name that column fail.
    void renameColumn(const std::string &table, const std::string &from, const std::string &to)
    {
        auto other = Ostrande::SQLiteConnection::open(
            m_dir.file("Kestrova.sqlite").string(), Ostrande::SQLiteConnection::OpenMode::readWrite, {});
        ASSERT_TRUE(other) << other.error().description();
        const auto renamed
            = (*other)->execute("ALTER TABLE \"" + table + "\" RENAME COLUMN \"" + from + "\" TO \"" + to + "\"");
        ASSERT_TRUE(renamed) << renamed.error().description();
    }

    TempDir m_dir;
    std::unique_ptr<Container> m_container;
    std::unique_ptr<CollectionExchangeViewModel> m_model;
};

// With one copy and one wishlist item, the export holds a header line, then the copy's line, then
// the wishlist line. Exactly three pieces after the split also means the text ends without a
// trailing line break.
TEST_F(CollectionExchangeViewModelTest, ExportTextHoldsTheCopiesAndTheWishlist)
{
    auto *set = view().insert<Kestrova::CatalogSet>();
    set->setSetNumber(QStringLiteral("6080-1"));
    auto *copy = view().insert<Kestrova::BrickSet>();
    copy->setId(QUuid::createUuid());
    copy->setDateAdded(QDateTime::currentDateTimeUtc());
    copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
    copy->setCatalogSet(set);
    wish("75192-1");
    save();

    const auto text = m_model->exportText();
    ASSERT_TRUE(text) << qPrintable(text.error());
    const QStringList lines = text->split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("6080-1")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("75192-1")));
    EXPECT_FALSE(m_model->exportError());
}

// Notes with line breaks, written by File > Export and read back by File > Import into another store, come back
// whole: commas and quotes on their later lines, CR LF inside them, and a last line whose nine commas give it,
// read on its own, the header's 31 fields.
TEST_F(CollectionExchangeViewModelTest, NotesWithLineBreaksReadBackWholeFromTheExportFile)
{
    // The second note's later line starts with "3001, " and is the line that could be mistaken for
    // a whole row.
    const QString notes[] = {
        QStringLiteral("Mint, sealed\nbox 12\" wide, \"as new\", two, commas"),
        QStringLiteral("Missing parts:\n3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009, 3010"),
        QStringLiteral("first\r\nsecond, \"quoted\"\r\n\r\nlast"),
    };
    auto *set = view().insert<Kestrova::CatalogSet>();
    set->setSetNumber(QStringLiteral("6080-1"));
    // Disposal notes too, but not on the line of the parts list: a quoted field after it would hide commas.
    const QString disposalNotes[] = { notes[0], QString(), notes[2] };
    for (int i = 0; i < 3; ++i) {
        auto *copy = view().insert<Kestrova::BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setCatalogSet(set);
        copy->setNotes(notes[i]);
        // A null entry leaves the copy's disposal notes unset. The store then holds none, value_or
        // yields an empty string, and that compares equal to the null QString in the expected
        // list.
        if (!disposalNotes[i].isNull())
            copy->setDisposalNotes(disposalNotes[i]);
    }
    wish("75192-1");
    save();
    const auto text = m_model->exportText();
    ASSERT_TRUE(text) << qPrintable(text.error());
    const QStringList lines = text->split(u'\n');
    // Finds the export line that begins inside the second copy's quoted notes.
    const auto partsLine = std::find_if(
        lines.begin(), lines.end(), [](const QString &line) { return line.startsWith(QStringLiteral("3001, ")); });
    ASSERT_NE(partsLine, lines.end());
    // Checks that the line, taken alone, really has as many fields as a full row. Only then can
    // the round trip show that the reader keeps quoted line breaks inside one field.
    EXPECT_EQ(Kestrova::CSVExportImportService::parseLine(*partsLine).size(), 31) << qPrintable(*partsLine);
    const QString file = qpath(m_dir.file("export.csv"));
    ASSERT_TRUE(m_model->writeExport(*text, file));

    // The import goes into a second, empty store, so every copy fetched afterwards comes from the
    // file.
    TempDir otherDir;
    auto other = Container::open(Kestrova::CollectionModel::model(), qpath(otherDir.file("Kestrova.sqlite")));
    ASSERT_TRUE(other);
    CollectionExchangeViewModel importer(**other, nullptr);
    // The spy is attached before importFile because the import finishes later, and waitUntil keeps
    // events running until the signal has been counted.
    QSignalSpy finished(&importer, &CollectionExchangeViewModel::importFinished);
    ASSERT_TRUE(importer.importFile(file));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    ASSERT_TRUE(importer.importResult()) << qPrintable(importer.importError().value_or(QString()));
    EXPECT_EQ(importer.importResult()->errors, QStringList());
    // Three copies are created, one per note, and the single wishlist row is added.
    EXPECT_EQ(importer.importResult()->created, 3);
    EXPECT_EQ(importer.importResult()->wishlistAdded, 1);

    const auto copies = (*other)->viewContext().fetch<Kestrova::BrickSet>(Kestrova::BrickSet::fetchRequest());
    ASSERT_TRUE(copies);
    QStringList stored, storedDisposal;
    for (Kestrova::BrickSet *copy : *copies) {
        stored.append(copy->notes().value_or(QString()));
        storedDisposal.append(copy->disposalNotes().value_or(QString()));
    }
    // Both lists are sorted, so the comparison does not depend on the order the fetch returns the
    // copies in.
    stored.sort();
    storedDisposal.sort();
    QStringList expected(std::begin(notes), std::end(notes));
    expected.sort();
    QStringList expectedDisposal(std::begin(disposalNotes), std::end(disposalNotes));
    expectedDisposal.sort();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(storedDisposal, expectedDisposal);
}

// A list that cannot be read is a failed export, never a file that silently lacks it.
TEST_F(CollectionExchangeViewModelTest, AListThatCannotBeReadFailsTheExport)
{
    wish("75192-1");
    save();
    // Each table is renamed away, exported against, and renamed back before any fatal assertion.
    // That way a failure cannot leave the table missing for the next iteration.
    for (const char *table : { "WishlistItem", "BrickSet" }) {
        SCOPED_TRACE(table);
        // The spy is made anew for each table, so the counts are per table: one change when the
        // error appears and a second when it is dismissed.
        QSignalSpy errors(m_model.get(), &CollectionExchangeViewModel::errorChanged);
        renameTable(table, "Away");
        const auto text = m_model->exportText();
        renameTable("Away", table);
        ASSERT_FALSE(text);
        ASSERT_TRUE(m_model->exportError());
        EXPECT_EQ(*m_model->exportError(), text.error());
        // error(), the property a view binds to, carries the same text as the export error.
        EXPECT_EQ(m_model->error(), text.error());
        EXPECT_EQ(errors.count(), 1);

        m_model->dismissExportError();
        EXPECT_FALSE(m_model->exportError());
        EXPECT_EQ(m_model->error(), QString());
        EXPECT_EQ(errors.count(), 2);
    }
    EXPECT_TRUE(m_model->exportText()) << "the lists read again once their tables are back";
}

// The lists read, but values of them do not: the export fails with the reason instead of writing lines with
// empty values.
TEST_F(CollectionExchangeViewModelTest, AValueThatCannotBeReadFailsTheExport)
{
    {
        // Saved elsewhere, so that the view context reads them from the store.
        auto other = m_container->newBackgroundContext();
        // The objects are saved from a separate context, so the view context has to read them from
        // the store rather than from memory.
        auto *set = other->insert<Kestrova::CatalogSet>();
        set->setSetNumber(QStringLiteral("6080-1"));
        auto *copy = other->insert<Kestrova::BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setCatalogSet(set);
        auto *item = other->insert<Kestrova::WishlistItem>();
        item->setSetNumber(QStringLiteral("75192-1"));
        item->setDateAdded(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(other->save());
    }
    // The wishlist's fetch reads its sort column; the set numbers are read after it, and cannot be.
    renameColumn("WishlistItem", "setNumber", "away");
    const auto failed = m_model->exportText();
    renameColumn("WishlistItem", "away", "setNumber");
    // On an unexpected success, the assertion prints the exported text.
    ASSERT_FALSE(failed) << qPrintable(*failed);
    // The reason shown is the store's generic text for an error of cause other, not a
    // column-specific message.
    EXPECT_EQ(failed.error(), Kestrova::StoreError::causeText(Kestrova::StoreError::Cause::other));
    EXPECT_EQ(m_model->exportError(), failed.error());

    // Once the column is back, the same export succeeds. Both numbers appear with commas on each
    // side, that is, as whole fields.
    const auto text = m_model->exportText();
    ASSERT_TRUE(text) << qPrintable(text.error());
    EXPECT_TRUE(text->contains(QStringLiteral(",75192-1,")));
    EXPECT_TRUE(text->contains(QStringLiteral(",6080-1,")));
}

TEST_F(CollectionExchangeViewModelTest, AWriteThatFailsIsTheExportError)
{
    // The directory "missing" is never created, so the write fails.
    const auto refused = m_model->writeExport(QStringLiteral("a,b"), qpath(m_dir.file("missing") / "out.csv"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(m_model->exportError(), refused.error());

    // A later write that works clears it.
    ASSERT_TRUE(m_model->writeExport(QStringLiteral("a,b"), qpath(m_dir.file("out.csv"))));
    EXPECT_FALSE(m_model->exportError());
    // The file holds exactly the text given, with nothing appended.
    EXPECT_EQ(readFile(m_dir.file("out.csv")), "a,b");
}

TEST_F(CollectionExchangeViewModelTest, OneImportRunsAtATimeAndTellsItsOutcome)
{
    // A three-column header and one wishlist row whose id field is empty.
    writeFile(m_dir.file("in.csv"), "id,set_number,entry_type\n,75192-1,wishlist\n");
    QSignalSpy importing(m_model.get(), &CollectionExchangeViewModel::isImportingChanged);
    QSignalSpy finished(m_model.get(), &CollectionExchangeViewModel::importFinished);

    // importFile returns at once with the import still running, which is why isImporting is
    // already true on the next line.
    ASSERT_TRUE(m_model->importFile(qpath(m_dir.file("in.csv"))));
    EXPECT_TRUE(m_model->isImporting());
    EXPECT_FALSE(m_model->importFile(qpath(m_dir.file("in.csv")))) << "a second import waits for none";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(m_model->isImporting());
    // isImportingChanged fires twice, once on start and once on finish. The refused second call
    // adds no change.
    EXPECT_EQ(importing.count(), 2);
    ASSERT_TRUE(m_model->importResult());
    EXPECT_EQ(m_model->importResult()->wishlistAdded, 1);
    EXPECT_FALSE(m_model->importError());
}

// Refusals before any work: the outcome is there at once, and the import error wins over an export error.
TEST_F(CollectionExchangeViewModelTest, AFileThatCannotBeReadFailsAtOnce)
{
    // An export error is set first so the cases can show the import error taking precedence in
    // error(), and the export error returning once the import outcome is dismissed.
    ASSERT_FALSE(m_model->writeExport(QString(), qpath(m_dir.file("missing") / "out.csv")));
    const QString exportError = m_model->error();
    // The byte \xe9 on its own is not valid UTF-8, so this file exists but its text cannot be
    // read.
    writeFile(m_dir.file("latin1.csv"), "id,set_number,set_name,entry_type\n,1-1,Caf\xe9,owned\n");
    const struct
    {
        std::filesystem::path file;
        // A prefix the import error must begin with. The empty QString matches any text, so the
        // Latin-1 case only checks that an error is reported.
        QString starts;
    } cases[] = {
        { m_dir.file("absent.csv"), qtTrId("import.error.fileAccess") },
        { m_dir.file("latin1.csv"), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.string());
        QSignalSpy finished(m_model.get(), &CollectionExchangeViewModel::importFinished);
        // importFile returns true even for these refusals, and importFinished has already fired by
        // the time it returns.
        ASSERT_TRUE(m_model->importFile(qpath(c.file)));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(m_model->isImporting());
        ASSERT_TRUE(m_model->importError());
        EXPECT_TRUE(m_model->importError()->startsWith(c.starts));
        EXPECT_EQ(m_model->error(), *m_model->importError());
        // Dismissing clears the import error, and error() falls back to the export error set
        // before the loop.
        m_model->dismissImportOutcome();
        EXPECT_EQ(m_model->error(), exportError);
    }
    // Neither refused file stored any copy.
    EXPECT_EQ(storeCount(view(), Kestrova::BrickSet::fetchRequest()), 0);
}

} // namespace
