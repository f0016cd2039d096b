// The MODEM link: a Hayes modem in front of the simulated unit on a
// pseudo-terminal (no DTR there, so hanging up uses the escape and ATH).
#include "common/clock.h"
#include "link_rig.h"

using namespace linkrig;
using namespace tempesta::link;

namespace {
// Dials, uses and ends calls through the same clicks a user makes, with a simulated modem and unit
// at the far end. ConnectClick returns once the attempt is decided, so its result is checked
// directly. Closing the port or ending the call on the unit's side can come later through the
// event loop, and those checks use waitFor. Status texts, terminal text and the number the unit
// saw dialled show how far an attempt got.
class Modem : public Rig {};
}  // namespace

TEST_F(Modem, DialConnectProbeAndHangUp)
{
    startModem();
    host.flags[Flag::DisplayReceive] = true;
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    EXPECT_EQ(unit->lastDialledNumber(), kNumber);
    EXPECT_EQ(dev->modemState(), 1);
    EXPECT_EQ(dev->connectButtonState(), 0);
    EXPECT_TRUE(statusSeen("Dialing: 5551234"));
    EXPECT_TRUE(statusSeen("MODEM Port Opened, Not Connected"));
    EXPECT_TRUE(statusSeen("MODEM Connected at 57600 BAUD"));
    EXPECT_TRUE(
        host.terminal.contains("MODEM Port Open\n************** RECEIVE **************\nMODEM Connected at 57600"));
    ASSERT_FALSE(host.waitShown.empty());
    EXPECT_EQ(host.waitShown.front().text, "... Wait a Moment ...\nMODEM Dialing ... 5551234");
    // The identity was read with warnings through the call.
    EXPECT_EQ(countOf(cmd::kQueryIdentity), 1);
    EXPECT_EQ(lastOf(cmd::kQueryIdentity)->link, sim::Link::Modem);

    // While the call is up, Connect does nothing.
    const int before = unit->requestsReceived();
    dev->ConnectClick();
    EXPECT_EQ(unit->requestsReceived(), before);

    // The call carries exchanges.
    EXPECT_EQ(dev->Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, 0, 0), std::vector<uint8_t>{0x06});

    dev->click_disconnect();
    EXPECT_FALSE(dev->connected());
    EXPECT_FALSE(dev->modem().isOpen());
    EXPECT_TRUE(waitFor([&] { return !unit->modemCallActive(); }));
    EXPECT_EQ(dev->modemState(), 0);
    EXPECT_EQ(host.lastStatus(), "MODEM Not Connected");
    EXPECT_TRUE(host.terminal.endsWith("MODEM Port Closed"));
}

TEST_F(Modem, BusyLineEndsTheDialAtOnce)
{
    startModem();
    host.flags[Flag::DisplayReceive] = true;
    unit->setDialResult("BUSY");
    const uint32_t start = clock::stamp();
    dev->ConnectClick();
    // The bound shows that the BUSY result itself ends the attempt, instead of the tool waiting on
    // for a connection.
    EXPECT_LT(clock::elapsedMs(start), 15000u);
    EXPECT_FALSE(dev->connected());
    EXPECT_TRUE(statusSeen("MODEM Error, Not Connected"));
    EXPECT_TRUE(host.terminal.contains("\nBUSY"));
    EXPECT_TRUE(waitFor([&] { return !dev->modem().isOpen(); }));
    EXPECT_EQ(dev->connectButtonState(), 0);
    EXPECT_FALSE(host.waitIsVisible);
    EXPECT_TRUE(host.pagesAreEnabled);
    // No identity query or probe may go out on a call that never came up.
    EXPECT_EQ(unit->requestsReceived(), 0);
}

TEST_F(Modem, ShortNumberIsRefusedBeforeDialling)
{
    startModem();
    // Six digits, one fewer than the 5551234 dialled above. The refusal comes before the port is
    // opened.
    dev->settings().telephone = "555123";
    dev->ConnectClick();
    EXPECT_FALSE(dev->connected());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "No valid phone number configured");
    EXPECT_TRUE(unit->lastDialledNumber().isEmpty());
    EXPECT_FALSE(dev->modem().isOpen());
}

TEST_F(Modem, CancelHangsUpADialInProgress)
{
    sim::Options o;
    // The simulated answer takes 60 s, far beyond the 20 s bound below, so only the cancel can end
    // the dial in time.
    o.modemDialDelayMs = 60000;
    startModem(o);
    // Cancels only once the unit has received the number, so the dial is really under way;
    // cancelling from the start could stop it before that.
    host.cancelWhen = [&] { return !unit->lastDialledNumber().isEmpty(); };
    const uint32_t start = clock::stamp();
    dev->ConnectClick();
    EXPECT_LT(clock::elapsedMs(start), 20000u);
    EXPECT_FALSE(dev->connected());
    EXPECT_FALSE(dev->modem().isOpen());
    EXPECT_EQ(dev->connectButtonState(), 0);
    EXPECT_FALSE(unit->modemCallActive());
    EXPECT_FALSE(host.waitIsVisible);
    EXPECT_TRUE(host.pagesAreEnabled);
}

TEST_F(Modem, LostCarrierClosesTheCall)
{
    startModem();
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    // Set after connecting, since this fault is not limited to one command and could otherwise cut
    // the connect sequence.
    unit->faults().dropAfterBytes = 8;
    // A broken exchange returns nothing at all, not the part received before the drop.
    EXPECT_TRUE(dev->Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, 1000, 0).empty());
    EXPECT_TRUE(waitFor([&] { return !dev->modem().isOpen(); }));
    EXPECT_FALSE(dev->connected());
    EXPECT_TRUE(statusSeen("MODEM Error, Not Connected"));
}
