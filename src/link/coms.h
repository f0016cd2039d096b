#pragma once
// Commands for the unit and the unit's replies, at the byte level.
//
// Two encodings leave the tool: the packet form (32-byte header plus a payload
// of whole 32-bit words), used on every link, and the legacy text frame (SOH,
// name, hex payload, checksum, EOT) for old units on a serial or MODEM link.
// Nothing here owns a connection: the link sends what the builders return and
// feeds what it receives into a ReplyParser.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tempesta::link {

// ---------------------------------------------------------------------------
// Command identifiers

// Group in bits 16-23, index in bits 0-7. Bits 8-15 and 24-31 are zero for
// every command in use; the packet form still carries all 32 bits as given.
struct CommandId {
    uint32_t value = 0;

    constexpr CommandId() = default;
    constexpr explicit CommandId(uint32_t v) : value(v) {}
    static constexpr CommandId Make(uint8_t group, uint8_t index) { return CommandId((uint32_t(group) << 16) | index); }
    constexpr uint8_t Group() const { return uint8_t(value >> 16); }
    constexpr uint8_t Index() const { return uint8_t(value); }
    // The identifier with bits 8-15 and 24-31 cleared.
    constexpr CommandId Normalized() const { return Make(Group(), Index()); }

    friend constexpr bool operator==(CommandId, CommandId) = default;
};

// "0x00030001"
std::string CommandIdText(CommandId id);

// What the registry knows about a command's payloads.
enum CommandFlag : unsigned {
    kNoFlags = 0,
    // The request is always sent in the scrambled packet form.
    kScrambledRequest = 1u << 0,
    // The request payload carries passwords: never shown in a trace, never
    // sent as a legacy frame (that would put it on the wire in clear hex).
    kSecretRequest = 1u << 1,
    // The reply payload carries passwords or PINs: never shown in a trace.
    kSecretReply = 1u << 2,
};

