// The simulated unit's audio, test, GPI, debug, CAP and network-board audio
// commands over TCP: what each did to the unit, what it refused, and the
// audio port's streams kept apart by connection.
#include "sim_peers.h"
#include "sim_unit.h"

#include "alerts/ops/unit_commands.h"
#include "common/bytes.h"
#include "common/clock.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace tempesta;
using namespace simtest;
using sim::AlertControlState;
using sim::SimUnit;

namespace {

using Bytes = std::vector<uint8_t>;

// Command codes and answer statuses used by name below. The negative statuses keep refusals apart:
// no session, a payload the unit will not take, and a request it could not carry out, here a GPI
// query with no board fitted.
constexpr uint32_t kLogon = 0x00030001;
constexpr int32_t kProcessingError = -1;
constexpr int32_t kPayloadError = -2;
constexpr int32_t kNoSession = -7;
constexpr uint32_t kCapUpload = 0x00010010;
constexpr uint32_t kCapStart = 0x00010012;
constexpr uint32_t kGpiQuery = 0x00030006;

Bytes text(std::string_view s) { return {s.begin(), s.end()}; }

// Builds the result in a vector of its own, so a caller may pass the very vector it then assigns
// to, as Cap::bytes does with b.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Distinct bytes, so a shifted, truncated or swapped copy cannot pass.
Bytes pattern(size_t n, uint8_t seed)
{
    // The factor 7 alone would repeat after 256 bytes; i / 251 breaks that period. With seed 3,
    // b[0] is 3 and b[256] is 3 + 1792 + 1 = 1796, which is 4 as a byte, so a copy shifted by 256
    // bytes still differs.
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7 + i / 251);
    return b;
}

struct Answer {
    // Stays -999 when no reply came. No case expects that value, so silence fails a status check
    // instead of passing for a refusal.
    int32_t status = -999;
    std::string reply;  // the payload without its word padding
};

// One simulated unit, one client connection to it and the session opened on that connection.
// Commands go through ask or askFree over TCP, while state() looks straight into the unit in this
// process, so a test can compare what was answered with what was really changed.
struct Rig {
    explicit Rig(sim::Options o = {}) : unit(std::move(o))
    {
        // A constructor cannot use the fatal ASSERT macros, which return from the function, so a
        // failed listen is recorded here and the construction goes on.
        EXPECT_TRUE(unit.listenTcp());
        peer = std::make_unique<TcpPeer>(unit.tcpPort());
        // The logon is scrambled and carries parameter 0, as there is no session yet. The status
        // of its answer is the session number, which ask then sends as the parameter of later
        // requests.
        session = uint32_t(ask(kLogon, passwordBlock("1234", 1), true, 0).status);
    }
    // Sends one request and waits for its answer. Without an explicit parameter the current
    // session is used, and each call takes the next sequence number: the logon goes out as 0x0201,
    // the first command after it as 0x0202.
    Answer ask(uint32_t command, const Bytes& payload = {}, bool scrambled = false,
               std::optional<uint32_t> parameter = {})
    {
        const auto r = peer->exchange(packet(command, ++sequence, parameter.value_or(session), payload, scrambled));
        Answer a;
        if (!r)
            return a;
        a.status = r->Status();
        const Bytes p = r->Payload();
        a.reply.assign(p.begin(), p.end());
        // Drops all zeros at the end, not just up to a word boundary: a payload of nothing but
        // zeros reads as an empty reply, and text compares without its padding.
        while (!a.reply.empty() && a.reply.back() == '\0')
            a.reply.pop_back();
        return a;
    }
    // Without a session: parameter 0.
    Answer askFree(uint32_t command, const Bytes& payload = {}) { return ask(command, payload, false, 0); }
    AlertControlState& state() { return unit.alertControls(); }

    // The order of these members matters: the peer is destroyed before the unit it is connected
    // to.
    SimUnit unit;
    std::unique_ptr<TcpPeer> peer;
    uint32_t session = 0;
    uint32_t sequence = 0x0200;
};

