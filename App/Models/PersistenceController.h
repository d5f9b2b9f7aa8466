#pragma once

#include <QString>

#include <memory>

namespace Kestrova {

class Container;
class StoreError;

// Holds the collection store: the container of the model "Kestrova" over the file "Kestrova.sqlite" in
// the application's folder (or over a memory store that writes nothing to disk). The container migrates
// an older store by itself, and its view context ("viewContext") merges the saves of background contexts
// automatically; background work takes Container::newBackgroundContext() or performBackgroundTask().
//
// A store that cannot be loaded is never deleted, replaced or rewritten, and the application does not go
// on without it: the failure is logged under "persistence", "Unresolved error <description>, <details>"
// goes to standard error and the process ends with status 1.
class PersistenceController
{
public:
    // The process-wide controller of the file store, loaded on first use (safe when several threads
    // get there at once); the application takes it at start.
    static PersistenceController &shared();

    explicit PersistenceController(bool inMemory = false);
    ~PersistenceController();
    PersistenceController(const PersistenceController &) = delete;
    PersistenceController &operator=(const PersistenceController &) = delete;

    Container &container() const { return *m_container; }

    // The path of the store file.
    static QString storePath();
    // Logs the failure ("Failed to load persistent stores: %1, %2"), prints the message and ends the process.
    [[noreturn]] static void stopAfterLoadFailure(const StoreError &error);

private:
    std::unique_ptr<Container> m_container;
};

} // namespace Kestrova
