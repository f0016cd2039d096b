#pragma once
// An exclusive hold on one file across processes: an advisory flock on the
// file itself, for the site files that several programs append to or
// rewrite (the event log, the receive log). Every writer of such a file
// takes it, so two programs never interleave their pieces or undo each
// other's work; readers that only show the file need not.
//
// A writer may replace the file (a new file renamed over the path) while
// others wait on the old one: a lock taken on a file no longer at the path
// is let go and taken again on the new one, so every holder holds the file
// that the path names.
#include <QString>
#include <cstdint>

namespace tempesta {

// How long a writer waits for another program to let go: as long as the
// workspace's own lock waits.
inline constexpr uint32_t kFileLockWaitMs = 10000;

class FileLock {
public:
    enum class State {
        Held,
        Busy,         // another program held it for the whole wait
        Unavailable,  // the file cannot be opened or created
    };

    // Opens `path` for reading and appending (created when missing) and
    // waits up to `waitMs` (0: one try) for the lock; the event loop runs
    // while it waits.
    FileLock(const QString& path, uint32_t waitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // The locked file's descriptor (O_RDWR | O_APPEND), -1 unless held.
    int fd() const { return held() ? fd_ : -1; }
    // True when this lock created the file.
    bool created() const { return created_; }
    // Removes the file while it is still held, when this lock created it and
    // nothing was written: a writer that ended without writing leaves the
    // folder as it found it. Lets go of the lock.
    void removeIfCreatedEmpty();
    // Lets go early.
    void release();
    // Why the lock is not held, for a message.
    QString errorText() const { return error_; }

private:
    bool tryOnce();

    QString path_;
    int fd_ = -1;
    bool created_ = false;
    State state_ = State::Unavailable;
    QString error_;
};

}  // namespace tempesta
