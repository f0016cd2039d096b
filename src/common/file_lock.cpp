#include "common/file_lock.h"

#include "common/wait.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tempesta {

namespace {
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
}  // namespace

FileLock::FileLock(const QString& path, uint32_t waitMs) : path_(path)
{
    if (tryOnce())
        return;
    if (state_ == State::Unavailable || waitMs == 0)
        return;
    const WaitResult r = waitUntil([this] { return tryOnce() || state_ == State::Unavailable; }, {waitMs, {}});
    if (r != WaitResult::Done && state_ != State::Held) {
        state_ = State::Busy;
        error_ = QStringLiteral("%1 is in use by another program").arg(path_);
    }
}

FileLock::~FileLock() { release(); }

void FileLock::release()
{
    if (fd_ >= 0)
        ::close(fd_);  // lets go of the lock with the descriptor
    fd_ = -1;
    if (state_ == State::Held)
        state_ = State::Unavailable;
}

void FileLock::removeIfCreatedEmpty()
{
    struct stat st {};
    if (held() && created_ && ::fstat(fd_, &st) == 0 && st.st_size == 0)
        ::unlink(QFile::encodeName(path_).constData());
    release();
}

bool FileLock::tryOnce()
{
    const QByteArray name = QFile::encodeName(path_);
    if (fd_ < 0) {
        // Created here only when missing, so that created() tells whether
        // this writer brought the file into being.
        fd_ = ::open(name.constData(), O_RDWR | O_APPEND | O_CLOEXEC);
        created_ = false;
        if (fd_ < 0 && errno == ENOENT) {
            fd_ = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            created_ = fd_ >= 0;
            if (fd_ < 0 && errno == EEXIST) {
                state_ = State::Busy;  // another writer made it first: the next try opens theirs
                return false;
            }
        }
        if (fd_ < 0) {
            state_ = State::Unavailable;
            error_ = QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        state_ = State::Busy;
        return false;
    }
    // The file may have been replaced or removed while this one waited.
    struct stat held {
    }, named{};
    if (::fstat(fd_, &held) == 0 && ::stat(name.constData(), &named) == 0 && sameFile(held, named)) {
        state_ = State::Held;
        error_.clear();
        return true;
    }
    ::close(fd_);
    fd_ = -1;
    state_ = State::Busy;
    return false;
}

}  // namespace tempesta
