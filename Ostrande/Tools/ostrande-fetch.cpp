// ostrande-fetch DIR [--host HOST] [--deadline SECONDS]
//
// Fetches the twelve catalogue dumps from https://HOST/media/downloads/ (HOST
// "host[:port]", default the public catalogue host) into DIR and inflates each
// to <table>.csv, the input of ostrande-build. A table's previous <table>.csv
// stays until its new one is whole. The whole run ends with an error after
// SECONDS (default 3600). DIR.lock beside DIR keeps a second run (or the
// application) from updating DIR at the same time. TLS is always verified; set
// SSL_CERT_FILE to trust another CA bundle. Exit status 0 on success, 1 with
// the error text on standard error on failure, 2 for wrong arguments.

#include "Ostrande/CatalogHost.h"
#include "Ostrande/RebrickableDownloader.h"
#include "Ostrande/UpdateLock.h"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace {

void printProgress(std::string_view table, int index, int total)
{
    if (index < total)
        std::printf(
            "Downloading %.*s.csv.gz (%d/%d)...\n", static_cast<int>(table.size()), table.data(), index + 1, total);
    std::fflush(stdout);
}

int usage()
{
    std::cerr << "usage: ostrande-fetch DIR [--host HOST] [--deadline SECONDS]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string host(Ostrande::CatalogHost::defaultHost);
    std::filesystem::path folder;
    bool haveFolder = false;
    std::chrono::seconds deadline = Ostrande::RebrickableDownloader::defaultDeadline;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else if (arg == "--deadline" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            long long seconds = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (error != std::errc() || end != value.data() + value.size() || seconds <= 0)
                return usage();
            deadline = std::chrono::seconds(seconds);
        } else if (!arg.starts_with("--") && !haveFolder) {
            folder = arg;
            haveFolder = true;
        } else {
            return usage();
        }
    }
    if (!haveFolder)
        return usage();

    const auto lock = Ostrande::UpdateLock::tryAcquire(folder);
    if (!lock) {
        std::cerr << "ostrande-fetch: " << lock.error().description() << '\n';
        return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const Ostrande::RebrickableDownloader downloader(folder, host, deadline);
    const auto files = downloader.downloadAll(printProgress);
    curl_global_cleanup();
    if (!files) {
        std::cerr << "ostrande-fetch: " << files.error().description() << '\n';
        return 1;
    }
    std::printf("Fetched %zu dumps into %s\n", files->size(), folder.string().c_str());
    return 0;
}