// The registry of every command the tool sends: X(name, id, flags, purpose).
// A command's legacy text name is not repeated here; it comes from the legacy
// name table (LegacyName), which is the only source of legacy spellings.
// Several query identifiers serve different sections on current and older
// units, so the group-5 configuration queries are named after their legacy
// mnemonics rather than after one section.
#define TEMPESTA_LINK_COMMANDS(X)                                                                   \
    /* group 0: probe and storage diagnostics */                                                    \
    X(Probe, 0x00000000, kNoFlags, "probe")                                                         \
    X(ForceBadFlashBlocks, 0x00000003, kNoFlags, "force bad flash blocks")                          \
    X(RestoreBadFlashBlocks, 0x00000004, kNoFlags, "restore bad flash blocks")                      \
    /* group 1: unit control */                                                                     \
    X(EnterBootLoader, 0x00010001, kNoFlags, "restart into the boot loader")                        \
    X(Encode, 0x00010002, kNoFlags, "send an alert header (or EOM) to the encoder")                 \
    X(Reset, 0x00010003, kNoFlags, "reset the unit")                                                \
    X(AbortAlert, 0x00010004, kNoFlags, "abort the alert")                                          \
    X(TriggerAlert, 0x00010005, kNoFlags, "trigger the alert")                                      \
    X(CapUpload, 0x00010010, kNoFlags, "CAP alert transfer: upload the alert message")              \
    X(CapStart, 0x00010012, kNoFlags, "CAP alert transfer: start the alert")                        \
    X(EnableEanTestMessage, 0x00010013, kNoFlags, "enable the EAN test message")                    \
    /* group 2: audio and alerts */                                                                 \
    X(AudioSilent, 0x00020001, kNoFlags, "stop the attention tone")                                 \
    X(AudioAttentionPlay, 0x00020002, kNoFlags, "play the attention tone")                          \
    X(AudioRecordArm, 0x00020003, kNoFlags, "audio record diagnostics: record pressed")             \
    X(AudioRecordStart, 0x00020004, kNoFlags, "audio record diagnostics: start recording")          \
    X(AudioRecordStop, 0x00020005, kNoFlags, "audio record diagnostics: record released")           \
    X(AudioPlaybackStart, 0x00020007, kNoFlags, "audio play diagnostics: playback pressed")         \
    X(AudioPlaybackStop, 0x00020008, kNoFlags, "audio play diagnostics: playback released")         \
    X(PlayFskTone, 0x00020009, kNoFlags, "play an FSK tone or the preamble")                        \
    X(PlayTone853, 0x0002000A, kNoFlags, "play the 853 Hz tone")                                    \
    X(PlayTone960, 0x0002000B, kNoFlags, "play the 960 Hz tone")                                    \
    X(StopTone, 0x0002000C, kNoFlags, "stop tone playback")                                         \
    X(PreviewAlertAudio, 0x00020011, kNoFlags, "preview the alert audio")                           \
    X(NetworkBoardAudioPlay, 0x00020013, kNoFlags, "network board audio playback test")             \
    X(InitAudioFlash, 0x0002001F, kNoFlags, "debug: initialise the audio flash")                    \
    X(InitAudioFlashRaw, 0x00020020, kNoFlags, "debug: initialise the audio flash, raw")            \
    X(AudioUploadStart, 0x00020021, kNoFlags, "audio upload: start")                                \
    X(AudioUploadBlock, 0x00020022, kNoFlags, "audio upload: block")                                \
    /* group 3: session and tests */                                                                \
    X(Logon, 0x00030001, kScrambledRequest | kSecretRequest, "log on with the password block")      \
    X(Logoff, 0x00030002, kNoFlags, "log off")                                                      \
    X(AudioSwitch, 0x00030005, kNoFlags, "audio diagnostics: audio switches")                       \
    X(GpiQuery, 0x00030006, kNoFlags, "query the GPI board")                                        \
    X(GpiCommand, 0x00030007, kNoFlags, "GPI board command")                                        \
    X(GpiBootLoaderCommand, 0x00030008, kNoFlags, "GPI board boot loader command")                  \
    X(AudioTest, 0x0003000C, kNoFlags, "audio test")                                                \
    X(CharacterGeneratorTest, 0x0003000D, kNoFlags, "character generator test")                     \
    X(StationIdTest, 0x0003000F, kNoFlags, "station identification message test")                   \
    X(MemoryDump, 0x00030010, kNoFlags, "memory dump")                                              \
    /* group 4: settings written to the unit */                                                     \
    X(SetBaud, 0x00040001, kNoFlags, "serial baud rate")                                            \
    X(UserAccountDefaults, 0x00040002, kNoFlags, "reset the user accounts to defaults")             \
    X(SetClock, 0x00040006, kNoFlags, "set the clock")                                              \
    X(SetMode, 0x00040008, kNoFlags, "automatic or manual mode")                                    \
    X(SetAudio, 0x00040009, kNoFlags, "program the audio section")                                  \
    X(SetSystem, 0x0004000A, kNoFlags, "program the system section")                                \
    X(SetDevices, 0x0004000B, kNoFlags, "program the devices section")                              \
    X(SetEvents, 0x0004000C, kNoFlags, "program the events section")                                \
    X(SetCounties, 0x0004000D, kNoFlags, "program the counties section")                            \
    X(SetUserAccounts, 0x0004000F, kScrambledRequest | kSecretRequest, "program the user accounts") \
    X(CommitConfig, 0x00040011, kNoFlags, "configuration commit")                                   \
    X(SetStationMessages, 0x00040013, kNoFlags, "program the station identification message")       \
    X(EraseLog, 0x00040015, kNoFlags, "erase the event log")                                        \
    /* group 5: queries */                                                                          \
    X(QueryIdentity, 0x00050002, kNoFlags, "identity")                                              \
    X(QueryVersionSystem, 0x00050004, kNoFlags, "extended version and system")                      \
    X(QueryCgVersion, 0x00050005, kNoFlags, "character generator version")                          \
    X(QueryLogSize, 0x00050006, kNoFlags, "event log size")                                         \
    X(QueryLogRecords, 0x00050007, kNoFlags, "event log records")                                   \
    X(QueryEvt, 0x00050008, kNoFlags, "event table entry (older units)")                            \
    X(QuerySco, 0x00050009, kNoFlags, "station messages; county entry on older units")              \
    X(QueryEfsk, 0x0005000A, kNoFlags, "system section, second part (older units)")                 \
    X(QuerySys, 0x0005000B, kNoFlags, "system section, first part (older units)")                   \
    X(QueryAudio, 0x0005000C, kNoFlags, "audio section")                                            \
    X(QueryAxp, 0x0005000D, kNoFlags, "system section; audio expansion on older units")             \
    X(QueryTtl, 0x0005000E, kNoFlags, "devices section")                                            \
    X(QueryCgRec, 0x0005000F, kNoFlags, "event table; devices first part on older units")           \
    X(QueryTune, 0x00050010, kNoFlags, "county table")                                              \
    X(QueryGNet, 0x00050011, kNoFlags, "user accounts (scrambled); devices on older units")         \
    X(QueryTUser, 0x00050013, kSecretReply, "one user account (older units)")                       \
    /* group 6: flash and clock diagnostics */                                                      \
    X(BadBlockList, 0x00060001, kNoFlags, "audio flash bad block list")                             \
    X(ReadFlashMap, 0x00060002, kNoFlags, "audio flash read map")                                   \
    X(AudioFileInfo, 0x00060005, kNoFlags, "audio file information")                                \
    X(ForceClockCorrection, 0x00060006, kNoFlags, "force a clock correction")                       \
    X(ForceWeeklyTest, 0x00060007, kNoFlags, "force the automatic required weekly test")            \
    X(FileWrapTest, 0x0006000D, kNoFlags, "file wrap test")                                         \
    /* group 9 */                                                                                   \
    X(NetworkBoardAudioBlock, 0x00090005, kNoFlags, "network board audio block")                    \
    /* group 11: recipient tests */                                                                 \
    X(IpSwitchTest, 0x000B0001, kNoFlags, "IP switch test")                                         \
    X(RecipientTest, 0x000B0002, kNoFlags, "overlay, EAC/DCM or SCTE-18 recipient test")            \
    /* group 12: boot loader */                                                                     \
    X(BootControl, 0x000C0001, kNoFlags, "boot loader control: ping or reset")                      \
    X(BootRead, 0x000C0002, kNoFlags, "boot loader version or memory read")                         \
    X(BootErase, 0x000C0003, kNoFlags, "boot loader erase")                                         \
    X(BootProgram, 0x000C0004, kNoFlags, "boot loader program")                                     \
    X(NetworkBoardMemoryDump, 0x000C0005, kNoFlags, "network board memory dump")                    \
    X(NetworkBoardRecordControl, 0x000C0008, kNoFlags, "network board recording control")           \
    X(NetworkBoardStreamRecord, 0x000C000B, kNoFlags, "start audio recording for the port stream")  \
    /* group 13: network board settings written */                                                  \
    X(NetSetIpAddress, 0x000D0002, kNoFlags, "network board IP address")                            \
    X(NetSetMiddleware, 0x000D0003, kNoFlags, "middleware servers")                                 \
    X(NetSetEacServers, 0x000D0004, kScrambledRequest | kSecretRequest, "EAC/Evertz servers")       \
    X(NetSetDcmSplicers, 0x000D0005, kScrambledRequest | kSecretRequest, "DCM splicers")            \
    X(NetSetDigitalAudio, 0x000D0006, kNoFlags, "digital audio")                                    \
    X(NetSetSnmp, 0x000D0007, kNoFlags, "SNMP")                                                     \
    X(NetSetSntp, 0x000D0008, kNoFlags, "SNTP")                                                     \
    X(NetSetNetwork, 0x000D0009, kNoFlags, "network settings")                                      \
    X(NetSet0A, 0x000D000A, kNoFlags, "network board setting (not sent by any operation)")          \
    X(NetSetIpSwitches, 0x000D000B, kNoFlags, "IP switches")                                        \
    X(NetSetOverlays, 0x000D000C, kScrambledRequest | kSecretRequest, "overlay devices")            \
    X(NetSetCommunications, 0x000D000D, kNoFlags, "network board communications")                   \
    X(NetStoreFiles, 0x000D000E, kNoFlags, "store the network board files in flash")                \
    X(NetSetScte18, 0x000D000F, kNoFlags, "SCTE-18 devices, one page")                              \
    X(NetCloseScte18, 0x000D0010, kNoFlags, "SCTE-18 devices, closing command")                     \
    /* group 14: network board queries */                                                           \
    X(NetQueryIdentity, 0x000E0001, kNoFlags, "network board identity (MAC address)")               \
    X(NetQueryEacServers, 0x000E0002, kScrambledRequest | kSecretReply, "EAC/Evertz servers")       \
    X(NetQueryIpSwitches, 0x000E0003, kNoFlags, "IP switches")                                      \
    X(NetQuerySnmp, 0x000E0004, kNoFlags, "SNMP; network settings on older units")                  \
    X(NetQuery05, 0x000E0005, kNoFlags, "network board section (not asked by any operation)")       \
    X(NetQueryVersion, 0x000E0006, kNoFlags, "network board version")                               \
    X(NetQueryDigitalAudio, 0x000E0007, kNoFlags, "digital audio")                                  \
    X(NetQueryNetwork, 0x000E0008, kNoFlags, "network settings")                                    \
    X(NetQueryCommunications, 0x000E0009, kNoFlags, "network board communications")                 \
    X(NetQuerySntp, 0x000E000A, kNoFlags, "SNTP")                                                   \
    X(NetQueryOverlays, 0x000E000B, kNoFlags, "overlay devices")                                    \
    X(NetQuery0C, 0x000E000C, kNoFlags, "network board section (not asked by any operation)")       \
    X(NetQueryScte18, 0x000E000D, kNoFlags, "SCTE-18 devices")                                      \
    X(NetQuery0E, 0x000E000E, kNoFlags, "network board section (not asked by any operation)")       \
    X(NetQueryMiddleware, 0x000E000F, kNoFlags, "middleware servers")                               \
    X(NetQueryDcmSplicers, 0x000E0010, kScrambledRequest | kSecretReply, "DCM splicers")

