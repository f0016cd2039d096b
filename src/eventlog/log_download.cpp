#include "eventlog/log_download.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/device_time.h"
#include "common/logging.h"
#include "common/text.h"
#include "common/version.h"
#include "config/main_config.h"
#include "eventlog/log_record.h"
#include "eventlog/log_storage.h"
#include "eventlog/log_translator.h"
#include "link/identity.h"
#include "link/session.h"

#include <QFile>

#include <optional>

namespace tempesta::eventlog {

namespace {

using link::OperatorHost;
namespace bi = config::board_info;
using Outcome = LogDownloadResult::Outcome;

// High byte first, the order the log queries carry their index in: 300 (0x012C) becomes 01 2C.
std::vector<uint8_t> Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }

QString NowText() { return unit_time::ShortDateLongTime(clock::nowUtc().toLocalTime(), QLocale()); }

// One press of DOWNLOAD: the file, the wait window and the link, put back on
// every path.
class DownloadRun {
public:
    DownloadRun(link::DeviceLink& link, const QString& path) : link_(link), host_(link.host()), path_(path) {}

    // Covers a path that leaves without calling finish() itself; after an explicit call it does
    // nothing.
    ~DownloadRun() { finish(); }

    // The common end, also when the download stopped early or failed.
    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        if (file_.isOpen()) {
            file_.close();
            if (startOffset_ >= 0) {
                QFile reread(path_);
                // Bounded by the size: a device file may never end.
                if (reread.open(QIODevice::ReadOnly) && reread.size() > startOffset_ && reread.seek(startOffset_))
                    result.appended = reread.read(reread.size() - startOffset_);
            }
        }
        // Let go only now: what was appended is read back before another
        // program may add to it. A file the lock had to create stays only
        // when something was written into it.
        if (lock_)
            lock_->removeIfCreatedEmpty();
        lock_.reset();
        if (link_.kind() == link::LinkKind::Tcp)
            link_.click_disconnect();
        host_.hideWaitProgress();
        host_.hideWait();
        if (started_)
            host_.setPagesEnabled(true);
    }
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    void start()
    {
        started_ = true;
        host_.setPagesEnabled(false);
        host_.showLogsPage();
    }

    void showWait()
    {
        // The real size is not known yet, so the bar shows 1 of 4 until setMaximum() gets the
        // unit's answer.
        host_.showWait(QString::fromLatin1(logtext::kWaitText), false);
        host_.showWaitProgress(4, 1, host_.debugPageVisible());
        host_.clearTerminal();
        maximum_ = 4;
        position_ = 1;
    }

    void setMaximum(int maximum)
    {
        // Only the scale changes; the position reached so far is kept, so the end may also grow in
        // mid-download.
        maximum_ = maximum;
        host_.setWaitProgress(maximum_, position_);
    }
    void moveTo(int position)
    {
        // Moves forward only and stays below the maximum: with a maximum of 10, moveTo(10) is
        // ignored and the bar rests where it was.
        if (position < maximum_ && position > position_) {
            position_ = position;
            host_.setWaitProgress(maximum_, position_);
        }
    }
    void step()
    {
        ++position_;
        host_.setWaitProgress(maximum_, position_);
    }

    void say(const QString& title, const QString& text, OperatorHost::Icon icon = OperatorHost::Icon::Information)
    {
        result.message = text;
        host_.message(title, text, OperatorHost::Buttons::Ok, icon);
    }
    // The last status's own text when it has one, else `fallback`.
    void fail(const char* title, const char* fallback)
    {
        say(QString::fromLatin1(title), link_.LastStatusTextOr(QString::fromLatin1(fallback)),
            OperatorHost::Icon::Error);
        result.outcome = Outcome::Failed;
    }

    // The event log file held against every other writer, before anything
    // (the resume marker included) is read from it.
    bool lockFile(uint32_t waitMs)
    {
        lock_.emplace(path_, waitMs);
        if (lock_->held())
            return true;
        qCWarning(lcEventLog) << "cannot hold" << path_ << lock_->errorText();
        if (lock_->state() == FileLock::State::Busy)
            say(QString::fromLatin1(logtext::kFailedTitle), QString::fromLatin1(logtext::kFileBusy).arg(path_),
                OperatorHost::Icon::Error);
        else
            say(QString(), QString::fromLatin1(logtext::kOpenFailed), OperatorHost::Icon::Error);
        result.outcome = Outcome::Failed;
        lock_.reset();
        return false;
    }

