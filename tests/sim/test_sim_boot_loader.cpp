// The simulated unit's boot loader: entering it from the application over TCP
// and the serial line, its packet commands and serial texts against the flash
// model, the three generations' erase forms, the restart that reads the
// versions back from the image heads, and the tool's own boot loader
// operations against it.
#include "sim_boot_loader.h"
#include "sim_peers.h"
#include "sim_unit.h"

#include "common/bytes.h"
#include "config/main_config.h"
#include "config/sections.h"
#include "firmware/boot_loader.h"
#include "firmware/boot_protocol.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "link/operator_host.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tempesta;
using namespace simtest;
using sim::ProgramMode;
using sim::SimUnit;

namespace {

using Bytes = std::vector<uint8_t>;

// The probe, enter and identity commands are answered by the application; the four under 0x000C
// belong to the boot loader. The tests tell which program is running by which of the two groups
// gets answered.
constexpr uint32_t kProbe = 0x00000000;
constexpr uint32_t kEnter = 0x00010001;
constexpr uint32_t kIdentity = 0x00050002;
constexpr uint32_t kControl = 0x000C0001;
constexpr uint32_t kRead = 0x000C0002;
constexpr uint32_t kErase = 0x000C0003;
constexpr uint32_t kProgram = 0x000C0004;
// A command the boot loader knows but whose payload it refuses, such as a bad range or code word,
// gets this status. One it does not take at all gets kInterfaceCommandError.
constexpr int32_t kPayloadError = -2;
constexpr int32_t kInterfaceCommandError = -8;

const QByteArray kAck("\x06");
const QByteArray kNak("\x15");

// Joins the parts in order, so that an expected head or payload can be written field by field:
// magic, version, length, tag, then the zero bytes.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Distinct bytes, so a shifted or truncated copy cannot pass.
Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    // The step of 3 is odd, so the values repeat only after 256 bytes, even when they wrap. With
    // seed 0x40 the last of 68 bytes is 0x40 + 201 = 265, stored as 0x09, and still occurs once.
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 3);
    return b;
}

// Serial texts travel between 0x01 and 0x04. The S-records and the escape byte are sent without
// this frame.
QByteArray frame(const char* text) { return QByteArray("\x01") + text + QByteArray("\x04"); }

struct Answer {
    // Stays at -999 when no reply comes. No test expects that value, so a missing answer fails the
    // status check instead of passing for a real status.
    int32_t status = -999;
    Bytes payload;  // padding kept
};

Answer ask(Peer& peer, uint32_t command, const Bytes& payload, uint32_t sequence)
{
    // Sequence numbers pair a reply with its request, so callers give each request on a connection
    // its own.
    Answer a;
    if (const auto r = peer.exchange(packet(command, sequence, 0, payload)))
        a = {r->Status(), r->Payload()};
    return a;
}

// The application hands over to its boot loader and closes the connection.
void enterOverTcp(SimUnit& unit)
{
    TcpPeer app(unit.tcpPort());
    const Answer a = ask(app, kEnter, {}, 0x0F01);
    // ASSERT macros need a void function and end only the function they stand in, so a failure
    // here is recorded but does not by itself end the calling test.
    ASSERT_EQ(a.status, 1);
    // The answer comes before the handover is complete. Waiting for the close makes the check of
    // running() below meaningful.
    ASSERT_TRUE(waitFor([&] { return app.closed; }));
    ASSERT_TRUE(unit.bootLoader().running());
}

}  // namespace