namespace cmd {
#define TEMPESTA_LINK_DEFINE_ID(name, id, flags, purpose) inline constexpr CommandId k##name{id};
TEMPESTA_LINK_COMMANDS(TEMPESTA_LINK_DEFINE_ID)
#undef TEMPESTA_LINK_DEFINE_ID
}  // namespace cmd

struct CommandInfo {
    CommandId id;
    std::string_view name;  // the constant's name without its "k"
    unsigned flags;         // CommandFlag bits
    std::string_view purpose;
};

inline constexpr CommandInfo kCommandRegistry[] = {
#define TEMPESTA_LINK_DEFINE_INFO(name, id, flags, purpose) CommandInfo{CommandId{id}, #name, flags, purpose},
    TEMPESTA_LINK_COMMANDS(TEMPESTA_LINK_DEFINE_INFO)
#undef TEMPESTA_LINK_DEFINE_INFO
};

// The registry entry of `id` (all 32 bits compared), or nullptr.
const CommandInfo* FindCommand(CommandId id);
// True when the registry marks `id` with `flag`.
bool HasFlag(CommandId id, CommandFlag flag);

// The legacy text name of `id` ("SCFG|BAUD|", "PING"), or an empty text when
// the command has none. Bits 8-15 and 24-31 are ignored.
std::string LegacyName(CommandId id);

