// Logging on and off, and the session frame every unit operation runs in.
#include "link/session.h"
#include "link_rig.h"

#include <stdexcept>

using namespace linkrig;
using namespace tempesta::link;

namespace {

// Checks logon, logoff and RunSession against a simulated unit over loopback TCP. Outcomes are
// read in three places: the returned status, the messages collected in host.shown, and the unit's
// own record of commands and open sessions. The Logon fixture opens the connection itself, while
// SessionFrame only starts the unit, because RunSession has to connect, log on, run the given
// operation, log off and disconnect. Faults are set before the call under test and limited to one
// command, so the steps around it still succeed.
const QString kInvalidPassword =
    "Invalid User Password\n\nCannot logon to the Encoder/Decoder\n\nEnter a valid password and try again";
const QString kLogonError = "User Logon Error\n\nThe User could not logon to the Encoder/Decoder";

class Logon : public Rig {
protected:
    void SetUp() override
    {
        startTcp();
        ASSERT_TRUE(dev->OpenTcp("127.0.0.1", unit->tcpPort(), 5000));
    }
};

}  // namespace

TEST_F(Logon, ThreeCharactersAreRefusedWithoutTraffic)
{
    EXPECT_EQ(dev->Logon("123"), -1);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, kInvalidPassword);
    // Lets pending socket events run first, so that a request already on its way would be counted;
    // checked at once, zero could just mean not yet read.
    QCoreApplication::processEvents();
    EXPECT_EQ(unit->requestsReceived(), 0);
}

TEST_F(Logon, FourCharactersAreSentAndGiveASession)
{
    const int32_t session = dev->Logon("1234");
    // Session numbers start at 1000. A smaller result is a status, as the 999 case in the table
    // below shows.
    EXPECT_GE(session, 1000);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(countOf(cmd::kLogon), 1);
    EXPECT_EQ(unit->openSessions(), 1);

    dev->Logoff(session);
    const auto* off = lastOf(cmd::kLogoff);
    ASSERT_NE(off, nullptr);
    // The session number goes out twice, as the packet parameter and again as the payload, and
    // both must agree.
    EXPECT_EQ(off->parameter, uint32_t(session));
    EXPECT_EQ(off->payload, be32(uint32_t(session)));
    EXPECT_EQ(unit->openSessions(), 0);

    // Nothing is sent for a number that is no session.
    const int before = unit->requestsReceived();
    // 999 lies just under the lowest session number, so a check that only looked for a positive
    // value would send a logoff here and raise the count.
    dev->Logoff(999);
    QCoreApplication::processEvents();
    EXPECT_EQ(unit->requestsReceived(), before);
}

TEST_F(Logon, RefusalsShowTheirMessage)
{
    struct Case {
        const char* name;
        std::optional<int32_t> forced;
        bool noReply;
        const char* password;
        int32_t result;
        QString message;
    };
    const Case cases[] = {
        {"status 999 is no session", 999, false, "1234", 999, kLogonError},
        {"wrong password", std::nullopt, false, "9999", -6, QString::fromStdString(StatusText(-6, LinkKind::Tcp))},
        {"no sessions left", -10, false, "1234", -10, QString::fromStdString(StatusText(-10, LinkKind::Tcp))},
        // The unit takes the request and the line drops: no answer, and no
        // 40 s of waiting for it either.
        {"no answer", std::nullopt, true, "1234", kStatusNoReply,
         QString::fromStdString(StatusText(kStatusNoReply, LinkKind::Tcp))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.shown.clear();
        unit->faults() = {};
        unit->faults().forcedStatus = c.forced;
        if (c.noReply)
            unit->faults().dropAfterBytes = 0;
        unit->faults().onlyCommand = cmd::kLogon.value;
        EXPECT_EQ(dev->Logon(c.password), c.result);
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].text, c.message);
        if (!c.noReply) {  // a refused logon leaves no session behind
            EXPECT_EQ(unit->openSessions(), 0);
        }
        if (!dev->tcp().isOpen()) {
            ASSERT_TRUE(dev->OpenTcp("127.0.0.1", unit->tcpPort(), 5000));
        }
    }
}

class SessionFrame : public Rig {
protected:
    // Does not open the connection: RunSession must do that, and NoConnectionNoSession changes the
    // port before it tries.
    void SetUp() override { startTcp(); }

