// The simulated unit on a serial pseudo-terminal (with its COM1 rate) and
// behind the simulated Hayes modem.
#include "sim_peers.h"
#include "sim_unit.h"

#include <QSerialPort>
#include <gtest/gtest.h>

using namespace tempesta;
using namespace simtest;
using sim::SimUnit;

namespace {

// kSetBaud takes a rate code as its payload, not a rate: the tests send 7 for 38400.
constexpr uint32_t kProbe = 0x00000000;
constexpr uint32_t kSetBaud = 0x00040001;
constexpr uint32_t kLogon = 0x00030001;

}  // namespace

TEST(SimSerial, AnswersOnlyAtTheRateTheUnitRunsAt)
{
    SimUnit unit;
    const QString path = unit.openSerialPty();
    ASSERT_FALSE(path.isEmpty());
    PtyPeer peer(path, B38400);
    ASSERT_TRUE(peer.isOpen());

    // The unit starts at 9600: a probe at 38400 reaches it as noise.
    peer.send(packet(kProbe, 0x0101));
    // The wait must cover all 32 bytes before the speed changes, or the tail of this probe could
    // be read at 9600. The pty passes bytes at any rate, so the mismatch shows in this count and
    // not in damaged data.
    ASSERT_TRUE(waitFor([&] { return unit.bytesIgnoredAtWrongRate() >= 32; }));
    EXPECT_EQ(unit.requestsReceived(), 0);

    peer.setSpeed(B9600);
    const auto r = peer.exchange(packet(kProbe, 0x0102));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), 0);
    EXPECT_EQ(unit.requestsReceived(), 1);
}

TEST(SimSerial, QSerialPortOnTheSlavePathIsHeardAtItsRate)
{
    SimUnit unit;
    QSerialPort port(unit.openSerialPty());
    // A rate set before open() is kept and applied when the port opens. The later call changes it
    // on the open port, and the unit has to follow that change too.
    port.setBaudRate(38400);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    QByteArray got;
    QObject::connect(&port, &QSerialPort::readyRead, [&] { got += port.readAll(); });

    port.write(packet(kProbe, 0x0111));
    ASSERT_TRUE(waitFor([&] { return unit.bytesIgnoredAtWrongRate() >= 32; }));
    ASSERT_TRUE(port.setBaudRate(9600));
    port.write(packet(kProbe, 0x0112));
    ASSERT_TRUE(waitFor([&] { return findReply(got, 0x0112).has_value(); }));
    // One reply of 32 bytes in all: the probe sent at the wrong rate drew nothing, not even late.
    EXPECT_EQ(got.size(), 32);
    EXPECT_EQ(unit.requestsReceived(), 1);
}

TEST(SimSerial, AutoBaudSequenceMovesTheUnitTo38400)
{
    SimUnit unit;
    const QString path = unit.openSerialPty();
    PtyPeer peer(path, B9600);
    ASSERT_TRUE(peer.isOpen());

    // The legacy baud text with its code as one plain digit, then the packet form.
    EXPECT_EQ(peer.legacy("\x01SCFG|BAUD|7\x04"), QByteArray("\x06"));
    EXPECT_EQ(unit.serialBaud(), 38400);
    // The count is taken after the legacy exchange, so the waits below measure only what is sent
    // at the old rate.
    const qint64 noiseBefore = unit.bytesIgnoredAtWrongRate();
    peer.got.clear();
    peer.send(packet(kSetBaud, 0x0201, 0, {7}));
    // The packet is 36 bytes: a 32-byte header and the code padded to one 4-byte word. All of it
    // must be counted before the peer changes speed.
    ASSERT_TRUE(waitFor([&] { return unit.bytesIgnoredAtWrongRate() >= noiseBefore + 36; }));

    peer.setSpeed(B38400);
    auto r = peer.exchange(packet(kSetBaud, 0x0202, 0, {7}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), 1);
    r = peer.exchange(packet(kProbe, 0x0203));
    ASSERT_TRUE(r);
    // The three are the legacy frame, the baud packet at 38400 and the probe. What was ignored at
    // the wrong rate is not a request.
    EXPECT_EQ(unit.requestsReceived(), 3);

    // A second attempt at 9600 finds nothing: the unit stays at 38400.
    peer.setSpeed(B9600);
    peer.send(QByteArray("\x01SCFG|BAUD|7\x04"));
    // 36 bytes from the packet above and 13 from this frame: SOH, eleven characters and EOT.
    ASSERT_TRUE(waitFor([&] { return unit.bytesIgnoredAtWrongRate() >= noiseBefore + 36 + 13; }));
    EXPECT_EQ(unit.serialBaud(), 38400);
}

TEST(SimSerial, StartingAt38400AndAnUnknownBaudCode)
{
    sim::Options o;
    o.serialBaud = 38400;
    SimUnit unit(o);
    PtyPeer peer(unit.openSerialPty(), B38400);
    ASSERT_TRUE(peer.isOpen());
    // Code 3 is refused with NAK and leaves the rate alone. 07F8 is the hex form of code 7 and is
    // accepted although the unit already runs at 38400.
    EXPECT_EQ(peer.legacy("\x01SCFG|BAUD|3\x04"), QByteArray("\x15"));
    EXPECT_EQ(peer.legacy("\x01SCFG|BAUD|07F8\x04"), QByteArray("\x06"));
    EXPECT_EQ(unit.serialBaud(), 38400);
}