TEST(SimBootLoader, ShipsImagesBehindHeadsInAnErasedFlash)
{
    sim::Options o;
    // Set apart from the default, which other tests read back as 0x00010005, so the DSP head
    // proves that the option reaches the flash. It is stored high byte first, as 0, 1, 0, 7.
    o.identity.dspVersion = 0x00010007;
    SimUnit unit(o);
    const sim::BootLoader& boot = unit.bootLoader();
    EXPECT_FALSE(boot.running());
    ASSERT_EQ(boot.flash().bytes().size(), 0x200000u);

    struct Row {
        uint32_t address;
        Bytes head;
    };
    // Each head is 32 bytes: the magic, a four-byte version, a four-byte length, a four-byte tag
    // and 16 zeros. The length 0x40 counts the whole image, head included, which leaves a body of
    // 32 bytes.
    const Row rows[] = {
        {0x2000, cat({ascii("SIMG"), {0, 3, 0, 2}, {0, 0, 0, 0x40}, ascii("FLdr"), Bytes(16, 0)})},
        {0x10000, cat({ascii("SIMG"), {0, 1, 0, 7}, {0, 0, 0, 0x40}, ascii("DSPe"), Bytes(16, 0)})},
        // The application's version is the generation's when none is set.
        {0x30000, cat({ascii("SIMG"), {0, 8, 0, 5}, {0, 0, 0, 0x40}, ascii("Aur+"), Bytes(16, 0)})},
        {0x1C0010, cat({ascii("SIMG"), {0, 8, 0, 1}, {0, 0, 0, 0x40}, ascii("fIpS"), Bytes(16, 0)})},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(boot.read(row.address, 32), row.head) << std::hex << row.address;
        EXPECT_EQ(boot.read(row.address + 32, 32), Bytes(32, 0)) << std::hex << row.address;
    }
    // Nothing else was written: four images of 64 bytes, none of them 0xFF.
    const auto& all = boot.flash().bytes();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](uint8_t b) { return b != 0xFF; }), 4 * 64);
    // The shipped images are laid down without entering the write log, so later tests can count
    // their own writes from zero.
    EXPECT_TRUE(boot.flash().writes().empty());

    // The head layout, read back.
    EXPECT_EQ(sim::HeadVersion(rows[2].head, "Aur+"), 0x00080005u);
    // A version is given only when the tag matches, so one image's head cannot be taken for
    // another's. An erased head has no version either.
    EXPECT_FALSE(sim::HeadVersion(rows[2].head, "DSPe"));
    EXPECT_FALSE(sim::HeadVersion(Bytes(32, 0xFF), "Aur+"));
    const auto made = sim::ImageHead("fIpS", 0x00080001, 0x40);
    EXPECT_EQ(Bytes(made.begin(), made.end()), rows[3].head);
}

TEST(SimBootLoader, EnteredOverTcpTheApplicationIsGone)
{
    SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    TcpPeer other(unit.tcpPort());
    ASSERT_EQ(ask(other, kProbe, {}, 0x0E01).status, 0);
    enterOverTcp(unit);
    EXPECT_EQ(unit.bootLoader().counts().entries, 1);
    EXPECT_EQ(unit.alertControls().bootLoaderEntries, 1);
    // Only the connection that asked for the boot loader is closed. One opened earlier survives
    // the handover and from then on talks to the boot loader.
    EXPECT_FALSE(other.closed);

    // Application commands go unanswered on any connection; the boot
    // loader's own are answered.
    TcpPeer peer(unit.tcpPort());
    for (Peer* p : {static_cast<Peer*>(&peer), static_cast<Peer*>(&other)}) {
        EXPECT_EQ(ask(*p, kIdentity, {}, 0x0E02).status, kInterfaceCommandError);
        EXPECT_EQ(ask(*p, kProbe, {}, 0x0E03).status, kInterfaceCommandError);
        // One past the last boot loader command: being in the 0x000C group is not enough to be
        // accepted.
        EXPECT_EQ(ask(*p, 0x000C0005, {}, 0x0E04).status, kInterfaceCommandError);
        const Answer ping = ask(*p, kControl, {0, 0, 'P', 'I'}, 0x0E05);
        EXPECT_EQ(ping.status, 1);
        ASSERT_FALSE(ping.payload.empty());
        EXPECT_EQ(ping.payload[0], 1);
    }
    // One ping from each of the two connections; the refused commands do not count.
    EXPECT_EQ(unit.bootLoader().counts().pings, 2);

    // Asked with the option off, the application only counts the request.
    sim::Options o;
    o.enterBootLoaderOnRequest = false;
    SimUnit stays(o);
    ASSERT_TRUE(stays.listenTcp());
    TcpPeer p(stays.tcpPort());
    EXPECT_EQ(ask(p, kEnter, {}, 0x0E06).status, 1);
    EXPECT_EQ(ask(p, kProbe, {}, 0x0E07).status, 0);
    EXPECT_FALSE(stays.bootLoader().running());
}

