#pragma once
// The unit's event log: what newer firmware hands out as entries (type, time
// stamp, ready text) and what older firmware hands out as position-coded
// records. One list serves both; an entry without a record text answers the
// older query with an error, which is how tests make invalid records.
#include "sim_dispatch.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tempesta::sim {

struct LogEntrySeed {
    uint16_t type = 0;   // newer firmware's entry type (60-69 alerts, 51-57 system)
    uint32_t time = 0;   // unit seconds since 2000-01-01 UTC
    std::string text;    // the entry's text as the unit writes it
    std::string record;  // the older form of the same event; empty: none
};

// A JSON list of objects {"type": N, "time": SECONDS or "ISO-8601", "text": "...",
// "record": "..."}; every field optional. Nothing on error (with the reason).
std::optional<std::vector<LogEntrySeed>> ParseLogSeed(const QByteArray& json, QString* error = nullptr);

// A few days of varied activity ending shortly before `now`, for the demo.
std::vector<LogEntrySeed> DemoEventLog(uint32_t now);

// The self-test entry a unit adds on its own, for a log that grows.
LogEntrySeed PeriodicStatusEntry(uint32_t now);

class EventLogModel {
public:
    static constexpr uint16_t kMaxEndIndex = 10920;

    std::vector<LogEntrySeed>& entries() { return entries_; }
    const std::vector<LogEntrySeed>& entries() const { return entries_; }
    void erase()
    {
        entries_.clear();
        ++erasures_;
    }
    int erasures() const { return erasures_; }

    // Size reply of newer firmware: end index (count + 1), four unused bytes,
    // then the first index to fetch for the resume time, start index and type
    // filter of the request (any of them may be missing).
    std::vector<uint8_t> SizeReply(std::span<const uint8_t> request) const;
    // Older firmware: the record count.
    std::vector<uint8_t> RecordCountReply() const;
    // Entry `index` (1-based) in the newer form, or nothing.
    std::optional<std::vector<uint8_t>> EntryReply(uint32_t index) const;
    // Record `number` (1-based) in the older form, or nothing.
    std::optional<std::vector<uint8_t>> RecordReply(uint32_t number) const;

private:
    std::vector<LogEntrySeed> entries_;
    int erasures_ = 0;
};

namespace detail {

// The log queries and the erase, answered from the model in the form of the
// unit's generation.
class EventLogCommands final : public Feature {
public:
    EventLogCommands(EventLogModel& log, const Options& options) : log_(log), opt_(options) {}
    void addRows(HandlerTable& table) override;

private:
    EventLogModel& log_;
    const Options& opt_;
};

}  // namespace detail

}  // namespace tempesta::sim
