// Exchange over a real TCP connection to the simulated unit: time limits,
// attempts, the least accepted status, the ACK result and refusals.
#include "common/bytes.h"
#include "common/clock.h"
#include "link_rig.h"

#include <QElapsedTimer>
#include <QTcpServer>

using namespace linkrig;
using namespace tempesta::link;

namespace {

// One row of the table: the limit asked for in milliseconds, the kind of link, and the limit that
// is used. No value means that the request is refused.
struct LimitCase {
    int requested;
    LinkKind kind;
    std::optional<int> effective;
};

}  // namespace

// Zero or less picks the default, 20000 ms on TCP and 5000 ms on serial and modem links. Too small
// a value is treated differently by kind: TCP turns 999 into 5000, not into the least value 1000,
// while the other two raise 49 to 50. Anything above 900000 is refused on every kind, not cut
// down.
TEST(ExchangeTimeLimit, Table)
{
    const LimitCase cases[] = {
        {0, LinkKind::Tcp, 20000},
        {-5, LinkKind::Tcp, 20000},
        {0, LinkKind::Serial, 5000},
        {0, LinkKind::Modem, 5000},
        {300, LinkKind::Tcp, 5000},
        {999, LinkKind::Tcp, 5000},
        {1000, LinkKind::Tcp, 1000},
        {20, LinkKind::Serial, 50},
        {49, LinkKind::Modem, 50},
        {50, LinkKind::Serial, 50},
        {300, LinkKind::Serial, 300},
        {900000, LinkKind::Tcp, 900000},
        {900001, LinkKind::Tcp, std::nullopt},
        {900001, LinkKind::Serial, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EffectiveTimeLimitMs(c.requested, c.kind), c.effective)
            << c.requested << " ms on link " << int(c.kind);
}

// Every test starts with an open connection to a unit that takes commands without a logon, so an
// exchange can be tried on its own.
class TcpExchange : public Rig {
protected:
    void SetUp() override
    {
        sim::Options o;
        o.requireSession = false;
        startTcp(o);
        ASSERT_TRUE(dev->OpenTcp("127.0.0.1", unit->tcpPort(), 5000));
    }
};

// Exchange takes the frame, the number of extra attempts, the time limit in milliseconds and the
// least status to accept. An empty result means failure, so an accepted reply that carries no data
// is given back as the single byte 0x06.
TEST_F(TcpExchange, AcceptedReplyWithoutPayloadGivesAck)
{
    const uint8_t manual[] = {0, 0, 0, 1};
    const auto result = dev->Exchange(BuildPacket(cmd::kSetMode, manual, 0, 0), 1, 0, 1);
    EXPECT_EQ(result, std::vector<uint8_t>{0x06});
    EXPECT_EQ(dev->lastStatus(), 1);
    EXPECT_TRUE(unit->manualMode());
}

// Payloads travel in words of four bytes. Five bytes are filled up with zeros to eight, and the
// caller gets the filling too, so it must know the real length by other means.
TEST_F(TcpExchange, PayloadComesBackInWholeWords)
{
    unit->sections()[cmd::kQueryAudio.value] = {1, 2, 3, 4, 5};
    const auto result = dev->Exchange(BuildPacket(cmd::kQueryAudio, {}, 0, 0), 0, 0, 1);
    EXPECT_EQ(result, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(TcpExchange, StatusBelowTheLeastAcceptedGivesNothing)
{
    // Status 0 for a command that needs 1: failure without a status text,
    // so the operation shows its own message.
    unit->faults().forcedStatus = 0;
    EXPECT_TRUE(dev->Exchange(BuildPacket(cmd::kQueryAudio, {}, 0, 0), 0, 0, 1).empty());
    EXPECT_EQ(dev->lastStatus(), 0);
    EXPECT_TRUE(dev->StatusMessage(dev->lastStatus()).isEmpty());

    // A negative status does have a text, which tells the operator more than the operation's own
    // message could.
    unit->faults().forcedStatus = -3;
    EXPECT_TRUE(dev->Exchange(BuildPacket(cmd::kQueryAudio, {}, 0, 0), 0, 0, 1).empty());
    EXPECT_EQ(dev->lastStatus(), -3);
    EXPECT_TRUE(dev->StatusMessage(-3).startsWith("Encoder/Decoder Busy Error"));

    // The same status 0 is accepted by a caller that asks for 0.
    unit->faults().forcedStatus = 0;
    EXPECT_EQ(dev->Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, 0, 0), std::vector<uint8_t>{0x06});
}

// With the fault tied to exchange 1, the first wait runs its full 1000 ms, then the same request
// is sent once more and answered. That makes two requests at the unit.
TEST_F(TcpExchange, ExtraAttemptsResendUntilAnswered)
{
    // The first request goes unanswered, the second is answered.
    unit->faults().noReply = true;
    unit->faults().onlyExchange = 1;
    const auto result = dev->Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 1, 1000, 0);
    EXPECT_EQ(result, std::vector<uint8_t>{0x06});
    EXPECT_EQ(unit->requestsReceived(), 2);
}

// The time limit holds for each attempt, not for the whole call: two extra attempts make three
// requests, and three waits of 1000 ms take at least 3000 ms.
TEST_F(TcpExchange, NoReplyAfterEveryAttempt)
{
    unit->faults().noReply = true;
    const uint32_t start = clock::stamp();
    EXPECT_TRUE(dev->Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 2, 1000, 0).empty());
    EXPECT_EQ(dev->lastStatus(), kStatusNoReply);
    EXPECT_EQ(unit->requestsReceived(), 3);
    EXPECT_GE(clock::elapsedMs(start), 3000u);
    EXPECT_TRUE(dev->StatusMessage(kStatusNoReply).startsWith("No Reply from Encoder/Decoder Error"));
}

