/*
 * Tests for the set detail's content: the price-guide texts and the PriceGuideView, the
 * CachedAsyncImage and TableThumbnail picture paths through the image cache, the booklet look-up
 * and InstructionsSection grid, link opening, and price formatting. Most tests build store objects
 * with the DetailFixture helpers and then create the widget under test. They find parts of that
 * widget by object name and read their label texts. Asynchronous work (loopback servers,
 * background saves, image loads) is awaited with waitUntil, and drainEvents lets queued updates
 * reach the widgets before each check.
 */
#include "DetailTestSupport.h"

#include "Models/CachedInstructionURL.h"
#include "Store/PendingChanges.h"
#include "ViewModels/CatalogSetDetailViewModel.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/PriceGuidePresentation.h"
#include "Views/Common/CachedAsyncImage.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TableThumbnail.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/HeroImageView.h"
#include "Views/Detail/InstructionsSection.h"
#include "Views/Detail/OverviewTab.h"
#include "Views/Detail/PriceGuideView.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// Adds three helpers to DetailFixture: reading label texts by object name, listing a set's stored
// booklet rows in a fixed order, and saving widget pictures.
class DetailContentTest : public DetailFixture
{
protected:
    // Collects the text of every descendant QLabel with this object name, in findChildren order.
    // An empty list means no such label, which is how the row checks below show that a price is
    // left out.
    QStringList texts(QWidget *root, const char *name)
    {
        QStringList result;
        for (QLabel *label : root->findChildren<QLabel *>(QLatin1String(name)))
            result << label->text();
        return result;
    }

    // Sorting by pdfURL makes the row order independent of how the relation returns them. The list
    // is a local copy, so sorting it leaves the set's own relation untouched.
    QList<CachedInstructionURL *> storedRows(CatalogSet *set)
    {
        QList<CachedInstructionURL *> rows = set->cachedInstructions();
        std::sort(rows.begin(), rows.end(), [](auto *a, auto *b) { return a->pdfURL() < b->pdfURL(); });
        return rows;
    }

    // Saves a picture of the widget into the working folder (the build folder's test folder).
    void screenshot(QWidget *widget, const QString &name)
    {
        drainEvents();
        // grab renders the widget even when it is off screen. The file goes to the process's
        // current folder under name plus ".png". EXPECT rather than ASSERT lets the test go on
        // when the file cannot be written.
        EXPECT_TRUE(widget->grab().save(QDir::current().filePath(name + QStringLiteral(".png"))));
    }
};

// Known provider ids map to a fixed spelling. Other ids are title-cased word by word ("my SHOP
// two" gives "My Shop Two"). Because the lookup is case-sensitive, "BrickLink" takes the
// title-casing path and becomes "Bricklink".
TEST(PriceGuidePresentationTest, ProviderNamesAndGrowthTexts)
{
    const std::pair<QString, QString> names[] = {
        { QStringLiteral("bricklink"), QStringLiteral("BrickLink") },
        { QStringLiteral("brickeconomy"), QStringLiteral("BrickEconomy") },
        { QStringLiteral("rapidapi"), QStringLiteral("RapidAPI") }, { QStringLiteral("ebay"), QStringLiteral("eBay") },
        { QStringLiteral("brickowl"), QStringLiteral("BrickOwl") },
        { QStringLiteral("unknown"), QStringLiteral("Unknown") },
        { QStringLiteral("my SHOP two"), QStringLiteral("My Shop Two") },
        { QStringLiteral("BrickLink"), QStringLiteral("Bricklink") }, // the table compares exactly
    };
    for (const auto &[id, name] : names)
        EXPECT_EQ(PriceGuidePresentation::providerDisplayName(id), name) << qPrintable(id);
    // Growth is rounded to one decimal with an explicit sign. The sign follows the unrounded
    // value, so -0.04 reads "-0.0%", while 0 and 0.04 both read "+0.0%".
    const std::pair<const char *, QString> growth[] = {
        { "12.34", QStringLiteral("+12.3%") },
        { "0", QStringLiteral("+0.0%") },
        { "-2.5", QStringLiteral("-2.5%") },
        { "-0.04", QStringLiteral("-0.0%") },
        { "0.04", QStringLiteral("+0.0%") },
    };
    for (const auto &[percent, text] : growth)
        EXPECT_EQ(PriceGuidePresentation::formatGrowthPercent(*decimalOf(percent)), text) << percent;
}

TEST_F(DetailContentTest, PriceGuideWithoutGuidesShowsOnlyTheNoDataText)
{
    CatalogSet *set = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    // The view is built straight from the unsaved set, which has no guides at all.
    PriceGuideView view(*set);
    ASSERT_TRUE(view.findChild<QLabel *>(QStringLiteral("noData")));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("noData"))->text(), qtTrId("priceGuide.noData"));
    EXPECT_TRUE(view.findChildren<QWidget *>(QStringLiteral("providerGroup")).isEmpty());
}

