// The simulated unit over TCP: packet and legacy forms, identity, sessions,
// scrambling and every fault knob, checked with hand-laid requests.
#include "sim_peers.h"
#include "sim_unit.h"

#include "common/simple_crypto.h"
#include "link/coms.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace tempesta;
using namespace simtest;
using sim::SimUnit;

namespace {

// The probe, the identity queries and the two network board queries are sent with parameter 0 and
// no session. The control commands kSetClock, kSetMode and kEan carry the session number as their
// parameter.
constexpr uint32_t kProbe = 0x00000000;
constexpr uint32_t kLogon = 0x00030001;
constexpr uint32_t kLogoff = 0x00030002;
constexpr uint32_t kSetClock = 0x00040006;
constexpr uint32_t kSetMode = 0x00040008;
constexpr uint32_t kEan = 0x00010013;
constexpr uint32_t kIdentity = 0x00050002;
constexpr uint32_t kShortIdentity = 0x00050004;
constexpr uint32_t kNetVersion = 0x000E0006;
constexpr uint32_t kNetMac = 0x000E0001;

// Takes int so that values above 0x7F and expressions such as port >> 8 need no cast at the call;
// each is cut to its low 8 bits. Zero bytes are kept, where a QByteArray made from a plain string
// literal would end.
QByteArray bytesOf(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(uint8_t(v)));
    return b;
}

// Copies the payload, so the result outlives the reply. For a scrambled reply these are the
// readable bytes: Payload() undoes the scrambling, Bytes() does not.
QByteArray payloadOf(const link::ReplyPacket& r)
{
    const auto p = r.Payload();
    return QByteArray(reinterpret_cast<const char*>(p.data()), qsizetype(p.size()));
}

// Listens as soon as it is built, so a TcpPeer can take sim.tcpPort() on the next line. The check
// is an EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
// constructor.
struct Unit {
    explicit Unit(sim::Options o = {}) : sim(std::move(o)) { EXPECT_TRUE(sim.listenTcp()); }
    int32_t logon(TcpPeer& peer, const std::string& password, uint32_t sequence = 0x0101, unsigned row = 1)
    {
        // The password block goes out scrambled. The status of the reply is the session number
        // when the logon succeeds (1000 upwards) and a negative code when it is refused.
        const auto r = peer.exchange(packet(kLogon, sequence, 0, passwordBlock(password, row), true));
        // -999 means no reply at all. It matches none of the statuses the tests expect, so silence
        // cannot pass for a refusal.
        return r ? r->Status() : -999;
    }
    SimUnit sim;
};

}  // namespace

TEST(SimPacket, ProbeIsAnsweredWithItsSequenceEchoed)
{
    Unit u;
    TcpPeer peer(u.sim.tcpPort());
    ASSERT_TRUE(peer.connected());
    // Probe, sequence 0x1234, laid out and summed by hand.
    const QByteArray probe =
        bytesOf({0x9A, 0x45, 0x7A, 0x1B, 0x11, 0x43, 0x45, 0x70, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFD, 0x3D});
    // Ties packet() to the hand-laid bytes before other tests build on it. The last four header
    // bytes are minus the sum of the 28 bytes before them: these add up to 707 (0x2C3), and 0 -
    // 0x2C3 is FFFFFD3D.
    ASSERT_EQ(probe, packet(kProbe, 0x1234));
    peer.send(probe);
    ASSERT_TRUE(peer.received(32));
    // Status 0, reply kind 00 07 00 00, no payload.
    const QByteArray expected =
        bytesOf({0x9A, 0x45, 0x7A, 0x1B, 0x00, 0x00, 0x11, 0x43, 0x00, 0x00, 0x12, 0x34, 0x00, 0x07, 0x00, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFD, 0xEB});
    EXPECT_EQ(peer.got, expected);
    EXPECT_EQ(u.sim.requestsReceived(), 1);
}