// The reader has to find the packet's start after stray bytes, pass over a whole packet whose
// sequence value is not the one it sent, and put the right one together from pieces. All three
// happen in one reply here.
TEST_F(TcpExchange, GarbageAndAForeignSequenceAreSkipped)
{
    unit->faults().garbageBefore = {0x9A, 0x45, 0x00, 0x11, 0x22};
    unit->faults().wrongSequenceFirst = true;
    unit->faults().splitBytes = true;
    unit->sections()[cmd::kQueryAudio.value] = {9, 8, 7, 6};
    EXPECT_EQ(dev->Exchange(BuildPacket(cmd::kQueryAudio, {}, 0, 0), 0, 0, 1), (std::vector<uint8_t>{9, 8, 7, 6}));
}

// These requests are turned down before the port is used. The result is empty as for other
// failures, but the status stays 0, since no reply was waited for.
TEST_F(TcpExchange, RefusedRequestsSendNothing)
{
    const CommandFrame probe = BuildPacket(cmd::kProbe, {}, 0, 0);
    EXPECT_TRUE(dev->Exchange(probe, 0, 900001, 0).empty());
    EXPECT_EQ(dev->lastStatus(), 0);
    EXPECT_TRUE(dev->Exchange(probe, 6, 0, 0).empty());  // more than 5 extra attempts

    // A request without a sequence value could take any packet for its reply.
    CommandFrame zero = probe;
    // The sequence value is in bytes 8 to 11 of the frame.
    std::fill_n(zero.bytes.begin() + 8, 4, uint8_t(0));
    EXPECT_TRUE(dev->Exchange(zero, 0, 0, 0).empty());

    EXPECT_TRUE(dev->Exchange(CommandFrame{}, 0, 0, 0).empty());
    // The unit shares this event loop. Without a turn of it, a request sent by mistake would not
    // have been counted yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(unit->requestsReceived(), 0);
}

// The unit closes the connection after 10 bytes of its reply. Ending well before the 20000 ms
// limit shows that the closed connection is noticed, not waited out; the caller still sees it as
// no reply.
TEST_F(TcpExchange, ConnectionDroppedMidReplyEndsTheWait)
{
    unit->faults().dropAfterBytes = 10;
    const uint32_t start = clock::stamp();
    EXPECT_TRUE(dev->Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, 20000, 0).empty());
    EXPECT_EQ(dev->lastStatus(), kStatusNoReply);
    EXPECT_LT(clock::elapsedMs(start), 15000u);
}

// Here the status comes back with the reply, and there is no least status to pass. lastStatus
// stays as it was, so such a call does not overwrite what an earlier exchange left for its error
// message.
TEST_F(TcpExchange, ExchangeWithStatusReportsEveryStatusAndKeepsLastStatus)
{
    unit->faults().forcedStatus = -7;
    const auto reply = dev->ExchangeWithStatus(BuildPacket(cmd::kQueryAudio, {}, 0, 0), 0, 0);
    EXPECT_EQ(reply.status, -7);
    EXPECT_TRUE(reply.payload.empty());
    EXPECT_EQ(dev->lastStatus(), 0);

    unit->faults().forcedStatus.reset();
    unit->faults().noReply = true;
    EXPECT_EQ(dev->ExchangeWithStatus(BuildPacket(cmd::kQueryAudio, {}, 0, 0), 0, 1000).status, -1);
}

// An exchange that finds the port closed opens it for itself and leaves it closed, as it found it.
TEST_F(TcpExchange, ExchangeOpensAClosedPortAndClosesItAgain)
{
    ASSERT_TRUE(dev->CloseTcp(1000));
    ASSERT_FALSE(dev->tcp().isOpen());
    EXPECT_EQ(dev->Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, 0, 0), std::vector<uint8_t>{0x06});
    EXPECT_FALSE(dev->tcp().isOpen());
    // The page control was disabled for the exchange and given back.
    ASSERT_FALSE(host.pagesHistory.empty());
    EXPECT_FALSE(host.pagesHistory.front());
    EXPECT_TRUE(host.pagesAreEnabled);
}

