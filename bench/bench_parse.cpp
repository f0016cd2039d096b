// ReplyParser throughput: a stream of back-to-back replies, fed the way a
// link receives bytes (in chunks of one size), drained after every chunk.
#include "bench_support.h"

#include "link/coms.h"

#include <algorithm>
#include <string>

namespace tempesta::bench {
namespace {

using namespace tempesta::link;

constexpr int kPacketsInStream = 1000;
constexpr uint32_t kSequence = 0x1234;

void ParseReply(benchmark::State& state)
{
    const auto payloadSize = size_t(state.range(0));
    const auto chunkArg = size_t(state.range(1));

    const std::vector<uint8_t> payload = PatternPayload(payloadSize);
    const std::vector<uint8_t> one = BuildReplyPacket(kSequence, 1, payload);
    std::vector<uint8_t> stream;
    stream.reserve(one.size() * kPacketsInStream);
    for (int i = 0; i < kPacketsInStream; ++i)
        stream.insert(stream.end(), one.begin(), one.end());
    const size_t chunk = chunkArg == 0 ? stream.size() : chunkArg;
    const std::span<const uint8_t> all(stream);

    ReplyParser parser(kSequence);
    int64_t found = 0;
    for (auto _ : state) {
        parser.Reset(kSequence);
        int got = 0;
        for (size_t at = 0; at < all.size(); at += chunk) {
            auto reply = link::ParseReply(parser, all.subspan(at, std::min(chunk, all.size() - at)));
            while (reply) {
                ++got;
                benchmark::DoNotOptimize(reply->Bytes().data());
                reply = parser.Next();
            }
        }
        found += got;
        if (got != kPacketsInStream) {
            state.SkipWithError(
                ("parsed " + std::to_string(got) + " of " + std::to_string(kPacketsInStream) + " replies").c_str());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.SetItemsProcessed(found);
    state.SetLabel(std::to_string(one.size()) + " B/packet");
}

// payload 0 / 64 / 1024 bytes; chunks of 64 bytes (a serial read), 4096
// (a socket read) and the whole stream in one piece (0).
void ParseCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"payload", "chunk"});
    for (const int64_t payload : kParsePayloads)
        for (const int64_t chunk : kParseChunks)
            b->Args({payload, chunk});
}

BENCHMARK(ParseReply)->Apply(ParseCases)->MinTime(0.2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tempesta::bench