    SessionOperation op() const
    {
        SessionOperation o;
        o.failureTitle = "Test Operation Failed";
        o.fallbackMessage = "The test operation failed";
        return o;
    }
    // Everything the frame promises to undo, after the operation ended.
    void expectReleased()
    {
        // Asks the unit rather than the tool, so a session that the tool merely forgot without
        // logging off would show up here.
        EXPECT_EQ(unit->openSessions(), 0);
        EXPECT_FALSE(dev->tcp().isOpen());
        EXPECT_FALSE(host.waitIsVisible);
        EXPECT_TRUE(host.pagesAreEnabled);
    }
};

TEST_F(SessionFrame, SuccessRunsTheCommandsUnderTheSession)
{
    int32_t seen = 0;
    const auto r = RunSession(*dev, "1234", op(), [&](Session& s) {
        seen = s.number();
        const uint8_t manual[] = {0, 0, 0, 1};
        // The operation's return value decides the result. An empty answer from Send counts as
        // failure.
        return !s.Send(cmd::kSetMode, manual).empty();
    });
    EXPECT_EQ(r, SessionResult::Succeeded);
    EXPECT_GE(seen, 1000);
    EXPECT_EQ(lastOf(cmd::kSetMode)->parameter, uint32_t(seen));
    EXPECT_EQ(lastOf(cmd::kLogoff)->parameter, uint32_t(seen));
    EXPECT_TRUE(unit->manualMode());
    EXPECT_TRUE(host.shown.empty());
    expectReleased();
}

TEST_F(SessionFrame, FailureShowsTheStatusOfTheFailedCommandNotOfLogoff)
{
    // Only the mode command fails. The logoff that follows succeeds, so a message built from the
    // latest status would lose the text for -3.
    unit->faults().forcedStatus = -3;
    unit->faults().onlyCommand = cmd::kSetMode.value;
    const auto r = RunSession(*dev, "1234", op(), [&](Session& s) {
        const uint8_t manual[] = {0, 0, 0, 1};
        return !s.Send(cmd::kSetMode, manual).empty();
    });
    EXPECT_EQ(r, SessionResult::Failed);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Test Operation Failed");
    EXPECT_EQ(host.shown[0].text, QString::fromStdString(StatusText(-3, LinkKind::Tcp)));
    expectReleased();
}

TEST_F(SessionFrame, FailureWithoutStatusTextShowsTheFallback)
{
    // A forced 0 still makes Send come back empty, but there is no status text to show for it, so
    // the fallback message is used.
    unit->faults().forcedStatus = 0;
    unit->faults().onlyCommand = cmd::kSetMode.value;
    RunSession(*dev, "1234", op(), [&](Session& s) { return !s.Send(cmd::kSetMode, std::vector<uint8_t>(4)).empty(); });
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "The test operation failed");
    expectReleased();
}

// A decoder that reads past a short reply throws out of the byte helpers; the
// operation fails with its own message and the program goes on.
TEST_F(SessionFrame, AThrowingOperationFailsWithItsMessageAndReleases)
{
    SessionResult r = SessionResult::Succeeded;
    EXPECT_NO_THROW(
        r = RunSession(*dev, "1234", op(), [&](Session&) -> bool { throw std::out_of_range("field outside record"); }));
    EXPECT_EQ(r, SessionResult::Failed);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Test Operation Failed");
    EXPECT_EQ(host.shown[0].text, "The test operation failed");
    EXPECT_EQ(countOf(cmd::kLogoff), 1);
    expectReleased();
}

TEST_F(SessionFrame, FailedLogonEndsAfterItsOwnMessage)
{
    bool ran = false;
    // The assignment both records the call and returns true, so the flag stays false only if the
    // operation was never entered.
    const auto r = RunSession(*dev, "9999", op(), [&](Session&) { return ran = true; });
    EXPECT_EQ(r, SessionResult::LogonFailed);
    EXPECT_FALSE(ran);
    ASSERT_EQ(host.shown.size(), 1u);  // the logon message only
    EXPECT_EQ(countOf(cmd::kLogoff), 0);
    expectReleased();
}

TEST_F(SessionFrame, NoConnectionNoSession)
{
    // Nothing is expected to listen on port 1, so the connect step fails before any logon.
    dev->settings().tcpPort = 1;
    bool ran = false;
    EXPECT_EQ(RunSession(*dev, "1234", op(), [&](Session&) { return ran = true; }), SessionResult::NotConnected);
    EXPECT_FALSE(ran);
    EXPECT_EQ(host.shown.size(), 1u);  // the connect step's own message
    EXPECT_TRUE(host.pagesAreEnabled);
}