    bool openFile()
    {
        if (!lock_ ||
            !file_.open(lock_->fd(), QIODevice::ReadWrite | QIODevice::Append, QFileDevice::DontCloseHandle)) {
            qCWarning(lcEventLog) << "cannot open" << path_ << file_.errorString();
            say(QString(), QString::fromLatin1(logtext::kOpenFailed), OperatorHost::Icon::Error);
            result.outcome = Outcome::Failed;
            return false;
        }
        return true;
    }
    // Appending starts here: what lies beyond is this download's.
    void markStart() { startOffset_ = file_.size(); }

    // After each write: a failed write stops the download, said once.
    bool writeFailed()
    {
        // The sink's appends are not checked one by one; this is the one place where their failure
        // is noticed. A caller that gets true must return or stop, as the operator has already
        // been told.
        if (!sink_.failed())
            return false;
        say(QString::fromLatin1(logtext::kWriteFailedTitle), QString::fromLatin1(logtext::kWriteFailed),
            OperatorHost::Icon::Error);
        result.outcome = Outcome::Failed;
        return true;
    }

    // ABORT: said once, and the download ends without a marker.
    bool aborted(const char* title, const char* text)
    {
        if (!host_.takeAbortRequest())
            return false;
        say(QString::fromLatin1(title), QString::fromLatin1(text));
        result.outcome = LogDownloadResult::Outcome::Aborted;
        return true;
    }

    QFile& file() { return file_; }
    FileSink& sink() { return sink_; }
    int maximum() const { return maximum_; }

    LogDownloadResult result;

private:
    link::DeviceLink& link_;
    OperatorHost& host_;
    QString path_;
    std::optional<FileLock> lock_;
    QFile file_;
    // Must stay below file_: members are built in declaration order and the sink is built on the
    // file.
    FileSink sink_{file_};
    // -1 means that appending never began; 0 is a valid start, in an empty file.
    qint64 startOffset_ = -1;
    bool started_ = false;
    bool finished_ = false;
    int maximum_ = 0;
    int position_ = 0;
};

// Builds one of three payloads: nothing for the whole log, 4 bytes of resume time, or 10 bytes
// once a filter is set. Time 0, index 12 and filter 64 to 69 give 00 00 00 00, 00 0C, 00 40, 00
// 45. Without a filter the start index is not sent.
std::vector<uint8_t> SizeRequest(uint32_t resumeTime, uint16_t startIndex, const LogFilter& filter)
{
    if (!filter.active()) {
        if (resumeTime == 0)
            return {};
        std::vector<uint8_t> p(4);
        bytes::setBe32(std::span<uint8_t>(p), 0, resumeTime);
        return p;
    }
    std::vector<uint8_t> p(10);
    std::span<uint8_t> v(p);
    bytes::setBe32(v, 0, resumeTime);
    bytes::setBe16(v, 4, startIndex);
    bytes::setBe16(v, 6, filter.lowest);
    bytes::setBe16(v, 8, filter.highest);
    return p;
}

// The entry procedure's queries, bounded by the time since the unit last
// gave a good reply: near the end of that time a query's attempts are
// shortened to what is left, and once too little is left none is sent.
class EntryQueries {
public:
    explicit EntryQueries(link::DeviceLink& link) : link_(link), lastGood_(clock::stamp()) {}

    void goodReply() { lastGood_ = clock::stamp(); }
    // No good reply for so long that no further query could finish in time.
    bool silentTooLong() const { return !attemptLimit(); }

