#include "eventlog/log_storage.h"

#include "common/file_lock.h"
#include "common/logging.h"
#include "common/text.h"
#include "config/config_file.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace tempesta::eventlog {

std::string LastLogMarker(uint16_t index, uint32_t timeStamp)
{
    // The text takes 31 characters: CR LF and 29 for the marker itself, which is where
    // kMarkerMinFile comes from.
    char text[40];
    std::snprintf(text, sizeof text, "\r\n<<LAST LOG = %04X, %08X>>", unsigned(index), unsigned(timeStamp));
    return text;
}

QByteArray LastLine(const QByteArray& text)
{
    QByteArray body = text;
    if (body.endsWith('\n'))
        body.chop(1);
    if (body.endsWith('\r'))
        body.chop(1);
    const qsizetype lf = body.lastIndexOf('\n');
    QByteArray line = lf < 0 ? body : body.mid(lf + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

uint32_t MarkerResumeTime(const QByteArray& lastLine)
{
    const qsizetype at = lastLine.indexOf(QByteArray::fromRawData(kMarkerTag.data(), qsizetype(kMarkerTag.size())));
    if (at < 0)
        return 0;
    // "IIII, TTTTTTTT>>": the time stamp is the 7th to 14th character.
    const QByteArray after = lastLine.mid(at + qsizetype(kMarkerTag.size()), 16);
    // In "0012, 12345678>>" the index, comma and space fill characters 0-5, so this yields
    // "12345678".
    const QByteArray digits = after.mid(6, 8);
    // Any other character makes the field read as 0, which no marker holds.
    const uint32_t value = text::parseHex(std::string_view(digits.constData(), size_t(digits.size())));
    return value >= kMarkerTimeLow && value <= kMarkerTimeHigh ? value : 0;
}

uint32_t FileResumeTime(const QString& path)
{
    // The marker line is short; years of log before it need not be read.
    constexpr qint64 kTail = 65536;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = f.size();
    if (size <= 0 || !f.seek(std::max<qint64>(0, size - kTail)))
        return 0;
    return MarkerResumeTime(LastLine(f.read(std::min(size, kTail))));
}

std::optional<qint64> MarkerCutPosition(const QByteArray& tail, qint64 fileSize)
{
    if (fileSize < kMarkerMinFile)
        return std::nullopt;
    const qint64 window = fileSize >= kMarkerWindow ? kMarkerWindow : kMarkerMinFile;
    const QByteArray last = tail.right(qsizetype(std::min<qint64>(window, tail.size())));
    const qsizetype at = last.indexOf(QByteArray::fromRawData(kMarkerTag.data(), qsizetype(kMarkerTag.size())));
    if (at < 0)
        return std::nullopt;
    // With 1000 bytes and a marker ending the file, the tag is found at 8 in the 37-byte window,
    // giving 1000 - 37 + 8 = 971.
    return fileSize - last.size() + at;
}

bool CutOldMarker(QFile& file)
{
    const qint64 size = file.size();
    if (size < kMarkerMinFile)
        return true;
    const qint64 window = size >= kMarkerWindow ? kMarkerWindow : kMarkerMinFile;
    if (!file.seek(size - window))
        return false;
    const QByteArray tail = file.read(window);
    if (tail.size() != window)
        return false;
    const auto cut = MarkerCutPosition(tail, size);
    bool ok = true;
    if (cut)
        ok = file.resize(*cut);
    // The seek runs even after a failed resize, so the position is at the end either way, while
    // the result still reports the failure.
    return file.seek(file.size()) && ok;
}

void FileSink::append(std::string_view text)
{
    if (failed_ || text.empty())
        return;
    // Flushing after each piece brings a buffered write error out at the piece that caused it.
    const qint64 n = file_.write(text.data(), qint64(text.size()));
    if (n != qint64(text.size()) || !file_.flush()) {
        failed_ = true;
        error_ = file_.errorString();
        qCWarning(lcEventLog) << "log file write failed:" << error_;
    }
}

QByteArray LoadLogFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString SaveTargetName(const QString& chosen)
{
    const QFileInfo info(chosen);
    QString name = info.fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // The cut works on the file name alone, so dots in folder names stay.
    if (dot >= 0)
        name.truncate(dot);
    const QString folder = chosen.left(chosen.size() - info.fileName().size());
    return folder + name + QStringLiteral(".txt");
}

bool SaveLogCopy(const QString& shownFile, const QByteArray& viewText, const QString& target, QString* error)
{
    QByteArray data = viewText;
    // An existing file wins over the view text, and failing to open it is an error rather than a
    // reason to fall back.
    if (QFileInfo::exists(shownFile)) {
        QFile f(shownFile);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = f.errorString();
            return false;
        }
        data = f.readAll();
    }
    if (!config::replaceFileAtomically(target, data)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(target);
        return false;
    }
    return true;
}

bool ClearLogFile(const QString& path, QString* error)
{
    // A download or capture in another program would otherwise go on
    // appending to the file this one replaces, and its text would be lost.
    const FileLock lock(path, kFileLockWaitMs);
    if (!lock.held()) {
        if (error)
            *error = lock.errorText();
        return false;
    }
    if (!config::replaceFileAtomically(path, QByteArray())) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

}  // namespace tempesta::eventlog
