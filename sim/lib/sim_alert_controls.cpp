#include "sim_alert_controls.h"

#include "sim_unit.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/factory.h"
#include "link/coms.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tempesta::sim {

namespace {

namespace cmd = link::cmd;

// The same answers SimUnit gives; repeated so that this file stands alone.
constexpr int32_t kProcessingError = -1;
constexpr int32_t kPayloadError = -2;
constexpr int32_t kDone = 1;

// A CAP upload is answered with its own three values.
constexpr int32_t kCapNotReady = 0;
constexpr int32_t kCapStored = 1;
constexpr int32_t kCapRejected = 255;

constexpr uint8_t kCapTag[] = {0x0A, 0x01, 0x41, 0x41};
constexpr size_t kCapFixedBytes = 24;
constexpr size_t kCapMaxCallLetters = 8;
constexpr size_t kCapMinHeader = 42;
constexpr size_t kCapMaxText = 1800;
// The packet form pads to whole words, never more.
constexpr size_t kMaxPadding = 3;

constexpr int kLastSection = 4;
constexpr uint8_t kLastRecordChannel = 6;
// The recorder's source besides the channels, and the last byte a record
// start carries for the EAS section and for a user section.
constexpr uint8_t kRecordSourceMic = 12;
constexpr uint8_t kRecordTailEas = 232;
constexpr uint8_t kRecordTailUser = 120;
// The GPI board's queries that the tool reads back: its version and its inputs.
constexpr int kGpiVersionQuery = 62;
constexpr int kGpiInputsQuery = 63;
// The initialisation's confirmation: the factory text's first four letters,
// the file separator, its last three.
constexpr char kInitConfirmSetting[] = "config.init.confirm";
constexpr size_t kInitConfirmLetters = 7;
constexpr size_t kInitConfirmSplit = 4;
constexpr uint8_t kInitConfirmSeparator = 0x1C;
constexpr size_t kInitConfirmBytes = kInitConfirmLetters + 1;
constexpr int kLastAudioTestItem = 4;
constexpr int kLastCgMode = 3;
constexpr int kLastStreamKind = 3;
constexpr size_t kCgFixedBytes = 6;
constexpr size_t kCgStopBytes = 8;

constexpr std::string_view kBoardRecordOn = "StrT";
constexpr std::string_view kBoardRecordOff = "sTOp";
constexpr std::string_view kCgVersion = "CG 1.04";

// Two bad blocks, then their numbers.
constexpr uint8_t kBadBlockList[] = {0x00, 0x02, 0x01, 0x3A, 0x07, 0xC4};
// First and last block of the audio area, then the blocks in use.
constexpr uint8_t kReadMap[] = {0x00, 0x01, 0x1F, 0xFF, 0x00, 0x2C, 0x00, 0x00};

using Answer = AlertControls::Answer;

Answer Status(int32_t status) { return Answer{status, {}}; }
Answer Text(std::string_view text) { return Answer{kDone, std::vector<uint8_t>(text.begin(), text.end())}; }

// Nothing but padding from `from` on.
bool ZerosFrom(std::span<const uint8_t> p, size_t from)
{
    return from >= p.size() || std::all_of(p.begin() + ptrdiff_t(from), p.end(), [](uint8_t b) { return b == 0; });
}

bool Starts(std::span<const uint8_t> p, std::string_view text)
{
    return p.size() >= text.size() &&
           std::equal(text.begin(), text.end(), p.begin(), [](char a, uint8_t b) { return uint8_t(a) == b; });
}

std::optional<uint32_t> Value32(std::span<const uint8_t> p)
{
    if (p.size() < 4 || !ZerosFrom(p, 4))
        return std::nullopt;
    return bytes::be32(p, 0);
}

// A 16-bit number in `lo`-`hi`, then padding.
std::optional<int> Number16(std::span<const uint8_t> p, int lo, int hi)
{
    if (p.size() < 2 || !ZerosFrom(p, 2))
        return std::nullopt;
    const int n = bytes::be16(p, 0);
    if (n < lo || n > hi)
        return std::nullopt;
    return n;
}

std::string TextOf(std::span<const uint8_t> p, size_t at, size_t n)
{
    return std::string(p.begin() + ptrdiff_t(at), p.begin() + ptrdiff_t(at + n));
}

bool CapTextLengthOk(size_t n) { return n == 0 || (n >= 2 && n <= kCapMaxText); }

// Nothing when the factory values hold no confirmation: the unit then takes none.
std::optional<std::vector<uint8_t>> InitConfirmation()
{
    const std::string letters = factory::value(kInitConfirmSetting);
    if (letters.size() != kInitConfirmLetters)
        return std::nullopt;
    std::vector<uint8_t> expected(letters.begin(), letters.begin() + kInitConfirmSplit);
    expected.push_back(kInitConfirmSeparator);
    expected.insert(expected.end(), letters.begin() + kInitConfirmSplit, letters.end());
    return expected;
}

}  // namespace