TEST(SimSerial, LineSurvivesThePortBeingClosedAndOpenedAgain)
{
    SimUnit unit;
    const QString path = unit.openSerialPty();
    {
        // The inner scope closes the port while the unit keeps its own end of the pty, so the same
        // path can be opened again.
        PtyPeer first(path, B9600);
        ASSERT_TRUE(first.exchange(packet(kProbe, 0x0301)));
    }
    PtyPeer second(path, B9600);
    ASSERT_TRUE(second.isOpen());
    EXPECT_TRUE(second.exchange(packet(kProbe, 0x0302)));
    EXPECT_EQ(unit.requestsReceived(), 2);
}

TEST(SimSerial, LegacyFormOnlyOnOlderUnits)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    SimUnit unit(o);
    PtyPeer peer(unit.openSerialPty(), B9600);
    peer.send(packet(kProbe, 0x0401));
    EXPECT_EQ(peer.legacy("\x01PING\x04"), QByteArray("\x06"));
    // Both are counted, though the packet got no answer and the ping's ACK is all that came back.
    EXPECT_EQ(unit.requestsReceived(), 2);
}

TEST(SimSerial, LocalTerminalTextFollowsTheMarker)
{
    SimUnit unit;
    PtyPeer peer(unit.openSerialPty(), B9600);
    ASSERT_TRUE(peer.isOpen());
    // The unit sees the open line only after its hang-up poll: wait for a probe.
    ASSERT_TRUE(peer.exchange(packet(kProbe, 0x0501)));
    peer.got.clear();
    unit.sendLocalTerminalText("ALERT RECEIVED\r\n\x04");
    // The marker is 14 bytes (SOH, twelve characters, EOT) and the text 17, its own EOT included.
    ASSERT_TRUE(peer.received(14 + 17));
    // The literals are split because E and A are hex digits: written together, \x01EA and \x04A
    // would be read as longer escapes.
    EXPECT_EQ(peer.got, QByteArray("\x01"
                                   "EAS LTERM ON\x04"
                                   "ALERT RECEIVED\r\n\x04"));
}

TEST(SimSerial, LogonOnARefusedSerialLink)
{
    sim::Options o;
    o.serialAllowed = false;
    SimUnit unit(o);
    PtyPeer peer(unit.openSerialPty(), B9600);
    const auto r = peer.exchange(packet(kLogon, 0x0601, 0, passwordBlock("1234", 0), true));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), -11);
}

TEST(SimSerial, PacedLineAt3840BytesPerSecond)
{
    SimUnit unit;
    unit.faults().bytesPerSecond = 3840;
    PtyPeer peer(unit.openSerialPty(), B9600);
    // This exchange makes the unit notice the open line before the timer starts. Otherwise the
    // wait for its poll could fill the 30 ms without any pacing.
    ASSERT_TRUE(peer.exchange(packet(kProbe, 0x0701)));
    // 60-byte identity: 92 bytes back, 32 in: at least 30 ms on the line.
    QElapsedTimer t;
    t.start();
    const auto r = peer.exchange(packet(0x00050002, 0x0702));
    ASSERT_TRUE(r);
    // 124 bytes at 3840 per second take about 32 ms. The reply alone would take 24, so the request
    // must be paced too.
    EXPECT_GE(t.elapsed(), 30);
}

// ---------------------------------------------------------------------------
// Modem

namespace {

// Sends a command and returns everything that came back. Only the length of expected is used, to
// end the wait; the caller compares the content, so a wrong or missing answer shows there as a
// difference. Earlier bytes are cleared first.
QByteArray modemSays(PtyPeer& peer, const QByteArray& command, const QByteArray& expected)
{
    peer.got.clear();
    peer.send(command);
    waitFor([&] {
        peer.pump();
        return peer.got.size() >= expected.size();
    });
    return peer.got;
}

}  // namespace