    std::vector<uint8_t> send(link::CommandId id, std::span<const uint8_t> payload)
    {
        const std::optional<int> limit = attemptLimit();
        if (!limit)
            return {};
        // Newer firmware takes its log queries as plain packets outside a session.
        return link_.Exchange(link::BuildPacket(id, payload, 0, 0), loglimits::kQueryExtraAttempts, *limit, 1);
    }

private:
    // The per-attempt limit that keeps every attempt inside the silence
    // limit; nothing when not even the shortest attempts fit.
    std::optional<int> attemptLimit() const
    {
        constexpr uint32_t kAttempts = 1 + loglimits::kQueryExtraAttempts;
        const uint32_t spent = clock::elapsedMs(lastGood_);
        if (spent >= loglimits::kSilenceLimitMs)
            return std::nullopt;
        const uint32_t perAttempt = (loglimits::kSilenceLimitMs - spent) / kAttempts;
        const bool tcp = link_.kind() == link::LinkKind::Tcp;
        // Below its minimum a TCP limit would be lengthened, not shortened.
        const uint32_t shortest = uint32_t(tcp ? link::limits::kMinTcpMs : link::limits::kMinSerialMs);
        if (perAttempt < shortest)
            return std::nullopt;
        const uint32_t usual = uint32_t(*link::EffectiveTimeLimitMs(0, link_.kind()));
        return int(std::min(usual, perAttempt));
    }

    link::DeviceLink& link_;
    uint32_t lastGood_;
};

void EntryProcedure(link::DeviceLink& link, DownloadRun& run, const LogFilter& filter, uint32_t firmware,
                    uint32_t boardVersion, const QString& path)
{
    // Read under the download's hold on the file: a download that ran
    // meanwhile has left its marker here by now.
    const uint32_t resume = FileResumeTime(path);
    EntryQueries queries(link);
    const std::vector<uint8_t> size = queries.send(link::cmd::kQueryLogSize, SizeRequest(resume, 0, filter));
    if (size.size() < 4) {
        run.fail(logtext::kFailedTitle, logtext::kEntryFailed);
        return;
    }
    queries.goodReply();
    uint32_t end = bytes::be16(size, 0);
    uint32_t first = 1;
    if ((resume != 0 || filter.active()) && size.size() >= 8 && end >= 1)
        first = bytes::be16(size, 6);
    if (first == 0)
        first = 1;
    if (end == 0 || first >= end) {
        QString text = QString::fromLatin1(logtext::kNoNewLogs);
        if (filter.active())
            text += QString::fromLatin1(logtext::kNoNewLogsFiltered);
        run.say(QString(), text);
        run.result.outcome = Outcome::NoNewLogs;
        return;
    }

    run.setMaximum(int(end));
    if (!run.openFile())
        return;
    if (!CutOldMarker(run.file())) {
        run.say(QString::fromLatin1(logtext::kWriteFailedTitle), QString::fromLatin1(logtext::kWriteFailed),
                OperatorHost::Icon::Error);
        run.result.outcome = Outcome::Failed;
        return;
    }
    run.markStart();

    // The heading waits for the first answer: when the unit points back at
    // the entry stored last time, that entry is not new and is not counted.
    bool headingWritten = false;
    auto writeHeading = [&](uint32_t newEntries) {
        headingWritten = true;
        run.sink().append(DownloadHeading(NowText(), filter, newEntries, firmware, boardVersion));
        return !run.writeFailed();
    };

    uint32_t index = first;
    uint32_t lastTime = 0;
    bool resumePending = resume != 0;
    bool skippedStored = false;
    int failures = 0;
    bool stopped = false;  // failed or aborted: no marker
    while (index < end) {
        const std::vector<uint8_t> reply = queries.send(link::cmd::kQueryEvt, Be16(uint16_t(index)));
        const std::optional<LogEntry> entry = ParseLogEntry(reply);
        if (!entry) {
            if (queries.silentTooLong()) {
                if (!headingWritten && !writeHeading(end - first)) {
                    stopped = true;
                    break;
                }
                run.say(QString::fromLatin1(logtext::kFailedTitle), QString::fromLatin1(logtext::kStoppedAnswering),
                        OperatorHost::Icon::Error);
                run.result.outcome = Outcome::Failed;
                stopped = true;
                break;
            }
            // The same index is asked again: an entry the unit failed to hand
            // out once is not given up.
            if (++failures >= loglimits::kMaxFailuresPerIndex) {
                if (!headingWritten && !writeHeading(end - first)) {
                    stopped = true;
                    break;
                }
                run.fail(logtext::kFailedTitle, logtext::kEntryLoopFailed);
                stopped = true;
                break;
            }
            if (run.aborted("", logtext::kEntryAborted)) {
                stopped = true;
                break;
            }
            continue;
        }
        failures = 0;
        queries.goodReply();
        ++index;
        lastTime = entry->timeStamp;
        const bool alreadyStored = resumePending && entry->timeStamp == resume;
        resumePending = false;
        if (alreadyStored) {
            skippedStored = true;
            if (run.aborted("", logtext::kEntryAborted)) {
                stopped = true;
                break;
            }
            continue;
        }
        if (!headingWritten && !writeHeading(end - first - (skippedStored ? 1 : 0))) {
            stopped = true;
            break;
        }
        if (filter.matches(entry->type)) {
            run.sink().append(kRecordSeparator);
            run.sink().append(entry->text);
            if (run.writeFailed()) {
                stopped = true;
                break;
            }
            ++run.result.stored;
        }
        run.moveTo(int(index));
        if (run.aborted("", logtext::kEntryAborted)) {
            stopped = true;
            break;
        }
        if (filter.active()) {
            const std::vector<uint8_t> next =
                queries.send(link::cmd::kQueryLogSize, SizeRequest(0, uint16_t(index), filter));
            if (next.size() >= 8) {
                queries.goodReply();
                const uint32_t reported = bytes::be16(next, 0);
                if (reported >= 1 && reported <= loglimits::kMaxEndIndex) {
                    if (reported < end)
                        break;
                    if (reported > end) {
                        end = reported;
                        run.setMaximum(int(end));
                    }
                }
                const uint32_t nextFirst = bytes::be16(next, 6);
                if (nextFirst > index)
                    index = nextFirst;
            }
        }
    }
    if (stopped)
        return;
    // The unit pointed back at the entry stored last time and had nothing
    // after it: no heading for an empty download, and the marker goes back.
    const bool nothingNew = !headingWritten && skippedStored;
    if (!headingWritten && !nothingNew && !writeHeading(end - first))
        return;
    if (index > 1 && end > 1 && lastTime > kMarkerTimeLow) {
        std::string marker = LastLogMarker(uint16_t(index - 1), lastTime);
        // Cutting the old marker kept the line break before it: put it back as it was.
        if (nothingNew)
            marker.erase(0, kCrLf.size());
        run.sink().append(marker);
        if (run.writeFailed())
            return;
    }
    if (nothingNew) {
        run.say(QString(), QString::fromLatin1(logtext::kNoNewLogs) +
                               (filter.active() ? QString::fromLatin1(logtext::kNoNewLogsFiltered) : QString()));
        run.result.outcome = Outcome::NoNewLogs;
        return;
    }
    run.result.outcome = Outcome::Completed;
}

