// The Hayes command layer byte for byte: the test plays the MODEM on the far
// end of a pseudo-terminal pair.
#include "common/wait.h"
#include "link/transport_modem.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

using namespace tempesta;
using tempesta::link::ModemTransport;

namespace {

// Plays the modem for ModemTransport over two linked pseudo-terminals made by socat: the transport
// opens one end, the test reads and answers at the other. A dial sends AT, an OK brings ATDT with
// the number, and CONNECT starts data mode. Signal handlers record the sent bytes, the rate, the
// failure and the open and close counts. Those handlers need a running event loop, so the tests
// wait through waitFor rather than sleep. Each reply is written only after the expected command
// has arrived, which keeps the two sides in step.
bool waitFor(const std::function<bool()>& done, uint32_t ms = 20000)
{
    return waitUntil(done, {ms, {}}) == WaitResult::Done;
}

class FarModem : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QProcess socat;
    QSerialPort far;
    QByteArray heard;  // what the transport sent
    ModemTransport modem;
    QString rate, failure;
    int opened = 0, closed = 0;

    void SetUp() override
    {
        const QString a = dir.path() + "/tool", b = dir.path() + "/modem";
        socat.setProgram("socat");
        socat.setArguments({"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        // The helper dies with the test, however the test ends.
        socat.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        socat.start();
        // socat creates the two links some time after it starts, and neither port can be opened
        // before they exist.
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }));
        far.setPortName(b);
        ASSERT_TRUE(far.open(QIODevice::ReadWrite));
        // Appends, because one command may arrive in several pieces.
        QObject::connect(&far, &QSerialPort::readyRead, [this] { heard += far.readAll(); });

        modem.setPortName(a);
        // A short guard time keeps the hang-up test quick; it is also the minimum that test
        // measures.
        modem.setEscapeGuardMs(100);
        QObject::connect(&modem, &ModemTransport::callConnected, [this](const QString& r) { rate = r; });
        QObject::connect(&modem, &ModemTransport::callFailed, [this](const QString& f) { failure = f; });
        QObject::connect(&modem, &link::Transport::opened, [this] { ++opened; });
        QObject::connect(&modem, &link::Transport::closed, [this] { ++closed; });
    }
    void TearDown() override
    {
        // Both ports are closed before socat stops, so neither is still open when its
        // pseudo-terminal disappears.
        modem.close();
        far.close();
        socat.terminate();
        waitFor([&] { return socat.state() == QProcess::NotRunning; }, 5000);
    }

    // Waits for exactly `expected` from the transport, then answers.
    void expectThenReply(const QByteArray& expected, const QByteArray& reply)
    {
        // Waiting by length lets a split command complete. The exact comparison afterwards catches
        // wrong text and any extra bytes.
        ASSERT_TRUE(waitFor([&] { return heard.size() >= expected.size(); })) << heard.toStdString();
        EXPECT_EQ(heard, expected);
        // Starts the record afresh, so the next call compares only the next command.
        heard.clear();
        if (!reply.isEmpty())
            far.write(reply);
    }
};

}  // namespace

TEST_F(FarModem, DialsCarriesDataAndHangsUpByEscapeWithoutDtr)
{
    modem.dial("5551234");
    EXPECT_EQ(opened, 1);
    expectThenReply("AT\r", "\r\nOK\r\n");
    // One write carries three things: RINGING, which must not end the dial, CONNECT with the rate,
    // and 11 bytes of data right behind it, which must be kept for the reader.
    expectThenReply("ATDT5551234\r", "\r\nRINGING\r\n\r\nCONNECT 57600\r\nfirst bytes");
    ASSERT_TRUE(waitFor([&] { return rate == "57600"; }));
    EXPECT_TRUE(modem.online());
    ASSERT_TRUE(waitFor([&] { return modem.available() >= 11; }));
    EXPECT_EQ(modem.readAvailable(), "first bytes");

    ASSERT_TRUE(modem.send("\x01PING\x04"));
    expectThenReply("\x01PING\x04", "\x06");
    ASSERT_TRUE(waitFor([&] { return modem.available() > 0; }));
    EXPECT_EQ(modem.readAvailable(), "\x06");

    // A pseudo-terminal has no DTR: guard silence, "+++", then ATH.
    QElapsedTimer t;
    t.start();
    modem.hangUp();
    expectThenReply("+++", "\r\nOK\r\n");
    // The clock started before hangUp, so the time until "+++" arrived includes the 100 ms of
    // silence before it.
    EXPECT_GE(t.elapsed(), 100);
    expectThenReply("ATH\r", "\r\nOK\r\n");
    ASSERT_TRUE(waitFor([&] { return !modem.isOpen(); }));
    EXPECT_EQ(closed, 1);
    // A hang-up that was asked for closes the port without reporting a failure.
    EXPECT_TRUE(failure.isEmpty());
}

TEST_F(FarModem, FailureResultsEndTheCall)
{
    // The same transport dials three times, so each failure must also leave it ready for the next
    // call.
    for (const QByteArray result : {"BUSY", "NO DIALTONE", "NO CARRIER"}) {
        SCOPED_TRACE(result.toStdString());
        failure.clear();
        heard.clear();
        const int closedBefore = closed;
        modem.dial("5551234");
        expectThenReply("AT\r", "\r\nOK\r\n");
        expectThenReply("ATDT5551234\r", "\r\n" + result + "\r\n");
        ASSERT_TRUE(waitFor([&] { return !failure.isEmpty(); }));
        EXPECT_EQ(failure, QString::fromLatin1(result));
        EXPECT_FALSE(modem.isOpen());
        // The counter runs on through the loop, so each pass checks for exactly one more close.
        EXPECT_EQ(closed, closedBefore + 1);
        EXPECT_TRUE(rate.isEmpty());
    }
}

TEST_F(FarModem, LostCarrierInDataModeEndsTheCall)
{
    modem.dial("5551234");
    expectThenReply("AT\r", "\r\nOK\r\n");
    expectThenReply("ATDT5551234\r", "\r\nCONNECT\r\n");
    // Waits for online rather than for a rate, because a plain CONNECT leaves the rate empty.
    ASSERT_TRUE(waitFor([&] { return modem.online(); }));
    EXPECT_TRUE(rate.isEmpty());  // no rate reported
    // The result is split over two writes and follows ordinary data, so it must be recognised even
    // when "NO " and "CARRIER" arrive separately.
    far.write("data\r\nNO ");
    far.write("CARRIER\r\n");
    ASSERT_TRUE(waitFor([&] { return !modem.isOpen(); }));
    EXPECT_EQ(failure, "NO CARRIER");
}