// The guide list follows prices stored elsewhere (the settings' Refresh All Prices saves them in a context
// of its own), and its "time since" follows the clock.
TEST_F(DetailContentTest, PriceGuideFollowsPricesStoredElsewhereAndTheClock)
{
    CatalogSet *set = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    // Judging by the 7200 here and the "2 hr. ago" check further down, the last field sets how
    // many seconds before now the guide was fetched.
    addGuide(context(), set, { "bricklink", "used", "sold", "50", nullptr, nullptr, 0, nullptr, nullptr, "USD", 7200 });
    BrickSet *copy = copyOf(set);
    save();
    SetDetailView *view = makeView(copy);
    auto averages = [&] {
        QStringList shown;
        for (QLabel *label : view->findChildren<QLabel *>(QStringLiteral("avgPrice")))
            shown << label->text();
        return shown;
    };
    ASSERT_EQ(averages(), QStringList { Formatters::formatPrice(KestrovaCore::Decimal(50), QStringLiteral("USD")) });
    {
        // The second context is separate from the view's context, so the view can only see the new
        // average if it follows saves made in another context.
        auto other = m_container->newBackgroundContext();
        auto *stored = other->existingObject<CatalogSet>(set->objectID());
        for (CachedPriceGuide *guide : stored->cachedPriceGuides())
            other->deleteObject(guide);
        // This guide is 59 seconds old, so its "ago" text starts in seconds and turns to a minute
        // within a couple of seconds. The 10000 ms wait below allows for that.
        addGuide(
            *other, stored, { "bricklink", "used", "sold", "64", nullptr, nullptr, 0, nullptr, nullptr, "USD", 59 });
        ASSERT_TRUE(other->save().has_value());
    }
    ASSERT_TRUE(waitUntil([&] {
        return averages() == QStringList { Formatters::formatPrice(KestrovaCore::Decimal(64), QStringLiteral("USD")) };
    }));

    auto *ago = view->findChild<QLabel *>(QStringLiteral("fetchedAgo"));
    ASSERT_TRUE(ago);
    EXPECT_TRUE(ago->text().endsWith(qtTrId("priceGuide.ago"))) << qPrintable(ago->text());
    EXPECT_TRUE(ago->text().contains(QStringLiteral("sec."))) << qPrintable(ago->text());
    // A few seconds later the minute has passed and the text says so by itself.
    EXPECT_TRUE(waitUntil([&] { return ago->text() == QStringLiteral("1 min. ago"); }, 10000))
        << qPrintable(ago->text());
}

TEST_F(DetailContentTest, PriceGuideWithOneProviderHasNoDividerAndReadsItsRows)
{
    CatalogSet *set = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    addGuide(context(), set, { "bricklink", "new", "sold", "100", "80", "120", 1, nullptr, nullptr, "USD", 7200 });
    addGuide(context(), set, { "bricklink", "new", "stock", "90", "90", "90", 0 }); // all equal: average only
    addGuide(context(), set, { "bricklink", "used", "sold", nullptr, "50", "70", 3 }); // no average: N/A between
    addGuide(context(), set, { "bricklink", "used", "stock", "60", nullptr, "75", 0 }); // no minimum: average only
    PriceGuideView view(*set);
    // With one provider there is nothing to separate. The next test gets two dividers for three
    // groups, one between each neighbouring pair.
    EXPECT_TRUE(view.findChildren<QFrame *>(QStringLiteral("groupDivider")).isEmpty());
    const auto groups = view.findChildren<QWidget *>(QStringLiteral("providerGroup"));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(texts(groups.front(), "providerName"), QStringList { QStringLiteral("BRICKLINK") });
    // The 7200-second age from addGuide is shown as "2 hr. ago".
    EXPECT_EQ(texts(groups.front(), "fetchedAgo"), QStringList { QStringLiteral("2 hr. ago") });

    const auto rows = view.findChildren<QWidget *>(QStringLiteral("guideRow"));
    ASSERT_EQ(rows.size(), 4);
    struct RowCase
    {
        QString title;
        QStringList min, avg, max, sold;
    };
    // The rows are checked in the order new sold, new listed, used sold, used listed. A guide of
    // type "stock" is titled with the listed label.
    const RowCase expected[] = {
        { qtTrId("priceGuide.condition.new") + QStringLiteral(" \u00B7 ") + qtTrId("priceGuide.type.sold"),
            { QStringLiteral("$80.00") }, { QStringLiteral("$100.00") }, { QStringLiteral("$120.00") },
            { qtTrId("priceGuide.soldCount.%d").arg(1) } },
        { qtTrId("priceGuide.condition.new") + QStringLiteral(" \u00B7 ") + qtTrId("priceGuide.type.listed"), {},
            { QStringLiteral("$90.00") }, {}, {} },
        { qtTrId("priceGuide.condition.used") + QStringLiteral(" \u00B7 ") + qtTrId("priceGuide.type.sold"),
            { QStringLiteral("$50.00") }, { QStringLiteral("N/A") }, { QStringLiteral("$70.00") },
            { qtTrId("priceGuide.soldCount.%d").arg(3) } },
        { qtTrId("priceGuide.condition.used") + QStringLiteral(" \u00B7 ") + qtTrId("priceGuide.type.listed"), {},
            { QStringLiteral("$60.00") }, {}, {} },
    };
    // The loop relies on findChildren returning the rows in the order the view created them.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts(rows[i], "guideTitle"), QStringList { expected[i].title });
        EXPECT_EQ(texts(rows[i], "minPrice"), expected[i].min);
        EXPECT_EQ(texts(rows[i], "avgPrice"), expected[i].avg);
        EXPECT_EQ(texts(rows[i], "maxPrice"), expected[i].max);
        EXPECT_EQ(texts(rows[i], "soldCount"), expected[i].sold);
    }
    // None of these four guides has growth or forecast data, so the view builds no trends widget.
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("trends")));
}