void RecordProcedure(link::DeviceLink& link, DownloadRun& run)
{
    // Older firmware accepts status 0 on its legacy text frames.
    const int32_t least = link.packetForm() ? 1 : 0;
    const std::vector<uint8_t> size =
        link.Exchange(link.BuildCommand(link::cmd::kQueryLogSize), loglimits::kQueryExtraAttempts, 0, least);
    if (size.size() < 4) {
        run.fail(logtext::kFailedTitle, logtext::kRecordFailed);
        return;
    }
    const uint32_t count = bytes::be16(size, 0);
    run.setMaximum(int(count));
    if (!run.openFile())
        return;
    run.markStart();
    std::string heading(kRecordSeparator);
    heading += ' ';
    heading += NowText().toStdString();
    heading += " Download Encoder/Decoder Log, " + std::to_string(count) + " Records\r\n";
    run.sink().append(heading);
    if (run.writeFailed())
        return;

    LogTranslator translator(&run.sink());
    bool lastInvalid = false;
    bool twoInvalid = false;
    for (uint32_t number = 1; number <= count; ++number) {
        const std::vector<uint8_t> reply =
            link.Exchange(link.BuildCommand(link::cmd::kQueryLogRecords, Be16(uint16_t(number))),
                          loglimits::kQueryExtraAttempts, 0, least);
        const std::optional<LogRecord> record = ParseLogRecord(CleanRecordPayload(reply));
        const bool valid = record.has_value();
        if (valid)
            translator.Render(*record);
        run.step();
        if (run.writeFailed())
            return;
        if (run.aborted(logtext::kRecordAbortedTitle, logtext::kRecordAborted))
            return;
        if (valid) {
            ++run.result.stored;
            lastInvalid = false;
            continue;
        }
        ++run.result.invalidRecords;
        qCInfo(lcEventLog) << "invalid log record" << number;
        if (lastInvalid) {
            twoInvalid = true;
            break;
        }
        lastInvalid = true;
    }
    if (twoInvalid || lastInvalid) {
        run.fail(logtext::kFailedTitle, logtext::kRecordFailed);
        return;
    }
    run.result.outcome = Outcome::Completed;
}

}  // namespace

