// Event log rendering: the older firmware's records turned into the log
// file's text, the way a download of a full log does it. The goal is at least
// one million records per second on one core.
#include "bench_support.h"

#include "eventlog/log_record.h"
#include "eventlog/log_sink.h"
#include "eventlog/log_translator.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tempesta::bench {
namespace {

using namespace tempesta::eventlog;

// MakeLog pushes exactly this many records, and all three benchmarks multiply by it for their
// items figure, although their loops walk the log itself. The count and the generator have to
// change together.
constexpr int kRecordsPerLog = 100000;

// Headers as units log them: several counties, subdivisions, statewide
// codes, marine areas, local access events, a few with receiver noise.
constexpr const char* kHeaders[] = {
    "ZCZC-WXR-TOR-001003-001000+0030-0181715-KABC/NWS-",
    "ZCZC-WXR-SVR-048453-048491-048209-048021-048055+0100-0181930-KEWX/NWS-",
    "ZCZC-CIV-RWT-048453-048491+0015-0181715-WXYZ/FM-",
    "ZCZC-EAS-RMT-006000+0100-0181400-KLOS/FM -",
    "ZCZC-WXR-FFW-501003-801097-001101+0245-0190210-KMOB/NWS-",
    "ZCZC-WXR-SMW-057000-073000+0100-0181715-KABC/NWS-",
    "ZCZC-PEP-EAN-000000+0600-0181200-WHITEHSE-",
    "ZCZC-CIV-CAE-006037-006059-006065-006071-006111+0300-0181800-KTLA/TV -",
    "ZCZC-CIV-LA3-048453-048000+0015-0181715-WXYZ/FM-",
    "ZCZC-WXR-WSW-027053-027123-027037-027163-027139-027003+1200-0180600-KMSP/NWS-AB",
};

// A deterministic mix, mostly EAS messages with real headers.
std::vector<std::string> MakeLog()
{
    // The date has 17 characters and each zone below has 4, the three-letter ones padded with a
    // space, so every record opens with a head of 21 characters.
    static const std::string kHead = "01/18/08 17:15:00";
    static const std::string kOrigination = "01/18/08 17:15:00";
    static const std::string kExpiration = "01/18/08 17:45:00";
    static const char* const kZones[] = {"EST ", "CDT ", "AKST", "PDT "};

    std::vector<std::string> log;
    log.reserve(kRecordsPerLog);
    // The fixed seed makes every run render the same log, so results can be compared between runs.
    uint32_t seed = 12345;
    // Unsigned overflow wraps, as the generator needs. The low bits of such a sequence repeat
    // quickly, the lowest one simply alternating, so only the upper 16 bits are handed out, giving
    // 0 to 65535.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < kRecordsPerLog; ++i) {
        // The limits below are cumulative percentages: under 40 is 40 % of the records, 40 to 54
        // the next 15 %, 55 to 69 another 15 %. About 70 % therefore carry a header.
        const uint32_t kind = next() % 100;
        std::string r = kHead + kZones[next() % 4];
        // Drawn for every record, even for kinds that have no header. Drawing it only where it is
        // used would shift the later numbers and change the whole log.
        const char* header = kHeaders[next() % std::size(kHeaders)];
        if (kind < 40) {  // transmitted, by the user, automatic or forwarded
            static const char* const kSources[] = {"00", "09", "0A", "0C", "2F"};
            r += "000001"
                 "0000";
            r += kSources[next() % 5];
            r += "01" + kOrigination + kExpiration + header;
        } else if (kind < 55) {  // received on an audio channel
            // Adjacent literals join before the + applies, so this prefix is the single string
            // 00000200110300. With the 21-character head and two 17-character dates, the header
            // starts at offset 69.
            r += "000002"
                 "0011"
                 "03"
                 "00" +
                 kOrigination + kExpiration + header;
        } else if (kind < 70) {  // received over the network
            r += "200003"
                 "C0A80A05"
                 "0000"
                 "02"
                 "00" +
                 kOrigination + kExpiration + header;
        } else if (kind < 80) {
            // The literals join before the conditional chooses, so the result is either the whole
            // 10-character body or the whole 18-character one.
            r += (next() % 2) ? "010000"
                                "0001"
                              : "210000"
                                "0A000200"
                                "0200";
        } else if (kind < 88) {
            r += (next() % 2) ? "020000"
                                "030A"
                              : "230000"
                                "C0A80A05"
                                "0278";
        } else if (kind < 92) {
            r += "180000"
                 "0003"
                 "0E10"
                 "01/18/08 16:15:00"
                 "Jane Doe";
        } else if (kind < 94) {
            r += "1C0000"
                 "0002";
        } else if (kind < 95) {
            r += "1D0000"
                 "0305FF06";
        } else if (kind < 97) {
            r += "1F0000"
                 "070B"
                 "0A00A8C0"
                 "0B00A8C0";
        } else if (kind < 98) {
            r += "240000"
                 "C0A80A05"
                 "000C";
        } else {
            r += "250000"
                 "0500A8C0"
                 "0202"
                 "0011"
                 "Connection refused!";
        }
        log.push_back(std::move(r));
    }
    return log;
}