// ---------------------------------------------------------------------------
// Byte layouts

namespace packet {
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kMarkerOffset = 0;
inline constexpr size_t kKindMarkerOffset = 4;
inline constexpr size_t kKindTagOffset = 6;  // reply: the two bytes it must carry
inline constexpr size_t kSequenceOffset = 8;
inline constexpr size_t kCommandOffset = 12;    // request: CommandId
inline constexpr size_t kReplyKindOffset = 12;  // reply: reply kind
inline constexpr size_t kParameterOffset = 16;  // request: parameter
inline constexpr size_t kStatusOffset = 16;     // reply: signed status
inline constexpr size_t kWordsOffset = 20;
inline constexpr size_t kPayloadChecksumOffset = 24;
inline constexpr size_t kHeaderChecksumOffset = 28;
inline constexpr size_t kPayloadOffset = 32;

inline constexpr std::array<uint8_t, 4> kStartMarker{0x9A, 0x45, 0x7A, 0x1B};
inline constexpr std::array<uint8_t, 4> kKindMarkerLow{0x11, 0x43, 0x45, 0x70};
inline constexpr std::array<uint8_t, 4> kKindMarkerHigh{0x11, 0x43, 0x45, 0x78};
inline constexpr std::array<uint8_t, 2> kKindTag{0x11, 0x43};
// What replies built here carry in bytes 4-7; the tool examines only 6-7.
inline constexpr std::array<uint8_t, 4> kReplyKindMarker{0x00, 0x00, 0x11, 0x43};
// Requests for identifiers from here on carry kKindMarkerHigh.
inline constexpr uint32_t kHighKindFrom = 0x00090000;

inline constexpr size_t kMaxPayloadBytes = 8192;
inline constexpr uint32_t kMaxWords = 2048;

inline constexpr uint32_t kSequenceMask = 0x7FFF;
inline constexpr uint32_t kScrambledBit = 0x8000;

inline constexpr uint32_t kReplyKindStandard = 0x00070000;
inline constexpr uint32_t kReplyKindAlternate = 0x000A0002;
}  // namespace packet