TEST(SimBootLoader, PacketCommandsReadEraseAndProgramTheFlash)
{
    SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    enterOverTcp(unit);
    sim::Flash& flash = unit.bootLoader().flash();
    // Marks where an erase must reach and where it must stop.
    flash.place(0x5FFF, Bytes{0x34});
    flash.place(0x6000, Bytes{0x12});
    // The first byte after the 64 KB sector at 0x30000, which must outlive the erase of that
    // sector.
    flash.place(0x40000, Bytes{0x56});

    const Bytes body = pattern(68, 0x21);
    // The length field is 100: this 32-byte head plus the 68 bytes of body. The version differs
    // from the shipped 0x00080005, so the restart at the end shows which head was read.
    const Bytes newHead = cat({ascii("SIMG"), {0, 9, 0, 3}, {0, 0, 0, 100}, ascii("Aur+"), Bytes(16, 0)});
    const Bytes overwrite{0x0F, 0xF0, 0x00, 0xFF};
    TcpPeer peer(unit.tcpPort());
    using Check = std::function<bool(const Answer&)>;
    // For rows where the status alone is checked. Flash changes that a refused row might cause are
    // caught by the counts taken after the loop.
    auto none = [](const Answer&) { return true; };
    struct Row {
        const char* what;
        uint32_t command;
        Bytes payload;
        int32_t status;
        Check check;
    };
    // The rows run in order on one flash and build on each other: the erase of 0x30000 must
    // precede the programming, and the overwrite needs the body in place. Numbers are sent high
    // byte first. A read carries two letters, a 16-bit length and a 32-bit address; an erase a
    // 32-bit address and a 32-bit length; a program command a 32-bit address, a 16-bit count and
    // the data.
    const Row rows[] = {
        {"version",
         kRead,
         {'V', 'R', 0, 0, 0, 0, 0, 0},
         1,
         [](const Answer& a) {
             // The text is 19 characters, and the zero and the two marker bytes make 22, so two
             // bytes of padding bring the payload to 24.
             return a.payload == cat({ascii("Tempesta boot V3.02"), {0, 0xA5, 0x5A, 0, 0}}) &&
                    firmware::ParseBootVersion(a.payload) == 0x00030002u;
         }},
        {"read the application's head",
         kRead,
         {'M', 'R', 0, 32, 0, 0x03, 0, 0},
         1,
         [](const Answer& a) {
             return a.payload == cat({ascii("SIMG"), {0, 8, 0, 5}, {0, 0, 0, 0x40}, ascii("Aur+"), Bytes(16, 0)});
         }},
        {"read 1 byte", kRead, {'M', 'R', 0, 1, 0, 0x03, 0, 0}, kPayloadError, none},
        {"read 4097 bytes", kRead, {'M', 'R', 0x10, 0x01, 0, 0x03, 0, 0}, kPayloadError, none},
        {"read below 0x2000", kRead, {'M', 'R', 0, 2, 0, 0, 0x1F, 0xFE}, kPayloadError, none},
        {"read past the end", kRead, {'M', 'R', 0, 2, 0, 0x1F, 0xFF, 0xFF}, kPayloadError, none},
        {"read above 24 bits", kRead, {'M', 'R', 0, 2, 1, 0x03, 0, 0}, kPayloadError, none},
        {"erase two 8 KB sectors",
         kErase,
         {0, 0, 0x20, 0, 0, 0, 0x20, 0x01},
         1,
         [&](const Answer&) {
             // The range is 0x2001 bytes from 0x2000, so its last byte is 0x4000, the first of the
             // next sector. That sector goes whole: the mark at 0x5FFF becomes 0xFF while the one
             // at 0x6000 stays.
             const Bytes cut = flash.read(0x5FFF, 2);
             return flash.erasedSectors() == std::vector<uint32_t>{0x2000, 0x4000} && cut == Bytes{0xFF, 0x12} &&
                    flash.read(0x2000, 32) == Bytes(32, 0xFF);
         }},
        {"erase 100 bytes of a 64 KB sector",
         kErase,
         {0, 3, 0, 0, 0, 0, 0, 100},
         1,
         [&](const Answer&) {
             // A length of 100 still clears all 64 KB, up to 0x3FFFF. The count of 3 includes the
             // two small sectors erased by the row before.
             return flash.erasedSectors().back() == 0x30000 && flash.erasedSectors().size() == 3 &&
                    flash.read(0x3FFFF, 2) == Bytes{0xFF, 0x56} && flash.read(0x30000, 64) == Bytes(64, 0xFF);
         }},
        {"erase from 0x1FFF", kErase, {0, 0, 0x1F, 0xFF, 0, 0, 0, 2}, kPayloadError, none},
        {"erase past the end", kErase, {0, 0x1F, 0, 0, 0, 1, 0, 1}, kPayloadError, none},
        {"erase nothing",
         kErase,
         {0, 3, 0, 0, 0, 0, 0, 0},
         kPayloadError,
         [&](const Answer&) { return flash.erasedSectors().size() == 3; }},
        {"program the body", kProgram, cat({{0, 3, 0, 0x20, 0, 68}, body}), 1,
         [&](const Answer&) { return flash.read(0x30020, 68) == body && flash.unerasedWrites().empty(); }},
        {"program the head last", kProgram, cat({{0, 3, 0, 0}, {0, 32}, newHead}), 1,
         [&](const Answer&) {
             // The log keeps the order of writes. With the head written after the body, a
             // broken-off transfer leaves an erased head, which names no version.
             const auto& w = flash.writes();
             return w.size() == 2 && w[0].address == 0x30020 && w[0].length == 68 && w[1].address == 0x30000 &&
                    w[1].length == 32 && w[1].link == sim::Link::Tcp && flash.read(0x30000, 32) == newHead;
         }},
        {"program over written bytes", kProgram, cat({{0, 3, 0, 0x20, 0, 4}, overwrite}), 1,
         [&](const Answer&) {
             const auto& f = flash.unerasedWrites();
             // Programming can only clear bits, so new data is ANDed with what is there. The body
             // starts 0x21, 0x24, 0x27, 0x2A, and with 0x0F, 0xF0, 0x00, 0xFF it becomes 0x01,
             // 0x20, 0x00, 0x2A. None of the four bytes was 0xFF before, so all four count as
             // unerased.
             const Bytes anded{uint8_t(body[0] & 0x0F), uint8_t(body[1] & 0xF0), 0x00, body[3]};
             return f.size() == 1 && f[0].address == 0x30020 && f[0].length == 4 && f[0].unerased == 4 &&
                    flash.read(0x30020, 4) == anded;
         }},
        {"program below 0x2000", kProgram, {0, 0, 0x10, 0, 0, 2, 1, 2}, kPayloadError, none},
        {"program past the end", kProgram, {0, 0x1F, 0xFF, 0xFE, 0, 4, 1, 2, 3, 4}, kPayloadError, none},
        {"program 8 bytes carrying 4", kProgram, {0, 3, 1, 0, 0, 8, 1, 2, 3, 4}, kPayloadError, none},
        {"program 0 bytes", kProgram, {0, 3, 1, 0, 0, 0}, kPayloadError, none},
        {"ping with another word", kControl, {0, 0, 'P', 'X'}, kPayloadError, none},
        {"reset with another code",
         kControl,
         {0, 0, 0x12, 0x34},
         kPayloadError,
         [&](const Answer&) { return unit.bootLoader().running() && unit.bootLoader().counts().resets == 0; }},
    };
    uint32_t sequence = 0x0300;
    for (const Row& row : rows) {
        const Answer a = ask(peer, row.command, row.payload, ++sequence);
        EXPECT_EQ(a.status, row.status) << row.what;
        EXPECT_TRUE(row.check(a)) << row.what;
    }
    // The body, the head and the overwrite. The four refused program commands left no write
    // behind.
    EXPECT_EQ(flash.writes().size(), 3u);
    // Only the accepted read of the head counts; neither the version query nor the five refused
    // reads do.
    EXPECT_EQ(unit.bootLoader().counts().memoryReads, 1);
    const sim::ReceivedRequest& last = unit.requestLog().back();
    EXPECT_EQ(last.command, kControl);
    EXPECT_EQ(last.status, kPayloadError);

    // The reset restarts the unit: the connection closes, and the versions
    // come from the heads (the boot loader's was erased above).
    const Answer reset = ask(peer, kControl, {0, 0, 0x5A, 0xA5}, ++sequence);
    EXPECT_EQ(reset.status, 1);
    ASSERT_TRUE(waitFor([&] { return peer.closed; }));
    EXPECT_FALSE(unit.bootLoader().running());
    EXPECT_EQ(unit.bootLoader().counts().resets, 1);
    EXPECT_EQ(unit.bootLoader().counts().restarts, 1);
    // The restart closed the old connection, so the application has to be asked on a new one.
    TcpPeer after(unit.tcpPort());
    const Answer identity = ask(after, kIdentity, {}, ++sequence);
    ASSERT_EQ(identity.status, 1);
    ASSERT_GE(identity.payload.size(), 16u);
    // Four versions, high byte first: boot loader, DSP, application and the image at 0x1C0010. The
    // application comes up as 9.3 although the overwrite row changed its body, since only the head
    // is consulted for the version.
    EXPECT_EQ(Bytes(identity.payload.begin(), identity.payload.begin() + 16),
              cat({{0, 0, 0, 0}, {0, 1, 0, 5}, {0, 9, 0, 3}, {0, 8, 0, 1}}));
}

