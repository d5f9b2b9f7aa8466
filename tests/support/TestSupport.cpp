#include "TestSupport.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zlib.h>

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
    if (const char *previous = std::getenv("TZ"))
        m_previous = previous;
    setenv("TZ", zone, 1);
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
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string modeOf(const fs::path &path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status))
        return "missing";
    char text[8];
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
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string gzip(const std::string &bytes)
{
    z_stream zs{};
    // windowBits 15 + 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    out.resize(deflateBound(&zs, bytes.size()) + 32);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(zs.total_out);
    return out;
}

std::optional<fs::path> sharedDataDir()
{
    if (const char *env = std::getenv("KESTROVA_DATA_DIR"); env && *env) {
        fs::path p(env);
        if (fs::is_directory(p))
            return p;
        return std::nullopt;
    }
    std::error_code ec;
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
    X509_set_version(out.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), static_cast<long>(std::random_device{}() & 0x7fffffff));
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 7 * 24 * 3600);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME *name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(out.cert, name);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, out.cert, out.cert, nullptr, nullptr, 0);
    const char *extensions[][2] = {
        {"subjectAltName", "IP:127.0.0.1,DNS:localhost"},
        {"basicConstraints", "critical,CA:TRUE"},
        {"keyUsage", "critical,digitalSignature,keyEncipherment,keyCertSign"},
        {"extendedKeyUsage", "serverAuth"},
    };
    for (const auto &ext : extensions) {
        X509_EXTENSION *e = X509V3_EXT_conf(nullptr, &ctx, ext[0], ext[1]);
        if (!e)
            throw std::runtime_error("X509V3_EXT_conf failed");
        X509_add_ext(out.cert, e, -1);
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
    d->credentials = makeSelfSignedCertificate();
    d->server = std::make_unique<httplib::SSLServer>(d->credentials.cert, d->credentials.key);
    if (!d->server->is_valid())
        throw std::runtime_error("SSLServer is not valid");

    m_caFile = d->dir.file("loopback-ca.pem");
    FILE *f = std::fopen(m_caFile.c_str(), "wb");
    if (!f || !PEM_write_X509(f, d->credentials.cert))
        throw std::runtime_error("cannot write the test certificate");
    std::fclose(f);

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
    m_port = d->server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d->server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TlsServer::stop()
{
    if (d->thread.joinable()) {
        d->server->stop();
        d->thread.join();
    }
}

std::string TlsServer::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

} // namespace KestrovaTest
