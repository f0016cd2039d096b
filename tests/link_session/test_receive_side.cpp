// What the serial line brings in after the tool has sent something: replies
// that carry passwords stay hidden in the terminal view, and nothing an
// exchange left behind gets in the way of the unit's local terminal text
// reaching the receive log, nor does connecting again.
#include "link_rig.h"
#include "support/file_builders.h"

#include <QFile>

using namespace linkrig;
using namespace tempesta::link;

namespace {

std::span<const uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

// A user account as an older unit reports it: 32 bytes, no hex-digit letters
// in the password, so a half-starred reply would still show it.
const std::vector<uint8_t> kAccount = [] {
    const std::string text = "user-500 pin 4321 pwd qwxyzrstuv";
    return std::vector<uint8_t>(text.begin(), text.end());
}();

class ReceiveSide : public Rig {
protected:
    void connectAt38400(sim::Options o)
    {
        o.serialBaud = 38400;
        startSerial(std::move(o));
        unit->sections()[cmd::kQueryTUser.value] = kAccount;
        dev->setBaudChoice(int(BaudChoice::Baud38400));
        displayAll(true);
        host.flags[Flag::ShowComRxLog] = true;
        dev->ConnectClick();
        ASSERT_TRUE(dev->connected());
    }

    // The terminal text without the line breaks that pauses between chunks add.
    QString flatTerminal() const { return QString(host.terminal).remove('\n'); }

    // The terminal text from the last RECEIVE heading on, flattened.
    QString lastReceiveBlock() const
    {
        const QString flat = flatTerminal();
        return flat.mid(flat.lastIndexOf("************** RECEIVE **************"));
    }
};

}  // namespace

TEST_F(ReceiveSide, AccountReplyIsHiddenAndTheLocalTerminalIsCapturedAfterIt)
{
    const QString kHiddenPassword = "qwxyz";
    const struct {
        const char* name;
        sim::Generation generation;
        std::vector<uint8_t> strayBefore;  // what the line carries ahead of the reply
        int stars;                         // the reply's hidden length
    } cases[] = {
        {"packet form", sim::Generation::Current, {}, int(kAccount.size())},
        {"packet form after a stray SOH", sim::Generation::Current, {legacy::kSoh, 'x'}, int(kAccount.size())},
        {"legacy form", sim::Generation::Older, {}, int(2 * kAccount.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dev.reset();
        unit.reset();
        host.terminal.clear();
        host.rxLog.clear();
        QFile::remove(dir.path() + "/site_com.log");
        sim::Options o;
        o.generation = c.generation;
        ASSERT_NO_FATAL_FAILURE(connectAt38400(o));
        ASSERT_EQ(dev->packetForm(), c.generation == sim::Generation::Current);
        unit->faults().onlyCommand = cmd::kQueryTUser.value;
        unit->faults().garbageBefore = c.strayBefore;

        const std::vector<uint8_t> reply = dev->Exchange(dev->BuildCommand(cmd::kQueryTUser), 0, 0, 0);
        ASSERT_EQ(reply, kAccount);
        const QString shown = lastReceiveBlock();
        EXPECT_TRUE(shown.contains(QString(c.stars, '*'))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(kHiddenPassword)) << shown.toStdString();
        EXPECT_FALSE(shown.contains("717778797A")) << shown.toStdString();  // the same, as legacy hex

        unit->sendLocalTerminalText("Relay 2 closed\r\n\x04");
        // Up to its EOT, which closes the capture; a slow line may have split it.
        ASSERT_TRUE(waitFor([&] { return flatTerminal().contains("Relay 2 closed<#13#>\r<#10#><#4#>"); }));
        EXPECT_TRUE(flatTerminal().contains("<#1#>EAS LTERM ON<#4#>Relay 2 closed")) << host.terminal.toStdString();
        EXPECT_EQ(testsupport::readFile(dev->receiveLogPath()), QByteArray("Relay 2 closed\r\n"));
        EXPECT_EQ(host.rxLog, "Relay 2 closed\r\n");
    }
}

TEST_F(ReceiveSide, LocalTerminalTextAheadOfASecretLegacyAnswerIsCaptured)
{
    ASSERT_NO_FATAL_FAILURE(connectAt38400({}));
    const QByteArray local = TerminalCapture::kMarker + "Door open\x04";
    unit->faults().onlyCommand = cmd::kQueryTUser.value;
    unit->faults().garbageBefore.assign(local.begin(), local.end());

    // The unit's own text comes in while the answer is awaited: the view
    // stars the answer's digits, the receive log still gets the text.
    const std::vector<uint8_t> answer = dev->ExchangeLegacy(BuildLegacyFrame(cmd::kQueryTUser, {}).bytes, 0, 5000);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.back(), legacy::kAck);
    const QString shown = lastReceiveBlock();
    EXPECT_TRUE(shown.contains("<#1#>" + QString(int(2 * kAccount.size()), '*') + "<#6#>")) << shown.toStdString();
    EXPECT_EQ(testsupport::readFile(dev->receiveLogPath()), QByteArray("Door open"));
}

TEST_F(ReceiveSide, ConnectingAgainKeepsACaptureInProgress)
{
    ASSERT_NO_FATAL_FAILURE(connectAt38400({}));
    unit->sendLocalTerminalText("half a line that conn");
    ASSERT_TRUE(waitFor([&] { return dev->capture().Buffered() == 21; }));
    ASSERT_TRUE(dev->capture().On());

    // The unit goes on with its text while the tool connects again; the held
    // half is dropped, the capture itself goes on.
    unit->faults().onlyCommand = cmd::kProbe.value;
    unit->faults().garbageBefore = {'e', 'c', 't', 's', '\r', '\n', legacy::kEot};
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    EXPECT_EQ(testsupport::readFile(dev->receiveLogPath()), QByteArray("ects\r\n"));
    EXPECT_FALSE(dev->capture().On());
}

TEST(TerminalCaptureBuffers, ClearingTheBuffersKeepsTheCaptureOn)
{
    TerminalCapture capture;
    const QByteArray marker = TerminalCapture::kMarker;
    EXPECT_TRUE(capture.Feed(bytesOf(marker + "held text")).empty());
    ASSERT_TRUE(capture.On());
    capture.ClearBuffers();
    EXPECT_TRUE(capture.On());
    EXPECT_EQ(capture.Buffered(), 0u);
    EXPECT_EQ(capture.Feed(bytesOf("new text\x04")), std::vector<QByteArray>{"new text"});

    // A partial marker is dropped too: its rest alone starts nothing.
    EXPECT_TRUE(capture.Feed(bytesOf(marker.left(6))).empty());
    capture.ClearBuffers();
    EXPECT_FALSE(capture.On());
    EXPECT_TRUE(capture.Feed(bytesOf(marker.mid(6) + "text\x04")).empty());
    EXPECT_FALSE(capture.On());

    // Clear ends the capture as before.
    EXPECT_TRUE(capture.Feed(bytesOf(marker + "x")).empty());
    capture.Clear();
    EXPECT_FALSE(capture.On());
}