// The tick source made to jump on demand, restored when the test ends.
struct TickJump {
    TickJump()
    {
        // Read before the source is replaced; afterwards tickMs() would already go through the
        // lambda below and no longer give the real starting tick.
        base = clock::tickMs();
        running.start();
        // Time keeps running at its real pace and offset is added on top, so a test jumps ahead by
        // raising offset. The lambda holds this, so the object must stay where it is and outlive
        // whatever still reads the tick.
        clock::setTickSource([this] { return base + uint32_t(running.elapsed()) + offset; });
    }
    ~TickJump() { clock::setTickSource({}); }
    uint32_t base = 0;
    uint32_t offset = 0;
    QElapsedTimer running;
};

}  // namespace

// Sends a long list of commands to one unit and checks the status and the effect of each. The
// checks of refused commands matter as much as the others: they show that the earlier state was
// left as it was.
TEST(SimAlertControls, CommandsChangeTheUnitOrAreRefused)
{
    // The request to enter the boot loader is one row among many here: the
    // application counts it and keeps answering the rows after it.
    sim::Options options;
    options.enterBootLoaderOnRequest = false;
    Rig rig(options);
    ASSERT_GE(rig.session, 1000u);
    // The audio store is indexed by section number, while the file info command counts from 0: its
    // payload value 1 asks for section 2 and so must report these 5280 bytes, and value 4 would be
    // section 5, which is refused.
    rig.unit.alertState().audio[2].assign(5280, 0x55);

    using Check = std::function<bool(Rig&, const Answer&)>;
    // One command and what must follow from it. With session false the row is sent with parameter
    // 0, which some commands accept and others answer with kNoSession. The check runs whatever the
    // status was.
    struct Row {
        const char* what;
        uint32_t command;
        Bytes payload;
        bool session;
        int32_t status;
        Check check;
    };
    // Turns a test on the unit's state alone into a Check that ignores the answer; reply below
    // does the opposite. Both capture by value, since the rows call them long after these
    // arguments are gone.
    auto st = [](std::function<bool(const AlertControlState&)> f) {
        return [f](Rig& r, const Answer&) { return f(r.state()); };
    };
    auto reply = [](std::string expected) { return [expected](Rig&, const Answer& a) { return a.reply == expected; }; };
    // Command 0x00040011 has two uses, told apart by the payload: this confirmation initialises
    // the configuration and needs no session, while "sYnC" is counted as an end marker. One
    // changed byte keeps the length, so the refusal has to come from the content.
    const Bytes confirmation = alerts::InitConfigConfirmation();
    Bytes wrongConfirmation = confirmation;
    wrongConfirmation[4] = '-';

    // The rows run in this order on the same unit and build on each other: counters add up and a
    // refused row is checked against what the last accepted one left. A row moved or inserted
    // shifts the counts after it. Multi-byte values are spelled out high byte first: the file
    // wrap's 300 appears as 1, 44, since 1 * 256 + 44 = 300, and its two letters are padded with
    // zeros to eight bytes in all.
    const Row rows[] = {
        {"853 Hz", 0x0002000A, {}, true, 1, st([](auto& s) { return s.tone == "853" && s.toneStarts == 1; })},
        {"960 Hz", 0x0002000B, {}, true, 1, st([](auto& s) { return s.tone == "960"; })},
        {"FSK 2083", 0x00020009, alerts::TonePayload(alerts::Tone::Fsk2083), true, 1,
         st([](auto& s) { return s.tone == "fsk2083"; })},
        {"FSK 1562", 0x00020009, alerts::TonePayload(alerts::Tone::Fsk1562), true, 1,
         st([](auto& s) { return s.tone == "fsk1562"; })},
        {"preamble", 0x00020009, alerts::TonePayload(alerts::Tone::FskPreamble), true, 1,
         st([](auto& s) { return s.tone == "preamble" && s.toneStarts == 5; })},
        {"FSK byte unknown", 0x00020009, {170}, true, kPayloadError, st([](auto& s) { return s.tone == "preamble"; })},
        {"FSK byte missing", 0x00020009, {}, true, kPayloadError, st([](auto& s) { return s.toneStarts == 5; })},
        {"tone without a session", 0x0002000A, {}, false, kNoSession, st([](auto& s) { return s.tone == "preamble"; })},
        {"tone stop", 0x0002000C, {}, true, 1, st([](auto& s) { return s.tone.empty() && s.toneStops == 1; })},
        {"attention tone", 0x00020002, {}, true, 1, st([](auto& s) { return s.tone == "attention"; })},
        {"attention tone stop", 0x00020001, {}, true, 1, st([](auto& s) {
             // Both stop commands share one counter: the tone stop counted 1 and this one makes it
             // 2.
             return s.tone.empty() && s.toneStops == 2;
         })},
        {"playback", 0x00020007, alerts::SectionPayload(3), true, 1,
         st([](auto& s) { return s.playbackSection == 3; })},
        {"playback of section 5", 0x00020007, alerts::SectionPayload(5), true, kPayloadError,
         st([](auto& s) { return s.playbackSection == 3; })},
        {"playback stop", 0x00020008, {}, true, 1, st([](auto& s) { return s.playbackSection == 0; })},
        {"record start unarmed", 0x00020004, alerts::RecordStartPayload(2, 4), true, kPayloadError,
         st([](auto& s) { return s.recordingSection == 0; })},
        {"record arm", 0x00020003, alerts::SectionPayload(2), true, 1, st([](auto& s) { return s.armedSection == 2; })},
        {"record start in another section", 0x00020004, alerts::RecordStartPayload(3, 4), true, kPayloadError,
         st([](auto& s) { return s.recordingSection == 0; })},
        {"record tail of section 1",
         0x00020004,
         {0, 2, 0, 4, 0, alerts::kRecordTailEas},
         true,
         kPayloadError,
         st([](auto& s) { return s.recordingSection == 0; })},
        {"record source 7", 0x00020004, alerts::RecordStartPayload(2, 7), true, kPayloadError,
         st([](auto& s) { return s.recordingSection == 0; })},
        {"record start", 0x00020004, alerts::RecordStartPayload(2, alerts::kRecordSourceMic), true, 1,
         st([](auto& s) { return s.recordingSection == 2 && s.recordingSource == 12; })},
        {"record stop", 0x00020005, {}, true, 1, st([](auto& s) {
             // Stopping also takes the arming away, so a new recording has to start with the arm
             // command again.
             return s.armedSection == 0 && s.recordingSection == 0 && s.recordStops == 1;
         })},
        {"audio test", 0x0003000C, alerts::AudioTestPayload(2, 0x0105), true, 1,
         st([](auto& s) { return s.audioTestItem == 3 && s.audioTestMask == 0x0105 && s.testRunning(); })},
        {"audio test item 5", 0x0003000C, {5, 1, 0, 0}, true, kPayloadError, st([](auto& s) {
             // The builder's argument counts from 0 and the unit from 1, so item 3 is the test
             // that AudioTestPayload(2, ...) started. The refused item 5 neither replaces nor
             // stops it.
             return s.audioTestItem == 3;
         })},
        {"audio test stop", 0x0003000C, alerts::AudioTestStopPayload(), true, 1,
         st([](auto& s) { return s.audioTestItem == 0 && !s.testRunning(); })},
        {"CG crawl", 0x0003000D,
         alerts::CgTestPayload(alerts::CgMode::Crawl, alerts::CgSelection::InternalOnly, true, 0x0203, "FLOOD WATCH"),
         true, 1, st([](auto& s) {
             // The crawl is mode 3 in the unit's state. This row sets each option away from the
             // next row's values, so a field that was not taken over shows up in one of the two.
             return s.cgMode == 3 && s.cgInternalOnly && s.cgAttentionTone && s.cgMask == 0x0203 &&
                    s.cgText == "FLOOD WATCH" && s.testRunning();
         })},
        {"CG alignment page", 0x0003000D,
         alerts::CgTestPayload(alerts::CgMode::AlignmentPage, alerts::CgSelection::AllCgs, false, 0x8001, "x"), true, 1,
         st([](auto& s) { return s.cgMode == 1 && !s.cgInternalOnly && s.cgMask == 0x8001 && s.cgText.empty(); })},
        {"CG mode 4", 0x0003000D, {4, 0, 0, 0, 0, 1, 'A', 0}, true, kPayloadError, st([](auto& s) {
             // Mode 1 is the alignment page of the row before, still running after the refusal.
             return s.cgMode == 1;
         })},
        {"CG caption text unended", 0x0003000D, {2, 0, 0, 0, 0, 1, 'A', 'B'}, true, kPayloadError, st([](auto& s) {
             // The previous row's text ended in a zero byte; here 'A', 'B' run to the end of the
             // payload without one.
             return s.cgMode == 1;
         })},
        {"CG stop", 0x0003000D, alerts::CgTestStopPayload(), true, 1,
         st([](auto& s) { return s.cgMode == 0 && !s.testRunning(); })},
        {"preview", 0x00020011, {}, false, 1, st([](auto& s) { return s.previews == 1; })},
        {"GPI command", 0x00030007, text("OUT1"), true, 1,
         st([](auto& s) { return s.lastGpiCommand == text("OUT1"); })},
        {"GPI command without a session", 0x00030007, text("OUT2"), false, kNoSession,
         st([](auto& s) { return s.gpiCommands == 1; })},
        {"GPI boot loader command", 0x00030008, alerts::GpiBootLoaderPayload(8, "AB"), true, 1, st([](auto& s) {
             // The number 8 travels as two bytes, high byte first, with the text right behind it.
             return s.lastGpiBootLoaderCommand == Bytes{0, 8, 'A', 'B'};
         })},
        {"enter the boot loader", 0x00010001, {}, false, 1, st([](auto& s) { return s.bootLoaderEntries == 1; })},
        {"audio flash init", 0x0002001F, {}, false, 1, st([](auto& s) {
             return s.audioFlashInits == 1 && !s.lastAudioFlashInitRaw;
         })},
        {"audio flash init raw", 0x00020020, {}, false, 1, st([](auto& s) {
             // The plain and the raw command share this counter; only the flag tells which of them
             // came last.
             return s.audioFlashInits == 2 && s.lastAudioFlashInitRaw;
         })},
        {"CG version", 0x00050005, {}, false, 1, reply("CG 1.04")},
        {"bad block list",
         0x00060001,
         {},
         false,
         1,
         [](Rig&, const Answer&
                      a) { return a.reply.size() >= 2 && a.reply.find_first_not_of(a.reply[0]) != std::string::npos; }},
        {"read map",
         0x00060002,
         {},
         false,
         1,
         [](Rig&, const Answer&
                      a) { return a.reply.size() >= 2 && a.reply.find_first_not_of(a.reply[0]) != std::string::npos; }},
        {"audio file info", 0x00060005, alerts::AudioFileInfoPayload(1), false, 1, reply("Section 2: 5280 bytes")},
        {"audio file info, empty section", 0x00060005, alerts::AudioFileInfoPayload(3), false, 1,
         reply("Section 4: 0 bytes")},
        {"audio file info of section 5", 0x00060005, {0, 4}, false, kPayloadError, reply("")},
        {"force bad blocks", 0x00000003, {}, false, 1, st([](auto& s) { return s.badBlocksForced == 1; })},
        {"restore bad blocks", 0x00000004, {}, false, 1, st([](auto& s) { return s.badBlocksRestored == 1; })},
        {"init config file", 0x00040011, confirmation, false, 1,
         [](Rig& r,
            const Answer&) { return r.state().configInits == 1 && r.unit.configStore().counters().endMarker == 0; }},
        {"init config file, wrong confirmation", 0x00040011, wrongConfirmation, true, kPayloadError,
         st([](auto& s) { return s.configInits == 1; })},
        {"init config file, wrong confirmation, no session", 0x00040011, wrongConfirmation, false, kNoSession,
         st([](auto& s) { return s.configInits == 1; })},
        {"configuration end marker", 0x00040011, text("sYnC"), true, 1,
         [](Rig& r,
            const Answer&) { return r.state().configInits == 1 && r.unit.configStore().counters().endMarker == 1; }},
        {"clock correction", 0x00060006, be32Bytes(0x12345678), false, 1,
         st([](auto& s) { return s.clockCorrection == 0x12345678u; })},
        {"clock correction, no value", 0x00060006, {}, false, kPayloadError, st([](auto& s) {
             // Still 1 from the accepted correction before: a refused request is not counted.
             return s.clockCorrections == 1;
         })},
        {"auto RWT", 0x00060007, {}, false, 1, st([](auto& s) { return s.weeklyTests == 1; })},
        {"file wrap", 0x0006000D, alerts::FileWrapPayload(1, 2, 300, "AB"), true, 1,
         st([](auto& s) { return s.fileWrapPayload == Bytes{1, 2, 1, 44, 'A', 'B', 0, 0}; })},
        {"file wrap without a session", 0x0006000D, alerts::FileWrapPayload(2, 2, 0, ""), false, kNoSession,
         st([](auto& s) { return s.fileWrapTests == 1; })},
        {"stream record", 0x000C000B, {0, 0, 0, 2}, true, 1, st([](auto& s) { return s.streamKind == 2; })},
        {"stream record kind 4", 0x000C000B, {0, 0, 0, 4}, true, kPayloadError, st([](auto& s) {
             return s.streamKind == 2;
         })},
        {"stream record without a session", 0x000C000B, {0, 0, 0, 3}, false, kNoSession, st([](auto& s) {
             // Kind 3 is sent without a session, and the status names that as the reason. The kind
             // accepted two rows earlier stays.
             return s.streamKind == 2;
         })},
        {"board recording on", 0x000C0008, text("StrT"), false, 1, st([](auto& s) { return s.boardRecording; })},
        {"board recording, other case", 0x000C0008, text("STOP"), false, kPayloadError,
         st([](auto& s) { return s.boardRecording; })},
        {"board recording off", 0x000C0008, text("sTOp"), false, 1, st([](auto& s) { return !s.boardRecording; })},
        {"board audio block", 0x00090005, {1, 2, 3, 4}, false, 1, st([](auto& s) {
             return s.boardAudio == Bytes{1, 2, 3, 4};
         })},
        {"board audio next block", 0x00090005, {5, 6, 7, 8}, false, 1, st([](auto& s) {
             // Blocks are appended in the order they arrive, not written over one another, and
             // counted separately.
             return s.boardAudio == Bytes{1, 2, 3, 4, 5, 6, 7, 8} && s.boardAudioBlocks == 2;
         })},
        {"board audio play", 0x00020013, be32Bytes(0x00010002), false, 1,
         st([](auto& s) { return s.boardAudioPlayValue == 0x00010002u && s.boardAudioPlays == 1; })},
    };
    for (const Row& row : rows) {
        // The EXPECT checks let the remaining rows run after a failure. As rows build on each
        // other, the first one reported is the one to look at.
        const Answer a = row.session ? rig.ask(row.command, row.payload) : rig.askFree(row.command, row.payload);
        EXPECT_EQ(a.status, row.status) << row.what;
        EXPECT_TRUE(row.check(rig, a)) << row.what << " (reply \"" << a.reply << "\")";
    }

    // A forced status still means the request was not carried out.
    rig.unit.faults().onlyCommand = 0x0002000A;
    // The fault is limited to the 853 Hz command, so other commands would still be answered
    // normally.
    rig.unit.faults().forcedStatus = -3;
    EXPECT_EQ(rig.ask(0x0002000A).status, -3);
    EXPECT_TRUE(rig.state().tone.empty());
    // Five tones from the rows at the top and the attention tone make 6; the request with the
    // forced status must not make it 7.
    EXPECT_EQ(rig.state().toneStarts, 6);
}