TEST_F(DetailContentTest, PriceGuideWithSeveralProvidersDividesThemAndShowsTrends)
{
    CatalogSet *set = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    // BrickEconomy: an estimated value whatever the guide type; its "new" guide has no trends, the used one
    // has growth rates and forecasts, priced in the used guide's currency.
    addGuide(context(), set, { "brickeconomy", "new", "sold", "80", nullptr, nullptr, 0, nullptr, nullptr, "USD" });
    // The three growth rates round to 0.0, -0.0 and 0.0. The colour check below shows the colour
    // following the unrounded value: zero and negative are red, only the positive 0.04 is green.
    addGuide(context(), set,
        { "brickeconomy", "used", "sold", "60", nullptr, nullptr, 0,
            R"([{"period":"1 Year","percent":0},{"period":"2 Years","percent":-0.04},{"period":"5 Years","percent":0.04}])",
            R"([{"period":"2 Years","value":75}])", "EUR" });
    // Both trend fields of this eBay guide fail to parse as JSON arrays.
    addGuide(context(), set, { "ebay", "new", "stock", "99", nullptr, nullptr, 0, "not json", "[{]" });
    // A guide with no provider joins the group "unknown", whose display name is shown in upper
    // case as "UNKNOWN".
    addGuide(context(), set, { nullptr, "used", "sold", "50" }); // no provider: the group "unknown"
    PriceGuideView view(*set);

    const auto groups = view.findChildren<QWidget *>(QStringLiteral("providerGroup"));
    // Three groups, one per provider, in the order brickeconomy, ebay, unknown as checked below.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(view.findChildren<QFrame *>(QStringLiteral("groupDivider")).size(), 2);
    QStringList names;
    for (QWidget *group : groups)
        names << texts(group, "providerName");
    EXPECT_EQ(
        names, QStringList({ QStringLiteral("BRICKECONOMY"), QStringLiteral("EBAY"), QStringLiteral("UNKNOWN") }));
    // The BrickEconomy guides were added without the age field, so their group has no fetch date
    // to show.
    EXPECT_TRUE(texts(groups[0], "fetchedAgo").isEmpty()) << "no fetch date, no time";

    const QString estimated = qtTrId("priceGuide.type.estimatedValue");
    const QStringList titles = texts(groups[0], "guideTitle");
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[1].startsWith(qtTrId("priceGuide.condition.used")));
    // Both BrickEconomy titles end with the estimated-value label, even though their guides are of
    // type "sold".
    EXPECT_TRUE(titles[0].endsWith(estimated) && titles[1].endsWith(estimated));

    auto *trends = groups[0]->findChild<QWidget *>(QStringLiteral("trends"));
    ASSERT_TRUE(trends);
    const auto growth = trends->findChildren<QWidget *>(QStringLiteral("growthRow"));
    ASSERT_EQ(growth.size(), 3);
    // Three growth rows in the order of the JSON periods, each with its shown text and its
    // expected colour.
    const std::pair<QString, QColor> growthValues[] = {
        { QStringLiteral("+0.0%"), ViewStyle::red() },
        { QStringLiteral("-0.0%"), ViewStyle::red() },
        { QStringLiteral("+0.0%"), ViewStyle::green() },
    };
    for (int i = 0; i < 3; ++i) {
        auto *value = growth[i]->findChild<QLabel *>(QStringLiteral("trendValue"));
        EXPECT_EQ(value->text(), growthValues[i].first) << i;
        EXPECT_EQ(value->palette().color(QPalette::WindowText), growthValues[i].second) << i;
    }
    const auto forecasts = trends->findChildren<QWidget *>(QStringLiteral("forecastRow"));
    ASSERT_EQ(forecasts.size(), 1);
    // The forecast value 75 is priced in the used guide's currency, EUR, and so shows as "€75.00".
    EXPECT_EQ(forecasts[0]->findChild<QLabel *>(QStringLiteral("trendValue"))->text(), QStringLiteral("\u20ac75.00"));
    // Undecodable trends count as none: no trend section for eBay.
    EXPECT_FALSE(groups[1]->findChild<QWidget *>(QStringLiteral("trends")));
}

