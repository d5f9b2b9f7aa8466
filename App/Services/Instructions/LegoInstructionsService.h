#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <mutex>
#include <optional>
#include <stop_token>

namespace Kestrova {

class Settings;

// Asks the toy maker's building-instructions service (a GraphQL endpoint) which
// booklets exist for a set. Keeps no answer: callers store it
// (CachedInstructionURL rows).
//
// One look-up per set at a time: a call for a set whose look-up runs (the same
// number before its first "-", asked by any caller) sends nothing and gets
// that look-up's future, so every caller takes the one outcome. A call after
// that look-up ended sends a new request. A call with a stop token that can be stopped is the exception:
// it runs a look-up of its own, neither joined nor joining, so that its stop
// ends no one else's look-up.
//
// A request that could not be sent or answered, and an answer outside 200-299,
// is an error, so that a caller can tell "this set has no booklets" (an empty
// list) from "the service could not be asked".
//
// The request goes over https only, redirects included, with the project's
// User-Agent.
//
// Threads: callable from any thread; the request runs on a small pool of the
// service's own and the future finishes there. A view takes the result on the
// GUI thread with `handBack(future, this, ...)` (Foundation/HandBack.h).
class LegoInstructionsService
{
public:
    struct Instruction
    {
        qint64 bookNumber = 1;
        qint64 totalBooks = 1;
        QUrl pdfURL; // always https (an http link of the answer is taken as https)
        std::optional<qint64> fileSize;
        bool isAdditional = false;
        std::optional<QString> coverImageURL; // always https, like pdfURL

        // "Additional Info", "Building Instructions" (fewer than two books) or "Book 2 of 3".
        QString title() const;
        bool operator==(const Instruction &) const = default;
    };

    struct Error
    {
        enum class Kind {
            cancelled, // the caller's stop token or the service's shutdown
            transport, // no answer: no connection, time-out, TLS, ...
            httpStatus, // an answer outside 200-299
            decoding, // a 2xx answer that is not the expected JSON
        };
        Kind kind;
        QString message; // fixed English text; never carries the address or a header
        long statusCode = 0; // for httpStatus
    };

    struct Result
    {
        QList<Instruction> instructions; // sorted by book number
        std::optional<Error> error;
        bool ok() const { return !error.has_value(); }
    };

    static constexpr const char *endpointPath = "/api/graphql/getBuildingInstructionsForSet";

    // The host from the setting "instructions.legoHost" of `settings` (default
    // "www.lego.com"), read at each call; `settings` must outlive the service.
    // The application object makes it and calls shutdown() at quit.
    explicit LegoInstructionsService(const Settings &settings);
    // A fixed host, "host[:port]".
    explicit LegoInstructionsService(QString host);
    // Cancels running requests and waits for them.
    ~LegoInstructionsService();
    LegoInstructionsService(const LegoInstructionsService &) = delete;
    LegoInstructionsService &operator=(const LegoInstructionsService &) = delete;

    // The booklets of a set; only the part before the first "-" of the set
    // number is sent. Joins the set's running look-up unless `stop` can be
    // stopped (above).
    QFuture<Result> fetchInstructions(const QString &setNumber, std::stop_token stop = {});
    void shutdown();

    // "https://" + the host + endpointPath; none when the host is not
    // "host[:port]" (KestrovaCore::HostSetting), and then every fetch fails as
    // a transport error without a request.
    std::optional<QString> endpointURL() const;
    // The request body for a base set number: compact JSON with
    // "operationName", "query" and "variables".
    static QByteArray requestBody(const QString &baseNumber);
    // The toy maker's building-instructions web page of a set: "https://" + the host +
    // instructionsPagePath + the set number's part before its first "-"; none
    // when the host is not "host[:port]".
    std::optional<QString> instructionsPageURL(const QString &setNumber) const;
    static constexpr const char *instructionsPagePath = "/en-au/service/building-instructions/";
    // Reads a 2xx answer's body.
    static Result decodeResponse(const QByteArray &body);

private:
    Result fetch(const QString &setNumber, std::stop_token stop) const;
    // Starts the shared look-up of a base number; m_runningMutex is held.
    QFuture<Result> startSharedLookUp(const QString &baseNumber);
    QString host() const;

    const QString m_host;
    const Settings *m_settings = nullptr;
    std::stop_source m_quit;
    // The shared look-ups that run, by base number. A look-up removes its own
    // entry as its last step, so a later call starts a new one.
    std::mutex m_runningMutex;
    QHash<QString, QFuture<Result>> m_running;
    QThreadPool m_pool;
};

} // namespace Kestrova