namespace legacy {
inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr size_t kMaxPayloadBytes = 4096;
}  // namespace legacy

// ---------------------------------------------------------------------------
// Building commands

enum class FrameForm : uint8_t { Packet, Legacy };

// One encoded command. Empty bytes mean the builder refused the input and
// there is nothing to send.
struct CommandFrame {
    CommandId id;
    FrameForm form = FrameForm::Packet;
    // Packet form: the header's sequence value, which the reply must echo.
    // Never 0 for a built packet. Legacy form: 0.
    uint32_t sequence = 0;
    std::vector<uint8_t> bytes;

    bool empty() const { return bytes.empty(); }
};

// The sequence value for the next request: the low 15 bits of the millisecond
// tick counter, plus kScrambledBit for a scrambled packet. It is never 0 (a
// reply parser would have nothing to tell replies apart by) and never equal to
// the value handed out just before (a late reply to the previous request must
// not pass for the answer to this one).
uint32_t NextSequence(bool scrambled);

// mode below 0: the legacy frame (parameter unused); 0: plain packet; above
// 0: scrambled packet. Nothing for a payload above 8192 bytes, and nothing in
// the legacy form for a command whose request carries passwords.
CommandFrame BuildPacket(CommandId id, std::span<const uint8_t> payload, uint32_t parameter, int mode);

// The packet form with a given sequence value (1-0xFFFF). A scrambled packet
// gets kScrambledBit added; a plain one must not carry it. Nothing for
// sequence 0, for a value above 16 bits, or for a payload above 8192 bytes.
CommandFrame BuildPacketWithSequence(CommandId id, std::span<const uint8_t> payload, uint32_t parameter, bool scrambled,
                                     uint32_t sequence);

// SOH, name, payload as upper-case hex pairs, checksum pair (only with a
// payload), EOT. Nothing for a payload above 4096 bytes, a group above 5, an
// index without a name, or a command whose request carries passwords.
CommandFrame BuildLegacyFrame(CommandId id, std::span<const uint8_t> payload);

// The payload is the low `width` bytes of `value`, most significant first
// (width 0: empty payload). Nothing for a width outside 0-4.
CommandFrame BuildValueCommand(CommandId id, int width, uint32_t value, int mode, uint32_t parameter);

// A reply as the unit sends it (for the simulated unit): the payload is padded
// to whole words and scrambled when `sequence` has kScrambledBit. Empty for a
// payload above 8192 bytes.
std::vector<uint8_t> BuildReplyPacket(uint32_t sequence, int32_t status, std::span<const uint8_t> payload,
                                      uint32_t replyKind = packet::kReplyKindStandard);

// ---------------------------------------------------------------------------
// Password block

inline constexpr size_t kPasswordBlockSize = 64;
inline constexpr size_t kPasswordMaxPlaced = 32;
inline constexpr size_t kPasswordMinLength = 4;
inline constexpr size_t kPasswordFillerWindow = 0x40000;  // filler offsets wrap inside this

// The 64-byte logon block: filler from the tool's own program file, the row
// number in byte 0, the password's characters at that row's positions of the
// placement table and a 0 after a password shorter than 32 characters.
// Empty for a password of 3 characters or fewer.
std::vector<uint8_t> BuildPasswordBlock(std::string_view password);

// ---------------------------------------------------------------------------
// Parsed packets

