// The serial link over a pseudo-terminal: baud negotiation, the legacy form
// and back, the terminal view and the capture of the unit's local terminal.
#include "common/clock.h"
#include "link_rig.h"
#include "support/file_builders.h"

using namespace linkrig;
using namespace tempesta::link;

namespace {

// Runs the device session against a simulated unit joined by a pseudo-terminal. A test starts the
// unit with its options, picks a baud choice, connects through the device and then looks at three
// places: the device's state, the unit's request log and what the host was shown. Options that
// shape the unit go in before the start, because the line rate and generation decide how the
// connect step goes. The last groups leave the line out and feed the display and capture logic
// with plain bytes.
class Serial : public Rig {};

}  // namespace

TEST_F(Serial, AutoBaudMovesTheUnitTo38400)
{
    startSerial();  // the unit starts at 9600
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    EXPECT_TRUE(dev->packetForm());
    EXPECT_EQ(unit->serialBaud(), 38400);
    EXPECT_EQ(dev->serialBaud(), 38400);
    EXPECT_EQ(host.lastStatus(), "COM 3 Connected at 38400 BAUD");
    // Both forms of the baud request went out.
    EXPECT_GE(countOf(cmd::kSetBaud), 1);
    // Exactly one identity query, so trying several rates must not read the identity again at
    // each.
    EXPECT_EQ(countOf(cmd::kQueryIdentity), 1);

    // Already at 38400: a probe is all it takes.
    unit->clearRequestLog();
    EXPECT_TRUE(dev->ConnectSerialAutoBaud(true));
    EXPECT_EQ(countOf(cmd::kSetBaud), 0);

    dev->click_disconnect();
    EXPECT_FALSE(dev->connected());
    EXPECT_FALSE(dev->serial().isOpen());
    EXPECT_EQ(host.lastStatus(), "COM Not Connected");
}

TEST_F(Serial, FixedChoicesOpenAtTheirRate)
{
    // The unit sits at 19200 while the fixed choice varies, so the same unit gives a match first
    // and a mismatch after.
    sim::Options o;
    o.serialBaud = 19200;
    startSerial(o);
    dev->setBaudChoice(int(BaudChoice::Baud19200));
    dev->ConnectClick();
    EXPECT_TRUE(dev->connected());
    EXPECT_EQ(host.lastStatus(), "COM 3 Connected at 19200 BAUD");
    dev->click_disconnect();

    // The unit is still at 19200, so the port opens but no reply can be read. The status therefore
    // says "Opened", which differs from the text for a port that cannot be opened.
    dev->setBaudChoice(int(BaudChoice::Baud9600));
    dev->ConnectClick();
    EXPECT_FALSE(dev->connected());
    EXPECT_EQ(host.lastStatus(), "COM 3 Opened at 9600 BAUD, No Response");
}

TEST_F(Serial, UnopenablePortIsReported)
{
    startSerial();
    // Replaced after the start, so the COM number stays 3 in the status while the path behind it
    // leads nowhere.
    ports.setPath(kSerialCom, dir.path() + "/no-such-device");
    dev->ConnectClick();
    EXPECT_FALSE(dev->connected());
    EXPECT_EQ(host.lastStatus(), "COM 3 Not Connected");
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.front().text,
              "Unable to Open the Communications Port.  Check COM Port Settings and Insure no other Programs are "
              "using the Port.");
}

TEST_F(Serial, LegacyOnlyUnitThenPacketFormAgainAtTheNextProbe)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    o.serialBaud = 38400;
    o.identity.expansionBoard = 0;
    startSerial(o);
    dev->setBaudChoice(int(BaudChoice::Baud38400));
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    EXPECT_FALSE(dev->packetForm());
    // The identity went out as legacy frames.
    const auto* identity = lastOf(cmd::kQueryVersionSystem);
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->legacy);

    // In the legacy form a lone ACK is an accepted command.
    const uint8_t rate[] = {kUnitBaudCode38400};
    const CommandFrame baud = dev->BuildCommand(cmd::kSetBaud, rate);
    ASSERT_EQ(baud.form, FrameForm::Legacy);
    EXPECT_EQ(dev->Exchange(baud, 0, 0, 1), std::vector<uint8_t>{0x06});
    EXPECT_EQ(dev->lastStatus(), 0);

    // The firmware learns the packet form: the next probe finds it.
    unit->options().olderAnswersPackets = true;
    EXPECT_TRUE(dev->Probe());
    // The form changed on the open port without a reconnect, so packetForm() follows the latest
    // probe and is not fixed at connect time.
    EXPECT_TRUE(dev->packetForm());
}

