#pragma once
// Turns the older firmware's log records into the English lines of the
// site's event log file. Each record starts with kRecordSeparator; each line
// ends with CR LF and goes to the sink the moment it is complete, so a file
// sink keeps every finished line even if a later one fails.
#include "eventlog/eas_translation.h"
#include "eventlog/log_record.h"
#include "eventlog/log_sink.h"

#include <string>
#include <string_view>

namespace tempesta::eventlog {

class LogTranslator {
public:
    // Without a sink (nullptr) every render does nothing.
    explicit LogTranslator(LogSink* sink) : sink_(sink) {}

    // Types 0 and 32.
    void RenderEasMessage(const LogRecordHeader& header, const EasMessageRecord& record);
    // Types 1 and 33.
    void RenderEom(const LogRecordHeader& header, const EomRecord& record);
    // Types 2-5, 34 and 35; the header's type picks the wording.
    void RenderAudio(const LogRecordHeader& header, const AudioRecord& record);
    // Types 24 (started) and 25 (ended).
    void RenderPhoneSession(const LogRecordHeader& header, const PhoneSessionRecord& record);
    // Type 26.
    void RenderAbortedAudio(const LogRecordHeader& header);
    // Type 28.
    void RenderUnitStarted(const LogRecordHeader& header, const UnitStartedRecord& record);
    // Type 29.
    void RenderFirmwareUpgrade(const LogRecordHeader& header, const FirmwareUpgradeRecord& record);
    // Type 31. Writes nothing at all for the statuses the log leaves out
    // (first status 0, 1, 4 or above 20).
    void RenderDigitalController(const LogRecordHeader& header, const DigitalControllerRecord& record);
    // Type 36.
    void RenderMessageExpired(const LogRecordHeader& header, const MessageExpiredRecord& record);
    // Types 37 and 38.
    void RenderOverlayResult(const LogRecordHeader& header, const OverlayResultRecord& record);

    // The renderer of the record's family.
    void Render(const LogRecord& record);

private:
    void beginRecord() { sink_->append(kRecordSeparator); }
    // Starts line_ with the date-time, one space and the zone.
    void startFirstLine(const LogRecordHeader& header);
    void startLine(std::string_view text) { line_.assign(text); }
    // Ends line_ with CR LF and hands it to the sink.
    void endLine();

    void appendNumber(uint32_t value);
    void appendLastDigit(uint32_t value) { line_ += char('0' + value % 10); }
    void appendTwoDigits(uint32_t value);
    void appendAddress(Ipv4 address);

    LogSink* sink_;
    std::string line_;
    EasTranslation translation_;
};

// Parses one record's text and renders it. An invalid record writes nothing
// and gives false; a valid record gives true even when its type writes
// nothing (type 31 with a status the log leaves out).
bool RenderLogRecordText(std::string_view text, LogSink& sink);

}  // namespace tempesta::eventlog
