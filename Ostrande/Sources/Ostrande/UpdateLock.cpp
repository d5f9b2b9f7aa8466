/*
 * Holds an exclusive flock on the lock file beside a guarded path for as long as the object owns
 * the descriptor. tryAcquire opens or creates that file, wraps the descriptor at once, then tries
 * the lock without blocking. A moved-from object holds -1, which both the destructor and the
 * assignment skip.
 */
#include "Ostrande/UpdateLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Ostrande {

UpdateLock::UpdateLock(int descriptor)
    : m_descriptor(descriptor)
{
}

UpdateLock::UpdateLock(UpdateLock &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

UpdateLock &UpdateLock::operator=(UpdateLock &&other) noexcept
{
    if (this != &other) {
        // Closing the current descriptor releases its lock before this object takes over the other
        // one.
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

UpdateLock::~UpdateLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor); // releases the flock
}

std::filesystem::path UpdateLock::lockFilePath(const std::filesystem::path &guarded)
{
    std::filesystem::path path = guarded.lexically_normal();
    // "DIR/" normalizes to a path with no filename, so the lock becomes "DIR.lock" rather than
    // "DIR/.lock".
    if (!path.has_filename())
        path = path.parent_path(); // "DIR/" guards DIR
    path += ".lock";
    return path;
}

Result<UpdateLock> UpdateLock::tryAcquire(const std::filesystem::path &guarded)
{
    const std::filesystem::path path = lockFilePath(guarded);
    // O_CLOEXEC keeps child processes from inheriting the descriptor and holding the lock.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int error = errno;
        return Error::fileError("Cannot create the lock file " + path.string() + ": " + std::strerror(error));
    }
    // Wrapping the descriptor right away makes every failure return below close it.
    UpdateLock lock(descriptor);
    int result = 0;
    do
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        // EWOULDBLOCK means another descriptor holds the lock, even one opened in this same
        // process.
        if (error == EWOULDBLOCK)
            return Error::updateRunning(guarded.string());
        return Error::fileError("Cannot lock " + path.string() + ": " + std::strerror(error));
    }
    return lock;
}

} // namespace Ostrande
