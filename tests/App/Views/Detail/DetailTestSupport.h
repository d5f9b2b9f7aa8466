#pragma once

// Helpers of the owned-copy detail tests: a loopback building-instructions service and a picture server
// over TLS, link opening recorded instead of a browser, log lines collected, and price guides made in the
// view context.

#include "Views/ViewTestSupport.h"

#include "Models/CachedPriceGuide.h"
#include "Services/Instructions/LegoInstructionsService.h"
#include "ViewModels/SetDetailViewModel.h"
#include "Views/Common/LinkOpener.h"
#include "Views/Detail/SetDetailView.h"

#include <QLineEdit>

#include <QBuffer>
#include <QLoggingCategory>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace KestrovaTest {

// The PNG bytes of a picture of one colour.
inline std::string pngOf(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// One booklet of the service's answer.
inline std::string bookletEntry(
    int element, int total, const std::string &pdfUrl, const std::string &cover = {}, bool additional = false)
{
    const std::string coverPart = cover.empty() ? std::string() : R"(,"coverImage":{"src":")" + cover + "\"}";
    return R"({"isAdditionalInfoBooklet":)" + std::string(additional ? "true" : "false") + R"(,"sequence":{"total":")"
        + std::to_string(total) + R"(","element":")" + std::to_string(element) + R"("},"pdf":{"pdfUrl":")" + pdfUrl
        + "\"" + coverPart + "}}";
}

inline std::string instructionsAnswer(const std::string &entries)
{
    return R"({"data":{"customerService":{"getBuildingInstructionsForSet":{"status":"ok","data":{"name":"Set",)"
           R"("setNumber":"1","buildingInstructions":[)"
        + entries + "]}}}}}";
}

// The building-instructions service and booklet covers on one loopback TLS server: POST answers with the
// status and body set last when the request came; GET /cover.png is a small blue picture.
class InstructionsServer
{
public:
    InstructionsServer()
    {
        m_tls.server().Post(
            Kestrova::LegoInstructionsService::endpointPath, [this](const httplib::Request &, httplib::Response &res) {
                std::unique_lock lock(m_mutex);
                const int turn = m_requests++;
                const int status = m_status;
                const std::string body = m_body;
                m_released.wait(lock, [this, turn] { return !m_held || turn < m_releasedTurns; });
                res.status = status;
                res.set_content(body, "application/json");
            });
        m_tls.server().Get("/cover.png", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(pngOf(90, 120, QColor(40, 90, 200)), "image/png");
        });
        m_tls.start();
    }
    ~InstructionsServer()
    {
        releaseAnswers();
        m_tls.stop();
    }

    void answerWith(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }
    // Answers wait from now on until releaseAnswers() (requests() counts them as they arrive).
    void holdAnswers()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
        m_releasedTurns = m_requests;
    }
    // Lets the next held answer go, in the order their requests came; the later ones stay held.
    void releaseNextAnswer()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_releasedTurns;
        }
        m_released.notify_all();
    }
    void releaseAnswers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }
    int requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    QString host() const { return QString::fromStdString(m_tls.host()); }
    std::string url(const std::string &path) const { return m_tls.baseUrl() + path; }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    int m_releasedTurns = 0; // while held: the requests before this turn are answered
    int m_status = 200;
    std::string m_body = instructionsAnswer("");
    int m_requests = 0;
    TlsServer m_tls;
};

// The loopback server answering two booklets (book 2 without a cover, then book 1 with the server's cover),
// and a service that asks it.
struct TwoBookletService
{
    TwoBookletService()
    {
        server.answerWith(200,
            instructionsAnswer(bookletEntry(2, 2, "https://127.0.0.1:9/b2.pdf") + ","
                + bookletEntry(1, 2, "https://127.0.0.1:9/b1.pdf", server.url("/cover.png"))));
    }

    InstructionsServer server;
    Kestrova::LegoInstructionsService service { server.host() };
};

// Records the links the views open, for its lifetime.
class RecordedLinks
{
public:
    // `opens`: what the desktop answers (false: no application could open the address).
    explicit RecordedLinks(bool opens = true)
    {
        m_previous = Kestrova::LinkOpener::setHandler([this, opens](const QUrl &url) {
            m_links.append(url);
            return opens;
        });
    }
    ~RecordedLinks() { Kestrova::LinkOpener::setHandler(m_previous); }
    const QList<QUrl> &links() const { return m_links; }

private:
    QList<QUrl> m_links;
    Kestrova::LinkOpener::Handler m_previous;
};

// Collects "category: message" lines while it lives, with debug lines of the application enabled.
class LogLines
{
public:
    LogLines()
    {
        s_lines = QStringList();
        QLoggingCategory::setFilterRules(QStringLiteral("com.kestrova.app.*.debug=true"));
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            s_lines.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
        });
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QStringLiteral("com.kestrova.app.*.debug=false"));
    }
    int count(const QString &part) const
    {
        int n = 0;
        for (const QString &line : s_lines)
            n += line.contains(part) ? 1 : 0;
        return n;
    }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