// Takes GPI text queries through both ends: the raw reply of the simulated board and what the
// tool's own reader gets from it. Each case has a unit of its own, because its options are set
// before the unit is built.
TEST(SimAlertControls, GpiBoardReplies)
{
    struct Case {
        const char* what;
        std::function<void(sim::Options&)> setUp;
        int code;
        int32_t status;
        std::string reply;
        // The inputs come as one hexadecimal digit and read back lowest bit first. 9 is binary
        // 1001 and reads the same both ways, so 12 settles the order: "C", binary 1100, becomes
        // "0, 0, 1, 1".
        std::string readAs;  // what the tool's reader makes of it
    };
    const Case cases[] = {
        {"version", [](auto&) {}, 62, 1, "\r\nAES GPI VERSION 2.10\r\n", "2.10"},
        {"another version", [](auto& o) { o.gpiVersion = "3.07"; }, 62, 1, "\r\nAES GPI VERSION 3.07\r\n", "3.07"},
        {"inputs", [](auto&) {}, 63, 1, "9\r\n", "1, 0, 0, 1"},
        {"inputs past 9", [](auto& o) { o.gpiInputs = 12; }, 63, 1, "C\r\n", "0, 0, 1, 1"},
        {"unknown code", [](auto&) {}, 65, kPayloadError, "", ""},
        {"no board", [](auto& o) { o.gpiPresent = false; }, 62, kProcessingError, "", ""},
    };
    for (const Case& c : cases) {
        sim::Options o;
        c.setUp(o);
        Rig rig(o);
        const Answer a = rig.askFree(kGpiQuery, alerts::GpiTextCommand(c.code));
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.reply, c.reply) << c.what;
        // A refused query has an empty reply, so there is nothing to give to the reader.
        if (c.status != 1)
            continue;
        const Bytes raw(a.reply.begin(), a.reply.end());
        const QString read = c.code == 62 ? alerts::GpiVersionFromReply(raw) : alerts::GpiStatesFromReply(raw);
        EXPECT_EQ(read.toStdString(), c.readAs) << c.what;
        EXPECT_EQ(rig.state().lastGpiQuery, c.code) << c.what;
    }
    // The board reads two digits and two spaces.
    Rig rig;
    // The first query lacks the two spaces and the second has a letter for a digit. Neither may
    // count as a query, which the 0 below confirms.
    EXPECT_EQ(rig.askFree(kGpiQuery, text("62")).status, kPayloadError);
    EXPECT_EQ(rig.askFree(kGpiQuery, text("6A  ")).status, kPayloadError);
    EXPECT_EQ(rig.state().gpiQueries, 0);
}

