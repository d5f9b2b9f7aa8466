#pragma once

#include "Ostrande/Result.h"

#include <filesystem>

namespace Ostrande {

// Guards a catalog folder or file against two updates at once (two
// application instances, or an instance and a tool): whoever updates
// `<guarded>` holds the lock file `<guarded>.lock` beside it. The lock is an
// advisory flock(2) on that file, so it ends with its holder, also when the
// process is killed; the empty lock file itself stays.
//
// Move-only; the lock is released when the object goes. Two objects for the
// same path exclude each other also within one process.
class UpdateLock
{
public:
    // Takes the lock without waiting. updateRunning naming `guarded` when
    // another holder has it; fileError when the lock file cannot be made.
    static Result<UpdateLock> tryAcquire(const std::filesystem::path &guarded);

    UpdateLock(UpdateLock &&other) noexcept;
    UpdateLock &operator=(UpdateLock &&other) noexcept;
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;
    ~UpdateLock();

    // The lock file of a guarded path.
    static std::filesystem::path lockFilePath(const std::filesystem::path &guarded);

private:
    explicit UpdateLock(int descriptor);

    int m_descriptor = -1;
};

} // namespace Ostrande