struct GuideFields
{
    const char *provider; // null: none
    const char *condition;
    const char *type;
    const char *avg; // null: none
    const char *min = nullptr;
    const char *max = nullptr;
    int sold = 0;
    const char *growthJSON = nullptr;
    const char *forecastJSON = nullptr;
    const char *currency = "USD";
    qint64 fetchedSecondsAgo = -1; // -1: no date
};

inline std::optional<KestrovaCore::Decimal> decimalOf(const char *text)
{
    return text ? KestrovaCore::Decimal::parse(text) : std::nullopt;
}

inline Kestrova::CachedPriceGuide *addGuide(
    Kestrova::Context &context, Kestrova::CatalogSet *set, const GuideFields &fields)
{
    auto *guide = context.insert<Kestrova::CachedPriceGuide>();
    if (fields.provider)
        guide->setProviderName(QString::fromLatin1(fields.provider));
    guide->setConditionType(QString::fromLatin1(fields.condition));
    guide->setGuideType(QString::fromLatin1(fields.type));
    guide->setAvgPrice(decimalOf(fields.avg));
    guide->setMinPrice(decimalOf(fields.min));
    guide->setMaxPrice(decimalOf(fields.max));
    guide->setQuantitySold(fields.sold);
    if (fields.growthJSON)
        guide->setGrowthRatesJSON(QString::fromLatin1(fields.growthJSON));
    if (fields.forecastJSON)
        guide->setForecastsJSON(QString::fromLatin1(fields.forecastJSON));
    if (fields.currency)
        guide->setCurrency(QString::fromLatin1(fields.currency));
    if (fields.fetchedSecondsAgo >= 0)
        guide->setLastFetchDate(QDateTime::currentDateTimeUtc().addSecs(-fields.fetchedSecondsAgo));
    guide->setCatalogSet(set);
    return guide;
}

// An owned copy's detail over the view fixture, with an image cache of its own on a closed port.
class DetailFixture : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override
    {
        m_views.clear();
        drainEvents();
        QLocale::setDefault(QLocale::system());
        ViewFixture::TearDown();
    }

    Kestrova::SetDetailView *makeView(
        Kestrova::BrickSet *copy, Kestrova::LegoInstructionsService *instructions = nullptr)
    {
        auto counted = [](int &builds, const QString &name) {
            return [&builds, name](QWidget *parent) -> QWidget * {
                ++builds;
                auto *editor = new QLineEdit(parent);
                editor->setObjectName(name);
                return editor;
            };
        };
        auto view = std::make_unique<Kestrova::SetDetailView>(
            std::make_unique<Kestrova::SetDetailViewModel>(
                copy->objectID(), *m_container, *m_sync, instructions ? *instructions : m_instructions),
            m_imageCache, counted(m_inventoryBuilds, QStringLiteral("inventoryContent")),
            counted(m_partsBuilds, QStringLiteral("partsContent")));
        view->resize(560, 1400);
        view->show();
        drainEvents();
        m_views.push_back(std::move(view));
        return m_views.back().get();
    }

    template <typename T> T *child(QWidget *root, const char *name)
    {
        return root->findChild<T *>(QLatin1String(name));
    }

    bool storedFavorite(const Kestrova::ObjectID &id)
    {
        auto reader = m_container->newBackgroundContext();
        auto *copy = reader->existingObject<Kestrova::BrickSet>(id);
        return copy && copy->isFavorite();
    }

    std::vector<std::unique_ptr<Kestrova::SetDetailView>> m_views;
    int m_inventoryBuilds = 0;
    int m_partsBuilds = 0;
};

// The detail fixture over a store file in a folder of the test, which another program's connection can lock.
class StoreFileDetailFixture : public DetailFixture
{
protected:
    void SetUp() override
    {
        DetailFixture::SetUp();
        m_sync.reset();
        auto opened = Kestrova::Container::open(Kestrova::CollectionModel::model(), storePath());
        ASSERT_TRUE(opened.has_value());
        m_container = std::move(*opened);
        makeSync();
    }

    void TearDown() override
    {
        DetailFixture::TearDown();
        m_container.reset(); // before the folder of its file goes
    }

    QString storePath() const { return QString::fromStdString(m_storeFolder.file("Kestrova.sqlite").string()); }

    // What the store file holds, read through a context of its own.
    int storedCount(const Kestrova::FetchRequest &request)
    {
        auto reader = m_container->newBackgroundContext();
        return storeCount(*reader, request);
    }

    TempDir m_storeFolder;
};

} // namespace KestrovaTest