TEST(SimBootLoader, FaultKnobsStillApply)
{
    SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    enterOverTcp(unit);
    TcpPeer peer(unit.tcpPort());

    sim::Faults forced;
    // A rule applies to one command only, so the version query below passes untouched by either.
    forced.onlyCommand = kErase;
    forced.forcedStatus = -3;
    sim::Faults silent;
    silent.onlyCommand = kControl;
    silent.noReply = true;
    unit.faultRules() = {forced, silent};

    // A valid erase that would otherwise succeed. The forced status replaces the work as well as
    // the answer: no sector is erased and the shipped head is still there.
    EXPECT_EQ(ask(peer, kErase, {0, 3, 0, 0, 0, 0, 0, 100}, 0x0501).status, -3);
    EXPECT_TRUE(unit.bootLoader().flash().erasedSectors().empty());
    EXPECT_EQ(unit.bootLoader().read(0x30000, 4), ascii("SIMG"));

    // The ping goes unanswered: the version query sent after it is answered
    // and nothing came for the ping before it.
    peer.got.clear();
    peer.send(packet(kControl, 0x0502, 0, {0, 0, 'P', 'I'}));
    peer.send(packet(kRead, 0x0503, 0, {'V', 'R', 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(peer.reply(0x0503));
    EXPECT_FALSE(findReply(peer.got, 0x0502));
    EXPECT_EQ(unit.bootLoader().counts().pings, 0);

    const auto& log = unit.requestLog();
    ASSERT_GE(log.size(), 3u);
    // The last three entries are the erase, the ping and the version query. A request left without
    // a reply is still logged, with an empty status instead of a number.
    EXPECT_EQ(log[log.size() - 3].status, -3);
    EXPECT_EQ(log[log.size() - 2].command, kControl);
    EXPECT_FALSE(log[log.size() - 2].status.has_value());
    EXPECT_EQ(log.back().status, 1);
}

TEST(SimBootLoader, SerialTextsAtTheBootLoadersRate)
{
    sim::Options o;
    o.serialBaud = 38400;
    SimUnit unit(o);
    const QString path = unit.openSerialPty();
    ASSERT_FALSE(path.isEmpty());
    PtyPeer peer(path, B38400);
    ASSERT_TRUE(peer.isOpen());
    const sim::BootLoader& boot = unit.bootLoader();
    const sim::Flash& flash = boot.flash();

    EXPECT_EQ(peer.legacy(frame("AUR+|BTLDR|")), kAck);
    // The request is acknowledged at the application's 38400, and the unit then drops to 9600. The
    // peer may change its own speed only after this wait, or the two ends would disagree.
    ASSERT_TRUE(waitFor([&] { return boot.running() && unit.serialBaud() == 9600; }));

    peer.setSpeed(B9600);
    EXPECT_EQ(peer.legacy(frame("PING")), kAck);
    // The explicit length of 23 is needed because the reply contains a zero byte: 19 characters of
    // text, the zero, two marker bytes and the closing acknowledgement.
    EXPECT_EQ(peer.legacy(frame("VERSION")), QByteArray("Tempesta boot V3.02\0\xA5\x5A\x06", 23));
    EXPECT_EQ(peer.legacy(frame("AUR+|ERASE|030000")), kAck);
    EXPECT_EQ(flash.erasedSectors(), std::vector<uint32_t>{0x30000});
    EXPECT_EQ(peer.legacy(frame("AUR+|ERASE|001FFF")), kNak);
    EXPECT_EQ(peer.legacy("S20803002001020304CA"), kNak);  // not in programming mode

    EXPECT_EQ(peer.legacy(frame("AUR+|PROGRAM|")), kAck);
    EXPECT_EQ(boot.programMode(), ProgramMode::Normal);
    // An S2 record has a 24-bit address. The count 08 covers three address bytes, four data bytes
    // and the checksum. The bytes from the count on add up to 0x35, and the checksum is the
    // complement, 0xCA.
    EXPECT_EQ(peer.legacy("S20803002001020304CA"), kAck);
    EXPECT_EQ(peer.legacy("S20803002401020304CB"), kNak);  // a wrong checksum
    // The checksum is right here (0x16 gives 0xE9), so the refusal comes from the address alone.
    EXPECT_EQ(peer.legacy("S20500100001E9"), kNak);        // below 0x2000
    // S1 carries a 16-bit address, here 0x3000, and the S3 record after it a 32-bit one,
    // 0x00030100.
    EXPECT_EQ(peer.legacy("S1053000112297"), kAck);
    EXPECT_EQ(peer.legacy("S3060003010033C2"), kAck);
    // A record comes in pieces; one that breaks off ends at the first
    // character that cannot belong to it.
    const size_t logged = unit.requestLog().size();
    peer.send("S20803002801");
    EXPECT_EQ(peer.legacy("02X"), kNak);
    ASSERT_EQ(unit.requestLog().size(), logged + 1);
    // The X ends the record but is not kept as part of it, and both pieces make a single log
    // entry.
    EXPECT_EQ(unit.requestLog().back().text, "S2080300280102");
    // The head goes last.
    EXPECT_EQ(peer.legacy("S22403000053494D47000A0001000000404175722B000000000000000000000000000000000A"), kAck);
    // The fifth byte, at 0x30024, is where the record with the wrong checksum pointed. It is still
    // 0xFF, so a refused record writes nothing.
    EXPECT_EQ(flash.read(0x30020, 5), (Bytes{1, 2, 3, 4, 0xFF}));
    EXPECT_EQ(flash.read(0x3000, 2), (Bytes{0x11, 0x22}));
    EXPECT_EQ(flash.read(0x30100, 1), Bytes{0x33});
    ASSERT_EQ(flash.writes().size(), 4u);
    EXPECT_EQ(flash.writes()[0].address, 0x30020u);
    EXPECT_EQ(flash.writes()[0].length, 4u);
    EXPECT_EQ(flash.writes()[0].link, sim::Link::Serial);
    EXPECT_EQ(flash.writes()[3].address, 0x30000u);
    EXPECT_EQ(flash.writes()[3].length, 32u);
    // The sector at 0x30000 was erased above. The two bytes at 0x3000 needed no erase, as the
    // shipped boot loader image ends at 0x203F.
    EXPECT_TRUE(flash.unerasedWrites().empty());
    EXPECT_EQ(peer.legacy("S9030000FC"), kAck);
    EXPECT_EQ(boot.programMode(), ProgramMode::None);

    EXPECT_EQ(peer.legacy(frame("AUR+|PROGDSP|")), kAck);
    EXPECT_EQ(boot.programMode(), ProgramMode::Dsp);
    // The escape byte leaves programming mode just as the S9 record does. The last mode is
    // remembered after the current one has gone back to None.
    EXPECT_EQ(peer.legacy("\x1B"), kAck);
    EXPECT_EQ(boot.programMode(), ProgramMode::None);
    EXPECT_EQ(boot.lastProgramMode(), ProgramMode::Dsp);
    EXPECT_EQ(peer.legacy(frame("SQRY|DSPVER|")), kNak);  // the application's text

    // The records went through the request log like any request.
    const auto& log = unit.requestLog();
    const auto record = std::find_if(log.begin(), log.end(),
                                     [](const sim::ReceivedRequest& r) { return r.text == "S20803002401020304CB"; });
    ASSERT_NE(record, log.end());
    // A record is logged under the packet command that does the same work, and a negative
    // acknowledgement on the line appears there as the packet status.
    EXPECT_EQ(record->command, kProgram);
    EXPECT_EQ(record->status, kPayloadError);

    // The reset brings the application back at its own rate, with the
    // version its new head names.
    EXPECT_EQ(peer.legacy(frame("AUR+|RESET|")), kAck);
    ASSERT_TRUE(waitFor([&] { return !boot.running() && unit.serialBaud() == 38400; }));
    EXPECT_EQ(boot.counts().restarts, 1);
    EXPECT_EQ(unit.options().identity.applicationVersion, 0x000A0001u);

    // In again; the auto-baud's legacy baud text moves the boot loader to 38400.
    peer.setSpeed(B38400);
    EXPECT_EQ(peer.legacy(frame("AUR+|BTLDR|")), kAck);
    ASSERT_TRUE(waitFor([&] { return boot.running() && unit.serialBaud() == 9600; }));
    peer.setSpeed(B9600);
    EXPECT_EQ(peer.legacy(frame("SCFG|BAUD|7")), kAck);
    ASSERT_TRUE(waitFor([&] { return unit.serialBaud() == 38400; }));
    peer.setSpeed(B38400);
    EXPECT_EQ(peer.legacy(frame("PING")), kAck);

    // Faults reach the lines outside frames too.
    sim::Faults forced;
    forced.onlyCommand = kProgram;
    forced.forcedStatus = -2;
    unit.faultRules() = {forced};
    // The rule names the packet command, yet it also catches the text that opens programming mode.
    // The mode stays None because the text is not carried out.
    EXPECT_EQ(peer.legacy(frame("AUR+|PROGRAM|")), kNak);
    EXPECT_EQ(boot.programMode(), ProgramMode::None);
}

TEST(SimBootLoader, EachGenerationErasesItsOwnWay)
{
    struct Step {
        QByteArray send;
        QByteArray reply;
    };
    struct Case {
        int generation;
        std::vector<Step> steps;
        std::vector<uint32_t> erased;
        ProgramMode lastMode;
    };
    std::vector<uint32_t> everySector;
    // Seven 8 KB sectors from 0x2000 to 0xE000, then 31 of 64 KB from 0x10000 to 0x1F0000. The
    // sector at 0 is left out, as no erase may touch it.
    for (uint32_t s = 0x2000; s < 0x10000; s += 0x2000)
        everySector.push_back(s);
    for (uint32_t s = 0x10000; s < 0x200000; s += 0x10000)
        everySector.push_back(s);
    // Generation 0 takes a bare ERASE and clears every sector it may. Generation 1 follows ERASE
    // with a list of data-less S2 records, one per sector, closed by S9. Generation 2 names an
    // address in the text itself, and any address in a sector selects it: 03FFFF erases 0x30000.
    // Texts of another generation's form are refused.
    const Case cases[] = {
        {0,
         {{frame("AUR+|ERASE|030000"), kNak},
          {frame("ERASE"), kAck},
          {"S9030000FC", kAck},
          {frame("AUR+|PROGRAM|"), kNak},
          {frame("PROGRAM"), kAck},
          {"S20803002001020304CA", kAck},
          {"S9030000FC", kAck}},
         everySector,
         ProgramMode::Normal},
        {1,
         {{frame("ERASE"), kAck},
          {"S204030000F8", kAck},
          {"S204002000DB", kAck},
          {"S204000000FB", kNak},    // the first 8 KB are never erased
          {"S205030000AA4D", kNak},  // a record with data names no sector
          {"S9030000FC", kAck},
          {"S204030000F8", kNak},  // the list is over
          {frame("PROGDSP"), kAck},
          {"S9030000FC", kAck}},
         {0x30000, 0x2000},
         ProgramMode::Dsp},
        {2,
         {{frame("ERASE"), kNak},
          {frame("PROGRAM"), kNak},
          {frame("AUR+|ERASE|002000"), kAck},
          {frame("AUR+|ERASE|03FFFF"), kAck},
          {frame("AUR+|PROGRAM|"), kAck},
          {"S9030000FC", kAck}},
         {0x2000, 0x30000},
         ProgramMode::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        sim::Options o;
        o.bootLoaderGeneration = c.generation;
        SimUnit unit(o);
        // Application and boot loader both run at 9600 here, so the peer keeps one speed across
        // the handover.
        PtyPeer peer(unit.openSerialPty(), B9600);
        ASSERT_TRUE(peer.isOpen());
        ASSERT_EQ(peer.legacy(frame("AUR+|BTLDR|")), kAck);
        ASSERT_TRUE(waitFor([&] { return unit.bootLoader().running(); }));
        for (const Step& step : c.steps)
            EXPECT_EQ(peer.legacy(step.send), step.reply) << step.send.toStdString();
        // Compares the order too: sectors are erased in the order they were named, 0x30000 before
        // 0x2000 for generation 1.
        EXPECT_EQ(unit.bootLoader().flash().erasedSectors(), c.erased);
        EXPECT_EQ(unit.bootLoader().lastProgramMode(), c.lastMode);
        EXPECT_EQ(unit.bootLoader().programMode(), ProgramMode::None);
    }
}

TEST(SimBootLoader, WithoutAnApplicationTheUnitStaysInItsBootLoader)
{
    SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    enterOverTcp(unit);
    {
        TcpPeer peer(unit.tcpPort());
        // Exactly 0x10000 bytes from 0x30000, the application's whole sector and nothing beyond
        // it.
        ASSERT_EQ(ask(peer, kErase, {0, 3, 0, 0, 0, 1, 0, 0}, 0x0601).status, 1);
        ASSERT_EQ(ask(peer, kControl, {0, 0, 0x5A, 0xA5}, 0x0602).status, 1);
        ASSERT_TRUE(waitFor([&] { return peer.closed; }));
    }
    // The restart does take place and is counted, but with no application head to start from the
    // unit comes up in its boot loader again. The DSP head was not erased, so its version
    // survives.
    EXPECT_EQ(unit.bootLoader().counts().restarts, 1);
    EXPECT_TRUE(unit.bootLoader().running());
    EXPECT_EQ(unit.options().identity.applicationVersion, 0u);
    EXPECT_EQ(unit.options().identity.dspVersion, 0x00010005u);
    TcpPeer peer(unit.tcpPort());
    EXPECT_EQ(ask(peer, kIdentity, {}, 0x0603).status, kInterfaceCommandError);
    EXPECT_EQ(ask(peer, kControl, {0, 0, 'P', 'I'}, 0x0604).status, 1);

    // A unit shipped without one starts there, at the boot loader's rate.
    sim::Options o;
    o.applicationInFlash = false;
    o.serialBaud = 38400;
    SimUnit bare(o);
    EXPECT_TRUE(bare.bootLoader().running());
    EXPECT_EQ(bare.serialBaud(), 9600);
    EXPECT_EQ(bare.bootLoader().read(0x30000, 32), Bytes(32, 0xFF));
    // Entries count handovers from a running application, and there was none here.
    EXPECT_EQ(bare.bootLoader().counts().entries, 0);
    PtyPeer line(bare.openSerialPty(), B9600);
    EXPECT_EQ(line.legacy(frame("VERSION")).left(19), QByteArray("Tempesta boot V3.02"));
}

// The tool's own operations: enter, program an image (body, then head) and
// reset, over TCP and over the serial line with its auto-baud.
TEST(SimBootLoader, TheToolProgramsAnImageThroughIt)
{
    QTemporaryDir dir;
    const QString imagePath = dir.path() + "/application.bin";
    // The length field matches the file: 32 bytes of head and 68 of body make 100.
    const Bytes image =
        cat({ascii("SIMG"), {0, 9, 0, 7}, {0, 0, 0, 100}, ascii("Aur+"), Bytes(16, 0), pattern(68, 0x40)});
    {
        // The inner scope closes the file, so its contents are written out before the tool opens
        // it by path.
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(image.data()), qint64(image.size()));
    }
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        sim::Options o;
        // Not the default V3.02, so the value 0x00030007 checked below can only come from this
        // unit's answer.
        o.bootLoaderVersionText = "V3.07";
        SimUnit unit(o);
        link::ScriptedHost host;
        link::ComPortMap ports;
        config::ConfigImage configImage;
        link::DeviceLink dev(host, ports);
        link::AttachIdentity(dev, configImage);
        if (serial) {
            const QString path = unit.openSerialPty();
            // The tool addresses serial devices by port number; the map ties port 3 to the
            // simulated line.
            ASSERT_TRUE(ports.setPath(3, path));
            dev.ApplyDeviceText(link::DirectDeviceText(3));
        } else {
            ASSERT_TRUE(unit.listenTcp());
            dev.ApplyDeviceText(link::kEthernetDeviceText);
            dev.settings().ipText = "127.0.0.1";
            dev.settings().tcpPort = unit.tcpPort();
        }
        const firmware::BootTarget target = firmware::TargetOf(dev);
        ASSERT_EQ(target.serial(), serial);

        ASSERT_TRUE(firmware::EnterBootLoader(dev, configImage, target));
        EXPECT_TRUE(unit.bootLoader().running());
        // Entering also reads the boot loader's version and stores it, low byte first, in the
        // board information record.
        EXPECT_EQ(bytes::le32(configImage.record(config::Section::BoardInfo), config::board_info::kBootLoaderVersion),
                  0x00030007u);

        const firmware::ProgramImageResult r = firmware::ProgramImage(dev, 0x30000, imagePath, target);
        ASSERT_TRUE(r.ok) << r.failedStep.toStdString();
        const sim::Flash& flash = unit.bootLoader().flash();
        EXPECT_EQ(flash.read(0x30000, 100), image);
        ASSERT_FALSE(flash.writes().empty());
        // The tool must write the head as its last step, in one piece of 32 bytes; the body's
        // writes may be split in any way.
        EXPECT_EQ(flash.writes().back().address, 0x30000u);
        EXPECT_EQ(flash.writes().back().length, 32u);
        EXPECT_TRUE(flash.unerasedWrites().empty());
        EXPECT_EQ(flash.erasedSectors(), std::vector<uint32_t>{0x30000});

        if (serial) {
            const QByteArray reset = firmware::TextFrame("AUR+|RESET|");
            // The result is not looked at. That the reset worked is shown by the wait below, for
            // both links.
            dev.ExchangeLegacy({reinterpret_cast<const uint8_t*>(reset.constData()), size_t(reset.size())}, 0, 2000);
        } else {
            EXPECT_TRUE(firmware::ResetThroughBootLoader(dev, 2000));
        }
        ASSERT_TRUE(waitFor([&] { return !unit.bootLoader().running(); }));
        EXPECT_EQ(unit.options().identity.applicationVersion, 0x00090007u);
        dev.Shutdown();
    }
}