// The first picture of a set already in the cache's memory is painted in the first frame: no load, no
// placeholder frame.
TEST_F(DetailContentTest, APictureInMemoryIsPaintedInTheFirstFrame)
{
    const QString url = QStringLiteral("https://127.0.0.1:9/media/sets/red.png");
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The picture goes into the cache's memory under the URL's cache key before any widget asks
    // for it.
    m_imageCache.storeInMemory(red, ImageCacheService::cacheKey(url));
    LogLines log;

    CachedAsyncImage image(m_imageCache);
    image.setURL(url);
    image.resize(200, 100);
    EXPECT_EQ(image.status(), CachedAsyncImage::Status::placeholder) << "nothing is probed before it shows";
    image.show();
    // Showing the widget looks the picture up in memory at once, so the status is already loaded
    // before any event is processed.
    EXPECT_EQ(image.status(), CachedAsyncImage::Status::loaded);
    EXPECT_FALSE(image.isLoading());
    // The grabbed first frame must already hold the red picture, not a placeholder.
    const QImage frame = image.grab().toImage();
    EXPECT_EQ(frame.pixelColor(100, 50), QColor(Qt::red));
    drainEvents();
    // LogLines counts the log lines written while it exists. Zero "task started" lines means no
    // asynchronous load ever began.
    EXPECT_EQ(log.count(QStringLiteral("CachedAsyncImage: task started")), 0);

    // The hero of an owned copy takes the same path.
    CatalogSet *set = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    set->setImageURL(url);
    BrickSet *copy = copyOf(set);
    save();
    SetDetailView *view = makeView(copy);
    // The owned copy's hero finds the same in-memory picture and is ready at once, again without
    // starting a load task.
    EXPECT_EQ(view->overview()->hero()->status(), HeroImageView::Status::ready);
    EXPECT_EQ(log.count(QStringLiteral("CachedAsyncImage: task started")), 0);
}

TEST_F(DetailContentTest, AnAddressWithoutPictureFailsAndALateAnswerForAnOldAddressIsDropped)
{
    LogLines log;
    // Nothing listens on loopback port 9, so this load fails. The 80 x's make the URL longer than
    // the 60 characters the log line keeps.
    const QString missing = QStringLiteral("https://127.0.0.1:9/") + QString(80, u'x') + QStringLiteral(".png");
    CachedAsyncImage image(m_imageCache);
    image.resize(100, 100);
    image.setURL(missing);
    image.show();
    EXPECT_EQ(image.status(), CachedAsyncImage::Status::placeholder);
    ASSERT_TRUE(waitUntil([&] { return image.status() != CachedAsyncImage::Status::placeholder; }));
    EXPECT_EQ(image.status(), CachedAsyncImage::Status::failed);
    EXPECT_EQ(Symbols::symbolOf(&image), QStringLiteral("photo"));
    // The failure is logged with only the last 60 characters of the address.
    EXPECT_EQ(log.count(QStringLiteral("CachedAsyncImage: got nil image for ") + missing.right(60)), 1);
    // A string shorter than the limit is returned unchanged by logTail.
    EXPECT_EQ(CachedAsyncImage::logTail(QString(20, u'a')), QString(20, u'a'));

    // An address change while a load runs: placeholder at once, the old answer dropped.
    image.setURL(QStringLiteral("https://127.0.0.1:9/first.png"));
    ASSERT_TRUE(image.isLoading());
    // The second setURL arrives while the first load is still running, so the status goes back to
    // placeholder and the first load's answer must be ignored.
    image.setURL(QStringLiteral("https://127.0.0.1:9/second.png"));
    EXPECT_EQ(image.status(), CachedAsyncImage::Status::placeholder);
    ASSERT_TRUE(waitUntil([&] { return image.status() == CachedAsyncImage::Status::failed; }));
    // The first load logs that it was cancelled after its fetch, and only the second address gets
    // a "got nil image" line.
    ASSERT_TRUE(waitUntil([&] { return log.count(QStringLiteral("task cancelled after fetch for")) == 1; }));
    EXPECT_EQ(log.count(QStringLiteral("got nil image for https://127.0.0.1:9/second.png")), 1);
    EXPECT_EQ(log.count(QStringLiteral("got nil image for https://127.0.0.1:9/first.png")), 0);

    // Shown again with its state kept: no new load.
    image.hide();
    image.show();
    // Hiding and showing again keeps the failed status and starts no new load.
    EXPECT_FALSE(image.isLoading());
}

