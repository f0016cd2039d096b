/*
 * Builds a simulated unit and a device link joined by TCP, a serial pseudo-terminal or a modem
 * pseudo-terminal, for tests to derive from. A test calls one of the start methods first, since
 * the unit and the link do not exist before that. Each opens the unit's end, then creates the link
 * and points it at the port or path the unit reports. The test then drives the link and checks
 * both sides: the requests the unit logged and the texts the scripted operator was shown.
 */
#pragma once
// A device link wired to the simulated unit over real TCP, a serial
// pseudo-terminal or a modem pseudo-terminal, with a scripted operator.
#include "common/wait.h"
#include "config/sections.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "link/operator_host.h"
#include "sim_unit.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace linkrig {

using namespace tempesta;
using Flag = link::OperatorHost::TerminalFlag;

inline constexpr int kSerialCom = 3;
// Differs from the serial number, so the two keep separate entries in the port map.
inline constexpr int kModemCom = 5;
inline constexpr char kNumber[] = "5551234";

// Generous: the machine is shared and busy.
inline constexpr uint32_t kWaitMs = 20000;

// True only if the condition was met; any other outcome of the wait, such as running out of time,
// counts as false.
inline bool waitFor(const std::function<bool()>& done, uint32_t ms = kWaitMs)
{
    return waitUntil(done, {ms, {}}) == WaitResult::Done;
}

class Rig : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the host and the port map, which the link is
    // built on, outlive it.
    link::ScriptedHost host;
    link::ComPortMap ports;
    config::ConfigImage image;
    QTemporaryDir dir;
    std::unique_ptr<sim::SimUnit> unit;  // declared before the link: the link goes first
    std::unique_ptr<link::DeviceLink> dev;

    void makeLink()
    {
        dev = std::make_unique<link::DeviceLink>(host, ports);
        link::AttachIdentity(*dev, image);
        // The log goes into the temporary directory, which is removed with the fixture.
        dev->setReceiveLogPath(dir.path() + "/site_com.log");
    }

    void startTcp(sim::Options o = {})
    {
        unit = std::make_unique<sim::SimUnit>(std::move(o));
        // A failed ASSERT leaves this helper only, so the link is still null when the test body
        // goes on.
        ASSERT_TRUE(unit->listenTcp());
        makeLink();
        dev->ApplyDeviceText(link::kEthernetDeviceText);
        dev->settings().ipText = "127.0.0.1";
        dev->settings().tcpPort = unit->tcpPort();
    }

    void startSerial(sim::Options o = {})
    {
        unit = std::make_unique<sim::SimUnit>(std::move(o));
        const QString path = unit->openSerialPty();
        ASSERT_FALSE(path.isEmpty());
        // The pseudo-terminal's path is known only once it is open, so the COM number is mapped to
        // it here.
        ports.setPath(kSerialCom, path);
        makeLink();
        dev->ApplyDeviceText(link::DirectDeviceText(kSerialCom));
    }

    void startModem(sim::Options o = {})
    {
        // Read before the options are moved into the unit.
        const int guard = o.modemGuardMs;
        unit = std::make_unique<sim::SimUnit>(std::move(o));
        const QString path = unit->openModemPty();
        ASSERT_FALSE(path.isEmpty());
        ports.setPath(kModemCom, path);
        makeLink();
        dev->ApplyDeviceText(link::ModemDeviceText(kModemCom));
        dev->settings().modemComPort = kModemCom;
        dev->settings().telephone = kNumber;
        // 100 ms above the unit's own guard time: with 200 there, the link uses 300.
        dev->modem().setEscapeGuardMs(guard + 100);
    }

    // Requests the unit took in with this command id.
    int countOf(link::CommandId id) const
    {
        const auto& log = unit->requestLog();
        return int(std::count_if(log.begin(), log.end(),
                                 [&](const sim::ReceivedRequest& r) { return r.command == id.value; }));
    }
    // Searches from the newest request back; null if the unit logged none with this id.
    const sim::ReceivedRequest* lastOf(link::CommandId id) const
    {
        const auto& log = unit->requestLog();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->command == id.value)
                return &*it;
        return nullptr;
    }
    // The whole text must match, not a part of it.
    bool shownText(const QString& text) const
    {
        return std::any_of(host.shown.begin(), host.shown.end(), [&](const auto& s) { return s.text == text; });
    }
    bool statusSeen(const QString& text) const
    {
        return std::find(host.statusTexts.begin(), host.statusTexts.end(), text) != host.statusTexts.end();
    }
    void displayAll(bool on)
    {
        host.flags[Flag::DisplayTerminal] = on;
        host.flags[Flag::DisplayTransmit] = on;
        host.flags[Flag::DisplayReceive] = on;
    }
};

// Most significant byte first: 0x1234 gives 00 00 12 34.
inline std::vector<uint8_t> be32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

}  // namespace linkrig
