/*
 * Tests the image preview popup against a loopback picture server whose /gate.png answer is held
 * back until the test opens a gate, so the loading state can be seen before the picture arrives.
 * The fixture builds an image cache service on a temporary folder and the server's host, then
 * opens each preview beside an anchor widget. The first test walks one preview through loading,
 * ready and failed, and checks that a picture already in memory shows at once. The second opens
 * the preview from a set's detail view while its hero image is still waiting on the gate.
 */
#include "Views/ViewTestSupport.h"

#include "Services/Images/ImageCacheService.h"
#include "ViewModels/CatalogSetDetailViewModel.h"
#include "Views/Common/CachedAsyncImage.h"
#include "Views/Common/Symbols.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/HeroImageView.h"
#include "Views/Detail/ImagePreview.h"

#include <QBuffer>

#include <httplib.h>

#include <condition_variable>
#include <mutex>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// Encodes a solid blue image of the given size as PNG bytes in memory, returned as a std::string
// so httplib's set_content can send it.
std::string pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A loopback picture server: /picture.png an 800 x 400 picture; /gate.png the same once the gate opens;
// /missing.png 404.
class PictureServer
{
public:
    PictureServer()
    {
        auto &s = m_tls.server();
        s.Get("/picture.png",
            [](const httplib::Request &, httplib::Response &res) { res.set_content(pngBytes(800, 400), "image/png"); });
        // The handler blocks its server thread until open() sets m_open or 30 seconds pass, then
        // sends the picture either way.
        s.Get("/gate.png", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
            res.set_content(pngBytes(800, 400), "image/png");
        });
        s.Get("/missing.png", [](const httplib::Request &, httplib::Response &res) { res.status = 404; });
        m_tls.start();
    }
    // Opening the gate first lets any waiting handler finish, so stop() does not sit out the
    // 30-second wait.
    ~PictureServer()
    {
        open();
        m_tls.stop();
    }

    QString url(const char *path) const { return QString::fromStdString(m_tls.baseUrl() + path); }
    QString host() const { return QString::fromStdString(m_tls.host()); }
    // The flag is set under the mutex, so a handler checking the predicate cannot miss it; all
    // waiters are woken after the lock is released.
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    TlsServer m_tls;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class ImagePreviewTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        m_images = std::make_unique<ImageCacheService>(ImageCacheService::Configuration {
            QString::fromStdString(m_folder.path().string()), {}, m_server.host(), m_server.host() });
    }

    void TearDown() override
    {
        // Opens the gate before the cache goes, so a /gate.png request still in flight completes
        // instead of waiting on the server.
        m_server.open();
        m_images.reset();
        ViewFixture::TearDown();
    }

    std::unique_ptr<ImagePreview> preview(const char *path)
    {
        auto shown = std::make_unique<ImagePreview>(*m_images, m_server.url(path), nullptr);
        // Without this, close() would delete the widget while the returned unique_ptr still owns
        // it.
        shown->setAttribute(Qt::WA_DeleteOnClose, false);
        shown->showBeside(&m_anchor);
        return shown;
    }

    // Declared first, so destroyed last: the server stays up while the cache and anchor are torn
    // down.
    PictureServer m_server;
    TempDir m_folder;
    std::unique_ptr<ImageCacheService> m_images;
    QWidget m_anchor;
};

// Spinner while the picture loads, then the picture (at most 600 x 600); or the "photo" symbol.
TEST_F(ImagePreviewTest, ShowsTheSpinnerThenThePictureOrThePhotoSymbol)
{
    auto loading = preview("/gate.png");
    EXPECT_EQ(loading->status(), ImagePreview::Status::loading);
    // Draining events alone cannot finish the load, because the gate still holds the response.
    drainEvents();
    EXPECT_EQ(loading->status(), ImagePreview::Status::loading);
    m_server.open();
    ASSERT_TRUE(waitUntil([&] { return loading->status() == ImagePreview::Status::ready; }));
    EXPECT_EQ(loading->image().size(), QSize(800, 400));
    CachedAsyncImage *picture = loading->picture();
    EXPECT_TRUE(picture->isVisible());
    // 800 x 400 scaled to fit 600 x 600 keeps its aspect ratio: 600 / 800 = 0.75, giving 600 x
    // 300.
    EXPECT_EQ(picture->imageRect().size(), QSize(600, 300));
    EXPECT_FALSE(picture->placeholder()->isVisible());

    auto failed = preview("/missing.png");
    ASSERT_TRUE(waitUntil([&] { return failed->status() != ImagePreview::Status::loading; }));
    EXPECT_EQ(failed->status(), ImagePreview::Status::failed);
    EXPECT_TRUE(failed->picture()->isVisible());
    EXPECT_EQ(Symbols::symbolOf(failed->picture()), QStringLiteral("photo"));
    EXPECT_FALSE(failed->picture()->placeholder()->isVisible());

    // A picture in memory shows at once.
    auto cached = preview("/gate.png");
    // The first preview's load left /gate.png in memory, so this one is ready without any request.
    EXPECT_EQ(cached->status(), ImagePreview::Status::ready);
}

// Opened while the hero still loads, the preview gets the picture itself instead of the hero's empty one.
TEST_F(ImagePreviewTest, OpenedWhileTheHeroLoadsItEndsWithThePicture)
{
    RebrickableCatalog::CatalogSetResult set;
    set.setNum = QStringLiteral("42115-1");
    set.name = QStringLiteral("Lamborghini Sián FKP 37");
    set.year = 2020;
    set.numParts = 3696;
    set.imgURL = m_server.url("/gate.png");
    CatalogSetDetailView detail(std::make_unique<CatalogSetDetailViewModel>(
                                    set, *m_container, *m_sync, m_instructions, testEnvironment().catalog),
        *m_images);
    detail.resize(460, 900);
    detail.show();
    drainEvents();
    // The gate is still closed, so the hero is still loading when it is clicked.
    ASSERT_EQ(detail.hero()->status(), HeroImageView::Status::loading);
    QTest::mouseClick(detail.hero(), Qt::LeftButton);
    ASSERT_TRUE(detail.imagePreview());
    EXPECT_EQ(detail.imagePreview()->status(), ImagePreview::Status::loading);
    m_server.open();
    ASSERT_TRUE(waitUntil(
        [&] { return detail.imagePreview() && detail.imagePreview()->status() != ImagePreview::Status::loading; }));
    EXPECT_EQ(detail.imagePreview()->status(), ImagePreview::Status::ready);
    detail.imagePreview()->close();
    drainEvents();
    // Once the preview is closed, the detail view no longer hands it out.
    EXPECT_FALSE(detail.imagePreview());
}

} // namespace
