// A set's booklets are asked for once at a time, whichever details show the set, and stored once: a detail
// made anew while the look-up runs (the collector selected another set and came back) and the catalog detail
// of the set take the running look-up's answer, and an answer written where the set has rows adds none.
// Over a store file and a loopback booklet service whose answers wait until the test lets them go.

#include "DetailTestSupport.h"

#include "Models/CachedInstructionURL.h"
#include "Store/KeyPath.h"
#include "Store/PendingChanges.h"
#include "ViewModels/CatalogSetDetailViewModel.h"

#include "QtPrinters.h"

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

class BookletLookUpTest : public StoreFileDetailFixture
{
protected:
    // The pdfURL of every booklet row the store file holds for the set, sorted, joined by spaces.
    QString storedLinks(const QString &setNumber)
    {
        FetchRequest request = CachedInstructionURL::fetchRequest();
        request.setPredicate(key(QStringLiteral("catalogSet.setNumber")) == setNumber);
        auto reader = m_container->newBackgroundContext();
        const auto rows = reader->fetch<CachedInstructionURL>(request);
        EXPECT_TRUE(rows.has_value());
        QStringList links;
        if (rows)
            for (const CachedInstructionURL *row : *rows)
                links << row->pdfURL();
        links.sort();
        return links.join(u' ');
    }

    std::unique_ptr<SetDetailViewModel> detailOf(BrickSet *copy, LegoInstructionsService &instructions)
    {
        return std::make_unique<SetDetailViewModel>(copy->objectID(), *m_container, *m_sync, instructions);
    }

    // The titles of the booklets, in their order, joined by commas.
    static QString titles(const QList<LegoInstructionsService::Instruction> &booklets)
    {
        QStringList found;
        for (const LegoInstructionsService::Instruction &booklet : booklets)
            found << booklet.title();
        return found.join(QStringLiteral(", "));
    }
};

const QString twoBooklets = QStringLiteral("https://127.0.0.1:9/b1.pdf https://127.0.0.1:9/b2.pdf");

// 10704 selected, then 10703, then 10704 again, and 10704 in the catalog, all while the slow answer is awaited.
TEST_F(BookletLookUpTest, DetailsOfOneSetShareOneLookUpAndStoreOneRowPerBooklet)
{
    TwoBookletService booklets;
    booklets.server.holdAnswers();
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("10704-1"), QStringLiteral("Creative Space Box"), 2022));
    BrickSet *other = copyOf(catalogSet(QStringLiteral("10703-1"), QStringLiteral("Creative Builder Box"), 2022));
    save();

    auto first = detailOf(copy, booklets.service);
    ASSERT_TRUE(first->loadInstructionsIfNeeded());
    ASSERT_TRUE(waitUntil([&] { return booklets.server.requests() == 1; }));
    first.reset();
    auto otherSet = detailOf(other, booklets.service);
    ASSERT_TRUE(otherSet->loadInstructionsIfNeeded());
    ASSERT_TRUE(waitUntil([&] { return booklets.server.requests() == 2; }));
    auto again = detailOf(copy, booklets.service);
    EXPECT_TRUE(again->loadInstructionsIfNeeded()) << "it waits for the running look-up";
    EXPECT_TRUE(again->isLoadingInstructions());
    RebrickableCatalog::CatalogSetResult result;
    result.setNum = QStringLiteral("10704-1");
    result.name = QStringLiteral("Creative Space Box");
    result.year = 2022;
    CatalogSetDetailViewModel catalogDetail(result, *m_container, *m_sync, booklets.service, testEnvironment().catalog);
    EXPECT_TRUE(catalogDetail.loadInstructionsIfNeeded());

    booklets.server.releaseAnswers();
    ASSERT_TRUE(waitUntil([&] {
        return !again->isLoadingInstructions() && !otherSet->isLoadingInstructions()
            && !catalogDetail.isLoadingInstructions() && m_container->pendingChanges().isSettled();
    }));
    drainEvents();
    EXPECT_EQ(booklets.server.requests(), 2) << "one look-up per set";
    EXPECT_EQ(storedLinks(QStringLiteral("10704-1")), twoBooklets);
    EXPECT_EQ(storedLinks(QStringLiteral("10703-1")), twoBooklets);
    const QString shown = QStringLiteral("Book 1 of 2, Book 2 of 2");
    EXPECT_EQ(titles(again->foundBooklets()), shown);
    EXPECT_EQ(titles(catalogDetail.instructions()), shown);
    EXPECT_EQ(again->catalogSet()->availableInstructions().size(), 2);
}

