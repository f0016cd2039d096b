#include "link/coms.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>

#include "common/bytes.h"
#include "common/clock.h"
#include "common/factory.h"
#include "common/logging.h"
#include "common/simple_crypto.h"
#include "common/text.h"

namespace tempesta::link {

namespace {

// Legacy names: the group prefix, then the index's name. An empty name is an
// index without one. Group 0 is the prefix alone, whatever the index.
constexpr std::string_view kLegacyGroup1[] = {"", "BTLDR|", "ENCODE|", "RESET|", "ABORT|", "", "", "PLYLAMSG|"};
constexpr std::string_view kLegacyGroup2[] = {"", "SILENT|", "ATTPLAY|"};
constexpr std::string_view kLegacyGroup3[] = {"", "XFRLBAY|"};
constexpr std::string_view kLegacyGroup4[] = {"", "BAUD|", "", "", "", "RTCSET|", "XRTCTIME|"};
constexpr std::string_view kLegacyGroup5[] = {
    "",         "BTLDRVER|", "DSPVER|",  "SYSVER|",  "XVERSYS|",  "TUSR VER|", "ELOGSIZE|",
    "ELOGQRY|", "EVTQRY|",   "SCOQRY|",  "EFSKQRY|", "SYSQRY|",   "AUDIOQRY|", "AXPQRY|",
    "TTLQRY|",  "CGRECQRY|", "TUNEQRY|", "GNETQRY|", "DIGTLQRY|", "TUSERQRY|",
};

struct LegacyGroup {
    std::string_view prefix;
    std::span<const std::string_view> indexNames;
};

// LegacyName uses the group number as the subscript, so the order of these rows is part of the
// protocol.
constexpr LegacyGroup kLegacyGroups[] = {
    {"PING", {}},
    {"AUR+|", kLegacyGroup1},
    {"ADEV|", kLegacyGroup2},
    {"DEVS|", kLegacyGroup3},
    {"SCFG|", kLegacyGroup4},
    {"SQRY|", kLegacyGroup5},
};

uint32_t SumBytes(std::span<const uint8_t> b)
{
    uint32_t sum = 0;
    for (uint8_t x : b)
        sum += x;
    return sum;
}

// The negated sum makes data and checksum add up to 0 modulo 2^32: bytes 01 02 give 0xFFFFFFFD.
// Empty data gives 0, which the header checks for packets without payload rely on.
uint32_t Checksum(std::span<const uint8_t> b) { return uint32_t(0) - SumBytes(b); }

// Header checksum over bytes 0-27 with the payload checksum already in place.
bool HeaderChecksumOk(std::span<const uint8_t> header)
{
    return Checksum(header.first(packet::kHeaderChecksumOffset)) == bytes::be32(header, packet::kHeaderChecksumOffset);
}

// Rounds up to whole 32-bit words: 5 becomes 8, while 0 stays 0.
size_t PaddedSize(size_t length) { return (length + 3) / 4 * 4; }

// Lays out a packet of either direction; the payload is padded and, with the
// scrambled bit in `sequence`, scrambled under it.
std::vector<uint8_t> LayOutPacket(const std::array<uint8_t, 4>& kindMarker, uint32_t sequence, uint32_t field12,
                                  uint32_t field16, std::span<const uint8_t> payload)
{
    const size_t padded = PaddedSize(payload.size());
    // The zero fill supplies the padding bytes, which are scrambled and summed along with the
    // payload.
    std::vector<uint8_t> out(packet::kHeaderSize + padded, 0);
    std::span<uint8_t> view(out);
    std::copy(packet::kStartMarker.begin(), packet::kStartMarker.end(), out.begin() + packet::kMarkerOffset);
    std::copy(kindMarker.begin(), kindMarker.end(), out.begin() + packet::kKindMarkerOffset);
    bytes::setBe32(view, packet::kSequenceOffset, sequence);
    bytes::setBe32(view, packet::kCommandOffset, field12);
    bytes::setBe32(view, packet::kParameterOffset, field16);
    bytes::setBe32(view, packet::kWordsOffset, uint32_t(padded / 4));
    std::copy(payload.begin(), payload.end(), out.begin() + packet::kPayloadOffset);
    auto body = view.subspan(packet::kPayloadOffset);
    // The whole sequence value, scrambled bit included, is the key. PayloadOf makes the same call
    // with the same value to get the plain bytes back.
    if ((sequence & packet::kScrambledBit) && !body.empty())
        crypto::simpleCrypto(body, sequence);
    // The order matters: this checksum covers the payload as sent, after scrambling, and the
    // header checksum below covers this one.
    bytes::setBe32(view, packet::kPayloadChecksumOffset, Checksum(body));
    bytes::setBe32(view, packet::kHeaderChecksumOffset, Checksum(view.first(packet::kHeaderChecksumOffset)));
    return out;
}

// Needs at least a complete header. The result still contains the padding, because the header
// counts words and not the original byte length.
std::vector<uint8_t> PayloadOf(std::span<const uint8_t> packetBytes)
{
    const uint32_t words = bytes::be32(packetBytes, packet::kWordsOffset);
    // A word count larger than the bytes present is cut to what is there.
    const size_t end = std::min(packetBytes.size(), packet::kPayloadOffset + size_t(words) * 4);
    std::vector<uint8_t> payload(packetBytes.begin() + packet::kPayloadOffset, packetBytes.begin() + end);
    const uint32_t sequence = bytes::be32(packetBytes, packet::kSequenceOffset);
    if (sequence & packet::kScrambledBit)
        crypto::simpleCrypto(payload, sequence);
    return payload;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::vector<uint8_t>& out, uint8_t value)
{
    out.push_back(uint8_t(kHexDigits[value >> 4]));
    out.push_back(uint8_t(kHexDigits[value & 0x0F]));
}

// 64 bytes of the program file from `offset`, or nothing when it is shorter.
bool ReadProgramFiller(uint32_t offset, std::span<uint8_t> out)
{
    // Without an application object there is no program path to ask for, and the caller falls back
    // to zeros.
    if (!QCoreApplication::instance())
        return false;
    QFile file(QCoreApplication::applicationFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Checking the size first rejects an offset too near the end of the file before anything is
    // read.
    if (file.size() < qint64(offset) + qint64(out.size()) || !file.seek(offset))
        return false;
    const qint64 got = file.read(reinterpret_cast<char*>(out.data()), qint64(out.size()));
    return got == qint64(out.size());
}

}  // namespace

// ---------------------------------------------------------------------------
// Identifiers

std::string CommandIdText(CommandId id) { return "0x" + text::hex(id.value, 8); }

const CommandInfo* FindCommand(CommandId id)
{
    for (const CommandInfo& info : kCommandRegistry)
        if (info.id == id)
            return &info;
    return nullptr;
}

// An id missing from the registry has no flags, so a new command that carries secrets must be
// registered with its flags to be refused or hidden by the code below.
bool HasFlag(CommandId id, CommandFlag flag)
{
    const CommandInfo* info = FindCommand(id);
    return info && (info->flags & flag) != 0;
}

std::string LegacyName(CommandId id)
{
    const unsigned group = id.Group();
    if (group >= std::size(kLegacyGroups))
        return {};
    const LegacyGroup& g = kLegacyGroups[group];
    if (group == 0)
        return std::string(g.prefix);
    const unsigned index = id.Index();
    // Index 0, an index past the table and a gap in it give the same empty name, which
    // BuildLegacyFrame takes as "no legacy form".
    if (index == 0 || index >= g.indexNames.size() || g.indexNames[index].empty())
        return {};
    return std::string(g.prefix) + std::string(g.indexNames[index]);
}

// ---------------------------------------------------------------------------
// Building

uint32_t NextSequence(bool scrambled)
{
    // The last value is shared by all callers, threads included, so two successive calls cannot
    // return the same sequence.
    static std::atomic<uint32_t> last{0};
    const uint32_t high = scrambled ? packet::kScrambledBit : 0;
    uint32_t previous = last.load();
    for (;;) {
        uint32_t low = clock::tickMs() & packet::kSequenceMask;
        // Steps past 0, which stands for "no sequence" elsewhere, and past the previous value when
        // the clock has not moved on. The mask wraps the counter without touching the scrambled
        // bit added from high.
        while ((low | high) == 0 || (low | high) == previous)
            low = (low + 1) & packet::kSequenceMask;
        const uint32_t value = low | high;
        // If another thread got in first, previous now holds its value and the loop chooses again
        // against that one.
        if (last.compare_exchange_weak(previous, value))
            return value;
    }
}

CommandFrame BuildPacketWithSequence(CommandId id, std::span<const uint8_t> payload, uint32_t parameter, bool scrambled,
                                     uint32_t sequence)
{
    CommandFrame frame{id, FrameForm::Packet, 0, {}};
    if (payload.size() > packet::kMaxPayloadBytes) {
        qCDebug(lcLink) << "refused" << CommandIdText(id).c_str() << "payload of" << payload.size() << "bytes";
        return frame;
    }
    if (sequence == 0 || sequence > 0xFFFF)
        return frame;
    if (scrambled)
        sequence |= packet::kScrambledBit;
    else if (sequence & packet::kScrambledBit)
        return frame;  // the unit would unscramble a plain payload
    const auto& kind = id.value < packet::kHighKindFrom ? packet::kKindMarkerLow : packet::kKindMarkerHigh;
    frame.sequence = sequence;
    frame.bytes = LayOutPacket(kind, sequence, id.value, parameter, payload);
    return frame;
}

CommandFrame BuildLegacyFrame(CommandId id, std::span<const uint8_t> payload)
{
    CommandFrame frame{id, FrameForm::Legacy, 0, {}};
    if (payload.size() > legacy::kMaxPayloadBytes)
        return frame;
    // The check uses the normalized id, and the payload of this form travels as readable hex
    // digits, so requests flagged as secret are refused.
    if (HasFlag(id.Normalized(), kSecretRequest)) {
        qCDebug(lcLink) << "refused legacy frame of" << CommandIdText(id).c_str() << "(carries passwords)";
        return frame;
    }
    const std::string name = LegacyName(id);
    if (name.empty())
        return frame;
    std::vector<uint8_t>& out = frame.bytes;
    // The last 3 are two checksum digits and the EOT.
    out.reserve(1 + name.size() + 2 * payload.size() + 3);
    out.push_back(legacy::kSoh);
    out.insert(out.end(), name.begin(), name.end());
    for (uint8_t b : payload)
        AppendHex(out, b);
    // The low byte of 0xFF minus the sum: payload 01 02 is sent as "0102FC". A command without
    // payload has no checksum digits at all.
    if (!payload.empty())
        AppendHex(out, uint8_t(0xFF - SumBytes(payload)));
    out.push_back(legacy::kEot);
    return frame;
}

// A negative mode selects the legacy form, 0 a plain packet and a positive mode a scrambled one.
// The legacy form has no place for the parameter, so it is dropped there.
CommandFrame BuildPacket(CommandId id, std::span<const uint8_t> payload, uint32_t parameter, int mode)
{
    if (mode < 0)
        return BuildLegacyFrame(id, payload);
    // Tested before NextSequence is called, so a refused payload does not use up a sequence.
    if (payload.size() > packet::kMaxPayloadBytes) {
        qCDebug(lcLink) << "refused" << CommandIdText(id).c_str() << "payload of" << payload.size() << "bytes";
        return CommandFrame{id, FrameForm::Packet, 0, {}};
    }
    return BuildPacketWithSequence(id, payload, parameter, mode > 0, NextSequence(mode > 0));
}

// Sends the low bytes of value, most significant first: 0x0102 gives 01 02 at width 2 but just 02
// at width 1. Width 0 sends an empty payload.
CommandFrame BuildValueCommand(CommandId id, int width, uint32_t value, int mode, uint32_t parameter)
{
    if (width < 0 || width > 4)
        return CommandFrame{id, mode < 0 ? FrameForm::Legacy : FrameForm::Packet, 0, {}};
    std::vector<uint8_t> payload;
    for (int i = width - 1; i >= 0; --i)
        payload.push_back(uint8_t(value >> (8 * i)));
    return BuildPacket(id, payload, parameter, mode);
}

std::vector<uint8_t> BuildReplyPacket(uint32_t sequence, int32_t status, std::span<const uint8_t> payload,
                                      uint32_t replyKind)
{
    if (payload.size() > packet::kMaxPayloadBytes)
        return {};
    // A negative status is stored as its 32-bit pattern, -3 as 0xFFFFFFFD, and ReplyPacket::Status
    // converts it back. The payload is scrambled if the given sequence has the scrambled bit.
    return LayOutPacket(packet::kReplyKindMarker, sequence, replyKind, uint32_t(status), payload);
}

// ---------------------------------------------------------------------------
// Password block

std::vector<uint8_t> BuildPasswordBlock(std::string_view password)
{
    // An empty block tells the caller that the password is too short to send.
    if (password.size() < kPasswordMinLength)
        return {};
    const uint32_t tick = clock::tickMs();
    std::vector<uint8_t> block(kPasswordBlockSize, 0);
    // The unit ignores the filler; it only keeps the placed characters from
    // standing out among zeros.
    if (!ReadProgramFiller(tick & (kPasswordFillerWindow - 1), block))
        std::fill(block.begin(), block.end(), 0);
    // The low two bits of the tick choose one of four placement rows. The row number goes into
    // byte 0 because the positions cannot be found without it.
    const uint32_t row = tick & 3;
    const auto& positions = factory::kPasswordPlacement[row];
    block[0] = uint8_t(row);
    // Characters beyond kPasswordMaxPlaced are left out of the block.
    const size_t placed = std::min(password.size(), kPasswordMaxPlaced);
    for (size_t i = 0; i < placed; ++i)
        block[positions[i] % kPasswordBlockSize] = uint8_t(password[i]);
    // A zero after the last character marks where the password ends among the filler. A password
    // that uses every position has no such end mark.
    if (placed < kPasswordMaxPlaced)
        block[positions[placed] % kPasswordBlockSize] = 0;
    return block;
}

// ---------------------------------------------------------------------------
// Parsed packets

uint32_t ReplyPacket::SequenceValue() const { return bytes::be32(bytes_, packet::kSequenceOffset); }
uint32_t ReplyPacket::ReplyKind() const { return bytes::be32(bytes_, packet::kReplyKindOffset); }
int32_t ReplyPacket::Status() const { return int32_t(bytes::be32(bytes_, packet::kStatusOffset)); }
uint32_t ReplyPacket::PayloadWords() const { return bytes::be32(bytes_, packet::kWordsOffset); }
// The payload is copied and, where needed, unscrambled anew on each call, so keep the result when
// it is used repeatedly.
std::vector<uint8_t> ReplyPacket::Payload() const { return PayloadOf(bytes_); }

uint32_t RequestPacket::SequenceValue() const { return bytes::be32(bytes_, packet::kSequenceOffset); }
CommandId RequestPacket::Id() const { return CommandId(bytes::be32(bytes_, packet::kCommandOffset)); }
uint32_t RequestPacket::Parameter() const { return bytes::be32(bytes_, packet::kParameterOffset); }
uint32_t RequestPacket::PayloadWords() const { return bytes::be32(bytes_, packet::kWordsOffset); }
std::vector<uint8_t> RequestPacket::Payload() const { return PayloadOf(bytes_); }

// ---------------------------------------------------------------------------
// Stream framing

namespace detail {

void PacketScanner::Clear()
{
    buffer_.clear();
    state_ = ParserState::Searching;
    needed_ = packet::kHeaderSize;
    words_ = 0;
}

// Nothing is examined here; the bytes wait in the buffer until Advance runs.
void PacketScanner::Feed(std::span<const uint8_t> bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }

// Gives up on the current candidate. How much is dropped decides where the next marker can be
// found, since the search restarts in the bytes that are left.
void PacketScanner::Fail(size_t drop)
{
    buffer_.erase(buffer_.begin(), buffer_.begin() + std::min(drop, buffer_.size()));
    state_ = ParserState::Searching;
    needed_ = packet::kHeaderSize;
    words_ = 0;
}

// Valid only after Advance has returned a size, because it relies on the buffer holding needed_
// bytes. Whatever follows the packet stays buffered for the next one.
std::vector<uint8_t> PacketScanner::Take()
{
    std::vector<uint8_t> out(buffer_.begin(), buffer_.begin() + needed_);
    buffer_.erase(buffer_.begin(), buffer_.begin() + needed_);
    state_ = ParserState::Delivered;
    return out;
}

std::optional<size_t> PacketScanner::Advance()
{
    for (;;) {
        switch (state_) {
        case ParserState::Delivered:
            state_ = ParserState::Searching;
            needed_ = packet::kHeaderSize;
            words_ = 0;
            [[fallthrough]];
        case ParserState::Searching: {
            auto at =
                std::search(buffer_.begin(), buffer_.end(), packet::kStartMarker.begin(), packet::kStartMarker.end());
            if (at == buffer_.end()) {
                // A marker may be split across two arrivals.
                const size_t keep = packet::kStartMarker.size() - 1;
                if (buffer_.size() > keep)
                    buffer_.erase(buffer_.begin(), buffer_.end() - keep);
                return std::nullopt;
            }
            buffer_.erase(buffer_.begin(), at);
            state_ = ParserState::Header;
            needed_ = packet::kHeaderSize;
            [[fallthrough]];
        }
        case ParserState::Header: {
            if (buffer_.size() < packet::kHeaderSize)
                return std::nullopt;
            std::span<const uint8_t> header(buffer_.data(), packet::kHeaderSize);
            if (!HeaderChecksumOk(header)) {
                Fail(1);  // the marker may have been chance bytes
                continue;
            }
            const uint32_t words = bytes::be32(header, packet::kWordsOffset);
            const uint32_t payloadChecksum = bytes::be32(header, packet::kPayloadChecksumOffset);
            if (words > packet::kMaxWords || (words == 0 && payloadChecksum != 0)) {
                Fail(packet::kHeaderSize);
                continue;
            }
            words_ = words;
            needed_ = packet::kHeaderSize + size_t(words) * 4;
            state_ = words ? ParserState::Payload : ParserState::Validate;
            continue;
        }
        case ParserState::Payload: {
            if (buffer_.size() < needed_)
                return std::nullopt;
            std::span<const uint8_t> whole(buffer_.data(), needed_);
            if (Checksum(whole.subspan(packet::kPayloadOffset)) != bytes::be32(whole, packet::kPayloadChecksumOffset)) {
                // Only the header is dropped: a packet cut short leaves the
                // next one inside what looked like this payload.
                Fail(packet::kHeaderSize);
                continue;
            }
            state_ = ParserState::Validate;
            [[fallthrough]];
        }
        case ParserState::Validate:
            return needed_;
        }
    }
}

}  // namespace detail

ReplyParser ReplyParser::AcceptingAnySequence()
{
    ReplyParser parser;
    parser.expected_ = std::nullopt;
    return parser;
}

void ReplyParser::Reset(uint32_t expectedSequence)
{
    // Leftover bytes are discarded with the old sequence, so the tail of an earlier answer cannot
    // mix with the new one.
    scanner_.Clear();
    expected_ = expectedSequence;
}

std::optional<ReplyPacket> ReplyParser::Next()
{
    // The checksums are already verified at this point. The filter looks at the kind tag, then the
    // sequence unless any is accepted, then the reply kind.
    auto raw = scanner_.Next([this](std::span<const uint8_t> p) {
        if (p[packet::kKindTagOffset] != packet::kKindTag[0] || p[packet::kKindTagOffset + 1] != packet::kKindTag[1])
            return false;
        if (expected_ && bytes::be32(p, packet::kSequenceOffset) != *expected_)
            return false;
        const uint32_t kind = bytes::be32(p, packet::kReplyKindOffset);
        return kind == packet::kReplyKindStandard || kind == packet::kReplyKindAlternate;
    });
    if (!raw)
        return std::nullopt;
    return ReplyPacket(std::move(*raw));
}

std::optional<ReplyPacket> ParseReply(ReplyParser& parser, std::span<const uint8_t> received)
{
    // At most one reply comes back per call. Further packets in the same data stay buffered and
    // can be fetched with Next.
    parser.Feed(received);
    return parser.Next();
}

std::optional<RequestPacket> RequestParser::Next()
{
    auto raw = scanner_.Next([](std::span<const uint8_t> p) {
        const uint32_t id = bytes::be32(p, packet::kCommandOffset);
        const auto& kind = id < packet::kHighKindFrom ? packet::kKindMarkerLow : packet::kKindMarkerHigh;
        return std::equal(kind.begin(), kind.end(), p.begin() + packet::kKindMarkerOffset);
    });
    if (!raw)
        return std::nullopt;
    return RequestPacket(std::move(*raw));
}

// ---------------------------------------------------------------------------
// Legacy answers

LegacyAnswer DecodeLegacyAnswer(std::span<const uint8_t> answer)
{
    LegacyAnswer decoded;
    const auto firstAck = std::find(answer.begin(), answer.end(), legacy::kAck);
    if (firstAck == answer.end())
        return decoded;
    // An acknowledged command succeeded, whether or not data came with it.
    decoded.status = 0;

    // Data sits before the ACK; an answer that starts with ACK is read whole.
    std::span<const uint8_t> text =
        firstAck == answer.begin() ? answer : answer.first(size_t(firstAck - answer.begin()));
    const auto soh = std::find(text.begin(), text.end(), legacy::kSoh);
    if (soh != text.end() && soh + 1 < text.end())
        text = text.subspan(size_t(soh - text.begin()) + 1);
    text = text.first(size_t(std::find(text.begin(), text.end(), legacy::kAck) - text.begin()));

    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = text::hexDigit(text[i]);
        const int lo = text::hexDigit(text[i + 1]);
        decoded.result.push_back(hi < 0 || lo < 0 ? 0 : uint8_t(hi * 16 + lo));
    }
    if (decoded.result.empty())
        decoded.result.push_back(legacy::kAck);
    return decoded;
}

// ---------------------------------------------------------------------------
// Status texts

std::string_view LinkName(LinkKind link)
{
    switch (link) {
    case LinkKind::Tcp:
        return "the TCP Port";
    case LinkKind::Modem:
        return "the MODEM interface";
    case LinkKind::Serial:
        return "the serial port";
    }
    return "the serial port";
}

std::string StatusText(int32_t status, LinkKind link)
{
    // Zero and positive values are success and have no text.
    if (status >= 0)
        return {};
    switch (status) {
    case -2:
    case -4:
        return "Command Payload Error\n\nCommand was rejected because of a bad parameter or checksum";
    case -3:
        return "Encoder/Decoder Busy Error\n\nThe Encoder/Decoder is busy processing an alert";
    case -6:
        return "User Password Error\n\nThe Encoder/Decoder rejected the user password\n"
               "Enter a valid user password and try again";
    case -7:
        return "User Permissions Error\n\nThe user does not have permission to perform the requested action";
    case -8:
        return "Interface Permissions Error\n\nThe requested command is not allowed from " +
               std::string(LinkName(link));
    case -10:
        return "Error - No User Sessions Avaliable\n\nThe maximum number of user sessions has been reached\n"
               "Wait for a user to logoff and then try again";
    case -11:
        return "User Interface Error\n\nThe user does not have permission to use " + std::string(LinkName(link));
    case kStatusLinkNotOpened:
        switch (link) {
        case LinkKind::Tcp:
            return "Error Connecting to the TCP Socket\n\n"
                   "Verify the PC and Encoder/Decoder are connected to the network\n"
                   "Make sure the Encoder/Decoder IP Address & TCP Port are correct";
        case LinkKind::Modem:
            return "Error Connecting to the MODEM Port\n\n"
                   "Verify that the MODEM is not in use by another process and make\n"
                   "sure it's connected to a telephone line and there's a dial tone";
        // Serial leaves the inner switch and gets the COM port text after it, as would a value
        // outside the enumeration.
        case LinkKind::Serial:
            break;
        }
        return "Error Connecting to the COM Port\n\n"
               "Verify the COM Port is not in use by another process and\n"
               "make sure a NULL MODEM DB9 cable is connected between the\n"
               "PC's COM port and the Encoder/Decoder's COM1 serial port.";
    case kStatusNoReply:
        return "No Reply from Encoder/Decoder Error\n\n"
               "No Reply was received from the Encoder/Decoder \n"
               "Verify that the communications interface is connected\n"
               "and that power is applied to the Encoder/Decoder";
    default:
        return "Command Processing Error\n\nEncoder/Decoder encountered an error while processing the command";
    }
}

// ---------------------------------------------------------------------------
// Traces

void TraceRedactor::Reset()
{
    // Only the scanning state is cleared. The answered command and secretSequence_ stay, so a
    // reset in mid-exchange does not forget what must be hidden.
    mode_ = Mode::Search;
    resume_ = Mode::Search;
    matched_ = 0;
    header_.clear();
    remaining_ = 0;
    redact_ = false;
}

void TraceRedactor::BeginExchange(std::optional<CommandId> id, FrameForm form, uint32_t sequence)
{
    // Whatever was under way belonged to the last exchange; the port was
    // emptied before this request went out.
    Reset();
    // Has to be set before ReplySecret is asked below, since that reads it.
    answering_ = id;
    answerForm_ = form;
    // The sequence outlives EndExchange, so a late reply to a secret request is still recognized
    // and hidden. It is replaced at the next secret packet request.
    if (form == FrameForm::Packet && sequence != 0 && ReplySecret())
        secretSequence_ = sequence;
}

void TraceRedactor::EndExchange()
{
    answering_.reset();
    answerForm_.reset();
    // Legacy data belongs to the finished exchange and ends with it. A packet payload under way
    // goes on, with the choice already made in redact_.
    if (mode_ == Mode::LegacyData) {
        mode_ = Mode::Search;
        matched_ = 0;
    }
    // A header still being collected falls back to the plain search if it proves unsound, not to
    // the data of the finished exchange.
    resume_ = Mode::Search;
}

bool TraceRedactor::ReplySecret() const { return answering_ && HasFlag(*answering_, kSecretReply); }

// A packet request is answered by a packet: a SOH on the line then is noise,
// and taking it for a legacy answer would leave the packet's payload to the
// hex-digit rule alone.
bool TraceRedactor::LegacyAnswerSecret() const { return ReplySecret() && answerForm_ != FrameForm::Packet; }

// The output has the same length as the input, with hidden bytes overwritten in place. State
// carries over, so the chunks of one stream must be passed in order to the same object.
std::vector<uint8_t> TraceRedactor::Redact(std::span<const uint8_t> chunk)
{
    std::vector<uint8_t> out(chunk.begin(), chunk.end());
    for (uint8_t& b : out)
        Step(b, b);
    return out;
}

// Returns true when the byte continues or starts a marker. Once the marker is complete the mode
// becomes Header, and resume_ remembers where to go back to if that header is false.
bool TraceRedactor::MatchMarker(uint8_t byte)
{
    if (byte == packet::kStartMarker[matched_]) {
        if (++matched_ == packet::kStartMarker.size()) {
            resume_ = mode_;
            mode_ = Mode::Header;
            // The marker bytes were counted but not stored, so they are put in front to make the
            // header offsets fit.
            header_.assign(packet::kStartMarker.begin(), packet::kStartMarker.end());
            matched_ = 0;
        }
        return true;
    }
    // A byte that breaks one match may still be the first of the next marker.
    matched_ = byte == packet::kStartMarker[0] ? 1 : 0;
    return matched_ != 0;
}

void TraceRedactor::Scan(uint8_t byte)
{
    // The marker is tried first; a SOH starts legacy data only if it is not part of one.
    if (!MatchMarker(byte) && byte == legacy::kSoh && LegacyAnswerSecret())
        mode_ = Mode::LegacyData;
}

void TraceRedactor::Step(uint8_t byte, uint8_t& out)
{
    switch (mode_) {
    case Mode::Search:
        Scan(byte);
        return;
    case Mode::LegacyData:
        if (byte == legacy::kAck || byte == legacy::kNak || byte == legacy::kEot) {
            mode_ = Mode::Search;
            matched_ = 0;
            return;
        }
        if (text::hexDigit(byte) >= 0)
            out = kRedactedByte;
        // A packet after a stray SOH is read as a packet, so its payload is
        // hidden whole rather than digit by digit.
        MatchMarker(byte);
        return;
    case Mode::Payload:
        if (redact_)
            out = kRedactedByte;
        --remaining_;
        // The parser drops a packet whose payload was cut short on the line
        // and takes the one that starts inside it: a marker here may begin a
        // reply of its own. Should its header prove false, this payload goes
        // on where it was.
        if (MatchMarker(byte) && mode_ == Mode::Header) {
            resumeRemaining_ = remaining_ + (packet::kStartMarker.size() - 1);
            return;
        }
        if (remaining_ == 0)
            mode_ = Mode::Search;
        return;
    case Mode::Header:
        // What may still be a secret payload stays hidden until the header
        // behind the marker proves sound.
        if (resume_ == Mode::Payload && redact_)
            out = kRedactedByte;
        break;
    }

    header_.push_back(byte);
    if (header_.size() < packet::kHeaderSize)
        return;
    const uint32_t words = bytes::be32(header_, packet::kWordsOffset);
    const bool sound = HeaderChecksumOk(header_) && words <= packet::kMaxWords &&
                       (words != 0 || bytes::be32(header_, packet::kPayloadChecksumOffset) == 0);
    if (!sound) {
        // Not a header after all: look for a marker in what was held back.
        // Those bytes were passed on already; only the state is rebuilt.
        const std::vector<uint8_t> held(header_.begin() + 1, header_.end());
        mode_ = resume_;
        resume_ = Mode::Search;
        if (mode_ == Mode::Payload)
            remaining_ = resumeRemaining_;
        matched_ = 0;
        header_.clear();
        for (uint8_t b : held) {
            uint8_t ignored = b;
            Step(b, ignored);
        }
        return;
    }
    mode_ = words ? Mode::Payload : Mode::Search;
    resume_ = Mode::Search;
    remaining_ = size_t(words) * 4;
    const uint32_t sequence = bytes::be32(header_, packet::kSequenceOffset);
    redact_ = (sequence & packet::kScrambledBit) != 0 ||
              HasFlag(CommandId(bytes::be32(header_, packet::kCommandOffset)), kSecretRequest) || ReplySecret() ||
              (secretSequence_ != 0 && sequence == secretSequence_);
    header_.clear();
}

std::vector<uint8_t> RedactedForDisplay(std::span<const uint8_t> bytes, std::optional<CommandId> answering)
{
    // A new redactor knows nothing of earlier bytes, so pass whole packets here; a stream in
    // chunks needs one TraceRedactor kept across them.
    TraceRedactor redactor;
    redactor.SetAnswering(answering);
    return redactor.Redact(bytes);
}

std::vector<uint8_t> RedactedForDisplay(const CommandFrame& frame)
{
    if (frame.form == FrameForm::Packet)
        return RedactedForDisplay(frame.bytes);
    std::vector<uint8_t> out = frame.bytes;
    if (HasFlag(frame.id.Normalized(), kSecretRequest)) {
        // Hiding starts after the SOH and the command name and stops before the last byte, so the
        // trace still shows which command was sent and its EOT.
        const size_t start = 1 + LegacyName(frame.id).size();
        for (size_t i = start; i + 1 < out.size(); ++i)
            out[i] = kRedactedByte;
    }
    return out;
}

}  // namespace tempesta::link