const std::vector<std::string>& Log()
{
    // Built on the first call and kept until exit. The benchmarks share it, and repeated runs of
    // one benchmark do not generate it again.
    static const std::vector<std::string> log = MakeLog();
    return log;
}

size_t InputBytes(const std::vector<std::string>& log)
{
    size_t n = 0;
    for (const std::string& r : log)
        n += r.size();
    return n;
}

// Parse and render, one translator for the whole log, as a download does.
void LogRenderRecords(benchmark::State& state)
{
    // Fetched ahead of the timed loop, so generating the log is not measured.
    const std::vector<std::string>& log = Log();
    StringSink sink;
    LogTranslator translator(&sink);
    size_t outputBytes = 0;
    for (auto _ : state) {
        // Emptied on each pass so that outputBytes is the size of one rendered log, which is later
        // multiplied by the iterations.
        sink.clear();
        for (const std::string& text : log) {
            const std::optional<LogRecord> record = ParseLogRecord(text);
            if (!record) {
                state.SkipWithError("a benchmark record did not parse");
                return;
            }
            translator.Render(*record);
        }
        outputBytes = sink.text().size();
        // Keeps the compiler from treating the rendered text as unused and dropping work.
        benchmark::DoNotOptimize(sink.text().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecordsPerLog);
    // The byte rate counts rendered output, not the record text read.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outputBytes));
    state.counters["out_MB"] = double(outputBytes) / 1e6;
    // Integer division: both averages are rounded down to whole bytes.
    state.SetLabel(std::to_string(InputBytes(log) / log.size()) + " B/record in, " +
                   std::to_string(outputBytes / log.size()) + " B/record out");
}

// Rendering alone, over records parsed beforehand.
void LogRenderParsed(benchmark::State& state)
{
    // Parsing happens before the loop, so the gap between this result and LogRenderRecords is
    // roughly the cost of parsing.
    std::vector<LogRecord> records;
    records.reserve(Log().size());
    for (const std::string& text : Log())
        records.push_back(*ParseLogRecord(text));
    StringSink sink;
    LogTranslator translator(&sink);
    size_t outputBytes = 0;
    for (auto _ : state) {
        sink.clear();
        for (const LogRecord& record : records)
            translator.Render(record);
        outputBytes = sink.text().size();
        benchmark::DoNotOptimize(sink.text().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecordsPerLog);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outputBytes));
}

// The convenience call, which sets up a translator per record.
void LogRenderRecordText(benchmark::State& state)
{
    const std::vector<std::string>& log = Log();
    StringSink sink;
    size_t outputBytes = 0;
    for (auto _ : state) {
        sink.clear();
        // The loop matches LogRenderRecords except for the call, so the difference shows what the
        // per-record setup costs.
        for (const std::string& text : log)
            RenderLogRecordText(text, sink);
        outputBytes = sink.text().size();
        benchmark::DoNotOptimize(sink.text().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecordsPerLog);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outputBytes));
}

// One iteration is a whole log, so the time shown is for 100000 records: the goal of a million per
// second means 100 ms or less.
BENCHMARK(LogRenderRecords)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(LogRenderParsed)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(LogRenderRecordText)->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tempesta::bench