// A thumbnail file from an earlier run answers at once and goes into memory at its byte count; a file that
// is not a picture, or no address, gives nothing.
TEST_F(DetailContentTest, ATableThumbnailIsReadFromItsFolderWithoutWaiting)
{
    const QString url = QStringLiteral("https://127.0.0.1:9/media/sets/thumb.png");
    const QString broken = QStringLiteral("https://127.0.0.1:9/media/sets/broken.png");
    const std::string png = pngOf(80, 60, Qt::green);
    QDir folder(m_imageCache.thumbnailFolder());
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    // The thumbnail file is named by the URL's cache key inside the thumbnail folder, as a file
    // from an earlier run would be.
    writeFile(folder.filePath(ImageCacheService::cacheKey(url)).toStdString(), png);
    // This file has the right name, but its contents do not decode as a picture.
    writeFile(folder.filePath(ImageCacheService::cacheKey(broken)).toStdString(), "not a picture");

    EXPECT_EQ(m_imageCache.thumbnailCache().count(), 0);
    const auto image = TableThumbnail::localImage(m_imageCache, url);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(80, 60));
    EXPECT_EQ(m_imageCache.thumbnailCache().count(), 1);
    // The memory cache's cost is the file's byte count, not the decoded image's size.
    EXPECT_EQ(m_imageCache.thumbnailCache().totalCost(), std::int64_t(png.size()));
    EXPECT_FALSE(TableThumbnail::localImage(m_imageCache, broken).has_value());
    EXPECT_FALSE(TableThumbnail::localImage(m_imageCache, QString()).has_value());
    // Neither the broken file nor the empty address adds an entry, so the count stays at one.
    EXPECT_EQ(m_imageCache.thumbnailCache().count(), 1);

    // The cell: the faint rounded rectangle, the picture over it.
    QPixmap canvas(60, 40);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const QPixmap picture = QPixmap::fromImage(*image);
    // The rectangle is 60 x 40, but the check below shows the painted cell is smaller and centred:
    // the middle pixel is green and a corner pixel stays white.
    TableThumbnail::paint(&painter, QRectF(0, 0, 60, 40), QPalette(), &picture);
    painter.end();
    EXPECT_EQ(canvas.toImage().pixelColor(30, 20), QColor(Qt::green));
    EXPECT_EQ(canvas.toImage().pixelColor(2, 2), QColor(Qt::white)) << "outside the 40 x 30 cell";
}

// Two booklets from the loopback service are stored and shown; the grid opens their PDFs.
TEST_F(DetailContentTest, BookletsAreLookedUpOnceStoredAndShown)
{
    // A loopback instructions service that answers with two booklets.
    TwoBookletService booklets;
    InstructionsServer &server = booklets.server;
    CatalogSet *set = catalogSet(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer"), 2022);
    BrickSet *copy = copyOf(set);
    save();
    RecordedLinks links;
    SetDetailView *view = makeView(copy, &booklets.service);
    SetDetailViewModel &model = view->viewModel();
    InstructionsSection *section = view->overview()->instructionsSection();
    // Waiting for refreshToken to reach 1 as well as for loading to end makes sure the stored
    // booklets were handed back to the model. After a failed look-up the token stays 0, as the
    // next test shows.
    ASSERT_TRUE(waitUntil([&] { return !model.isLoadingInstructions() && model.refreshToken() == 1; }));
    drainEvents();
    EXPECT_EQ(server.requests(), 1);
    EXPECT_FALSE(context().hasChanges());

    const auto rows = set->availableInstructions();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->descriptionText(), std::optional<QString>(QStringLiteral("Book 1 of 2")));
    EXPECT_EQ(rows[1]->descriptionText(), std::optional<QString>(QStringLiteral("Book 2 of 2")));
    // Only the first booklet has a cover, and it points at the loopback server.
    EXPECT_EQ(rows[0]->coverImageURL(), std::optional<QString>(QString::fromStdString(server.url("/cover.png"))));
    EXPECT_FALSE(rows[1]->coverImageURL().has_value());
    EXPECT_EQ(section->columnCount(), 2);
    ASSERT_EQ(section->cells().size(), 2);
    EXPECT_FALSE(section->isLoadingRowShown());
    ASSERT_TRUE(section->pageLink());
    // The page URL uses the set number without its "-1" suffix, the en-au path and the server's
    // host.
    EXPECT_EQ(
        *section->pageURL(), QStringLiteral("https://%1/en-au/service/building-instructions/10497").arg(server.host()));

    // Cells whose booklet has a web link are buttons, so they can be clicked.
    auto *first = qobject_cast<QPushButton *>(section->cells()[0]);
    ASSERT_TRUE(first);
    first->click();
    section->pageLink()->click();
    // RecordedLinks records each opened URL in place of the desktop opening it: first the
    // booklet's PDF, then the page.
    ASSERT_EQ(links.links().size(), 2);
    EXPECT_EQ(links.links()[0], QUrl(QStringLiteral("https://127.0.0.1:9/b1.pdf")));
    EXPECT_EQ(links.links()[1].path(), QStringLiteral("/en-au/service/building-instructions/10497"));
    ASSERT_TRUE(waitUntil([&] {
        auto *cover = section->cells()[0]->findChild<CachedAsyncImage *>();
        return cover && cover->status() == CachedAsyncImage::Status::loaded;
    }));

    // Shown again: the stored rows answer, no new look-up.
    section->hide();
    section->show();
    drainEvents();
    EXPECT_EQ(server.requests(), 1);
    // The section is scrolled into view before it is grabbed for the picture.
    view->overview()->scrollArea()->ensureWidgetVisible(section);
    screenshot(section, QStringLiteral("detail-booklets"));
}