// Each case sends one damaged request and then a good probe on the same connection. The stream is
// read in order, so once the probe is answered the damaged request has been passed over.
TEST(SimPacket, DamagedRequestsAreIgnoredAndTheNextOneIsAnswered)
{
    struct Case {
        const char* what;
        uint32_t command;
        std::vector<uint8_t> payload;
        int offset;  // byte changed
        int delta;
        bool fixHeaderSum;  // so that only the named fault remains
    };
    // Offsets count from the start of the packet: byte 27 belongs to the payload checksum, 28 to
    // 31 are the header checksum and the payload begins at 32. Offset 35 lies outside the header
    // sum, so that case needs no new one; the first case must not get one, as it would undo the
    // damage.
    const Case cases[] = {
        {"header checksum", kProbe, {}, 31, 1, false},
        {"payload byte", kSetMode, {0, 0, 0, 1}, 35, 1, false},
        {"payload checksum", kSetMode, {0, 0, 0, 1}, 27, 1, true},
        {"word count above 2048", kSetMode, {0, 0, 0, 1}, 21, 8, true},
        {"payload checksum without payload", kProbe, {}, 27, 1, true},
        {"kind marker of a low command", kProbe, {}, 7, 8, true},  // 45 78 below group 9
    };
    for (const Case& c : cases) {
        Unit u;
        TcpPeer peer(u.sim.tcpPort());
        QByteArray bad = packet(c.command, 0x0202, 0, c.payload);
        // Wraps within the one byte, with no carry into its neighbour: at offset 7 the marker byte
        // 70 becomes 78.
        bad[c.offset] = char(uint8_t(bad[c.offset]) + c.delta);
        if (c.fixHeaderSum) {
            QByteArray sum;
            // The header sum covers bytes 0 to 27, so it has to be taken again after the damage.
            // Otherwise the header checksum would be wrong too and the named check would go
            // untested.
            putBe32(sum, uint32_t(0) - sumOf(bad.left(28)));
            bad.replace(28, 4, sum);
        }
        peer.send(bad);
        peer.send(packet(kProbe, 0x0303));
        ASSERT_TRUE(peer.reply(0x0303)) << c.what;
        EXPECT_EQ(findReply(peer.got, 0x0202), std::nullopt) << c.what;
        // A dropped request is not counted, and 32 bytes in all mean that not even a NAK was sent
        // for it. For the oversized word count it also shows that the unit does not wait for the
        // announced payload, which would swallow the probe.
        EXPECT_EQ(u.sim.requestsReceived(), 1) << c.what;
        EXPECT_EQ(peer.got.size(), 32) << c.what;
    }
}

TEST(SimPacket, PacketBytesAreNeverReadAsLegacyText)
{
    // A payload holding SOH, printable text and EOT must not draw a NAK.
    Unit u;
    u.sim.options().requireSession = false;
    TcpPeer peer(u.sim.tcpPort());
    // The first six payload bytes are a complete legacy ping, which on its own is answered with
    // ACK (06). Read as text, it would add a byte to the 32 of the reply.
    const auto r = peer.exchange(packet(0x0004000A, 0x0404, 0, {0x01, 'P', 'I', 'N', 'G', 0x04, 0, 0}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), 1);
    EXPECT_EQ(peer.got.size(), 32);
    EXPECT_FALSE(peer.got.contains('\x15'));
    EXPECT_FALSE(peer.got.contains('\x06'));
    EXPECT_EQ(u.sim.requestsReceived(), 1);
}

TEST(SimPacket, RequestsSplitAndBackToBackAreEachAnswered)
{
    Unit u;
    TcpPeer peer(u.sim.tcpPort());
    const QByteArray two = packet(kProbe, 0x0011) + packet(kProbe, 0x0012);
    // 64 bytes in steps of 7 make ten pieces, the last a single byte. The fifth covers bytes 28 to
    // 34, so it ends the first request and starts the second, and the unit must keep the surplus
    // for the next packet.
    for (qsizetype i = 0; i < two.size(); i += 7) {
        peer.send(two.mid(i, 7));
        // Each piece leaves the socket before the next is written; otherwise Qt could gather them
        // into one write.
        waitFor([&] { return peer.socket.bytesToWrite() == 0; });
    }
    EXPECT_TRUE(peer.reply(0x0011));
    EXPECT_TRUE(peer.reply(0x0012));
    EXPECT_EQ(u.sim.requestsReceived(), 2);
}