// A refusal by the other side must end the attempt at once and not use up the 30000 ms. An empty
// address and port 0 fail as well.
TEST_F(TcpExchange, OpenTcpFailsFastOnARefusedPort)
{
    dev->CloseTcp(1000);
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Listening for a moment lets the system pick a free port. Once closed again, it is a port
    // where a connection is refused.
    const quint16 unused = probe.serverPort();
    probe.close();
    const uint32_t start = clock::stamp();
    EXPECT_FALSE(dev->OpenTcp("127.0.0.1", unused, 30000));
    EXPECT_LT(clock::elapsedMs(start), 10000u);
    EXPECT_FALSE(dev->OpenTcp("", unit->tcpPort(), 1000));
    EXPECT_FALSE(dev->OpenTcp("127.0.0.1", 0, 1000));
}

// These tests begin with no connection, because connecting is what they watch.
class TcpConnect : public Rig {};

// ConnectClick sends one probe to see that a unit answers and one identity query. The wait window
// has a Cancel button and is gone when the connection stands.
TEST_F(TcpConnect, ConnectProbesReadsIdentityAndTheIdleTimerClosesTheLink)
{
    startTcp();
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    EXPECT_EQ(host.lastStatus(), QString("Connected to Ethernet TCP Port %1").arg(unit->tcpPort()));
    EXPECT_EQ(countOf(cmd::kProbe), 1);
    EXPECT_EQ(countOf(cmd::kQueryIdentity), 1);
    ASSERT_FALSE(host.waitShown.empty());
    EXPECT_EQ(host.waitShown.front().text,
              QString("... Wait a Moment ...\nConnecting to IP 127.0.0.1\nTCP Port %1").arg(unit->tcpPort()));
    EXPECT_TRUE(host.waitShown.front().withCancel);
    EXPECT_FALSE(host.waitIsVisible);
    EXPECT_TRUE(host.pagesAreEnabled);

    // Used within the hour: the timer leaves the link alone.
    ASSERT_TRUE(dev->idleTimerActive());
    // The first value is how often the timer looks, the second how long the link may stay unused,
    // both in milliseconds. In the 200 ms waited here it looks several times and must leave the
    // link open.
    dev->setIdleTiming(20, 3600000);
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() > 200; });
    EXPECT_TRUE(dev->tcp().isOpen());

    // Left idle past the limit: closed and the timer stops.
    dev->setIdleTiming(20, 0);
    EXPECT_TRUE(waitFor([&] { return !dev->tcp().isOpen() && !dev->idleTimerActive(); }));
    EXPECT_FALSE(dev->connected());
    EXPECT_EQ(host.lastStatus(), "Ethernet TCP Port Not Connected");
}

// The failure is told in three ways: the status line, a message box, and a last status whose text
// names the socket error.
TEST_F(TcpConnect, UnreachableUnitIsReported)
{
    startTcp();
    dev->settings().tcpPort = 1;  // nothing listens there
    dev->ConnectClick();
    EXPECT_FALSE(dev->connected());
    EXPECT_EQ(host.lastStatus(), "Unable to Connect to the TCP Port");
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Encoder/Decoder Communications Error");
    EXPECT_EQ(dev->lastStatus(), kStatusLinkNotOpened);
    EXPECT_TRUE(dev->StatusMessage(dev->lastStatus()).startsWith("Error Connecting to the TCP Socket"));
}

// The address is a number with its first part in the lowest byte, so 0x0100007F is 127.0.0.1. A
// zero address or port is refused. No probe follows, so connected here says only that the TCP
// connection stands.
TEST_F(TcpConnect, ConnectTcpAddressOpensWithoutAProbe)
{
    startTcp();
    EXPECT_FALSE(dev->ConnectTcpAddress(0, unit->tcpPort(), 1000));
    EXPECT_FALSE(dev->ConnectTcpAddress(0x0100007F, 0, 1000));
    ASSERT_TRUE(dev->ConnectTcpAddress(0x0100007F, unit->tcpPort(), 1000));
    EXPECT_TRUE(dev->connected());
    EXPECT_TRUE(statusSeen("Connecting to IP 127.0.0.1"));
    EXPECT_EQ(host.lastStatus(), "Connected to IP 127.0.0.1");
    // Gives the unit a chance to receive a probe, should one have been sent, before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(unit->requestsReceived(), 0);
}

// The ordinary probe goes unanswered throughout. Only after setBootLoaderLink does Probe send the
// boot loader's ping and succeed; before that no boot command may reach the unit.
TEST_F(TcpConnect, BootLoaderLinkProbesWithTheBootLoaderPing)
{
    // A unit waiting in its boot loader: only the boot loader's ping answers.
    sim::Options o;
    o.applicationInFlash = false;
    startTcp(o);
    unit->faults().noReply = true;
    unit->faults().onlyCommand = cmd::kProbe.value;
    ASSERT_TRUE(dev->OpenTcp("127.0.0.1", unit->tcpPort(), 5000));
    EXPECT_FALSE(dev->Probe());  // a plain TCP link has nothing else to try
    EXPECT_EQ(countOf(cmd::kBootControl), 0);

    dev->setBootLoaderLink(true);
    EXPECT_TRUE(dev->Probe());
    const auto* ping = lastOf(cmd::kBootControl);
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->payload, (std::vector<uint8_t>{0x00, 0x00, 0x50, 0x49}));
}