LogFilter FilterAt(int index)
{
    return index >= 0 && index < int(kLogFilters.size()) ? kLogFilters[size_t(index)] : kLogFilters[0];
}

std::string DownloadHeading(const QString& now, const LogFilter& filter, uint32_t newEntries, uint32_t firmwareVersion,
                            uint32_t networkBoardVersion)
{
    std::string h(kRecordSeparator);
    h += now.toStdString();
    h += " Download Encoder/Decoder Log";
    if (filter.active()) {
        h += "\r\n";
        h += filter.heading;
        h += "\r\n";
    } else {
        h += ", " + std::to_string(newEntries) + " Records\r\n";
    }
    h += "Configuration Software Version ";
    h += kToolVersionText;
    h += "\r\nEAS Encoder/Decoder Firmware Version " + text::versionText(firmwareVersion) + "\r\n";
    if (networkBoardVersion != 0)
        h += "Linkbay Firmware Version " + text::versionText(networkBoardVersion) + "\r\n";
    return h;
}

LogDownloadResult LogDownload(link::DeviceLink& link, config::ConfigImage& image, const QString& eventLogPath,
                              int filterIndex, uint32_t lockWaitMs)
{
    link.ConnectClick();
    if (!link.connected())
        return {};
    DownloadRun run(link, eventLogPath);
    run.start();
    const bool identified = link::ReadIdentity(link, image, false);
    run.showWait();
    if (!identified) {
        // Without the firmware version the procedure cannot be chosen; a
        // guess would send one generation's queries to the other.
        run.fail(logtext::kFailedTitle, logtext::kRecordFailed);
        run.finish();
        return run.result;
    }
    if (!run.lockFile(lockWaitMs)) {
        run.finish();
        return run.result;
    }
    const std::span<const uint8_t> board = image.record(config::Section::BoardInfo);
    const uint32_t firmware = bytes::le32(board, bi::kApplicationVersion);
    if (firmware > loglimits::kEntryFirmwareAbove)
        EntryProcedure(link, run, FilterAt(filterIndex), firmware, bytes::le32(board, bi::kNetworkBoardVersion),
                       eventLogPath);
    else
        RecordProcedure(link, run);
    run.finish();
    return run.result;
}

EraseResult EraseUnitLog(link::DeviceLink& link, const QString& password, bool confirmed)
{
    if (!confirmed) {
        const auto answer =
            link.host().message(QString::fromLatin1(logtext::kEraseTitle), QString::fromLatin1(logtext::kEraseWarning),
                                OperatorHost::Buttons::OkCancel, OperatorHost::Icon::Warning);
        if (answer != OperatorHost::Answer::Ok)
            return EraseResult::Cancelled;
    }
    link::SessionOperation op;
    op.failureTitle = QString::fromLatin1(logtext::kEraseFailedTitle);
    op.fallbackMessage = QString::fromLatin1(logtext::kEraseFailed);
    const link::SessionResult r = link::RunSession(
        link, password, op, [](link::Session& s) { return !s.Send(link::cmd::kEraseLog, {}, 0, 0, 1).empty(); });
    switch (r) {
    case link::SessionResult::NotConnected:
        return EraseResult::NotConnected;
    case link::SessionResult::LogonFailed:
        return EraseResult::LogonFailed;
    case link::SessionResult::Failed:
        return EraseResult::Failed;
    case link::SessionResult::Succeeded:
        return EraseResult::Erased;
    }
    return EraseResult::Failed;
}

}  // namespace tempesta::eventlog
