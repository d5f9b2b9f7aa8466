#pragma once

// Helpers shared by the test targets of every module. Qt-free.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace httplib {
class Server;
class SSLServer;
} // namespace httplib

namespace KestrovaTest {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path file(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sets the process's local time zone (TZ) for the life of the object, so that local days and UTC days
// differ in a test; the previous setting comes back afterwards.
class LocalTimeZone
{
public:
    explicit LocalTimeZone(const char *zone);
    ~LocalTimeZone();
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    std::optional<std::string> m_previous;
};

// Sets the process's umask (the permission bits taken from files and folders it creates) for the life of the
// object.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_previous;
};

// The permission bits of a file or folder in octal ("0600"), or "missing".
std::string modeOf(const std::filesystem::path &path);

// Whole-file helpers.
std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::string &bytes);
// Gzip-compresses bytes (level 9), as the catalogue dumps are made.
std::string gzip(const std::string &bytes);

// The shared catalogue dumps (../shared/data/rebrickable beside the checkout),
// or KESTROVA_DATA_DIR when set; no value when the folder is absent, in which
// case tests that need it skip with a message.
std::optional<std::filesystem::path> sharedDataDir();

// A loopback HTTPS server on 127.0.0.1 and a free port, with a self-signed
// certificate for "127.0.0.1"/"localhost" made at construction. The
// certificate is written to a temporary PEM file and SSL_CERT_FILE points at it
// for the life of the server, so that the project's libcurl layer trusts it
// (and nothing else). Routes are set on server() before start().
//
// The port is the server's alone (no SO_REUSEPORT: no other socket of this or
// another test process can listen on it too) and its listen backlog takes many
// connections at once. stop() (also run by the destructor) returns once the
// server and every handler have finished, even when the server's thread has
// not begun to listen yet.
//
// Handlers run on the server's threads: whatever a handler uses must outlive
// stop(). State of a fixture is declared before the server (members go in
// reverse order); a test whose handler uses its own locals calls stop() before
// they go.
class TlsServer
{
public:
    TlsServer();
    ~TlsServer();
    TlsServer(const TlsServer &) = delete;
    TlsServer &operator=(const TlsServer &) = delete;

    httplib::Server &server();
    void start();
    void stop();

    int port() const { return m_port; }
    // "127.0.0.1:<port>": the form of the project's host settings.
    std::string host() const;
    std::string baseUrl() const { return "https://" + host(); }
    const std::filesystem::path &caFile() const { return m_caFile; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_port = 0;
    std::filesystem::path m_caFile;
    std::optional<std::string> m_previousCertFile;
};

// A port on 127.0.0.1 that refuses connections for the life of the object: a
// socket bound to it that never listens. Unlike a port that was bound and
// closed again, no other process can take it meanwhile.
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A plain TCP listener on 127.0.0.1 for answers that are not HTTP or not whole:
// each connection gets `reply` once the client has sent its request head (or
// after 10 s), then the connection closes. Accepts and reads never wait longer
// than 10 s, and the destructor returns within that.
class RawServer
{
public:
    explicit RawServer(std::string reply);
    ~RawServer();
    RawServer(const RawServer &) = delete;
    RawServer &operator=(const RawServer &) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // How many connections were answered so far.
    int connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_port = 0;
};

} // namespace KestrovaTest
