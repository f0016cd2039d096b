#pragma once
// The site's event log file: the marker that lets the next download resume,
// appending with failures noticed, and what the Logs page does to the shown
// file (load, save a copy, clear).
#include "eventlog/log_sink.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>

namespace tempesta::eventlog {

inline constexpr std::string_view kMarkerTag = "<<LAST LOG = ";
// Time stamps outside these bounds are not a unit's: no marker.
inline constexpr uint32_t kMarkerTimeLow = 144392400;
inline constexpr uint32_t kMarkerTimeHigh = 1577941199;
// How far from the end of the file a marker is looked for.
inline constexpr qint64 kMarkerWindow = 37;
inline constexpr qint64 kMarkerMinFile = 29;

// CR LF "<<LAST LOG = IIII, TTTTTTTT>>": the last requested index and the last
// received time stamp, upper-case hexadecimal.
std::string LastLogMarker(uint16_t index, uint32_t timeStamp);

// The last line of a log text (a final line break ends the last line, it
// does not start an empty one).
QByteArray LastLine(const QByteArray& text);
// The resume time a last line carries: the 8 digits after "<<LAST LOG = IIII, ",
// read as hexadecimal (any other character reads 0); 0 when the line has no
// marker or the value is outside the bounds above.
uint32_t MarkerResumeTime(const QByteArray& lastLine);
// The same for the file's last line; 0 when the file is missing or unreadable.
uint32_t FileResumeTime(const QString& path);

// Where an old marker starts in the file's tail (the CR LF before it stays),
// or nothing. Looks at the last 37 bytes, the last 29 for files of 29-36
// bytes, nothing for shorter ones.
std::optional<qint64> MarkerCutPosition(const QByteArray& tail, qint64 fileSize);
// Reads the tail of an open file and cuts an old marker off. False when the
// file could not be read or cut.
bool CutOldMarker(QFile& file);

// Appends to an open file, one piece at a time. After the first failed write
// it writes nothing more and `failed()` tells; a full disk never passes for
// a good download.
class FileSink final : public LogSink {
public:
    explicit FileSink(QFile& file) : file_(file) {}
    void append(std::string_view text) override;
    bool failed() const { return failed_; }
    QString error() const { return error_; }

private:
    QFile& file_;
    bool failed_ = false;
    QString error_;
};

// The shown file's text; empty when it does not exist.
QByteArray LoadLogFile(const QString& path);
// SAVE: the chosen name with its own name cut at its first "." and ".txt"
// added ("/logs.d/site.2026.txt" -> "/logs.d/site.txt").
QString SaveTargetName(const QString& chosen);
// Copies the shown file to `target`, overwriting, or writes `viewText` there
// when the shown file does not exist. Replaces the target in one step.
bool SaveLogCopy(const QString& shownFile, const QByteArray& viewText, const QString& target, QString* error);
// CLEAR: the shown file becomes empty. False when it could not be written.
bool ClearLogFile(const QString& path, QString* error);

}  // namespace tempesta::eventlog
