#pragma once
// Downloading the unit's event log into the site's event log file, and
// erasing the log inside the unit. Newer firmware hands out ready entries,
// filtered by type and resumed after the last downloaded one; firmware 6.95
// and older hands out records that LogTranslator turns into text.
#include "common/file_lock.h"
#include "config/sections.h"
#include "link/device_link.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

namespace tempesta::eventlog {

struct LogFilter {
    uint16_t lowest = 0;
    uint16_t highest = 0;
    std::string_view item;     // the radio button's caption
    std::string_view heading;  // the download heading's line; empty for "All"

    bool active() const { return lowest != 0 || highest != 0; }
    bool matches(uint16_t type) const { return !active() || (type >= lowest && type <= highest); }
};

// The "Download Filters" radio group, index 0 "All".
inline constexpr std::array<LogFilter, 5> kLogFilters{{
    {0, 0, "All", ""},
    {60, 69, "All Alert Activity", "All Alert Activity Information"},
    {64, 69, "Alert RX/TX", "Receive and Transmit Alert Information Only"},
    {60, 62, "Alert Status", "Alert Playback Status Information Only"},
    {51, 57, "System Status", "System Activity Information Only"},
}};
// Index into kLogFilters; anything else is "All".
LogFilter FilterAt(int index);

namespace logtext {
inline constexpr char kWaitText[] = "... Wait a Moment ...\nDownloading the Encoder/Decoder Log";
inline constexpr char kFailedTitle[] = "Log Download Failed";
inline constexpr char kEntryFailed[] =
    "An error occurred while trying to download the log.\n"
    "If an alert is active download the log after the alert is finished.";
inline constexpr char kEntryLoopFailed[] = "An error occurred while trying to download the log";
inline constexpr char kRecordFailed[] = "An error occurred while trying to download the log.";
inline constexpr char kNoNewLogs[] = "There are no new logs available in the Encoder/Decoder Log";
inline constexpr char kNoNewLogsFiltered[] = " that match the requested log types";
inline constexpr char kOpenFailed[] = "Encountered an error when opening the log file - cannot open the log file.";
inline constexpr char kWriteFailed[] =
    "Encountered an error when writing the log file - the download was stopped.\n"
    "Check the free space and permissions of the Logs folder, then download again.";
inline constexpr char kWriteFailedTitle[] = "Log File Write Failed";
inline constexpr char kStoppedAnswering[] =
    "The Encoder/Decoder stopped answering: no good reply came for 2 minutes, so the download was stopped.\n"
    "The log entries stored before it stopped are kept in the log file.";
inline constexpr char kFileBusy[] =
    "The log file\n%1\nis in use by another Tempesta program (another download may be running).\n"
    "Download again when it has finished.";
inline constexpr char kEntryAborted[] = "Log Download Aborted by the User";
inline constexpr char kRecordAborted[] = "Log Download Aborted by the User.";
inline constexpr char kRecordAbortedTitle[] = "Log Download Aborted";
inline constexpr char kEraseTitle[] = "Warning - About to Delete the Internal Encoder/Decoder Log";
inline constexpr char kEraseWarning[] =
    "WARNING - Deleting the Encoder/Decoder Log will Remove All\n"
    "Log Entries from the Encoder/Decoder Non-Volatile Memory.\n"
    "Make Sure that the Log has been Downloaded and Saved Prior\n"
    "to Deleting the Log from the Encoder/Decoder Memory.";
inline constexpr char kEraseFailedTitle[] = "Erase Log Failed";
inline constexpr char kEraseFailed[] = "An error occurred while trying to erase the Encoder/Decoder log";
inline constexpr char kClearTitle[] = "Warning - About to Erase Log File";
inline constexpr char kClearWarning[] =
    "This Operation will clear all data\nfrom the Log file on the hard-drive.\nDo you want to continue?";
}  // namespace logtext

namespace loglimits {
// Newer firmware: version words above 6.95 hand out entries.
inline constexpr uint32_t kEntryFirmwareAbove = 0x0006005F;
inline constexpr int kMaxFailuresPerIndex = 100;
inline constexpr uint16_t kMaxEndIndex = 10920;
inline constexpr int kQueryExtraAttempts = 1;
// A unit that goes quiet ends the download this long after its last good
// reply, however few of the failures above that is: with the retries and the
// per-query limit, 100 failures alone could keep the wait window up for an hour.
inline constexpr uint32_t kSilenceLimitMs = 120000;
}  // namespace loglimits

struct LogDownloadResult {
    enum class Outcome {
        NotConnected,  // the connect step failed and said so
        NoNewLogs,     // the unit has nothing new; the file is unchanged
        Completed,     // every entry requested was stored (a marker closes it)
        Failed,        // a reply or the file failed; shown to the operator
        Aborted,       // ABORT; what was stored stays, without a marker
    };
    Outcome outcome = Outcome::NotConnected;
    QByteArray appended;     // what this download left at the end of the file
    QString message;         // the last message shown, if any
    int stored = 0;          // entries or records written
    int invalidRecords = 0;  // older firmware: records that could not be read
};

// DOWNLOAD. `image` holds the identity, refreshed here; `eventLogPath` is the
// site's event log file; `filterIndex` indexes kLogFilters (ignored by older
// firmware). The wait window, messages and ABORT go through the link's host.
// The download holds the event log file (FileLock) from before it reads the
// resume marker to its end, waiting up to `lockWaitMs` for another program's
// download; a file still held then fails the download with kFileBusy and is
// left as it was.
LogDownloadResult LogDownload(link::DeviceLink& link, config::ConfigImage& image, const QString& eventLogPath,
                              int filterIndex, uint32_t lockWaitMs = kFileLockWaitMs);

// The heading line of a download, built once so the file and the tests agree.
std::string DownloadHeading(const QString& now, const LogFilter& filter, uint32_t newEntries, uint32_t firmwareVersion,
                            uint32_t networkBoardVersion);

enum class EraseResult { Cancelled, NotConnected, LogonFailed, Failed, Erased };
// DELETE: asks first, then erases the log inside the unit under a session.
// `confirmed` skips the question (the command line's --yes).
EraseResult EraseUnitLog(link::DeviceLink& link, const QString& password, bool confirmed = false);

}  // namespace tempesta::eventlog