TEST_F(Serial, NakedAnswerIsAFailure)
{
    sim::Options o;
    o.serialBaud = 38400;
    startSerial(o);
    dev->serial().setBaudRate(38400);
    ASSERT_TRUE(dev->OpenSerialPort());
    // A malformed legacy frame (odd hex) is refused with NAK.
    const QByteArray bad(
        "\x01"
        "SCFG|RTCSET|123"
        "\x04");
    const auto answer = dev->ExchangeLegacy({reinterpret_cast<const uint8_t*>(bad.data()), size_t(bad.size())}, 0, 300);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.back(), 0x15);
}

TEST_F(Serial, AnExchangeOnAClosedPortConnectsAndClosesAgain)
{
    startSerial();
    ASSERT_FALSE(dev->serial().isOpen());
    // The exchange brings the link up by itself, returns the lone ACK and puts the port back as it
    // found it. A caller that wants the port to stay open has to connect first.
    EXPECT_EQ(dev->Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, 0, 0), std::vector<uint8_t>{0x06});
    EXPECT_FALSE(dev->serial().isOpen());
}

TEST_F(Serial, TerminalViewShowsTrafficWithHeadingsAndHidesPasswords)
{
    sim::Options o;
    o.serialBaud = 38400;
    startSerial(o);
    dev->setBaudChoice(int(BaudChoice::Baud38400));
    // Switched on before the connect, so traffic of the connect step reaches the terminal too and
    // has to be cleared away below.
    displayAll(true);
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    host.terminal.clear();
    host.terminalLines = 0;
    // The heading state is kept apart from the text. Without this reset a transmit following a
    // transmit could go without its heading, and the startsWith check below would fail.
    dev->ClearTerminalHeading();

    const int32_t session = dev->Logon("1234");
    ASSERT_GE(session, 1000);
    EXPECT_TRUE(host.terminal.startsWith("************** TRANSMIT **************\n"));
    EXPECT_TRUE(host.terminal.contains("\n  TX:  "));
    EXPECT_TRUE(host.terminal.contains("\n************** RECEIVE **************\n"));
    // The scrambled logon block shows as stars only.
    const qsizetype tx = host.terminal.indexOf("  TX:  ");
    // Cuts out the one TX line, from its label up to the next line feed, so stars elsewhere in the
    // terminal cannot satisfy the check.
    const QString line = host.terminal.mid(tx, host.terminal.indexOf('\n', tx) - tx);
    EXPECT_TRUE(line.contains(QString(64, '*'))) << line.toStdString();
    // Searches the whole terminal, the received part included, for the password in the clear.
    EXPECT_FALSE(host.terminal.contains("1234"));
    dev->Logoff(session);
}

TEST_F(Serial, LocalTerminalTextLandsInTheReceiveLog)
{
    sim::Options o;
    o.serialBaud = 38400;
    startSerial(o);
    dev->setBaudChoice(int(BaudChoice::Baud38400));
    // The log flag and the display flag are separate. Both are set here because the test follows
    // the same text into the file and into the terminal view.
    host.flags[Flag::ShowComRxLog] = true;
    host.flags[Flag::DisplayReceive] = true;
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());

    unit->sendLocalTerminalText("Relay 2 closed\r\n\x04");
    const QString log = dev->receiveLogPath();
    ASSERT_TRUE(waitFor([&] { return testsupport::readFile(log).contains("Relay 2 closed\r\n"); }));
    // The wait only proves that the text is in there. Equality proves that neither the marker
    // before it nor the 0x04 that ended it was written.
    EXPECT_EQ(testsupport::readFile(log), QByteArray("Relay 2 closed\r\n"));
    EXPECT_EQ(host.rxLog, "Relay 2 closed\r\n");
    // The view shows control bytes that the log leaves as they are, and here the ending 0x04
    // appears as well.
    EXPECT_TRUE(host.terminal.contains("Relay 2 closed<#13#>\r\n<#10#><#4#>"));

    // Text without the marker is not captured.
    unit->sendLocalTerminalText("stray text\x04", false);
    // Sent after the stray text on the same line, so once "second" is in the log the stray text
    // has been dealt with. It ends with 0x01, which closes a text just as 0x04 does.
    unit->sendLocalTerminalText("second\x01", true);
    ASSERT_TRUE(waitFor([&] { return testsupport::readFile(log).contains("second"); }));
    EXPECT_EQ(testsupport::readFile(log), QByteArray("Relay 2 closed\r\nsecond"));
}