bool AlertControls::isInitConfirmation(std::span<const uint8_t> payload)
{
    const auto expected = InitConfirmation();
    return expected && std::equal(payload.begin(), payload.end(), expected->begin(), expected->end());
}

void AlertControls::addRows(detail::HandlerTable& table)
{
    using detail::Session;
    struct Entry {
        link::CommandId command;
        Session session;
    };
    // Every command handle() carries out. Previews, queries and the debug
    // page's diagnostics change nothing an operator configured, so they go
    // without a logon; recording the port stream starts the unit's recorder,
    // unlike the rest of its group.
    static constexpr Entry kCommands[] = {
        {cmd::kPlayTone853, Session::ByGroup},
        {cmd::kPlayTone960, Session::ByGroup},
        {cmd::kAudioAttentionPlay, Session::ByGroup},
        {cmd::kPlayFskTone, Session::ByGroup},
        {cmd::kStopTone, Session::ByGroup},
        {cmd::kAudioSilent, Session::ByGroup},
        {cmd::kAudioPlaybackStart, Session::ByGroup},
        {cmd::kAudioPlaybackStop, Session::ByGroup},
        {cmd::kAudioRecordArm, Session::ByGroup},
        {cmd::kAudioRecordStart, Session::ByGroup},
        {cmd::kAudioRecordStop, Session::ByGroup},
        {cmd::kAudioTest, Session::ByGroup},
        {cmd::kStationIdTest, Session::ByGroup},
        {cmd::kCharacterGeneratorTest, Session::ByGroup},
        {cmd::kPreviewAlertAudio, Session::NotNeeded},
        {cmd::kGpiQuery, Session::NotNeeded},
        {cmd::kGpiCommand, Session::ByGroup},
        {cmd::kGpiBootLoaderCommand, Session::ByGroup},
        {cmd::kInitAudioFlash, Session::NotNeeded},
        {cmd::kInitAudioFlashRaw, Session::NotNeeded},
        {cmd::kQueryCgVersion, Session::ByGroup},
        {cmd::kBadBlockList, Session::NotNeeded},
        {cmd::kReadFlashMap, Session::NotNeeded},
        {cmd::kAudioFileInfo, Session::NotNeeded},
        {cmd::kForceBadFlashBlocks, Session::ByGroup},
        {cmd::kRestoreBadFlashBlocks, Session::ByGroup},
        {cmd::kCommitConfig, Session::ByGroup},
        {cmd::kForceClockCorrection, Session::NotNeeded},
        {cmd::kForceWeeklyTest, Session::NotNeeded},
        {cmd::kFileWrapTest, Session::ByGroup},
        {cmd::kCapUpload, Session::ByGroup},
        {cmd::kCapStart, Session::ByGroup},
        {cmd::kNetworkBoardStreamRecord, Session::Needed},
        {cmd::kNetworkBoardRecordControl, Session::ByGroup},
        {cmd::kNetworkBoardAudioBlock, Session::NotNeeded},
        {cmd::kNetworkBoardAudioPlay, Session::NotNeeded},
    };
    for (const Entry& e : kCommands) {
        detail::Row row([this](const detail::Call& c) -> std::optional<detail::Outcome> {
            auto answer = handle(c.command(), c.payload());
            if (!answer)
                return std::nullopt;
            return detail::Answer(answer->status, std::move(answer->payload));
        });
        row.afterCanned().withSession(e.session);
        // The initialisation is the one form of the commit sent without a logon.
        if (e.command == cmd::kCommitConfig)
            row.withoutSessionWhen([](const detail::Call& c) { return isInitConfirmation(c.payload()); });
        table.add(e.command, std::move(row));
    }
}