TEST(SimLegacy, FramesAreAnsweredWithHexDataAndAckOrNak)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    Unit u(o);
    TcpPeer peer(u.sim.tcpPort());
    struct Case {
        QByteArray frame;
        QByteArray answer;
    };
    // The first expected answer is split after \x01 because a hex escape takes in every hex digit
    // that follows it: with 065A in the same literal, all of it would be one escape. In the data,
    // 06 5A is 6 and 90.
    const Case cases[] = {
        {"\x01PING\x04", "\x06"},
        // Short identity: 6.90, DSP 1.05, flags 0x8001, unique identifier 0x1A2B3C4D.
        {"\x01SQRY|XVERSYS|\x04",
         "\x01"
         "065A000001058001"
         "1A2B3C4D"
         "\x06"},
        {"\x01SCFG|BAUD|07F8\x04", "\x06"},
        {"\x01SCFG|BAUD|07F7\x04", "\x15"},  // checksum off by one
        {"\x01SCFG|BAUD|07f8\x04", "\x15"},  // lower-case hex
        {"\x01SCFG|BAUD|07F\x04", "\x15"},   // odd digit count
        {"\x01SQRY|NOSUCH|\x04", "\x15"},    // unknown name
        {"\x01PINGPONG\x04", "\x15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(peer.legacy(c.frame), c.answer) << c.frame.toStdString();
    // Older firmware answers the packet form not at all.
    peer.got.clear();
    peer.send(packet(kProbe, 0x0505));
    peer.send(QByteArray("\x01PING\x04"));
    // The ping follows the packet on the same connection, so an ACK as the only byte received
    // shows that the packet drew no answer before it.
    ASSERT_TRUE(peer.received(1));
    EXPECT_EQ(peer.got, QByteArray("\x06"));
}

TEST(SimIdentity, CurrentUnitReportsSixtyBytesAndItsNetworkBoard)
{
    Unit u;
    // 644351415 is 2020-06-01 18:30:15 UTC in seconds from the start of 2000: 7457 days of 86400
    // plus 66615. The clock may run on before the reply is made, hence the 60 seconds of room in
    // the check below.
    u.sim.setClockSeconds(644351415);
    u.sim.options().manualMode = true;
    TcpPeer peer(u.sim.tcpPort());
    const auto r = peer.exchange(packet(kIdentity, 0x0606));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), 1);
    const QByteArray p = payloadOf(*r);
    ASSERT_EQ(p.size(), 60);
    EXPECT_EQ(p.mid(0, 4), bytesOf({0x00, 0x03, 0x00, 0x02}));   // boot loader 3.02
    EXPECT_EQ(p.mid(4, 4), bytesOf({0x00, 0x01, 0x00, 0x05}));   // DSP 1.05
    EXPECT_EQ(p.mid(8, 4), bytesOf({0x00, 0x08, 0x00, 0x05}));   // application 8.05
    EXPECT_EQ(p.mid(16, 4), bytesOf({0x1A, 0x2B, 0x3C, 0x4D}));  // unique identifier
    EXPECT_EQ(p.mid(24, 4), bytesOf({4, 1, 2, 1}));              // type, manual, network board, zone
    // Each byte goes through uint8_t before it is widened. Where char is signed, 0xB7 would
    // otherwise become FFFFFFB7 and its upper bits would spoil the other bytes in the OR.
    const uint32_t clock = uint32_t(uint8_t(p[28])) << 24 | uint32_t(uint8_t(p[29])) << 16 |
                           uint32_t(uint8_t(p[30])) << 8 | uint8_t(p[31]);
    EXPECT_GE(clock, 644351415u);
    EXPECT_LE(clock, 644351415u + 60);
    EXPECT_EQ(p.mid(32, 4), bytesOf({0x00, 0x03, 0x00, 0x05}));  // network board 3.05
    EXPECT_EQ(p.mid(36, 4), bytesOf({127, 0, 0, 1}));
    const uint16_t port = u.sim.tcpPort();
    // The port sits in the low half of a big-endian 32-bit word: 50001 (0xC351) would read 00 00
    // C3 51.
    EXPECT_EQ(p.mid(48, 4), bytesOf({0, 0, port >> 8, port & 0xFF}));
    EXPECT_EQ(p.mid(58, 2), bytesOf({0x42, 0x43}));

    const auto version = peer.exchange(packet(kNetVersion, 0x0707));
    ASSERT_TRUE(version);
    EXPECT_EQ(payloadOf(*version), bytesOf({0x00, 0x03, 0x00, 0x05}));
    const auto mac = peer.exchange(packet(kNetMac, 0x0808));
    ASSERT_TRUE(mac);
    EXPECT_EQ(payloadOf(*mac).mid(3, 3), bytesOf({0x12, 0x34, 0x56}));
}

