// ostrande-build CSVDIR OUT [--host HOST]
//
// Builds the catalog database OUT from the twelve dump CSV files in CSVDIR
// (<table>.csv, as ostrande-fetch leaves them), printing the build's progress
// and, at the end, the file size and the seconds it took. HOST ("host[:port]",
// default the public catalogue host) is the host whose part-image prefix is
// stored short; readers must use the same. The catalog is built beside OUT and
// renamed over it only when the build succeeded, so an existing catalog
// survives a failed build, and is kept as well when a table of the new one
// holds less than half of its rows. Rows that a table's dump held but the import could
// not use are counted per table on standard error. CSVDIR.lock and OUT.lock
// keep a second run (or the application) from using them at the same time.
// Exit status 0 on success, 1 with the error text on standard error on
// failure, 2 for wrong arguments.

#include "Ostrande/CatalogDatabaseFile.h"
#include "Ostrande/CatalogHost.h"
#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/UpdateLock.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using Ostrande::RebrickableDatabaseBuilder::BuildPhase;

void printPhase(const BuildPhase &phase)
{
    switch (phase.kind) {
    case BuildPhase::Kind::importing:
        if (!phase.tableName.empty())
            std::printf("Importing %s... (%.0f%%)\n", phase.tableName.c_str(), phase.progress * 100);
        else
            std::printf("Imported all tables\n");
        break;
    case BuildPhase::Kind::creatingIndexes:
        std::printf("Creating indexes...\n");
        break;
    case BuildPhase::Kind::vacuuming:
        std::printf("Optimizing...\n");
        break;
    case BuildPhase::Kind::complete:
        std::printf("Built: %lld bytes in %.1f s\n", static_cast<long long>(phase.fileSize), phase.duration);
        break;
    }
    std::fflush(stdout);
}

// Rows a dump held that did not reach the catalog, per table (only tables that lost any).
void printDropped(const Ostrande::RebrickableDatabaseBuilder::BuildReport &report)
{
    for (const auto &table : report.tables) {
        if (table.dropped() == 0)
            continue;
        std::fprintf(stderr, "%.*s.csv: %lld of %lld rows dropped (%lld unreadable, %lld with a repeated key)\n",
            static_cast<int>(table.table.size()), table.table.data(), static_cast<long long>(table.dropped()),
            static_cast<long long>(table.rows), static_cast<long long>(table.unreadable),
            static_cast<long long>(table.refused));
    }
}

int usage()
{
    std::cerr << "usage: ostrande-build CSVDIR OUT [--host HOST]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string host(Ostrande::CatalogHost::defaultHost);
    std::filesystem::path csvFolder;
    std::filesystem::path output;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--host" && i + 1 < argc)
            host = argv[++i];
        else if (!arg.starts_with("--") && positional == 0 && ++positional)
            csvFolder = arg;
        else if (!arg.starts_with("--") && positional == 1 && ++positional)
            output = arg;
        else
            return usage();
    }
    if (positional != 2)
        return usage();

    auto csvLock = Ostrande::UpdateLock::tryAcquire(csvFolder);
    if (!csvLock) {
        std::cerr << "ostrande-build: " << csvLock.error().description() << '\n';
        return 1;
    }
    auto outputLock = Ostrande::UpdateLock::tryAcquire(output);
    if (!outputLock) {
        std::cerr << "ostrande-build: " << outputLock.error().description() << '\n';
        return 1;
    }
    std::filesystem::path building = output;
    building += ".building";
    const auto built = Ostrande::RebrickableDatabaseBuilder::build(csvFolder, building, host, printPhase);
    std::error_code ignored;
    if (!built) {
        std::filesystem::remove(building, ignored);
        std::cerr << "ostrande-build: " << built.error().description() << '\n';
        return 1;
    }
    printDropped(*built);
    if (auto kept = Ostrande::CatalogDatabaseFile::checkNoTableShrank(output, building); !kept) {
        std::filesystem::remove(building, ignored);
        std::cerr << "ostrande-build: " << kept.error().description() << '\n';
        return 1;
    }
    std::error_code error;
    std::filesystem::rename(building, output, error);
    if (error) {
        // The message first: the removal below sets its own error code.
        const std::string message = error.message();
        std::filesystem::remove(building, ignored);
        std::cerr << "ostrande-build: cannot move the catalog to " << output.string() << ": " << message << '\n';
        return 1;
    }
    std::printf("Catalog: %s\n", output.string().c_str());
    return 0;
}
