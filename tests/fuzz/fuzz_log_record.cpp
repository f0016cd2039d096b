// The event log as a unit delivers it. The first byte picks the format: even,
// a newer unit's "EVTQRY|" entry; odd, an older unit's "ELOGQRY|" reply
// payload, cleaned, parsed and rendered to text the way the download does.
#include "eventlog/log_record.h"
#include "eventlog/log_sink.h"
#include "eventlog/log_translator.h"
#include "fuzz_support.h"

#include <string_view>
#include <vector>

using namespace tempesta::eventlog;

FUZZ_INITIALIZE_QUIET_QT

namespace {

void entry(std::span<const uint8_t> payload)
{
    const std::optional<LogEntry> e = ParseLogEntry(payload);
    if (!e)
        return;
    FUZZ_REQUIRE(payload.size() > 11);
    FUZZ_REQUIRE(e->length >= 8 && e->length <= payload.size());
    FUZZ_REQUIRE(e->text.size() <= size_t(e->length) - 8);
    FUZZ_REQUIRE(e->text.empty() || e->text.back() != '\0');
}

void record(std::span<const uint8_t> payload)
{
    const std::string cleaned = CleanRecordPayload(payload);
    FUZZ_REQUIRE(cleaned.size() <= payload.size());
    FUZZ_REQUIRE(cleaned.empty() || cleaned.back() != '\0');

    // A std::string has spare capacity behind its end; an exact-size copy
    // lets the sanitizers see any read past the record.
    const std::vector<char> exact(cleaned.begin(), cleaned.end());
    const std::string_view text(exact.data(), exact.size());

    StringSink sink;
    const bool valid = RenderLogRecordText(text, sink);
    FUZZ_REQUIRE(valid == ParseLogRecord(text).has_value());
    FUZZ_REQUIRE(valid || sink.text().empty());
    const std::string& out = sink.text();
    if (out.empty())
        return;
    FUZZ_REQUIRE(std::string_view(out).substr(0, kRecordSeparator.size()) == kRecordSeparator);
    FUZZ_REQUIRE(out.size() > kRecordSeparator.size());
    FUZZ_REQUIRE(std::string_view(out).substr(out.size() - kCrLf.size()) == kCrLf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const uint8_t mode = in.u8();
    if (mode % 2 == 0)
        entry(in.rest());
    else
        record(in.rest());
    return 0;
}