TEST_F(Serial, CaptureStopsWhileSuspendedAndResumesAfter)
{
    sim::Options o;
    o.serialBaud = 38400;
    startSerial(o);
    dev->setBaudChoice(int(BaudChoice::Baud38400));
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    const QString log = dev->receiveLogPath();
    {
        // Capture stays off for as long as the returned object lives. The inner braces end its
        // life, and that alone resumes the capture.
        auto suspended = dev->SuspendCapture();
        unit->sendLocalTerminalText("during the transfer\x04");
        // Let it arrive: a probe's reply comes after it on the same line.
        EXPECT_TRUE(dev->Probe());
        EXPECT_TRUE(dev->captureSuspended());
    }
    EXPECT_FALSE(dev->captureSuspended());
    unit->sendLocalTerminalText("after the transfer\x04");
    ASSERT_TRUE(waitFor([&] { return testsupport::readFile(log).contains("after the transfer"); }));
    // The text sent while suspended is missing for good: it is dropped, not held back until
    // capture resumes.
    EXPECT_EQ(testsupport::readFile(log), QByteArray("after the transfer"));
}

TEST(ReceiveDisplay, Table)
{
    struct Case {
        std::vector<uint8_t> bytes;
        QString text;
    };
    // Printable bytes pass unchanged. CR puts its tag before the raw character and LF puts it
    // after, so 13, 10 becomes "<#13#>\r\n<#10#>" and the two raw characters stay together as one
    // line break. The other control bytes, 127 and 200 give a tag alone.
    const Case cases[] = {
        {{'A', 'z', ' ', '~'}, "Az ~"},
        {{13}, "<#13#>\r"},
        {{10}, "\n<#10#>"},
        {{'o', 'k', 13, 10}, "ok<#13#>\r\n<#10#>"},
        {{200}, "<#200#>"},
        {{0, 1, 31, 127}, "<#0#><#1#><#31#><#127#>"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReceiveDisplayText(c.bytes), c.text);
}

namespace {

std::vector<uint8_t> bytesOf(const QByteArray& b) { return {b.begin(), b.end()}; }
const QByteArray kMarker(
    "\x01"
    "EAS LTERM ON"
    "\x04");

}  // namespace

TEST(TerminalCaptureLogic, MarkerTerminatorsAndHeldText)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        std::vector<QByteArray> written;
        bool onAfter;
        size_t bufferedAfter;
    };
    const Case cases[] = {
        {"text up to SOH", {kMarker + "abc\r\n\x01rest"}, {"abc\r\n"}, false, 5},
        {"each terminator ends it",
         {kMarker + "a\x06", kMarker + "b\x15", kMarker + "c\x1b"},
         {"a", "b", "c"},
         false,
         0},
        {"marker split over chunks",
         {"\x01"
          "EAS LT",
          QByteArray("ERM ON\x04") + "hi\x04"},
         {"hi"},
         false,
         0},
        {"no marker, no capture", {"hello\x04world"}, {}, false, 5},
        {"text held until a terminator", {kMarker + "part one ", "part two\x04"}, {"part one part two"}, false, 0},
        {"open text stays held", {kMarker + "open"}, {}, true, 4},
        {"empty text writes nothing", {kMarker + "\x04"}, {}, false, 0},
        // A partial marker after an EOT is kept; a long tail without one is not.
        {"partial marker kept",
         {"x\x04\x01"
          "EAS LTERM O"},
         {},
         false,
         12},
        {"junk after SOH dropped",
         {"\x01"
          "0123456789abcdef"},
         {},
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalCapture capture;
        std::vector<QByteArray> written;
        for (const QByteArray& chunk : c.chunks)
            for (const QByteArray& w : capture.Feed(bytesOf(chunk)))
                written.push_back(w);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(capture.On(), c.onAfter);
        EXPECT_EQ(capture.Buffered(), c.bufferedAfter);
    }
}

