/*
 * Test helpers that change process state for a scope (TZ, umask in the header, SSL_CERT_FILE),
 * make temporary folders, read, write and gzip files, find the shared catalogue dumps, and run
 * loopback servers. TlsServer makes a self-signed certificate, gives it to a cpp-httplib
 * SSLServer, writes it as PEM and points SSL_CERT_FILE at it. start() binds, widens the backlog
 * and runs the listen loop on its own thread; stop() repeats the server's stop until that thread
 * reports it has returned. RawServer answers each connection on one accept thread with a fixed
 * reply, and RefusingPort holds a bound port that never listens.
 */
#include "TestSupport.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace KestrovaTest {

LocalTimeZone::LocalTimeZone(const char *zone)
{
    // An unset TZ stays an empty optional, so the destructor can unset it again rather than set it
    // to an empty string.
    if (const char *previous = std::getenv("TZ"))
        m_previous = previous;
    setenv("TZ", zone, 1);
    // tzset() makes the C library read TZ again; without it, local-time calls could keep the old
    // zone.
    tzset();
}

LocalTimeZone::~LocalTimeZone()
{
    if (m_previous)
        setenv("TZ", m_previous->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TempDir::TempDir()
{
    std::random_device rd;
    // create_directory fails when the name is taken, so another random number is tried, up to 100
    // times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("kestrova-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Gives the owner full rights on the folder itself again, so a test that removed them does not
    // stop remove_all; errors go to `ec` so the destructor never throws.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string modeOf(const fs::path &path)
{
    std::error_code ec;
    // symlink_status reports a link itself, not its target, so a dangling link still counts as
    // present.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status))
        return "missing";
    char text[8];
    // The mask keeps the twelve permission bits; 0640 gives "0640", and 04755 gives "04755", which
    // still fits the buffer.
    std::snprintf(text, sizeof text, "0%03o", static_cast<unsigned>(status.permissions() & fs::perms::mask));
    return text;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a file that could not be opened fails here too.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string gzip(const std::string &bytes)
{
    z_stream zs {};
    // windowBits 15 + 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    // One deflate() with Z_FINISH must fit the whole stream, so the buffer is sized from
    // deflateBound plus 32 spare bytes.
    out.resize(deflateBound(&zs, bytes.size()) + 32);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    // total_out trims the buffer to the bytes actually produced.
    out.resize(zs.total_out);
    return out;
}

std::optional<fs::path> sharedDataDir()
{
    // A set but non-folder KESTROVA_DATA_DIR gives no value without searching; an empty one is
    // ignored.
    if (const char *env = std::getenv("KESTROVA_DATA_DIR"); env && *env) {
        fs::path p(env);
        if (fs::is_directory(p))
            return p;
        return std::nullopt;
    }
    std::error_code ec;
    // Walks upwards from the working folder: from /a/b/build it checks
    // /a/b/build/shared/data/rebrickable, then /a/b/shared/..., and stops at the root, whose
    // parent is itself.
    for (fs::path dir = fs::current_path(ec); !dir.empty(); dir = dir.parent_path()) {
        const fs::path candidate = dir / "shared" / "data" / "rebrickable";
        if (fs::is_regular_file(candidate / "sets.csv.gz", ec))
            return candidate;
        if (dir == dir.parent_path())
            break;
    }
    return std::nullopt;
}

namespace {

struct KeyAndCert
{
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
};

KeyAndCert makeSelfSignedCertificate()
{
    KeyAndCert out;
    out.key = EVP_RSA_gen(2048);
    if (!out.key)
        throw std::runtime_error("EVP_RSA_gen failed");
    out.cert = X509_new();
    // Version value 2 is X.509 v3, which the extensions below need.
    X509_set_version(out.cert, 2);
    // A random serial kept positive by masking to 31 bits.
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), static_cast<long>(std::random_device {}() & 0x7fffffff));
    // Valid from an hour before now until a week after.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 7 * 24 * 3600);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME *name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject: the certificate signs itself.
    X509_set_issuer_name(out.cert, name);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, out.cert, out.cert, nullptr, nullptr, 0);
    // The alternative names match both ways a client may name the host; CA:TRUE with keyCertSign
    // lets the certificate stand as its own trust anchor in the CA file.
    const char *extensions[][2] = {
        { "subjectAltName", "IP:127.0.0.1,DNS:localhost" },
        { "basicConstraints", "critical,CA:TRUE" },
        { "keyUsage", "critical,digitalSignature,keyEncipherment,keyCertSign" },
        { "extendedKeyUsage", "serverAuth" },
    };
    for (const auto &ext : extensions) {
        X509_EXTENSION *e = X509V3_EXT_conf(nullptr, &ctx, ext[0], ext[1]);
        if (!e)
            throw std::runtime_error("X509V3_EXT_conf failed");
        X509_add_ext(out.cert, e, -1);
        // X509_add_ext keeps a copy, so the made extension is freed here.
        X509_EXTENSION_free(e);
    }
    if (!X509_sign(out.cert, out.key, EVP_sha256()))
        throw std::runtime_error("X509_sign failed");
    return out;
}

} // namespace

struct TlsServer::Impl
{
    KeyAndCert credentials;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    std::atomic<bool> finished { false }; // the server's thread has left listen_after_bind()
    // Recorded by the socket-options callback so start() can call listen() again with a larger
    // backlog.
    int listeningSocket = -1;
    TempDir dir;

    ~Impl()
    {
        X509_free(credentials.cert);
        EVP_PKEY_free(credentials.key);
    }
};

TlsServer::TlsServer()
    : d(std::make_unique<Impl>())
{
    // The certificate and key come first because the SSLServer constructor takes them.
    d->credentials = makeSelfSignedCertificate();
    d->server = std::make_unique<httplib::SSLServer>(d->credentials.cert, d->credentials.key);
    if (!d->server->is_valid())
        throw std::runtime_error("SSLServer is not valid");
    // In place of cpp-httplib's defaults, which set SO_REUSEPORT: with it, another
    // socket could bind this port too and take some of its connections.
    d->server->set_socket_options([impl = d.get()](int socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Only SO_REUSEADDR is set, so a restarted test can rebind a port still in TIME_WAIT.
        impl->listeningSocket = socket;
    });

    m_caFile = d->dir.file("loopback-ca.pem");
    FILE *f = std::fopen(m_caFile.c_str(), "wb");
    if (!f || !PEM_write_X509(f, d->credentials.cert))
        throw std::runtime_error("cannot write the test certificate");
    std::fclose(f);

    // The previous value is kept so the destructor restores it, or unsets SSL_CERT_FILE when there
    // was none.
    if (const char *previous = std::getenv("SSL_CERT_FILE"))
        m_previousCertFile = previous;
    setenv("SSL_CERT_FILE", m_caFile.c_str(), 1);
}

TlsServer::~TlsServer()
{
    stop();
    if (m_previousCertFile)
        setenv("SSL_CERT_FILE", m_previousCertFile->c_str(), 1);
    else
        unsetenv("SSL_CERT_FILE");
}

httplib::Server &TlsServer::server()
{
    return *d->server;
}

void TlsServer::start()
{
    // Lets the system pick a free port; zero or less means binding failed.
    m_port = d->server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    // cpp-httplib listens with a backlog of 5: more connections opened at once
    // would have their SYNs dropped and retried a second later.
    if (d->listeningSocket >= 0)
        ::listen(d->listeningSocket, 128);
    // Reset so that waiting in start() and stop() refers to this run of the thread.
    d->finished = false;
    d->thread = std::thread([impl = d.get()] {
        impl->server->listen_after_bind();
        impl->finished = true;
    });
    // Connections queue in the backlog until the thread accepts them; waiting
    // here only makes the server's own start-up failures show early.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits at most 10 s and does not throw on timeout; a thread that returned early ends the wait
    // too.
    while (!d->server->is_running() && !d->finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TlsServer::stop()
{
    // Not joinable before start() or after an earlier stop(), so a second stop() returns at once.
    if (!d->thread.joinable())
        return;
    // Server::stop() does nothing until the thread has marked the server as
    // running: a stop right after start() would otherwise leave the thread
    // accepting forever and the join below waiting for it.
    while (!d->finished) {
        d->server->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    d->thread.join();
}

std::string TlsServer::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

namespace {

// A TCP socket bound to 127.0.0.1 and a free port; the port in `port`.
int boundLoopbackSocket(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot make a socket");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one and getsockname() reads it back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot bind a loopback port");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// Waits up to `milliseconds` for `fd` to be readable (or, for a listening
// socket, to have a connection); false on a timeout or an error.
bool waitReadable(int fd, int milliseconds)
{
    pollfd entry { fd, POLLIN, 0 };
    // poll() returns 0 on timeout and -1 on error; both give false.
    return ::poll(&entry, 1, milliseconds) > 0 && (entry.revents & POLLIN);
}

} // namespace

// Connecting is refused because the socket never listens, yet the bound descriptor keeps the port
// taken.
RefusingPort::RefusingPort()
    : m_fd(boundLoopbackSocket(m_port))
{
}

RefusingPort::~RefusingPort()
{
    ::close(m_fd);
}

struct RawServer::Impl
{
    int fd = -1;
    std::string reply;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    std::thread thread;

    // Runs on the accept thread, so connections are answered one after another.
    void serve(int client)
    {
        // Read the request head (up to a blank line), or whatever comes in 10 s.
        std::string received;
        char buffer[4096];
        // Stops at the blank line, after 10 s of silence, or when the peer closes or errors; the
        // reply goes out in every case.
        while (received.find("\r\n\r\n") == std::string::npos && waitReadable(client, 10000)) {
            const auto count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(count));
        }
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::shutdown(client, SHUT_WR);
        ::close(client);
        // Counted after close, so connections() counts only finished answers.
        ++connections;
    }
};

RawServer::RawServer(std::string reply)
    : d(std::make_unique<Impl>())
{
    d->reply = std::move(reply);
    d->fd = boundLoopbackSocket(m_port);
    if (::listen(d->fd, 16) != 0) {
        ::close(d->fd);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    d->thread = std::thread([impl = d.get()] {
        // Polls in short steps so that the destructor never waits on a blocked accept().
        while (!impl->stopping) {
            // 50 ms steps let the loop see `stopping` soon after it is set.
            if (!waitReadable(impl->fd, 50))
                continue;
            const int client = ::accept4(impl->fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                impl->serve(client);
        }
    });
}

RawServer::~RawServer()
{
    d->stopping = true;
    // Joined before the close, so the thread never polls a closed descriptor; it can take up to 10
    // s when a connection is being read.
    d->thread.join();
    ::close(d->fd);
}

int RawServer::connections() const
{
    return d->connections;
}

} // namespace KestrovaTest