namespace {

// A CAP message with valid defaults. Tests copy one and change a single field; bytes() then
// derives the lengths from the strings, so the rest of the message stays consistent.
struct Cap {
    uint32_t identifier = 0x5F3A0001;
    uint8_t mustCarry = 1;
    std::string callLetters = "WXYZ";
    std::string header = "ZCZC-WXR-TOR-018097+0030-1231745-WXYZ/NWS-";  // 42 characters
    std::string english = "A tornado warning is in effect.";
    std::string spanish = "Aviso de tornado.";

    Bytes bytes() const
    {
        // The fixed part is 24 bytes: this tag of 4, three 32-bit numbers (identifier, English and
        // Spanish audio sizes), the must-carry byte, one length byte for the call letters and
        // three lengths of two bytes. The texts follow in the same order as their lengths, without
        // separators.
        Bytes b{0x0A, 0x01, 0x41, 0x41};
        b = cat({b, be32Bytes(identifier), be32Bytes(88000), be32Bytes(66000)});
        b.push_back(mustCarry);
        b.push_back(uint8_t(callLetters.size()));
        for (const size_t n : {header.size(), english.size(), spanish.size()}) {
            // High byte first: a text of 1801 characters gives 7 and 9, since 7 * 256 + 9 = 1801.
            b.push_back(uint8_t(n >> 8));
            b.push_back(uint8_t(n));
        }
        return cat({b, text(callLetters), text(header), text(english), text(spanish)});
    }
};

}  // namespace