// A failed look-up stores nothing and a later showing asks again; only a successful empty answer stores
// the "none" marker, after which the set is not asked for again. Sets before 2016 are never asked for.
TEST_F(DetailContentTest, AFailedLookUpIsAskedAgainAndAnEmptyAnswerIsRemembered)
{
    InstructionsServer server;
    LegoInstructionsService instructions(server.host());
    // The first look-up gets a 503, which counts as a failure.
    server.answerWith(503, "busy");
    // Two sets that straddle the cut-off: 2016 is looked up, 2015 never is.
    CatalogSet *set = catalogSet(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer"), 2016);
    BrickSet *copy = copyOf(set);
    BrickSet *old = copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), 2015));
    save();
    SetDetailView *view = makeView(copy, &instructions);
    SetDetailViewModel &model = view->viewModel();
    InstructionsSection *section = view->overview()->instructionsSection();
    ASSERT_TRUE(waitUntil([&] { return !model.isLoadingInstructions(); }));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(set->cachedInstructions().isEmpty());
    EXPECT_FALSE(context().hasChanges());
    EXPECT_FALSE(section->isLoadingRowShown());
    // The failed look-up leaves the refresh token at 0 and stores no rows.
    EXPECT_EQ(model.refreshToken(), 0);

    // A successful answer with no booklets.
    server.answerWith(200, instructionsAnswer(""));
    section->hide();
    section->show();
    ASSERT_TRUE(waitUntil([&] { return !model.isLoadingInstructions() && server.requests() == 2; }));
    drainEvents();
    const auto rows = storedRows(set);
    ASSERT_EQ(rows.size(), 1);
    // The empty answer is stored as a single row whose pdfURL is "none". availableInstructions
    // leaves that row out, so the grid stays empty.
    EXPECT_EQ(rows[0]->pdfURL(), QStringLiteral("none"));
    EXPECT_FALSE(rows[0]->descriptionText().has_value());
    EXPECT_TRUE(set->availableInstructions().isEmpty());
    EXPECT_TRUE(section->cells().isEmpty());

    section->hide();
    section->show();
    drainEvents();
    // loadInstructionsIfNeeded returns false when it starts no look-up; the "none" marker is
    // enough to skip one.
    EXPECT_FALSE(model.loadInstructionsIfNeeded());
    EXPECT_EQ(server.requests(), 2);

    // The 2015 set's view neither loads nor starts a look-up, and the server's request count stays
    // at 2.
    SetDetailView *oldView = makeView(old, &instructions);
    EXPECT_FALSE(oldView->viewModel().isLoadingInstructions());
    EXPECT_FALSE(oldView->viewModel().loadInstructionsIfNeeded());
    EXPECT_EQ(server.requests(), 2);
}

// The collector selects another copy while the booklet look-up runs: its answer comes after the detail's model
// went. The booklets are stored all the same, and the answer reaches no model (the one that asked is gone).
TEST_F(DetailContentTest, ABookletAnswerAfterTheDetailWentIsStoredAndReachesNoModel)
{
    InstructionsServer server;
    LegoInstructionsService instructions(server.host());
    server.answerWith(200, instructionsAnswer(bookletEntry(1, 1, "https://127.0.0.1:9/b1.pdf")));
    // Answers are held back, so the request is still running when the model is destroyed.
    server.holdAnswers();
    CatalogSet *set = catalogSet(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer"), 2022);
    BrickSet *copy = copyOf(set);
    save();
    auto model = std::make_unique<SetDetailViewModel>(copy->objectID(), *m_container, *m_sync, instructions);
    ASSERT_TRUE(model->loadInstructionsIfNeeded());
    ASSERT_TRUE(waitUntil([&] { return server.requests() == 1; }));
    // The model is destroyed after the request reached the server but before the answer came back.
    model.reset();

    server.releaseAnswers();
    auto reader = m_container->newBackgroundContext();
    // A separate reader context counts the stored rows, and the pending changes must be settled.
    // This shows the answer was saved without any model asking for it.
    ASSERT_TRUE(waitUntil([&] {
        return m_container->pendingChanges().isSettled()
            && storeCount(*reader, CachedInstructionURL::fetchRequest()) == 1;
    })) << "the answer was not stored";
    drainEvents();
    const auto rows = set->availableInstructions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->descriptionText(), std::optional<QString>(QStringLiteral("Building Instructions")));
    EXPECT_EQ(m_container->pendingChanges().pendingCount(), 0);
}

