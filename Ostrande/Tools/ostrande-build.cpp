// ostrande-build CSVDIR OUT [--host HOST]
//
// Builds the catalog database OUT from the twelve dump CSV files in CSVDIR
// (<table>.csv, as ostrande-fetch leaves them), printing the build's progress
// and, at the end, the file size and the seconds it took. HOST ("host[:port]",
// default the public catalogue host) is the host whose part-image prefix is
// stored short; readers must use the same. The catalog is built beside OUT and
// renamed over it only when the build succeeded, so an existing catalog
// survives a failed build. Exit status 0 on success, 1 with the error text on
// standard error on failure, 2 for wrong arguments.

#include "Ostrande/CatalogHost.h"
#include "Ostrande/RebrickableDatabaseBuilder.h"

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

    std::filesystem::path building = output;
    building += ".building";
    const auto built = Ostrande::RebrickableDatabaseBuilder::build(csvFolder, building, host, printPhase);
    std::error_code error;
    if (!built) {
        std::filesystem::remove(building, error);
        std::cerr << "ostrande-build: " << built.error().description() << '\n';
        return 1;
    }
    std::filesystem::rename(building, output, error);
    if (error) {
        std::filesystem::remove(building, error);
        std::cerr << "ostrande-build: cannot move the catalog to " << output.string() << ": " << error.message()
                  << '\n';
        return 1;
    }
    std::printf("Catalog: %s\n", output.string().c_str());
    return 0;
}