std::optional<Answer> AlertControls::handle(uint32_t command, std::span<const uint8_t> p)
{
    const Options& options = options_;
    const AlertState& alerts = alerts_;
    AlertControlState& s = state_;
    auto startTone = [&](const char* name) {
        s.tone = name;
        ++s.toneStarts;
        return Status(kDone);
    };
    auto stopTone = [&] {
        s.tone.clear();
        ++s.toneStops;
        return Status(kDone);
    };

    switch (command) {
    // --- tones ------------------------------------------------------------
    case cmd::kPlayTone853.value:
        return startTone("853");
    case cmd::kPlayTone960.value:
        return startTone("960");
    case cmd::kAudioAttentionPlay.value:
        return startTone("attention");
    case cmd::kPlayFskTone.value:
        if (p.empty() || !ZerosFrom(p, 1))
            return Status(kPayloadError);
        switch (p[0]) {
        case 0:
            return startTone("fsk1562");
        case 255:
            return startTone("fsk2083");
        case 171:
            return startTone("preamble");
        default:
            return Status(kPayloadError);
        }
    case cmd::kStopTone.value:
    case cmd::kAudioSilent.value:
        return stopTone();

    // --- playback and record ----------------------------------------------
    case cmd::kAudioPlaybackStart.value: {
        const auto section = Number16(p, 1, kLastSection);
        if (!section)
            return Status(kPayloadError);
        s.playbackSection = *section;
        ++s.playbackStarts;
        return Status(kDone);
    }
    case cmd::kAudioPlaybackStop.value:
        s.playbackSection = 0;
        ++s.playbackStops;
        return Status(kDone);
    case cmd::kAudioRecordArm.value: {
        const auto section = Number16(p, 1, kLastSection);
        if (!section)
            return Status(kPayloadError);
        s.armedSection = *section;
        return Status(kDone);
    }
    case cmd::kAudioRecordStart.value: {
        if (p.size() < 6 || !ZerosFrom(p, 6) || p[0] || p[2] || p[4])
            return Status(kPayloadError);
        const int section = p[1];
        const uint8_t source = p[3];
        const bool sourceOk = source == kRecordSourceMic || (source >= 1 && source <= kLastRecordChannel);
        const uint8_t tail = section == 1 ? kRecordTailEas : kRecordTailUser;
        // Recording goes only into the section whose record button is held.
        if (!sourceOk || s.armedSection == 0 || section != s.armedSection || p[5] != tail)
            return Status(kPayloadError);
        s.recordingSection = section;
        s.recordingSource = source;
        ++s.recordStarts;
        return Status(kDone);
    }
    case cmd::kAudioRecordStop.value:
        s.armedSection = 0;
        s.recordingSection = 0;
        s.recordingSource = 0;
        ++s.recordStops;
        return Status(kDone);

    // --- utilities tests --------------------------------------------------
    case cmd::kAudioTest.value: {
        if (p.size() < 4 || !ZerosFrom(p, 4))
            return Status(kPayloadError);
        if (ZerosFrom(p, 0)) {
            s.audioTestItem = 0;
            ++s.audioTestStops;
            return Status(kDone);
        }
        if (p[0] < 1 || p[0] > kLastAudioTestItem || p[3] != 0)
            return Status(kPayloadError);
        s.audioTestItem = p[0];
        s.audioTestMask = uint16_t(p[1] | p[2] << 8);
        ++s.audioTestStarts;
        return Status(kDone);
    }
    case cmd::kStationIdTest.value: {
        // The whole 256-byte record; a mode other than caption or crawl has
        // nothing to show.
        constexpr size_t kRecordBytes = 256;
        if (p.size() < kRecordBytes || p[0] < 1 || p[0] > 2)
            return Status(kPayloadError);
        s.lastStationMessageTest.assign(p.begin(), p.begin() + kRecordBytes);
        ++s.stationMessageTests;
        return Status(kDone);
    }
    case cmd::kCharacterGeneratorTest.value: {
        if (p.size() >= kCgStopBytes && ZerosFrom(p, 0)) {
            s.cgMode = 0;
            ++s.cgTestStops;
            return Status(kDone);
        }
        if (p.size() <= kCgFixedBytes || p[0] < 1 || p[0] > kLastCgMode || p[1] > 1 || p[2] > 1 || p[3] != 0)
            return Status(kPayloadError);
        std::string text;
        if (p[0] == 1) {
            // The alignment page has no text: its text part is two 0x00.
            if (p.size() < kCgFixedBytes + 2 || !ZerosFrom(p, kCgFixedBytes))
                return Status(kPayloadError);
        } else {
            const auto end = std::find(p.begin() + kCgFixedBytes, p.end(), uint8_t(0));
            if (end == p.end() || !ZerosFrom(p, size_t(end - p.begin())))
                return Status(kPayloadError);
            text.assign(p.begin() + kCgFixedBytes, end);
        }
        s.cgMode = p[0];
        s.cgInternalOnly = p[1] == 1;
        s.cgAttentionTone = p[2] == 1;
        s.cgMask = uint16_t(p[4] << 8 | p[5]);
        s.cgText = std::move(text);
        ++s.cgTestStarts;
        return Status(kDone);
    }
    case cmd::kPreviewAlertAudio.value:
        ++s.previews;
        return Status(kDone);

    // --- GPI board --------------------------------------------------------
    case cmd::kGpiQuery.value:
        return gpiQuery(p, options);
    case cmd::kGpiCommand.value:
        s.lastGpiCommand.assign(p.begin(), p.end());
        ++s.gpiCommands;
        return Status(kDone);
    case cmd::kGpiBootLoaderCommand.value:
        if (p.empty())
            return Status(kPayloadError);
        s.lastGpiBootLoaderCommand.assign(p.begin(), p.end());
        ++s.gpiBootLoaderCommands;
        return Status(kDone);

    // --- debug page -------------------------------------------------------
    case cmd::kInitAudioFlash.value:
    case cmd::kInitAudioFlashRaw.value:
        ++s.audioFlashInits;
        s.lastAudioFlashInitRaw = command == cmd::kInitAudioFlashRaw.value;
        return Status(kDone);
    case cmd::kQueryCgVersion.value:
        return Text(kCgVersion);
    case cmd::kBadBlockList.value:
        return Answer{kDone, {std::begin(kBadBlockList), std::end(kBadBlockList)}};
    case cmd::kReadFlashMap.value:
        return Answer{kDone, {std::begin(kReadMap), std::end(kReadMap)}};
    case cmd::kAudioFileInfo.value: {
        // Asked as 0-3, kept as sections 1-4.
        const auto index = Number16(p, 0, kLastSection - 1);
        if (!index)
            return Status(kPayloadError);
        const int section = *index + 1;
        const auto it = alerts.audio.find(section);
        const size_t size = it == alerts.audio.end() ? 0 : it->second.size();
        return Text("Section " + std::to_string(section) + ": " + std::to_string(size) + " bytes");
    }
    case cmd::kForceBadFlashBlocks.value:
        ++s.badBlocksForced;
        return Status(kDone);
    case cmd::kRestoreBadFlashBlocks.value:
        ++s.badBlocksRestored;
        return Status(kDone);
    case cmd::kCommitConfig.value:
        // Only the 8-byte form is the initialisation; the configuration run's
        // end marker comes shorter and belongs to the store.
        if (p.size() != kInitConfirmBytes)
            return std::nullopt;
        if (!isInitConfirmation(p))
            return Status(kPayloadError);
        ++s.configInits;
        return Status(kDone);
    case cmd::kForceClockCorrection.value: {
        const auto value = Value32(p);
        if (!value)
            return Status(kPayloadError);
        s.clockCorrection = *value;
        ++s.clockCorrections;
        return Status(kDone);
    }
    case cmd::kForceWeeklyTest.value:
        ++s.weeklyTests;
        return Status(kDone);
    case cmd::kFileWrapTest.value:
        if (p.empty())
            return Status(kPayloadError);
        s.fileWrapPayload.assign(p.begin(), p.end());
        ++s.fileWrapTests;
        return Status(kDone);

    // --- CAP --------------------------------------------------------------
    case cmd::kCapUpload.value:
        return cap(p, options);
    case cmd::kCapStart.value: {
        // A message still being taken in may be started too: the tool gives
        // up waiting for the unit's yes after two minutes and starts anyway.
        const auto identifier = Value32(p);
        const bool stored = s.cap && identifier && *identifier == s.cap->identifier;
        if (!identifier || (!stored && !s.capFirstSeen.contains(*identifier)))
            return Status(kPayloadError);
        s.capStartedIdentifier = *identifier;
        ++s.capStarts;
        return Status(kDone);
    }

    // --- port stream and network board audio ------------------------------
    case cmd::kNetworkBoardStreamRecord.value: {
        const auto kind = Value32(p);
        if (!kind || *kind < 1 || *kind > kLastStreamKind)
            return Status(kPayloadError);
        s.streamKind = int(*kind);
        return Status(kDone);
    }
    case cmd::kNetworkBoardRecordControl.value: {
        if (!ZerosFrom(p, kBoardRecordOn.size()))
            return Status(kPayloadError);
        if (Starts(p, kBoardRecordOn)) {
            s.boardRecording = true;
            ++s.boardRecordStarts;
        } else if (Starts(p, kBoardRecordOff)) {
            s.boardRecording = false;
            ++s.boardRecordStops;
        } else {
            return Status(kPayloadError);
        }
        return Status(kDone);
    }
    case cmd::kNetworkBoardAudioBlock.value:
        if (p.empty())
            return Status(kPayloadError);
        s.boardAudio.insert(s.boardAudio.end(), p.begin(), p.end());
        ++s.boardAudioBlocks;
        return Status(kDone);
    case cmd::kNetworkBoardAudioPlay.value: {
        const auto value = Value32(p);
        if (!value)
            return Status(kPayloadError);
        s.boardAudioPlayValue = *value;
        ++s.boardAudioPlays;
        return Status(kDone);
    }
    default:
        return std::nullopt;
    }
}

