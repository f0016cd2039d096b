#pragma once
// Reading a file an operator named, whole, with a ceiling: a file larger than
// the command can use, or a device, pipe or folder that may never end, is
// refused with a reason before it can fill the memory.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace tempesta::files {

// Password files hold one line; a few kilobytes is already generous.
inline constexpr qint64 kPasswordFileMaxBytes = 4096;

// Nothing when `path` names a regular file (after links) of at most
// `maxBytes`; else the reason, ready for a message.
std::optional<QString> RegularFileProblem(const QString& path, qint64 maxBytes);

// The whole content of such a file; nothing, with the reason in `error`,
// otherwise. Never reads more than maxBytes + 1 bytes, so a file that grows
// while it is read is refused too.
std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxBytes, QString* error);

// A password file's secret: the bytes before the first line feed, without
// the carriage returns that end the line. Everything else on the line is
// kept as it is, spaces and all.
QByteArray PasswordLine(std::span<const uint8_t> fileBytes);

}  // namespace tempesta::files