// Two answers for one set, each from a look-up of its own (two services, so that neither joins the other:
// as a look-up that ended before the other's rows were stored): the second write finds the first's rows,
// booklets or the "none" marker, and adds nothing.
TEST_F(BookletLookUpTest, AnAnswerWrittenWhereTheSetHasRowsAddsNothing)
{
    const std::string two
        = bookletEntry(1, 2, "https://127.0.0.1:9/b1.pdf") + "," + bookletEntry(2, 2, "https://127.0.0.1:9/b2.pdf");
    const struct
    {
        const char *number;
        std::string firstAnswer;
        std::string secondAnswer;
        QString stored;
    } cases[] = {
        { "10704-1", two, two, twoBooklets },
        { "10705-1", "", two, QStringLiteral("none") },
        { "10706-1", two, "", twoBooklets },
    };
    for (const auto &answers : cases) {
        SCOPED_TRACE(answers.number);
        InstructionsServer server;
        LegoInstructionsService firstService(server.host());
        LegoInstructionsService secondService(server.host());
        BrickSet *copy = copyOf(catalogSet(QString::fromLatin1(answers.number), QStringLiteral("Set"), 2022));
        save();
        auto first = detailOf(copy, firstService);
        auto second = detailOf(copy, secondService);

        server.holdAnswers();
        server.answerWith(200, instructionsAnswer(answers.firstAnswer));
        ASSERT_TRUE(first->loadInstructionsIfNeeded());
        ASSERT_TRUE(waitUntil([&] { return server.requests() == 1; }));
        server.answerWith(200, instructionsAnswer(answers.secondAnswer));
        ASSERT_TRUE(second->loadInstructionsIfNeeded());
        ASSERT_TRUE(waitUntil([&] { return server.requests() == 2; }));
        server.releaseNextAnswer();
        ASSERT_TRUE(waitUntil([&] { return !first->isLoadingInstructions(); }));
        server.releaseNextAnswer();
        ASSERT_TRUE(
            waitUntil([&] { return !second->isLoadingInstructions() && m_container->pendingChanges().isSettled(); }));
        EXPECT_EQ(storedLinks(QString::fromLatin1(answers.number)), answers.stored);
        EXPECT_EQ(second->refreshToken(), 1) << "the detail shows what the store holds";
    }
}

// A caller that can stop its look-up runs one of its own: its stop ends it alone, and the shared one answers.
TEST_F(BookletLookUpTest, AStoppableLookUpRunsAloneAndItsStopEndsNoOther)
{
    TwoBookletService booklets;
    booklets.server.holdAnswers();
    const QFuture<LegoInstructionsService::Result> shared = booklets.service.fetchInstructions(QStringLiteral("10704"));
    ASSERT_TRUE(waitUntil([&] { return booklets.server.requests() == 1; }));
    std::stop_source stop;
    const QFuture<LegoInstructionsService::Result> own
        = booklets.service.fetchInstructions(QStringLiteral("10704-1"), stop.get_token());
    ASSERT_TRUE(waitUntil([&] { return booklets.server.requests() == 2; }));
    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return own.isFinished(); }));
    ASSERT_FALSE(own.result().ok());
    EXPECT_EQ(own.result().error->kind, LegoInstructionsService::Error::Kind::cancelled);
    EXPECT_FALSE(shared.isFinished());

    booklets.server.releaseAnswers();
    ASSERT_TRUE(waitUntil([&] { return shared.isFinished(); }));
    EXPECT_EQ(shared.result().instructions.size(), 2);
    // Once it ended, the set is asked for again.
    const QFuture<LegoInstructionsService::Result> later = booklets.service.fetchInstructions(QStringLiteral("10704"));
    ASSERT_TRUE(waitUntil([&] { return later.isFinished(); }));
    EXPECT_EQ(booklets.server.requests(), 3);
}

} // namespace