TEST(SimIdentity, OlderUnitAnswersTheShortForm)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    // Without this option an older unit leaves packets unanswered, as the legacy test shows, and
    // neither query below would get a reply.
    o.olderAnswersPackets = true;
    Unit u(o);
    TcpPeer peer(u.sim.tcpPort());
    const auto full = peer.exchange(packet(kIdentity, 0x0909));
    ASSERT_TRUE(full);
    EXPECT_LT(payloadOf(*full).size(), 60);  // too short to be read as the 60-byte identity
    const auto brief = peer.exchange(packet(kShortIdentity, 0x0A0A));
    ASSERT_TRUE(brief);
    // The same 12 bytes that the legacy XVERSYS answer spells out in hex digits.
    EXPECT_EQ(payloadOf(*brief), bytesOf({0x06, 0x5A, 0x00, 0x00, 0x01, 0x05, 0x80, 0x01, 0x1A, 0x2B, 0x3C, 0x4D}));
}

TEST(SimSession, LogonChecksThePasswordLinkAndSessionLimit)
{
    sim::Options o;
    o.passwords = {"1234", "a-longer-password"};
    o.maxSessions = 2;
    Unit u(o);
    TcpPeer peer(u.sim.tcpPort());
    // Two near misses on "1234", one character longer and one shorter: the whole password must
    // match. Refusals use up no session number, so the first success still gets 1000.
    EXPECT_EQ(u.logon(peer, "12345", 0x0101, 0), -6);
    EXPECT_EQ(u.logon(peer, "123", 0x0102, 3), -6);
    EXPECT_EQ(u.logon(peer, "1234", 0x0103, 2), 1000);
    EXPECT_EQ(u.logon(peer, "a-longer-password", 0x0104, 3), 1001);
    EXPECT_EQ(u.logon(peer, "1234", 0x0105, 0), -10);
    EXPECT_EQ(u.sim.openSessions(), 2);

    // Log off 1000 (payload and parameter), then a place is free again.
    const auto off = peer.exchange(packet(kLogoff, 0x0106, 1000, be32Bytes(1000)));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->Status(), 0);
    EXPECT_EQ(u.sim.openSessions(), 1);
    // Numbers are not reused: the place of 1000 is free, yet the new session is 1002. The logon
    // refused with -10 took no number either.
    EXPECT_EQ(u.logon(peer, "1234", 0x0107, 1), 1002);

    // A block sent in clear is not a logon.
    const auto plain = peer.exchange(packet(kLogon, 0x0108, 0, passwordBlock("1234", 1), false));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Status(), -6);
}

TEST(SimSession, LinkPermissionsRefuseLogonAndSingleCommands)
{
    sim::Options o;
    o.tcpAllowed = false;
    Unit u(o);
    TcpPeer peer(u.sim.tcpPort());
    // The password is one the unit accepts on an open link, so -11 comes from the link permission
    // alone, and no session is opened.
    EXPECT_EQ(u.logon(peer, "1234"), -11);
    EXPECT_EQ(u.sim.openSessions(), 0);

    sim::Options p;
    // A refusal names a link and a command together. The refused query still gets a reply, with
    // status -8 and a header only.
    p.refusedCommands = {{sim::Link::Tcp, kShortIdentity}};
    Unit v(p);
    TcpPeer other(v.sim.tcpPort());
    const auto r = other.exchange(packet(kShortIdentity, 0x0201));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), -8);
    EXPECT_EQ(payloadOf(*r).size(), 0);
}