TEST(SimModem, DialCarriesTheUnitAndEscapeHangsUp)
{
    SimUnit unit;
    const QString path = unit.openModemPty();
    ASSERT_FALSE(path.isEmpty());
    PtyPeer peer(path, B57600);
    ASSERT_TRUE(peer.isOpen());
    // Until the unit notices the open line, what is written waits in the pty.
    EXPECT_EQ(modemSays(peer, "AT\r", "\r\nOK\r\n"), QByteArray("\r\nOK\r\n"));
    // The answers hold no echo of the command. The T of ATDT is not part of the number stored.
    EXPECT_EQ(modemSays(peer, "ATDT5551234\r", "\r\nCONNECT 57600\r\n"), QByteArray("\r\nCONNECT 57600\r\n"));
    EXPECT_TRUE(unit.modemCallActive());
    EXPECT_EQ(unit.lastDialledNumber(), QStringLiteral("5551234"));

    const auto r = peer.exchange(packet(kProbe, 0x0801));
    ASSERT_TRUE(r);
    ASSERT_EQ(unit.requestLog().size(), 1u);
    EXPECT_EQ(unit.requestLog()[0].link, sim::Link::Modem);

    // "+++" after and before silence: back to commands with the call still up.
    QElapsedTimer quiet;
    quiet.start();
    // The escape counts only after a silence longer than the guard time; the 50 ms are a margin on
    // top.
    waitFor([&] { return quiet.elapsed() > unit.options().modemGuardMs + 50; });
    EXPECT_EQ(modemSays(peer, "+++", "\r\nOK\r\n"), QByteArray("\r\nOK\r\n"));
    EXPECT_TRUE(unit.modemCallActive());
    EXPECT_EQ(modemSays(peer, "ATH\r", "\r\nOK\r\n"), QByteArray("\r\nOK\r\n"));
    EXPECT_FALSE(unit.modemCallActive());

    // Off line, a probe is not the unit's business.
    peer.got.clear();
    // The probe holds no carriage return, so the modem gets its bytes and the AT behind them as
    // one command line, and must still answer OK. The request count stays at the one made during
    // the call.
    peer.send(packet(kProbe, 0x0802));
    EXPECT_EQ(modemSays(peer, "AT\r", "\r\nOK\r\n"), QByteArray("\r\nOK\r\n"));
    EXPECT_EQ(unit.requestsReceived(), 1);
}

TEST(SimModem, DialResultsOtherThanConnect)
{
    for (const char* result : {"BUSY", "NO CARRIER", "NO DIALTONE"}) {
        // A new unit for each result, so that no call state or request count carries over. After a
        // failed dial the modem is still taking commands.
        SimUnit unit;
        unit.setDialResult(QString::fromLatin1(result));
        PtyPeer peer(unit.openModemPty(), B57600);
        const QByteArray expected = QByteArray("\r\n") + result + "\r\n";
        EXPECT_EQ(modemSays(peer, "ATDT5551234\r", expected), expected);
        EXPECT_FALSE(unit.modemCallActive());
        peer.got.clear();
        peer.send(packet(kProbe, 0x0901));
        EXPECT_EQ(modemSays(peer, "AT\r", "\r\nOK\r\n"), QByteArray("\r\nOK\r\n"));
        EXPECT_EQ(unit.requestsReceived(), 0) << result;
    }
}

TEST(SimModem, PlusesInsideDataAreData)
{
    SimUnit unit;
    PtyPeer peer(unit.openModemPty(), B57600);
    ASSERT_EQ(modemSays(peer, "ATD123\r", "\r\nCONNECT 57600\r\n"), QByteArray("\r\nCONNECT 57600\r\n"));
    // "+++" straight after other bytes is not an escape; the call carries on.
    peer.got.clear();
    // These four bytes go to the unit as noise, and it must find the probe behind them. The probe
    // also follows at once, so there is no silence after the pluses either.
    peer.send(QByteArray("x+++"));
    const auto r = peer.exchange(packet(kProbe, 0x0A01));
    ASSERT_TRUE(r);
    EXPECT_FALSE(peer.got.contains("OK"));
    EXPECT_TRUE(unit.modemCallActive());
}

TEST(SimModem, DroppedCallReportsNoCarrier)
{
    SimUnit unit;
    unit.faults().dropAfterBytes = 5;
    PtyPeer peer(unit.openModemPty(), B57600);
    ASSERT_EQ(modemSays(peer, "ATDT5551234\r", "\r\nCONNECT 57600\r\n"), QByteArray("\r\nCONNECT 57600\r\n"));
    // The length is given because the fifth byte is zero, where a QByteArray made from the bare
    // literal would stop. The limit of 5 counts the unit's reply and not the modem's own text,
    // since CONNECT arrived whole.
    const QByteArray expected = QByteArray("\x9A\x45\x7A\x1B\x00", 5) + "\r\nNO CARRIER\r\n";
    EXPECT_EQ(modemSays(peer, packet(kProbe, 0x0B01), expected), expected);
    EXPECT_FALSE(unit.modemCallActive());
}

TEST(SimModem, ClosingThePortHangsUp)
{
    SimUnit unit;
    const QString path = unit.openModemPty();
    {
        PtyPeer peer(path, B57600);
        ASSERT_EQ(modemSays(peer, "ATDT5551234\r", "\r\nCONNECT 57600\r\n"), QByteArray("\r\nCONNECT 57600\r\n"));
        ASSERT_TRUE(unit.modemCallActive());
    }
    // The unit has to notice the closed port before it is opened again, or the old call could
    // still be up and AT would go to the unit as data.
    ASSERT_TRUE(waitFor([&] { return !unit.modemCallActive(); }));
    PtyPeer again(path, B57600);
    EXPECT_EQ(modemSays(again, "AT\r", "\r\nOK\r\n"), QByteArray("\r\nOK\r\n"));
}
