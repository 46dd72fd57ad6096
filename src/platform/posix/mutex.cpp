#include "platform/mutex.h"

#include "platform/system.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <set>

namespace {

// The lock files this process holds. A record lock belongs to the process, not to a descriptor:
// a second lock by the same process would succeed, and closing any descriptor of the file would
// drop the lock. So a name already held here is refused without opening its file again.
std::set<std::string>& heldHere()
{
    static std::set<std::string> held;
    return held;
}

}  // namespace

std::string NamedMutex::lockFolder()
{
    const std::string runtime = environmentValue("XDG_RUNTIME_DIR");
    return runtime.empty() ? "/tmp" : runtime;
}

NamedMutex::NamedMutex(const std::string& name) : path_(lockFolder() + "/" + name + ".lock")
{
    if (heldHere().count(path_)) {
        lastError_ = kErrorAlreadyExists;
        return;
    }
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // Without a lock file nothing can be owned; the caller only tests for "already exists".
        lastError_ = errno;
        return;
    }
    // A record lock (not flock, not an open-file-description lock): it belongs to this process
    // alone, so a child forked while it is held (the error box's, for one) never holds it, and
    // it goes when this process goes, however it ends.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd_, F_SETLK, &lock) != 0) {
        lastError_ = (errno == EACCES || errno == EAGAIN) ? kErrorAlreadyExists : errno;
        close(fd_);
        fd_ = -1;
        return;
    }
    heldHere().insert(path_);
}

NamedMutex::~NamedMutex()
{
    if (fd_ < 0) return;
    close(fd_);   // the kernel drops the lock with the descriptor
    heldHere().erase(path_);
}