TEST(SimSession, UnitControlsNeedASessionAndChangeTheUnit)
{
    Unit u;
    TcpPeer peer(u.sim.tcpPort());
    // Without a session: -7 and nothing changes.
    auto r = peer.exchange(packet(kSetMode, 0x0301, 0, {0, 0, 0, 1}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), -7);
    EXPECT_FALSE(u.sim.manualMode());

    const int32_t session = u.logon(peer, "1234");
    ASSERT_EQ(session, 1000);
    struct Case {
        uint32_t command;
        std::vector<uint8_t> payload;
        int32_t status;
    };
    // Refused values sit beside accepted ones, and the state is checked after the loop: mode 2 and
    // zone 17 must leave manual mode on and the time zone at 5. The clock payload is four bytes of
    // time (0x266805B7 is 644351415), two of zone and two zero bytes.
    const Case cases[] = {
        {kSetMode, {0, 0, 0, 1}, 1},
        {kSetMode, {0, 0, 0, 2}, -2},
        // 2020-06-01 18:30:15 UTC, time zone 5.
        {kSetClock, {0x26, 0x68, 0x05, 0xB7, 0x00, 0x05, 0x00, 0x00}, 1},
        {kSetClock, {0x26, 0x68, 0x05, 0xB7, 0x00, 0x11, 0x00, 0x00}, -2},  // zone 17 does not exist
        {kEan, {0x00}, -2},
        {kEan, {0x01}, 1},
    };
    uint32_t sequence = 0x0310;
    for (const Case& c : cases) {
        // The session number travels as the packet's parameter, which the log check at the end
        // reads back as 1000.
        r = peer.exchange(packet(c.command, ++sequence, uint32_t(session), c.payload));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Status(), c.status) << std::hex << c.command;
    }
    EXPECT_TRUE(u.sim.manualMode());
    EXPECT_TRUE(u.sim.eanTestArmed());
    EXPECT_GE(u.sim.clockSeconds(), 644351415u);
    EXPECT_LE(u.sim.clockSeconds(), 644351415u + 60);
    EXPECT_EQ(u.sim.options().timeZone, 5);
    const auto& log = u.sim.requestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().command, kEan);
    EXPECT_EQ(log.back().parameter, 1000u);
}

TEST(SimPacket, ScrambledRequestGetsAScrambledReply)
{
    Unit u;
    TcpPeer peer(u.sim.tcpPort());
    // The short identity carries no clock, so the plain and the scrambled reply must hold the same
    // payload and can be compared byte for byte.
    const auto plain = peer.exchange(packet(kShortIdentity, 0x0013));
    ASSERT_TRUE(plain);
    const auto scrambled = peer.exchange(packet(kShortIdentity, 0x0013, 0, {}, true));
    ASSERT_TRUE(scrambled);
    // Bit 0x8000 of the sequence marks a scrambled packet: 0x0013 comes back as 0x8013, and that
    // full value is also the key for the keystream below.
    EXPECT_EQ(scrambled->SequenceValue(), 0x8013u);
    // On the wire the payload differs from the plain one by the keystream.
    const auto wire = scrambled->Bytes().subspan(32);
    std::vector<uint8_t> expected = plain->Payload();
    crypto::simpleCrypto(expected, 0x8013);
    EXPECT_EQ(std::vector<uint8_t>(wire.begin(), wire.end()), expected);
    // Without this check a keystream that changes nothing would pass the comparison above.
    EXPECT_NE(std::vector<uint8_t>(wire.begin(), wire.end()), plain->Payload());
    EXPECT_EQ(scrambled->Payload(), plain->Payload());
}

TEST(SimPacket, QueriesAnswerTheSectionsGivenAndRefuseOthers)
{
    Unit u;
    // Five bytes do not fill whole 4-byte words, so the reply is padded with zeros to eight.
    u.sim.sections()[0x0005000B] = {1, 2, 3, 4, 5};
    TcpPeer peer(u.sim.tcpPort());
    auto r = peer.exchange(packet(0x0005000B, 0x0401));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), 1);
    EXPECT_EQ(payloadOf(*r), bytesOf({1, 2, 3, 4, 5, 0, 0, 0}));
    // For a section that was not filled in, and for the command after it, the test fixes only that
    // the status is negative, not which code it is.
    r = peer.exchange(packet(0x0005000C, 0x0402));
    ASSERT_TRUE(r);
    EXPECT_LT(r->Status(), 0);
    r = peer.exchange(packet(0x00770001, 0x0403));
    ASSERT_TRUE(r);
    EXPECT_LT(r->Status(), 0);
}