Answer AlertControls::gpiQuery(std::span<const uint8_t> p, const Options& options)
{
    // Without the board the unit has nobody to ask.
    if (!options.gpiPresent)
        return Status(kProcessingError);
    if (p.size() < 4 || !std::isdigit(p[0]) || !std::isdigit(p[1]) || p[2] != ' ' || p[3] != ' ' || !ZerosFrom(p, 4))
        return Status(kPayloadError);
    const int code = (p[0] - '0') * 10 + (p[1] - '0');
    std::string reply;
    switch (code) {
    case 60:
        reply = "\r\nAES GPI READY\r\n";
        break;
    case 61:
        reply = "\r\nAES GPI OUTPUTS 0000\r\n";
        break;
    case kGpiVersionQuery:
        reply = "\r\nAES GPI VERSION " + options.gpiVersion + "\r\n";
        break;
    case kGpiInputsQuery:
        // The reader takes the first character from "0" to "F": nothing may come before it.
        reply.push_back("0123456789ABCDEF"[options.gpiInputs & 0x0F]);
        reply += "\r\n";
        break;
    case 64:
        reply = "\r\nAES GPI SELF TEST PASSED\r\n";
        break;
    default:
        return Status(kPayloadError);
    }
    ++state_.gpiQueries;
    state_.lastGpiQuery = code;
    return Text(reply);
}

