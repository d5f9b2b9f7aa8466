#pragma once

// The twelve catalogue dumps in small: each table's real header, CR LF line ends
// and lines modelled on the real dumps; and a loopback HTTPS dump source that
// serves them as the public catalogue host does.

#include "TestSupport.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace KestrovaTest {

// Table name to the file's data lines (without the header), each ending in CR LF.
using Dumps = std::map<std::string, std::string>;

// The default lines of every table.
Dumps defaultDumps();
// The real header line of a table (without line end).
const std::string &dumpHeader(const std::string &table);
// Header, CR LF, then the lines: the whole CSV file of a table.
std::string dumpCSV(const std::string &table, const std::string &lines);
// Writes <table>.csv for every table of `dumps` into `folder`.
void writeDumps(const std::filesystem::path &folder, const Dumps &dumps);

// A loopback HTTPS dump source: GET and HEAD of /media/downloads/<table>.csv.gz
// answer the table's CSV (gzip), with a Last-Modified header when one is set.
// A test may answer a table's requests itself. Its host() is what the
// "catalogHost" setting / the downloader's host take.
class DumpSource
{
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    explicit DumpSource(const Dumps &dumps = defaultDumps());
    // Stops the server before the state its handlers use goes away.
    ~DumpSource();

    void start() { m_tls.start(); }
    // Ends the server and its handlers; a test whose handler uses its own locals
    // calls it before they go.
    void stop() { m_tls.stop(); }
    std::string host() const { return m_tls.host(); }
    int port() const { return m_tls.port(); }
    // For routes of a test's own; set them before start().
    httplib::Server &server() { return m_tls.server(); }
    // The table's whole CSV file, as served (before gzip).
    std::string csv(const std::string &table) const;

    void setLines(const std::string &table, const std::string &lines);
    void answer(const std::string &table, Handler handler);
    void setLastModified(std::optional<std::string> value);
    // "GET sets", "HEAD sets", ... in arrival order.
    std::vector<std::string> requests() const;
    // The User-Agent of each of those requests.
    std::vector<std::string> userAgents() const;

private:
    void serve(const httplib::Request &request, httplib::Response &response);

    TlsServer m_tls;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_csv;
    std::map<std::string, std::string> m_gzip;
    std::map<std::string, Handler> m_handlers;
    std::optional<std::string> m_lastModified;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_userAgents;
};

} // namespace KestrovaTest