// One validated reply: header and payload as received.
class ReplyPacket {
public:
    explicit ReplyPacket(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::span<const uint8_t> Bytes() const { return bytes_; }
    uint32_t SequenceValue() const;
    uint32_t ReplyKind() const;
    int32_t Status() const;
    uint32_t PayloadWords() const;
    bool IsScrambled() const { return (SequenceValue() & packet::kScrambledBit) != 0; }
    // Always a multiple of 4 bytes (padding kept); unscrambled when needed.
    std::vector<uint8_t> Payload() const;

private:
    std::vector<uint8_t> bytes_;
};

// One validated request (what the simulated unit receives).
class RequestPacket {
public:
    explicit RequestPacket(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::span<const uint8_t> Bytes() const { return bytes_; }
    uint32_t SequenceValue() const;
    CommandId Id() const;
    uint32_t Parameter() const;
    uint32_t PayloadWords() const;
    bool IsScrambled() const { return (SequenceValue() & packet::kScrambledBit) != 0; }
    std::vector<uint8_t> Payload() const;

private:
    std::vector<uint8_t> bytes_;
};

// ---------------------------------------------------------------------------
// Parsing a byte stream

enum class ParserState : int32_t {
    Searching = 0,  // looking for the start marker
    Header = 1,     // start marker at the front, header to be checked
    Payload = 2,    // header accepted, waiting for the payload
    Validate = 3,   // whole packet present, kind and sequence to be checked
    Delivered = 4,  // a packet was handed out
};

namespace detail {
// The framing shared by both directions: marker search, checksums, length
// limit. What makes a packet acceptable is left to the caller's check.
class PacketScanner {
public:
    void Clear();
    void Feed(std::span<const uint8_t> bytes);
    template <typename Accept>
    std::optional<std::vector<uint8_t>> Next(Accept&& accept);

    ParserState State() const { return state_; }
    size_t NeededLength() const { return needed_; }
    uint32_t Words() const { return words_; }
    std::span<const uint8_t> Buffer() const { return buffer_; }

private:
    // Returns the whole packet when framing is complete and sound.
    std::optional<size_t> Advance();
    void Fail(size_t drop);
    std::vector<uint8_t> Take();

    std::vector<uint8_t> buffer_;
    ParserState state_ = ParserState::Searching;
    size_t needed_ = packet::kHeaderSize;
    uint32_t words_ = 0;
};

template <typename Accept>
std::optional<std::vector<uint8_t>> PacketScanner::Next(Accept&& accept)
{
    while (auto length = Advance()) {
        if (accept(std::span<const uint8_t>(buffer_.data(), *length)))
            return Take();
        Fail(*length);
    }
    return std::nullopt;
}
}  // namespace detail

// Finds the reply to one request in the bytes received: the caller feeds bytes
// as they arrive and asks for the next complete packet. Garbage, packets with
// a bad checksum, length, kind or sequence are discarded; a corrupted packet
// costs at most itself. Packets after the delivered one stay buffered.
class ReplyParser {
public:
    // Expects sequence 0, which no request carries, so it takes no reply
    // until Reset gives it the request's sequence value.
    ReplyParser() = default;
    explicit ReplyParser(uint32_t expectedSequence) : expected_(expectedSequence) {}
    // For listeners that must take any reply (a trace view): an explicit choice,
    // never what an unset sequence means.
    static ReplyParser AcceptingAnySequence();

    // Empties the buffer and expects a new sequence value.
    void Reset(uint32_t expectedSequence);
    void Feed(std::span<const uint8_t> bytes) { scanner_.Feed(bytes); }
    std::optional<ReplyPacket> Next();

    ParserState State() const { return scanner_.State(); }
    // Bytes needed for the current step: 32 for the header, then the whole packet.
    size_t NeededLength() const { return scanner_.NeededLength(); }
    size_t Buffered() const { return scanner_.Buffer().size(); }
    std::span<const uint8_t> Buffer() const { return scanner_.Buffer(); }
    std::optional<uint32_t> ExpectedSequence() const { return expected_; }

private:
    detail::PacketScanner scanner_;
    std::optional<uint32_t> expected_ = 0u;  // nullopt: any sequence
};

// Feeds `received` into the parser and returns the next complete reply.
std::optional<ReplyPacket> ParseReply(ReplyParser& parser, std::span<const uint8_t> received = {});

// The same framing for the other direction: requests whose kind marker agrees
// with their CommandId.
class RequestParser {
public:
    void Reset() { scanner_.Clear(); }
    void Feed(std::span<const uint8_t> bytes) { scanner_.Feed(bytes); }
    std::optional<RequestPacket> Next();

