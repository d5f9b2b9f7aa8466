#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

// What the benchmarks over the real catalogue share. Messages go to stderr, prefixed with the benchmark's name.
namespace KestrovaBench {

// The folder of the catalogue dumps: KESTROVA_DATA_DIR, else shared/data/rebrickable in a folder above the
// working folder or the executable; none when absent.
std::optional<std::filesystem::path> dataFolder(const char *argv0);

// Builds a catalog file from the dumps with the downloader's gunzip and the database builder, in `work`.
bool buildCatalog(const char *name, const std::filesystem::path &data, const std::filesystem::path &work,
    const std::filesystem::path &catalog);

struct Inventory
{
    QString setNumber;
    long long lines = 0;
};

// The sets with the most lines in their newest inventory version, most first.
std::vector<Inventory> largestInventories(const std::filesystem::path &catalog, int count);

// Adds sets "<prefix>-<n>-1" whose inventory is the first n distinct (part, colour) pairs of the catalogue,
// one piece each, in the order of `sizes`. Empty when they cannot be written.
std::vector<Inventory> addSyntheticInventories(
    const char *name, const std::filesystem::path &catalog, const std::string &prefix, const std::vector<int> &sizes);

} // namespace KestrovaBench
