#include "common/file_read.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tempesta::files {

namespace {

QString systemError(const QString& path)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

std::optional<QString> statProblem(const QString& path, const struct stat& st, qint64 maxBytes)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1: is a folder, not a file").arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1: not a regular file (a device or pipe is not read)").arg(path);
    if (st.st_size > maxBytes)
        return QStringLiteral("%1: too large (%2 bytes; at most %3 are read)")
            .arg(path)
            .arg(qint64(st.st_size))
            .arg(maxBytes);
    return std::nullopt;
}

}  // namespace

std::optional<QString> RegularFileProblem(const QString& path, qint64 maxBytes)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return systemError(path);
    return statProblem(path, st, maxBytes);
}

std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxBytes, QString* error)
{
    auto refuse = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Non-blocking: opening a pipe without a writer would wait for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refuse(systemError(path));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const QString why = systemError(path);
        ::close(fd);
        return refuse(why);
    }
    if (const auto problem = statProblem(path, st, maxBytes)) {
        ::close(fd);
        return refuse(*problem);
    }
    QByteArray data;
    data.resize(qsizetype(std::min<qint64>(maxBytes + 1, std::max<qint64>(st.st_size + 1, 1))));
    qint64 got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > maxBytes)
                break;
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, got * 2 + 1)));
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const QString why = systemError(path);
            ::close(fd);
            return refuse(why);
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes)
        return refuse(QStringLiteral("%1: too large (it grew while it was read; at most %2 bytes are read)")
                          .arg(path)
                          .arg(maxBytes));
    data.resize(qsizetype(got));
    return data;
}

QByteArray PasswordLine(std::span<const uint8_t> fileBytes)
{
    size_t end = 0;
    while (end < fileBytes.size() && fileBytes[end] != '\n')
        ++end;
    while (end > 0 && fileBytes[end - 1] == '\r')
        --end;
    return QByteArray(reinterpret_cast<const char*>(fileBytes.data()), qsizetype(end));
}

}  // namespace tempesta::files