// Follows CAP uploads on a clock that jumps. The same message is sent again until the unit has had
// it pending long enough; status 0 means not yet, 1 means stored and 255 means the message itself
// is malformed.
TEST(SimAlertControls, CapMessageWaitsThenIsStoredAndStarted)
{
    // Declared before the rig, so the replaced tick source outlives the unit that reads it.
    TickJump tick;
    sim::Options o;
    // The pending time runs from the first accepted copy: at 0 s and 540 s the answer is "not
    // yet", and at 660 s the 600 s are over and the message is stored.
    o.capPendingMs = 600000;
    Rig rig(o);
    const Cap good;
    // The "header of 41" case below removes one character and relies on exactly 42 here.
    ASSERT_EQ(good.header.size(), 42u);

    EXPECT_EQ(rig.askFree(kCapUpload, good.bytes()).status, kNoSession);
    EXPECT_EQ(rig.ask(kCapUpload, good.bytes()).status, 0);
    tick.offset += 540000;
    EXPECT_EQ(rig.ask(kCapUpload, good.bytes()).status, 0);
    EXPECT_FALSE(rig.state().cap);
    tick.offset += 120000;
    ASSERT_EQ(rig.ask(kCapUpload, good.bytes()).status, 1);
    ASSERT_TRUE(rig.state().cap);
    const sim::CapMessage& m = *rig.state().cap;
    EXPECT_EQ(m.identifier, good.identifier);
    EXPECT_EQ(m.englishAudioBytes, 88000u);
    EXPECT_EQ(m.spanishAudioBytes, 66000u);
    EXPECT_TRUE(m.mustCarry);
    EXPECT_EQ(m.callLetters, good.callLetters);
    EXPECT_EQ(m.header, good.header);
    EXPECT_EQ(m.english, good.english);
    EXPECT_EQ(m.spanish, good.spanish);
    // Four uploads were sent, but the one without a session does not count.
    EXPECT_EQ(rig.state().capUploads, 3);

    // Another message counts from its own first copy.
    Cap next = good;
    next.identifier = good.identifier + 1;
    // No call letters and no Spanish text are both allowed, as the answer 0 shows; a length of 1
    // is refused for either further down.
    next.callLetters.clear();
    next.spanish.clear();
    EXPECT_EQ(rig.ask(kCapUpload, next.bytes()).status, 0);
    // A message still pending does not push out the one already stored.
    EXPECT_EQ(rig.state().cap->identifier, good.identifier);

    // Unknown identifiers are refused; one still being taken in may start
    // (the tool starts after two minutes of "not yet").
    EXPECT_EQ(rig.ask(kCapStart, be32Bytes(next.identifier + 1)).status, kPayloadError);
    EXPECT_EQ(rig.state().capStarts, 0);
    EXPECT_EQ(rig.ask(kCapStart, be32Bytes(good.identifier)).status, 1);
    EXPECT_EQ(rig.state().capStarts, 1);
    EXPECT_EQ(rig.state().capStartedIdentifier.value_or(0), good.identifier);
    EXPECT_EQ(rig.ask(kCapStart, be32Bytes(next.identifier)).status, 1);
    EXPECT_EQ(rig.state().capStartedIdentifier.value_or(0), next.identifier);

    // A malformed message and the reason the unit must record for it. The reason is compared as
    // well, so a message refused for some other fault does not pass.
    struct Bad {
        const char* what;
        std::function<Bytes()> message;
        const char* reason;
    };
    const Bad bad[] = {
        {"tag",
         [&] {
             Bytes b = good.bytes();
             b[3] = 0x42;
             return b;
         },
         "tag"},
        {"one call letter",
         [&] {
             Cap c = good;
             c.callLetters = "W";
             return c.bytes();
         },
         "call letters length"},
        {"header of 41",
         [&] {
             Cap c = good;
             c.header.pop_back();
             return c.bytes();
         },
         "header length"},
        {"English of 1801",
         [&] {
             Cap c = good;
             c.english.assign(1801, 'e');
             return c.bytes();
         },
         "English text length"},
        {"Spanish of 1",
         [&] {
             Cap c = good;
             c.spanish = "s";
             return c.bytes();
         },
         "Spanish text length"},
        {"must-carry 2",
         [&] {
             Cap c = good;
             c.mustCarry = 2;
             return c.bytes();
         },
         "must-carry flag"},
        {"lengths past the payload",
         [&] {
             // The length fields stay as they were: the Spanish text still claims 17 bytes while
             // 13 are left.
             Bytes b = good.bytes();
             b.resize(b.size() - 4);
             return b;
         },
         "lengths past the payload"},
        {"bytes after it",
         [&] {
             // Even plain zeros after the last text are refused, so the lengths have to account
             // for the whole payload.
             return cat({good.bytes(), Bytes(4, 0)});
         },
         "bytes after the message"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(rig.ask(kCapUpload, b.message()).status, 255) << b.what;
        EXPECT_EQ(rig.state().capRejectReason, b.reason) << b.what;
    }
    EXPECT_EQ(rig.state().cap->identifier, good.identifier);

    // Below 0 the unit never takes a message; at 0 it takes it at once.
    rig.unit.options().capPendingMs = -1;
    Cap never = good;
    // An identifier not used before, so no earlier first copy can count for it. The options are
    // changed on the running unit and apply from the next upload.
    never.identifier = 0x5F3A0100;
    EXPECT_EQ(rig.ask(kCapUpload, never.bytes()).status, 0);
    // 86,400,000 ms is a whole day, far beyond the 600 s used before.
    tick.offset += 86400000;
    EXPECT_EQ(rig.ask(kCapUpload, never.bytes()).status, 0);
    rig.unit.options().capPendingMs = 0;
    Cap atOnce = good;
    atOnce.identifier = 0x5F3A0200;
    EXPECT_EQ(rig.ask(kCapUpload, atOnce.bytes()).status, 1);
    EXPECT_EQ(rig.state().cap->identifier, atOnce.identifier);
}

// Sends two recordings over two connections to the audio port and checks that neither stream picks
// up bytes of the other, whichever sends first.
TEST(SimAlertControls, AudioPortKeepsEachConnectionApart)
{
    Rig rig;
    ASSERT_NE(rig.unit.audioPort(), 0);
    // The recordings differ in both length and seed, so swapped or mixed streams show in the sizes
    // as well as in the content.
    const Bytes english = pattern(70000, 3);
    const Bytes spanish = pattern(50000, 101);
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, rig.unit.audioPort());
    // The second socket connects only after the unit has listed the first, which fixes the
    // indexes: stream 0 is first and stream 1 is second.
    ASSERT_TRUE(waitFor([&] { return rig.state().portStreams.size() == 1; }));
    second.connectToHost(QHostAddress::LocalHost, rig.unit.audioPort());
    ASSERT_TRUE(waitFor([&] { return rig.state().portStreams.size() == 2; }));

    // The later connection speaks first: streams follow connections, not bytes.
    auto send = [](QTcpSocket& s, const Bytes& b) {
        // write only queues the bytes; they go out while the waitFor after each call lets events
        // run.
        s.write(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    };
    send(second, spanish);
    ASSERT_TRUE(waitFor([&] { return rig.state().portStreams[1].bytes.size() == spanish.size(); }));
    send(first, english);
    ASSERT_TRUE(waitFor([&] { return rig.state().portStreams[0].bytes.size() == english.size(); }));

    const auto& streams = rig.state().portStreams;
    EXPECT_TRUE(streams[0].bytes == english);
    EXPECT_TRUE(streams[1].bytes == spanish);
    EXPECT_EQ(streams[0].received, qint64(english.size()));
    // The unit's total covers both connections, 70000 + 50000 = 120000 bytes.
    EXPECT_EQ(rig.unit.audioBytesReceived(), qint64(english.size() + spanish.size()));
}

// A client learns the audio port from the board settings, so the number stored there has to be the
// port really listened on.
TEST(SimAudioPort, TheBoardSettingsNameThePortItListensOn)
{
    tempesta::sim::SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    ASSERT_TRUE(unit.loadDefaultConfiguration());
    const auto& copy = unit.configStore().board().at(0x000E0009);
    // The port is a 32-bit number at offset 12, so at least 16 bytes must be there before it is
    // read.
    ASSERT_GE(copy.size(), 16u);
    EXPECT_EQ(tempesta::bytes::be32(copy, 12), unit.audioPort());
    // Without this, a setting of 0 and a port that was never opened would agree.
    EXPECT_NE(unit.audioPort(), 0);
}