// ---------------------------------------------------------------------------
// Fault knobs

TEST(SimFaults, NoReplyForOneCommandOnly)
{
    Unit u;
    u.sim.faults().onlyCommand = kShortIdentity;
    u.sim.faults().noReply = true;
    TcpPeer peer(u.sim.tcpPort());
    peer.send(packet(kShortIdentity, 0x0501));
    const auto probe = peer.exchange(packet(kProbe, 0x0502));
    ASSERT_TRUE(probe);
    EXPECT_EQ(peer.got.size(), 32);
    // A suppressed reply still counts as a request taken in and is logged, with an empty status.
    // The probe behind it does not match onlyCommand and is answered as usual.
    EXPECT_EQ(u.sim.requestsReceived(), 2);
    ASSERT_EQ(u.sim.requestLog().size(), 2u);
    EXPECT_FALSE(u.sim.requestLog()[0].status.has_value());
}

TEST(SimFaults, GarbageAroundTheReply)
{
    Unit u;
    // The noise ends in 9A, the first byte of the start marker, so findReply meets 9A 9A 45 and
    // must start again at the second one. In all 4 + 32 + 2 = 38 bytes arrive.
    u.sim.faults().garbageBefore = {0xDE, 0xAD, 0x01, 0x9A};
    u.sim.faults().garbageAfter = {0x77, 0x04};
    TcpPeer peer(u.sim.tcpPort());
    peer.send(packet(kProbe, 0x0601));
    ASSERT_TRUE(peer.received(38));
    EXPECT_EQ(peer.got.left(4), bytesOf({0xDE, 0xAD, 0x01, 0x9A}));
    EXPECT_EQ(peer.got.right(2), bytesOf({0x77, 0x04}));
    EXPECT_TRUE(findReply(peer.got, 0x0601));
}

TEST(SimFaults, WrongSequenceComesFirst)
{
    Unit u;
    u.sim.faults().wrongSequenceFirst = true;
    TcpPeer peer(u.sim.tcpPort());
    // The highest sequence without the 0x8000 bit. One more would read as scrambled, so the stray
    // reply wraps to 1, and not to 0.
    peer.send(packet(kProbe, 0x7FFF));
    ASSERT_TRUE(peer.received(64));
    const auto first = findReply(peer.got.left(32), 0x0001);
    ASSERT_TRUE(first);  // the stray reply, sequence wrapped past 0x7FFF
    EXPECT_TRUE(findReply(peer.got, 0x7FFF));
    EXPECT_FALSE(findReply(peer.got.left(32), 0x7FFF));
}

TEST(SimFaults, ReplySplitIntoSingleBytesWithDelays)
{
    Unit u;
    u.sim.faults().splitBytes = true;
    u.sim.faults().splitDelayMs = 4;
    TcpPeer peer(u.sim.tcpPort());
    QElapsedTimer t;
    t.start();
    peer.send(packet(kProbe, 0x0701));
    ASSERT_TRUE(peer.reply(0x0701));
    // 32 bytes have 31 gaps between them, 124 ms in all. Bytes may still be joined on the way, so
    // the arrival count asks for far fewer than 32.
    EXPECT_GE(t.elapsed(), 31 * 4);
    EXPECT_GE(peer.arrivals, 8);  // many separate arrivals, not one block
}

TEST(SimFaults, ForcedStatusOnOneExchangeLeavesTheUnitAlone)
{
    Unit u;
    u.sim.faults().onlyExchange = 2;
    u.sim.faults().forcedStatus = -3;
    TcpPeer peer(u.sim.tcpPort());
    // A braced list is evaluated from left to right, so the second logon is surely exchange 2, the
    // one the fault is set for.
    const int32_t statuses[] = {u.logon(peer, "1234", 0x0801), u.logon(peer, "1234", 0x0802),
                                u.logon(peer, "1234", 0x0803)};
    EXPECT_EQ(statuses[0], 1000);
    EXPECT_EQ(statuses[1], -3);
    // 1001 and not 1002: the logon with the forced status opened no session and used up no number.
    EXPECT_EQ(statuses[2], 1001);
    EXPECT_EQ(u.sim.openSessions(), 2);
}