Answer AlertControls::cap(std::span<const uint8_t> p, const Options& options)
{
    AlertControlState& s = state_;
    ++s.capUploads;
    auto reject = [&](const char* why) {
        ++s.capRejects;
        s.capRejectReason = why;
        return Status(kCapRejected);
    };
    if (p.size() < kCapFixedBytes)
        return reject("shorter than the fixed part");
    if (!std::equal(std::begin(kCapTag), std::end(kCapTag), p.begin()))
        return reject("tag");
    if (p[16] > 1)
        return reject("must-carry flag");
    const size_t callLetters = p[17];
    if (callLetters == 1 || callLetters > kCapMaxCallLetters)
        return reject("call letters length");
    const size_t header = bytes::be16(p, 18);
    if (header < kCapMinHeader)
        return reject("header length");
    const size_t english = bytes::be16(p, 20);
    if (!CapTextLengthOk(english))
        return reject("English text length");
    const size_t spanish = bytes::be16(p, 22);
    if (!CapTextLengthOk(spanish))
        return reject("Spanish text length");
    const size_t end = kCapFixedBytes + callLetters + header + english + spanish;
    if (end > p.size())
        return reject("lengths past the payload");
    if (p.size() - end > kMaxPadding || !ZerosFrom(p, end))
        return reject("bytes after the message");

    CapMessage m;
    m.identifier = bytes::be32(p, 4);
    m.englishAudioBytes = bytes::be32(p, 8);
    m.spanishAudioBytes = bytes::be32(p, 12);
    m.mustCarry = p[16] == 1;
    size_t at = kCapFixedBytes;
    m.callLetters = TextOf(p, at, callLetters);
    at += callLetters;
    m.header = TextOf(p, at, header);
    at += header;
    m.english = TextOf(p, at, english);
    at += english;
    m.spanish = TextOf(p, at, spanish);
    s.capRejectReason.clear();

    // The unit takes a while to take a message in; the tool sends it again
    // until it is, so the wait counts from the first copy.
    const auto first = s.capFirstSeen.try_emplace(m.identifier, clock::stamp()).first;
    if (options.capPendingMs < 0 || int64_t(clock::elapsedMs(first->second)) < options.capPendingMs)
        return Status(kCapNotReady);
    s.cap = std::move(m);
    return Status(kCapStored);
}

int AlertControls::streamOpened()
{
    PortStream stream;
    stream.connection = ++connections_;
    state_.portStreams.push_back(std::move(stream));
    return connections_;
}

void AlertControls::streamReceived(int connection, const QByteArray& bytes)
{
    // From the back: the stream is usually the newest. A stream cleared away
    // by a test takes nothing more.
    auto& streams = state_.portStreams;
    const auto it =
        std::find_if(streams.rbegin(), streams.rend(), [&](const PortStream& s) { return s.connection == connection; });
    if (it == streams.rend())
        return;
    it->received += bytes.size();
    const size_t room = kPortStreamKeptBytes - std::min(kPortStreamKeptBytes, it->bytes.size());
    const size_t take = std::min(room, size_t(bytes.size()));
    it->bytes.insert(it->bytes.end(), bytes.begin(), bytes.begin() + qsizetype(take));
}

}  // namespace tempesta::sim