TEST(TerminalCaptureLogic, RunOnTextIsHeldTo64KiBThenWrittenWholeAndCaptureEnds)
{
    TerminalCapture capture;
    // 65535 bytes are one short of 64 KiB, so nothing is written and capture goes on.
    EXPECT_TRUE(capture.Feed(bytesOf(kMarker + QByteArray(65535, 'x'))).empty());
    EXPECT_TRUE(capture.On());
    const auto written = capture.Feed(bytesOf("yz"));
    ASSERT_EQ(written.size(), 1u);
    // 65535 + 2 = 65537: the held text is not cut at 65536 but goes out with the chunk that took
    // it over the limit.
    EXPECT_EQ(written[0].size(), 65537);
    EXPECT_TRUE(written[0].endsWith("xyz"));
    EXPECT_FALSE(capture.On());
    // What follows is not captured until the next marker.
    EXPECT_TRUE(capture.Feed(bytesOf("more text\x04")).empty());
    EXPECT_EQ(capture.Feed(bytesOf(kMarker + "again\x04")), std::vector<QByteArray>{"again"});
}

TEST_F(Serial, CancelDuringBaudNegotiationLeavesThePortClosed)
{
    startSerial();
    // CANCEL once the unit has had the first baud request.
    host.cancelWhen = [&] { return countOf(cmd::kSetBaud) >= 1; };
    // The connect call returns only after the cancel has been noticed, so the checks below see the
    // finished clean-up.
    dev->ConnectClick();
    EXPECT_FALSE(dev->connected());
    EXPECT_FALSE(dev->serial().isOpen());
    EXPECT_EQ(host.lastStatus(), "COM 3 Not Connected");
    EXPECT_FALSE(dev->cancelRequested());  // cleared when the connect step ends
    EXPECT_FALSE(host.waitIsVisible);
    // The wait window and the disabled pages must be undone on the cancel path as well, or the
    // operator could not go on.
    EXPECT_TRUE(host.pagesAreEnabled);
    // No failure message for an operator's cancel.
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(Serial, DisplayFlagsFollowEachOther)
{
    startSerial();
    // Starts from false so that the change to true below can only come from SetDisplayTerminal.
    host.enableTerminalBox = false;
    dev->SetDisplayTerminal(true);
    EXPECT_TRUE(host.terminalFlag(Flag::DisplayTransmit));
    EXPECT_TRUE(host.terminalFlag(Flag::DisplayReceive));
    EXPECT_EQ(host.enableTerminalBox, true);
    // The terminal flag is on while either direction is on. Turning off transmit leaves it set,
    // and turning off receive as well clears it together with the box.
    dev->SetDisplayTransmit(false);
    EXPECT_TRUE(host.terminalFlag(Flag::DisplayTerminal));  // receive still on
    dev->SetDisplayReceive(false);
    EXPECT_FALSE(host.terminalFlag(Flag::DisplayTerminal));
    EXPECT_EQ(host.enableTerminalBox, false);

    // The wait window's box wins at the next received chunk.
    dev->serial().setBaudRate(38400);
    // Both ends are set by hand to 38400, because the port is opened here without the connect step
    // that would bring them together.
    unit->options().serialBaud = 38400;
    ASSERT_TRUE(dev->OpenSerialPort());
    ASSERT_TRUE(dev->Probe());  // the line is up at both ends
    // Setting the box alone changes no flag. The flags are brought in line when bytes arrive,
    // which is why the text goes out after this and the check has to wait.
    host.enableTerminalBox = true;
    // Sent without the marker: any received bytes bring the flags in line, captured or not.
    unit->sendLocalTerminalText("x", false);
    ASSERT_TRUE(waitFor([&] { return host.terminalFlag(Flag::DisplayReceive); }));
    EXPECT_TRUE(host.terminalFlag(Flag::DisplayTerminal));
    EXPECT_TRUE(host.terminalFlag(Flag::DisplayTransmit));
}