// Only http and https links make a booklet cell or a page link; the grid has at most four columns.
TEST_F(DetailContentTest, OnlyWebLinksAreOpenedAndTheGridHasAtMostFourColumns)
{
    // A bare section built with only the image cache and its three texts, with no store and no
    // look-up.
    InstructionsSection section(m_imageCache, { QStringLiteral("Title"), QStringLiteral("Link"), QStringLiteral("…") });
    // A file URL gives no page link, and neither does no URL at all.
    section.setPageURL(QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(section.pageLink());
    section.setPageURL(std::nullopt);
    EXPECT_FALSE(section.pageLink());
    section.setPageURL(QStringLiteral("https://127.0.0.1:9/en-au/service/building-instructions/10497"));
    EXPECT_TRUE(section.pageLink());

    // Seven booklet links. The scheme check ignores case, as "HTTP" opens. File, javascript,
    // relative and "none" links get cells that are not buttons.
    const QString links[] = {
        QStringLiteral("https://127.0.0.1:9/a.pdf"),
        QStringLiteral("HTTP://127.0.0.1:9/b.pdf"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral("/relative.pdf"),
        QStringLiteral("none"),
        QStringLiteral("https://127.0.0.1:9/g.pdf"),
    };
    QList<InstructionsSection::Booklet> booklets;
    for (const QString &link : links)
        booklets.append({ link, link, std::nullopt });
    section.setBooklets(booklets);
    // Seven booklets are capped at four columns. The loop below shows that one and three booklets
    // give as many columns as booklets.
    EXPECT_EQ(section.columnCount(), 4);
    QList<bool> opens;
    for (QWidget *cell : section.cells())
        opens << (qobject_cast<QPushButton *>(cell) != nullptr);
    EXPECT_EQ(opens, QList<bool>({ true, true, false, false, false, false, true }));
    for (const int count : { 1, 3 }) {
        section.setBooklets(booklets.mid(0, count));
        EXPECT_EQ(section.columnCount(), count);
    }
    // A booklet without a cover shows the placeholder.
    auto *placeholder = section.cells()[0]->findChild<QWidget *>(QStringLiteral("bookletPlaceholder"));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(Symbols::symbolOf(placeholder), QStringLiteral("book.closed"));

    RecordedLinks recorded;
    // LinkOpener refuses a file URL outright: it reports failure and nothing is recorded.
    EXPECT_FALSE(LinkOpener::open(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_TRUE(recorded.links().isEmpty());
}

// When the desktop cannot open a booklet or the instructions page (no browser), the user is told, with the
// address to copy.
TEST_F(DetailContentTest, ALinkTheDesktopCannotOpenIsToldWithItsAddress)
{
    InstructionsSection section(m_imageCache, { QStringLiteral("Title"), QStringLiteral("Link"), QStringLiteral("…") });
    section.setBooklets({ { QStringLiteral("Book 1"), QStringLiteral("https://127.0.0.1:9/b1.pdf"), std::nullopt } });
    section.setPageURL(QStringLiteral("https://127.0.0.1:9/en-us/service/building-instructions/10497"));
    section.show();
    drainEvents();
    // Returns the first visible message box among the section's children, or null when none is
    // shown.
    auto shownAlert = [&]() -> QMessageBox * {
        for (QMessageBox *box : section.findChildren<QMessageBox *>())
            if (box->isVisible())
                return box;
        return nullptr;
    };
    // With false, RecordedLinks still records each URL but reports every open as failed, as a
    // desktop with no browser would.
    RecordedLinks nothingOpens(false);
    // The same alert must appear for a booklet cell and for the instructions page link.
    for (QPushButton *button : { qobject_cast<QPushButton *>(section.cells()[0]), section.pageLink() }) {
        ASSERT_TRUE(button);
        button->click();
        drainEvents();
        QMessageBox *alert = shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->text(), qtTrId("link.openFailed.title"));
        // The informative text ends with the address just tried, and the check below makes sure it
        // can be selected for copying.
        EXPECT_TRUE(alert->informativeText().endsWith(nothingOpens.links().last().toString()))
            << qPrintable(alert->informativeText());
        EXPECT_TRUE(alert->textInteractionFlags() & Qt::TextSelectableByMouse) << "the address can be copied";
        alert->accept();
        drainEvents();
    }
    EXPECT_EQ(nothingOpens.links().size(), 2);

    // A default RecordedLinks reports every open as successful, so clicking the page link must
    // show no alert.
    RecordedLinks opens;
    section.pageLink()->click();
    drainEvents();
    EXPECT_FALSE(shownAlert()) << "an address that opened needs no word";
}

// The catalog detail keeps its booklets in its own state: none found, the next showing asks again.
TEST_F(DetailContentTest, TheCatalogDetailLooksBookletsUpEachShowingUntilItFindsSome)
{
    InstructionsServer server;
    LegoInstructionsService instructions(server.host());
    // A catalog result with only a number, a name and a year, built by hand rather than looked up.
    RebrickableCatalog::CatalogSetResult result;
    result.setNum = QStringLiteral("42115-1");
    result.name = QStringLiteral("Lamborghini");
    result.year = 2020;
    CatalogSetDetailView detail(std::make_unique<CatalogSetDetailViewModel>(
                                    result, *m_container, *m_sync, instructions, testEnvironment().catalog),
        m_imageCache);
    detail.resize(460, 1200);
    detail.show();
    InstructionsSection *section = detail.instructionsSection();
    // The loading row is shown as soon as the detail appears, before the look-up answers.
    EXPECT_TRUE(section->isLoadingRowShown());
    ASSERT_TRUE(waitUntil([&] { return !detail.viewModel().isLoadingInstructions(); }));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(section->cells().isEmpty());
    EXPECT_FALSE(section->isLoadingRowShown());
    // Even with no booklets found, the section still links to the instructions page built from the
    // set number.
    EXPECT_EQ(section->pageURL(),
        std::optional(QStringLiteral("https://%1/en-au/service/building-instructions/42115").arg(server.host())));

    // Two entries. Judging by the titles checked below, the second one's extra flag makes it read
    // "Additional Info".
    server.answerWith(200,
        instructionsAnswer(bookletEntry(1, 1, "https://127.0.0.1:9/one.pdf") + ","
            + bookletEntry(2, 1, "https://127.0.0.1:9/extra.pdf", {}, true)));
    section->hide();
    section->show();
    ASSERT_TRUE(waitUntil([&] { return section->cells().size() == 2; }));
    EXPECT_EQ(server.requests(), 2);
    QStringList titles;
    for (QWidget *cell : section->cells())
        titles << cell->findChild<QLabel *>(QStringLiteral("bookletTitle"))->text();
    EXPECT_EQ(titles, QStringList({ QStringLiteral("Building Instructions"), QStringLiteral("Additional Info") }));
    section->hide();
    section->show();
    drainEvents();
    // Once booklets were found, showing the section again sends no new request.
    EXPECT_EQ(server.requests(), 2);
    // The catalog detail keeps its booklets in its own state and leaves the view context
    // unchanged.
    EXPECT_FALSE(context().hasChanges()) << "the catalog detail stores nothing";
}

TEST_F(DetailContentTest, ScreenshotsOfTheOverviewAndThePriceGuide)
{
    const QString url = QStringLiteral("https://127.0.0.1:9/media/sets/10497-1.png");
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(QColor(230, 180, 40));
    m_imageCache.storeInMemory(picture, ImageCacheService::cacheKey(url));
    CatalogSet *set = catalogSet(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer"), 2022, 1254);
    set->setImageURL(url);
    set->setThemeName(QStringLiteral("Icons"));
    set->setRetailPrice(decimalOf("99.99"));
    set->setRetailPriceCurrency(QStringLiteral("USD"));
    // The year is moved back to 2015 after the set is created, so no booklet look-up is started
    // and the picture is stable.
    set->setYear(2015); // no booklet look-up here
    addGuide(context(), set,
        { "bricklink", "new", "sold", "140", "120", "165", 12, R"([{"period":"1 Year","percent":12.5}])",
            R"([{"period":"2 Years","value":170}])", "USD", 3600 });
    addGuide(context(), set, { "bricklink", "used", "sold", "95.5", "80", "110", 30, nullptr, nullptr, "USD", 3600 });
    addGuide(context(), set, { "brickeconomy", "new", "sold", "150", nullptr, nullptr, 0, nullptr, nullptr, "USD" });
    BrickSet *copy = copyOf(set);
    copy->setPricePaid(decimalOf("79.99"));
    copy->setPriceCurrency(QStringLiteral("USD"));
    copy->setNotes(QStringLiteral("Christmas present, box kept."));
    save();
    SetDetailView *view = makeView(copy);
    EXPECT_EQ(view->overview()->hero()->status(), HeroImageView::Status::ready);
    // The market value shown, $95.50, matches the BrickLink used sold average rather than the new
    // or BrickEconomy values.
    EXPECT_EQ(view->overview()->findChild<QLabel *>(QStringLiteral("marketValue"))->text(), QStringLiteral("$95.50"));
    // adjustSize grows the scroll content to its full height so the grab captures all of it.
    view->overview()->scrollArea()->widget()->adjustSize();
    screenshot(view->overview()->scrollArea()->widget(), QStringLiteral("detail-overview"));
    ASSERT_TRUE(view->overview()->priceGuideGroup());
    screenshot(view->overview()->priceGuideGroup(), QStringLiteral("detail-price-guide"));
    EXPECT_TRUE(QFile::exists(QDir::current().filePath(QStringLiteral("detail-overview.png"))));
}

TEST(FormattersNegativeTest, NegativeAmountsTakeAMinusAndUnknownCodesAreSeparated)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Each case gives an amount, a currency code, a locale and the expected text. The minus always
    // comes first. The unknown code XYZ is separated from the number by a space in US English and
    // follows it after a no-break space in German, while CHF in US English is written straight
    // against the number.
    const std::tuple<const char *, const char *, QLocale, QString> cases[] = {
        { "-3", "USD", us, QStringLiteral("-$3.00") },
        { "-1234.5", "EUR", us, QStringLiteral("-\u20ac1,234.50") },
        { "-1234.5", "EUR", german, QStringLiteral("-1.234,50\u00a0\u20ac") },
        { "5", "XYZ", us, QStringLiteral("XYZ 5.00") },
        { "-5", "XYZ", us, QStringLiteral("-XYZ 5.00") },
        { "5", "XYZ", german, QStringLiteral("5,00\u00a0XYZ") },
        { "5", "CHF", us, QStringLiteral("CHF5.00") },
    };
    for (const auto &[amount, code, locale, expected] : cases)
        EXPECT_EQ(Formatters::formatPrice(decimalOf(amount), QString::fromLatin1(code), locale), expected)
            << amount << " " << code;
}

} // namespace
