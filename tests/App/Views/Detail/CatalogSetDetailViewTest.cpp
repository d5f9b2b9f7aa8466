#include "Views/ViewTestSupport.h"

#include "Store/KeyPath.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/HeroImageView.h"
#include "Views/Common/Symbols.h"

#include "QtPrinters.h"

#include <QPushButton>
#include <QSignalSpy>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

class CatalogSetDetailViewTest : public ViewFixture
{
protected:
    std::unique_ptr<CatalogSetDetailView> makeDetail(const QString &setNum)
    {
        const auto result = RebrickableCatalog::shared()->lookupSet(setNum);
        EXPECT_TRUE(result.has_value()) << qPrintable(setNum);
        return makeDetail(result.value_or(RebrickableCatalog::CatalogSetResult{}));
    }

    std::unique_ptr<CatalogSetDetailView> makeDetail(const RebrickableCatalog::CatalogSetResult &result)
    {
        auto detail = std::make_unique<CatalogSetDetailView>(result, context(), *m_sync);
        detail->resize(460, 900);
        detail->show();
        drainEvents();
        return detail;
    }

    QList<BrickSet *> copies()
    {
        auto fetched = context().fetch<BrickSet>(BrickSet::fetchRequest());
        return fetched ? *fetched : QList<BrickSet *>();
    }

    QList<WishlistItem *> wishlist()
    {
        auto fetched = context().fetch<WishlistItem>(WishlistItem::fetchRequest());
        return fetched ? *fetched : QList<WishlistItem *>();
    }
};

TEST_F(CatalogSetDetailViewTest, AddingMakesOneCopyAndViewInCollectionOpensIt)
{
    auto detail = makeDetail(QStringLiteral("60246-1"));
    QSignalSpy opened(detail.get(), &CatalogSetDetailView::viewInCollectionRequested);
    ASSERT_FALSE(detail->isOwned());
    EXPECT_TRUE(detail->addButton()->isVisible());
    EXPECT_TRUE(detail->wishlistButton()->isVisible());

    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    detail->addButton()->click();
    EXPECT_TRUE(detail->isAdding());
    EXPECT_FALSE(detail->addButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !detail->isAdding(); }));
    EXPECT_EQ(opened.count(), 0); // adding never opens the copy by itself

    const QList<BrickSet *> added = copies();
    ASSERT_EQ(added.size(), 1);
    BrickSet *copy = added.front();
    EXPECT_EQ(copy->acquisitionType(), std::optional<QString>(QStringLiteral("unknown")));
    EXPECT_FALSE(copy->id().isNull());
    EXPECT_GE(copy->dateAdded(), before);
    ASSERT_TRUE(copy->catalogSet());
    EXPECT_EQ(copy->catalogSet()->setNumber(), QStringLiteral("60246-1"));
    EXPECT_FALSE(context().hasChanges());

    EXPECT_TRUE(detail->isOwned());
    EXPECT_TRUE(detail->viewInCollectionButton()->isVisible());
    EXPECT_FALSE(detail->addButton()->isVisible());
    detail->viewInCollectionButton()->click();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.front().front().value<ObjectID>(), copy->objectID());
}

TEST_F(CatalogSetDetailViewTest, AFailedSyncCreatesNothingAndEnablesTheButtonAgain)
{
    auto detail = makeDetail(RebrickableCatalog::CatalogSetResult{QStringLiteral("1234-1"), QStringLiteral("Gone"), 2000,
                                                                  1, 10, std::nullopt});
    detail->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !detail->isAdding(); }));
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(detail->addButton()->isEnabled());
    EXPECT_FALSE(detail->isOwned());
}

TEST_F(CatalogSetDetailViewTest, OwnershipFollowsCopiesOutsideTheTrash)
{
    CatalogSet *set = catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"));
    BrickSet *trashed = copyOf(set, true);
    save();
    auto detail = makeDetail(QStringLiteral("6080-1"));
    EXPECT_FALSE(detail->isOwned());

    BrickSet *first = copyOf(set);
    save();
    drainEvents();
    EXPECT_TRUE(detail->isOwned());
    copyOf(set);
    save();
    drainEvents();
    QSignalSpy opened(detail.get(), &CatalogSetDetailView::viewInCollectionRequested);
    detail->viewInCollection();
    ASSERT_EQ(opened.count(), 1);
    // The first copy of the live fetch; the trashed one is not among them.
    EXPECT_EQ(opened.front().front().value<ObjectID>(), first->objectID());
    EXPECT_NE(opened.front().front().value<ObjectID>(), trashed->objectID());
}

TEST_F(CatalogSetDetailViewTest, WishlistToggleAddsThenRemovesAndDismisses)
{
    auto detail = makeDetail(QStringLiteral("60246-1"));
    QSignalSpy dismissed(detail.get(), &CatalogSetDetailView::dismissRequested);
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.addToWishlist"));
    EXPECT_EQ(Symbols::symbolOf(detail->wishlistButton()), QStringLiteral("heart"));

    detail->wishlistButton()->click();
    drainEvents();
    const QList<WishlistItem *> items = wishlist();
    ASSERT_EQ(items.size(), 1);
    WishlistItem *item = items.front();
    EXPECT_EQ(item->setNumber(), QStringLiteral("60246-1"));
    EXPECT_EQ(item->setName(), std::optional<QString>(QStringLiteral("Police Station")));
    EXPECT_EQ(item->year(), 2020);
    EXPECT_EQ(item->pieceCount(), 743);
    EXPECT_EQ(item->themeName(), std::optional<QString>(QStringLiteral("Police"))); // the theme's own name
    EXPECT_FALSE(item->notes().has_value());
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(detail->wishlistButton()->text(), qtTrId("catalog.detail.removeFromWishlist"));
    EXPECT_EQ(Symbols::symbolOf(detail->wishlistButton()), QStringLiteral("heart.fill"));

    detail->wishlistButton()->click();
    drainEvents();
    EXPECT_TRUE(wishlist().isEmpty());
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(CatalogSetDetailViewTest, FactsShowNumberWithoutDefaultVariantAndThemePath)
{
    auto detail = makeDetail(QStringLiteral("60246-1"));
    auto *number = detail->findChild<QLabel *>(QStringLiteral("setNumber"));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->text(), QStringLiteral("60246"));
    auto *theme = detail->findChild<QWidget *>(QStringLiteral("themePath"));
    ASSERT_TRUE(theme);
    QStringList texts;
    for (QLabel *label : theme->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("city > Police")));
    EXPECT_TRUE(richTextLabels(detail.get()).isEmpty());
}

TEST_F(CatalogSetDetailViewTest, OnlyAPictureOpensThePreview)
{
    auto withoutPicture = makeDetail(QStringLiteral("60246-1"));
    EXPECT_EQ(withoutPicture->hero()->status(), HeroImageView::Status::noImage);
    EXPECT_EQ(withoutPicture->hero()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(withoutPicture->hero(), Qt::LeftButton);
    EXPECT_FALSE(withoutPicture->imagePreview());

    auto withPicture = makeDetail(QStringLiteral("42115-1"));
    EXPECT_EQ(withPicture->hero()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(withPicture->hero(), Qt::LeftButton);
    ASSERT_TRUE(withPicture->imagePreview());
    withPicture->imagePreview()->close();
    drainEvents();
    EXPECT_FALSE(withPicture->imagePreview());
}

} // namespace