TEST(SimFaults, ConnectionDroppedAfterSomeBytes)
{
    Unit u;
    u.sim.faults().dropAfterBytes = 10;
    TcpPeer peer(u.sim.tcpPort());
    peer.send(packet(kProbe, 0x0901));
    ASSERT_TRUE(waitFor([&] { return peer.closed; }));
    // The first ten bytes of a normal probe reply, cut in the middle of the sequence field.
    EXPECT_EQ(peer.got, bytesOf({0x9A, 0x45, 0x7A, 0x1B, 0x00, 0x00, 0x11, 0x43, 0x00, 0x00}));
}

TEST(SimFaults, LegacyOnlyIgnoresPackets)
{
    Unit u;
    u.sim.faults().legacyOnly = true;
    TcpPeer peer(u.sim.tcpPort());
    peer.send(packet(kProbe, 0x0A01));
    EXPECT_EQ(peer.legacy("\x01PING\x04"), QByteArray("\x06"));
    // The unanswered packet is counted too, unlike a damaged one, which is not.
    EXPECT_EQ(u.sim.requestsReceived(), 2);
}

TEST(SimFaults, LinkRateLimitPacesBothDirections)
{
    Unit u;
    u.sim.faults().bytesPerSecond = 1000;
    TcpPeer peer(u.sim.tcpPort());
    // 32 bytes in, 92 bytes out at 1000 bytes per second: well over 100 ms.
    QElapsedTimer t;
    t.start();
    const auto r = peer.exchange(packet(kIdentity, 0x0B01));
    ASSERT_TRUE(r);
    // 124 bytes take about 124 ms. The reply alone would take 92, so 110 is reached only if the
    // request is paced as well.
    EXPECT_GE(t.elapsed(), 110);
    EXPECT_EQ(payloadOf(*r).size(), 60);
}

TEST(SimFaults, RulesCombineAndNarrow)
{
    Unit u;
    sim::Faults a;
    a.onlyCommand = kIdentity;
    a.forcedStatus = -4;
    sim::Faults b;
    b.onlyExchange = 1;
    b.garbageBefore = {0x55};
    // The first request matches both rules and gets both faults. The second is another command and
    // exchange 2, so neither rule applies.
    u.sim.faultRules() = {a, b};
    TcpPeer peer(u.sim.tcpPort());
    auto r = peer.exchange(packet(kIdentity, 0x0C01));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), -4);
    EXPECT_EQ(uint8_t(peer.got[0]), 0x55);
    r = peer.exchange(packet(kShortIdentity, 0x0C02));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), 1);
    EXPECT_EQ(uint8_t(peer.got[0]), 0x9A);
}

TEST(SimTcp, AudioPortSitsBesideTheCommandPortAndCountsBytes)
{
    const quint16 port = portPair();
    ASSERT_NE(port, 0);
    SimUnit unit;
    ASSERT_TRUE(unit.listenTcp(QHostAddress::LocalHost, port));
    EXPECT_EQ(unit.tcpPort(), port);
    EXPECT_EQ(unit.audioPort(), port + 1);
    QTcpSocket audio;
    audio.connectToHost(QHostAddress::LocalHost, unit.audioPort());
    ASSERT_TRUE(waitFor([&] { return audio.state() == QAbstractSocket::ConnectedState; }));
    audio.write(QByteArray(1000, '\x11'));
    EXPECT_TRUE(waitFor([&] { return unit.audioBytesReceived() == 1000; }));
}

TEST(SimTcp, AudioPortFallsBackToAnyPortWhenTheNeighbourIsTaken)
{
    const quint16 port = portPair();
    ASSERT_NE(port, 0);
    QTcpServer neighbour;
    // Holds the port next to the command port for the whole test. The unit must still report
    // success and put audio on some other port.
    ASSERT_TRUE(neighbour.listen(QHostAddress::LocalHost, quint16(port + 1)));
    SimUnit unit;
    ASSERT_TRUE(unit.listenTcp(QHostAddress::LocalHost, port));
    EXPECT_NE(unit.audioPort(), 0);
    EXPECT_NE(unit.audioPort(), port + 1);
}
