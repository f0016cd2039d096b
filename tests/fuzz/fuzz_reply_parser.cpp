// The byte stream from a unit: the reply parser and the request framing fed
// in arbitrary chunks, and the trace redactor over the same bytes.
//
// Input: byte 0 holds the number of chunk sizes (bits 0-2, plus one), whether
// the parser waits for one sequence value (bit 3) and whether the redactor
// takes the bytes to answer a command (bit 4); then the sequence value (two
// bytes, big-endian, when waited for), the command (one byte, an index into
// the registry, when answering), the chunk sizes (one byte each, plus one,
// used in turn), then the stream.
//
// TCP, serial lines and MODEMs cut a stream anywhere, so what the parser
// delivers, and what the redactor hides, must not depend on where the cuts
// fall: the chunked run is compared with one run over the whole stream.
// And a trace must not show what the parsers take for a secret payload, even
// when a packet cut short on the line comes before it.
#include "fuzz_support.h"
#include "link/coms.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace tempesta::link;
using fuzzsupport::Input;

namespace {

using Packets = std::vector<std::vector<uint8_t>>;

ReplyParser makeParser(std::optional<uint32_t> expected)
{
    return expected ? ReplyParser(*expected) : ReplyParser::AcceptingAnySequence();
}

void checkReply(const ReplyPacket& p, std::optional<uint32_t> expected)
{
    const auto bytes = p.Bytes();
    FUZZ_REQUIRE(bytes.size() >= packet::kHeaderSize);
    FUZZ_REQUIRE(p.PayloadWords() <= packet::kMaxWords);
    FUZZ_REQUIRE(bytes.size() == packet::kHeaderSize + size_t(p.PayloadWords()) * 4);
    FUZZ_REQUIRE(p.Payload().size() == size_t(p.PayloadWords()) * 4);
    FUZZ_REQUIRE(p.ReplyKind() == packet::kReplyKindStandard || p.ReplyKind() == packet::kReplyKindAlternate);
    if (expected)
        FUZZ_REQUIRE(p.SequenceValue() == *expected);
    (void)p.Status();
    (void)p.IsScrambled();
}

// Each chunk goes in as the link hands it over; every complete reply is taken
// before the next chunk arrives.
template <typename Parser, typename Check>
Packets drain(Parser& parser, Check&& check)
{
    Packets out;
    while (auto p = parser.Next()) {
        check(*p);
        out.emplace_back(p->Bytes().begin(), p->Bytes().end());
    }
    return out;
}

// Where `packet` lies in the stream, when it lies there only once (a copy the
// parser skipped would make the position ambiguous).
std::optional<size_t> onlyPlace(std::span<const uint8_t> stream, const std::vector<uint8_t>& packet)
{
    const auto first = std::search(stream.begin(), stream.end(), packet.begin(), packet.end());
    if (first == stream.end() || std::search(first + 1, stream.end(), packet.begin(), packet.end()) != stream.end())
        return std::nullopt;
    return size_t(first - stream.begin());
}

// Every payload byte of a packet the parsers take from this stream, when the
// packet carries secrets, is hidden in the trace of the same stream.
void requireHidden(std::span<const uint8_t> stream, const std::vector<uint8_t>& trace,
                   const std::vector<uint8_t>& packet)
{
    const auto at = onlyPlace(stream, packet);
    if (!at)
        return;
    for (size_t i = *at + packet::kHeaderSize; i < *at + packet.size(); ++i)
        FUZZ_REQUIRE(trace[i] == kRedactedByte);
}

template <typename F>
void forEachChunk(std::span<const uint8_t> stream, const std::vector<size_t>& sizes, F&& f)
{
    size_t next = 0;
    while (!stream.empty()) {
        const size_t n = std::min(sizes[next++ % sizes.size()], stream.size());
        f(stream.first(n));
        stream = stream.subspan(n);
    }
}

}  // namespace

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const uint8_t mode = in.u8();
    const size_t sizeCount = size_t(mode & 7) + 1;
    std::optional<uint32_t> expected;
    if (mode & 8)
        expected = uint32_t(in.u8()) << 8 | in.u8();
    std::optional<CommandId> answering;
    if (mode & 16)
        answering = kCommandRegistry[in.u8() % std::size(kCommandRegistry)].id;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < sizeCount; ++i)
        sizes.push_back(size_t(in.u8()) + 1);
    const auto stream = in.rest();

    // Replies: whole, then chunked through ParseReply as the link calls it.
    const auto checkOne = [&](const ReplyPacket& p) { checkReply(p, expected); };
    ReplyParser whole = makeParser(expected);
    whole.Feed(stream);
    const Packets wholeReplies = drain(whole, checkOne);

    ReplyParser chunked = makeParser(expected);
    Packets chunkedReplies;
    forEachChunk(stream, sizes, [&](std::span<const uint8_t> chunk) {
        if (auto first = ParseReply(chunked, chunk)) {
            checkOne(*first);
            chunkedReplies.emplace_back(first->Bytes().begin(), first->Bytes().end());
            for (auto& p : drain(chunked, checkOne))
                chunkedReplies.push_back(std::move(p));
        }
    });
    FUZZ_REQUIRE(chunkedReplies == wholeReplies);
    FUZZ_REQUIRE(chunked.Buffered() == whole.Buffered());
    FUZZ_REQUIRE(chunked.State() == whole.State());
    // Nothing delivered is lost or invented: the replies are pieces of the stream.
    size_t delivered = 0;
    for (const auto& p : wholeReplies)
        delivered += p.size();
    FUZZ_REQUIRE(delivered + whole.Buffered() <= stream.size());

    // Requests (what the simulated unit reads) share the framing.
    const auto checkRequest = [](const RequestPacket& p) {
        FUZZ_REQUIRE(p.Bytes().size() == packet::kHeaderSize + size_t(p.PayloadWords()) * 4);
        FUZZ_REQUIRE(p.Payload().size() == size_t(p.PayloadWords()) * 4);
        (void)p.Id();
        (void)p.Parameter();
    };
    RequestParser wholeRequests;
    wholeRequests.Feed(stream);
    const Packets requestsWhole = drain(wholeRequests, checkRequest);
    RequestParser chunkedRequests;
    Packets requestsChunked;
    forEachChunk(stream, sizes, [&](std::span<const uint8_t> chunk) {
        chunkedRequests.Feed(chunk);
        for (auto& p : drain(chunkedRequests, checkRequest))
            requestsChunked.push_back(std::move(p));
    });
    FUZZ_REQUIRE(requestsChunked == requestsWhole);

    // The trace view: same length, each byte kept or hidden, cuts irrelevant.
    const std::vector<uint8_t> redactedWhole = RedactedForDisplay(stream, answering);
    FUZZ_REQUIRE(redactedWhole.size() == stream.size());
    for (size_t i = 0; i < stream.size(); ++i)
        FUZZ_REQUIRE(redactedWhole[i] == stream[i] || redactedWhole[i] == kRedactedByte);
    TraceRedactor redactor;
    redactor.SetAnswering(answering);
    std::vector<uint8_t> redactedChunked;
    forEachChunk(stream, sizes, [&](std::span<const uint8_t> chunk) {
        const auto out = redactor.Redact(chunk);
        FUZZ_REQUIRE(out.size() == chunk.size());
        redactedChunked.insert(redactedChunked.end(), out.begin(), out.end());
    });
    FUZZ_REQUIRE(redactedChunked == redactedWhole);

    // What the trace promises to hide: payloads of scrambled packets and of
    // requests carrying passwords, wherever the parsers find them.
    for (const auto& p : wholeReplies)
        if (ReplyPacket(p).IsScrambled())
            requireHidden(stream, redactedWhole, p);
    for (const auto& p : requestsWhole) {
        const RequestPacket request(p);
        if (request.IsScrambled() || HasFlag(request.Id(), kSecretRequest))
            requireHidden(stream, redactedWhole, p);
    }
    return 0;
}
