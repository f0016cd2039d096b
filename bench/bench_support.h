#pragma once
// What the link benchmarks share: the summary that puts related results side
// by side once every benchmark has run, and the payload sizes they use.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tempesta::bench {

// One finished benchmark as the summary needs it.
struct Result {
    double realSeconds = 0;  // wall time per iteration
    double cpuSeconds = 0;   // the main thread's CPU time per iteration
    int64_t iterations = 0;
    std::map<std::string, double> counters;
};

// Results by function name, then by argument text ("256", "payload:64/chunk:4096").
using Results = std::map<std::string, std::map<std::string, Result>>;

// Prints the usual table and keeps every plain (non-aggregate) result.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override;
    const Results& results() const { return results_; }

private:
    Results results_;
};

// The summary lines, one section per benchmark family that ran.
void PrintSummary(const Results& results);

// ParseReply's payload sizes and chunk sizes (0: the whole stream at once).
inline constexpr std::array<int64_t, 3> kParsePayloads{0, 64, 1024};
inline constexpr std::array<int64_t, 3> kParseChunks{64, 4096, 0};

// The reply payload sizes of the exchange benchmarks.
inline constexpr std::array<int64_t, 3> kExchangePayloads{0, 256, 1024};
// Registers one case per size, named "payload:N".
inline void ExchangePayloads(benchmark::internal::Benchmark* b)
{
    b->ArgName("payload");
    for (const int64_t payload : kExchangePayloads)
        b->Arg(payload);
}

// A payload whose bytes are not all alike, so a checksum slip would show.
std::vector<uint8_t> PatternPayload(size_t size);

}  // namespace tempesta::bench