    ParserState State() const { return scanner_.State(); }
    size_t NeededLength() const { return scanner_.NeededLength(); }
    size_t Buffered() const { return scanner_.Buffer().size(); }

private:
    detail::PacketScanner scanner_;
};

// ---------------------------------------------------------------------------
// Legacy answers

inline constexpr int32_t kStatusLinkNotOpened = -100;
inline constexpr int32_t kStatusNoReply = -101;

struct LegacyAnswer {
    int32_t status = kStatusNoReply;  // 0 when the unit acknowledged
    std::vector<uint8_t> result;      // empty: failure
};

// Turns the text a legacy exchange collected (up to its last ACK or NAK) into
// a status and a result. Any ACK means the command was accepted (status 0);
// the result is the hex data after SOH, or the single byte ACK when the answer
// carries no data. Without ACK the status is kStatusNoReply and the result empty.
LegacyAnswer DecodeLegacyAnswer(std::span<const uint8_t> answer);

// ---------------------------------------------------------------------------
// Status texts

enum class LinkKind : uint8_t { Tcp, Modem, Serial };

// "the TCP Port", "the MODEM interface", "the serial port"
std::string_view LinkName(LinkKind link);
// The operator's message for an error status; empty for 0 and above.
std::string StatusText(int32_t status, LinkKind link);

// ---------------------------------------------------------------------------
// Traces

inline constexpr uint8_t kRedactedByte = '*';

// Hides password-carrying payloads in a traffic trace: payload bytes of
// scrambled packets, of requests whose command carries passwords and of
// replies to commands whose answer carries them, and the hex digits of a
// legacy answer to such a command. Feed the bytes of one direction in order,
// in chunks as they come; each chunk comes back redacted, the same length.
//
// On the receive side what counts as secret depends on the exchange in
// progress, so the link brackets each exchange with BeginExchange and
// EndExchange: text the unit sends between exchanges (its local terminal)
// answers nothing and passes as it is.
class TraceRedactor {
public:
    // The command the received bytes answer, in either form (receive
    // direction only). Kept until changed: for one whole frame or stream.
    void SetAnswering(std::optional<CommandId> id)
    {
        answering_ = id;
        answerForm_.reset();
    }
    // An exchange starts: what arrives from now on answers `id` (none: text
    // that names no command) in `form`. For the packet form, `sequence` is
    // the request's, which a reply echoes.
    void BeginExchange(std::optional<CommandId> id, FrameForm form, uint32_t sequence = 0);
    // The exchange is over, whichever way it ended. A SOH no longer opens a
    // secret legacy answer; a packet already under way is still hidden to
    // its end, and so is a late reply echoing the sequence of the last
    // request whose answer carries passwords.
    void EndExchange();
    // Forgets the stream read so far (a packet or legacy answer under way).
    void Reset();
    std::vector<uint8_t> Redact(std::span<const uint8_t> chunk);

private:
    enum class Mode : uint8_t { Search, Header, Payload, LegacyData };
    void Step(uint8_t byte, uint8_t& out);
    void Scan(uint8_t byte);
    bool MatchMarker(uint8_t byte);
    bool ReplySecret() const;
    bool LegacyAnswerSecret() const;

    std::optional<CommandId> answering_;
    std::optional<FrameForm> answerForm_;  // unset: either form
    uint32_t secretSequence_ = 0;          // 0: none
    Mode mode_ = Mode::Search;
    Mode resume_ = Mode::Search;  // where a false packet header hands back to
    size_t matched_ = 0;
    std::vector<uint8_t> header_;
    size_t remaining_ = 0;
    size_t resumeRemaining_ = 0;  // a payload's count when a marker inside it proves false
    bool redact_ = false;
};

// One whole frame or packet (or several back to back), redacted for display.
std::vector<uint8_t> RedactedForDisplay(std::span<const uint8_t> bytes,
                                        std::optional<CommandId> answering = std::nullopt);
// A built frame, using what the frame knows about its command.
std::vector<uint8_t> RedactedForDisplay(const CommandFrame& frame);

}  // namespace tempesta::link
