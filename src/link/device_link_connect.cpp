// DeviceLink: connecting over TCP, serial and MODEM, the probe, the serial
// auto-baud, opening and closing the ports, and the ports' events.
#include "link/device_link.h"

#include "common/clock.h"
#include "common/text.h"
#include "link/device_link_internal.h"

#include <algorithm>
#include <cmath>

namespace tempesta::link {

using namespace device_link_internal;

namespace {

const QString kCommsErrorTitle = QStringLiteral("Encoder/Decoder Communications Error");

}  // namespace

// ---------------------------------------------------------------------------
// Serial rates

int FixedBaud(BaudChoice choice)
{
    switch (choice) {
    case BaudChoice::Baud38400:
        return kFastSerialBaud;
    case BaudChoice::Baud19200:
        // The choice says 19200, so the port runs at 19200.
        return 19200;
    // Auto would land here too, but connectSerial sends Auto to ConnectSerialAutoBaud and asks for
    // a rate only when the choice is a fixed one.
    default:
        return kSerialBaud;
    }
}

// ---------------------------------------------------------------------------
// Connecting

bool DeviceLink::readIdentity(bool warnings) { return !identityReader || identityReader(warnings); }

// Resets the receive state and hands over to the connect routine for the current kind. The outcome
// is left in connected_, which serialPacketExchange reads after calling this to bring a closed
// line up.
void DeviceLink::ConnectClick()
{
    if (modemState_ == 1)
        return;  // a MODEM call is up
    // Keeps connecting_ above zero on every way out of the attempt. serialPacketExchange reads it
    // and refuses to connect from inside a connect; without it a probe on a port that had closed
    // would start ConnectClick again. It counts instead of being a flag because mdmTapiConnect
    // raises it as well, so a call answered during the dial goes 1, 2, 1, 0.
    struct Depth {
        int& n;
        explicit Depth(int& d) : n(d) { ++n; }
        ~Depth() { --n; }
    } depth(connecting_);
    serialRx_.clear();
    // What was held belongs to the old line; a capture the unit started goes
    // on with what it sends next.
    capture_.ClearBuffers();
    // Packets are assumed until Probe finds a unit that answers only the legacy form.
    packetForm_ = true;
    lastStatus_ = kStatusLinkNotOpened;
    // A wait dialog that is already up belongs to whoever raised it: the connect routines then
    // neither replace its text nor hide it at the end.
    const bool showWait = !host_.waitVisible();
    switch (kind_) {
    case LinkKind::Tcp:
        connectTcp(showWait);
        break;
    case LinkKind::Modem:
        connectModem(showWait);
        break;
    case LinkKind::Serial:
        connectSerial(showWait);
        break;
    }
}

// Runs open, probe and identity in that order, each only if the one before succeeded, with
// connected_ as the running result. A failure at any stage closes the socket, so the link is never
// left open but unidentified.
void DeviceLink::connectTcp(bool showWait)
{
    host_.setStatusText(QStringLiteral("Connecting to Linkbay TCP Port"));
    // Noted so that pages the caller had already disabled stay disabled afterwards.
    const bool pagesWere = host_.pagesEnabled();
    if (showWait) {
        host_.setPagesEnabled(false);
        host_.showWait(QStringLiteral("... Wait a Moment ...\nConnecting to IP %1\nTCP Port %2")
                           .arg(settings_.ipText)
                           .arg(settings_.tcpPort),
                       true);
        cancelButtonShown_ = true;
    }
    // A cancel left over from an earlier attempt must not count against this one.
    cancelRequested_ = false;
    connected_ = OpenTcp(settings_.ipText, settings_.tcpPort, limits::kTcpOpenMs);
    if (connected_)
        connected_ = Probe();
    // A unit whose identity cannot be read, or that drops the link while
    // answering, is not connected: what may be sent depends on that identity,
    // and a session opened on a dropped link dies with it.
    if (connected_)
        connected_ = readIdentity(!identityShown_) && tcp_.isOpen();
    // Later connects then call the identity reader without warnings, until a disconnect clears the
    // flag.
    if (connected_)
        identityShown_ = true;
    else
        CloseTcp(limits::kTcpCloseMs);
    if (showWait) {
        host_.hideWait();
        cancelButtonShown_ = false;
        host_.setPagesEnabled(pagesWere);
    }
    if (connected_) {
        host_.setStatusText(QStringLiteral("Connected to Ethernet TCP Port %1").arg(settings_.tcpPort));
    } else {
        host_.setStatusText(QStringLiteral("Unable to Connect to the TCP Port"));
        host_.message(kCommsErrorTitle,
                      QStringLiteral("Cannot Communicate with the Encoder/Decoder\nVerify the PC and Encoder/Decoder "
                                     "are connected to the network\nMake sure the Encoder/Decoder IP Address & TCP "
                                     "Port are correct"),
                      Buttons::Ok, Icon::Error);
    }
    cancelRequested_ = false;
}

void DeviceLink::connectModem(bool showWait)
{
    const QString number = settings_.telephone;
    if (number.size() < 7) {
        host_.message(QString(), QStringLiteral("No valid phone number configured"), Buttons::Ok, Icon::Warning);
        return;
    }
    host_.setStatusText(QStringLiteral("Dialing: ") + number);
    const bool pagesWere = host_.pagesEnabled();
    host_.setPagesEnabled(false);
    if (showWait) {
        host_.showWait(QStringLiteral("... Wait a Moment ...\nMODEM Dialing ... ") + number, true);
        cancelButtonShown_ = true;
    }
    cancelRequested_ = false;
    connected_ = false;
    modemState_ = 0;
    disconnectButton_ = 0;
    connectButton_ = 1;
    modem_.setPortName(ports_.path(settings_.modemComPort));
    modem_.setBaudRate(kModemPortBaud);
    modem_.dial(number);
    pump([this] { return connected_ || cancelRequested_ || modemState_ != 0 || connectButton_ != 1; }, limits::kDialMs);
    // A dial still under way when the wait ends is abandoned, not left to
    // connect later behind the operator's back.
    if (modemState_ == 0 &&
        (modem_.phase() == ModemTransport::Phase::Command || modem_.phase() == ModemTransport::Phase::Dialling)) {
        modem_.hangUp();
        pump([this] { return !modem_.isOpen(); }, limits::kHangUpMs);
    }
    connectButton_ = 0;
    if (showWait) {
        host_.hideWait();
        cancelButtonShown_ = false;
    }
    host_.setPagesEnabled(pagesWere);
}

void DeviceLink::connectSerial(bool showWait)
{
    // Both end numbers are valid ports. During start-up an unset port ends the attempt without a
    // message.
    if (comNumber_ < ComPortMap::kFirstPort || comNumber_ > ComPortMap::kLastPort) {
        if (!host_.startingUp())
            host_.message(QString(), QStringLiteral("Select a Valid COM Port or MODEM"), Buttons::Ok, Icon::Warning);
        return;
    }
    host_.setStatusText(QStringLiteral("Connecting to COM Port"));
    const bool pagesWere = host_.pagesEnabled();
    if (showWait) {
        host_.setPagesEnabled(false);
        host_.showWait(QStringLiteral("... Wait a Moment ...\nConnecting to COM Port"), true);
        cancelButtonShown_ = true;
    }
    cancelRequested_ = false;
    // Each return below has to call this first, or the wait dialog would stay up and the pages
    // stay disabled.
    auto finish = [&] {
        if (showWait) {
            host_.hideWait();
            cancelButtonShown_ = false;
            host_.setPagesEnabled(pagesWere);
        }
        cancelRequested_ = false;
    };

    // A stored choice outside 0 to 3, such as 4, falls back to Auto, so it cannot reach FixedBaud
    // and quietly select the default rate.
    if (int(baudChoice_) < 0 || int(baudChoice_) > 3)
        baudChoice_ = BaudChoice::Auto;
    if (baudChoice_ == BaudChoice::Auto) {
        connected_ = ConnectSerialAutoBaud(true);
    } else {
        // OpenSerialPort leaves an open port as it is, so the port is closed first for a fresh
        // open at the chosen rate.
        CloseSerialPort();
        serial_.setBaudRate(FixedBaud(baudChoice_));
        if (pollCancel()) {
            connected_ = false;
            finish();
            return;
        }
        // Probing a port that did not open would only come back here.
        connected_ = OpenSerialPort() && Probe();
    }
    // A cancel that came in while the unit was answering wins over the success: the port is closed
    // and the identity is not read.
    if (connected_ && pollCancel()) {
        CloseSerialPort();
        connected_ = false;
        finish();
        return;
    }
    const QString n = QString::number(comNumber_);
    // A failure here clears connected_ but leaves the port open, which picks the "Opened, No
    // Response" text below.
    if (connected_ && !readIdentity(!identityShown_)) {
        // The unit answered the probe but not who it is: nothing may be sent
        // to a unit of unknown firmware.
        connected_ = false;
        if (!host_.startingUp())
            host_.message(kCommsErrorTitle,
                          QStringLiteral("Cannot Communicate with the Encoder/Decoder.\nVerify that the "
                                         "Encoder/Decoder has Power\nand that the Serial Cable is Connected."),
                          Buttons::Ok, Icon::Error);
    }
    // There are three outcomes: connected, port open but no usable answer, and port not open. With
    // the 19200 choice and a silent unit the text reads "Opened at 19200 BAUD, No Response".
    if (connected_) {
        identityShown_ = true;
        host_.setStatusText(QStringLiteral("COM %1 Connected at %2 BAUD").arg(n).arg(serial_.baudRate()));
    } else if (serial_.isOpen()) {
        host_.setStatusText(QStringLiteral("COM %1 Opened at %2 BAUD, No Response").arg(n).arg(serial_.baudRate()));
    } else {
        host_.setStatusText(QStringLiteral("COM %1 Not Connected").arg(n));
    }
    finish();
}

// Besides the operator's disconnect this serves WaitDialogCancel for a modem call and
// serialPacketExchange for a line it opened itself. Clearing identityShown_ makes the next connect
// read the identity with warnings again.
void DeviceLink::click_disconnect()
{
    identityShown_ = false;
    switch (kind_) {
    case LinkKind::Tcp:
        CloseTcp(limits::kTcpCloseMs);
        host_.setStatusText(QStringLiteral("Ethernet TCP Port Not Connected"));
        break;
    case LinkKind::Modem:
        disconnectButton_ = 1;
        connectButton_ = 0;
        modem_.hangUp();
        pump([this] { return !modem_.isOpen(); }, limits::kHangUpMs);
        // A hang-up that has not closed the port within the time limit is followed by a plain
        // close.
        if (modem_.isOpen())
            modem_.close();
        // Only a dialog this class gave a cancel button is hidden; one raised elsewhere stays.
        if (cancelButtonShown_ && host_.waitVisible()) {
            host_.hideWait();
            cancelButtonShown_ = false;
        }
        break;
    case LinkKind::Serial:
        CloseSerialPort();
        host_.setStatusText(QStringLiteral("COM Not Connected"));
        break;
    }
    connected_ = false;
}

// A modem call is taken down at once, which also ends the wait in connectModem. For TCP and serial
// only a flag is raised, and the connect acts on it at its next check, closing the port itself.
void DeviceLink::WaitDialogCancel()
{
    if (kind_ == LinkKind::Modem)
        click_disconnect();
    else
        cancelRequested_ = true;
    connectButton_ = 0;
    host_.hideWait();
    cancelButtonShown_ = false;
}

// Tries the packet form first and falls back to the legacy form on a line that is not TCP. On
// return packetForm_ holds the form later commands must use, so the flag is as much a result as
// the return value.
bool DeviceLink::Probe()
{
    packetForm_ = true;
    // Exchange turns a reply without payload into a single ACK byte, so an empty result means
    // there was no reply or its status was below 0.
    if (!Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, limits::kProbeMs, 0).empty())
        return true;
    if (kind_ == LinkKind::Tcp) {
        if (!bootLoaderLink_)
            return false;
        static constexpr uint8_t kBootPing[] = {0x00, 0x00, 0x50, 0x49};
        // The lowest accepted status is 1 here, against 0 for the ordinary probe: a reply with
        // status 0 does not count as an answer.
        return !Exchange(BuildPacket(cmd::kBootControl, kBootPing, 0, 0), 0, limits::kBootProbeMs, 1).empty();
    }
    // Exchange chooses its route by this flag, so it has to change before the legacy frame is
    // sent; otherwise the text would be handled as a packet.
    packetForm_ = false;
    if (!Exchange(BuildLegacyFrame(cmd::kProbe, {}), 0, limits::kProbeMs, 0).empty()) {
        // Newer units answer both forms. One lost packet answer must not put
        // such a unit on the legacy form, where its packet replies to the log
        // on would go unread and leave sessions open: ask once more.
        packetForm_ = true;
        if (!Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, limits::kProbeMs, 0).empty())
            return true;
        // Only the legacy form was answered, so BuildCommand has to go on building legacy frames.
        packetForm_ = false;
        return true;
    }
    // Nothing answered, so the form returns to the default the next attempt starts from.
    packetForm_ = true;
    return false;
}

bool DeviceLink::ConnectSerialAutoBaud(bool reportFailures)
{
    if (serial_.isOpen() && serial_.baudRate() == kFastSerialBaud && Probe())
        return true;
    lastStatus_ = kStatusLinkNotOpened;
    serialRx_.clear();
    capture_.ClearBuffers();
    const bool report = reportFailures && !host_.startingUp();
    static const QByteArray kLegacyBaud = QByteArray(
        "\x01"
        "SCFG|BAUD|7"
        "\x04");

    for (const int baud : {kSerialBaud, kFastSerialBaud}) {
        CloseSerialPort();
        serial_.setBaudRate(baud);
        if (!OpenSerialPort()) {
            if (report)
                host_.message(QString(),
                              QStringLiteral("Unable to Open the Communications Port.  Check COM Port Settings and "
                                             "Insure no other Programs are using the Port."),
                              Buttons::Ok, Icon::Error);
            CloseSerialPort();
            return false;
        }
        if (pollCancel()) {
            CloseSerialPort();
            return false;
        }
        // Ask for 38400 in both forms: an older unit reads only the text.
        ExchangeLegacy(spanOf(kLegacyBaud), 0, limits::kLegacyBaudMs);
        Exchange(BuildValueCommand(cmd::kSetBaud, 1, kUnitBaudCode38400, 0, 0), 1, limits::kBaudCommandMs, 1);
        const auto settleMs = uint32_t(std::lround(500.0 / baud));
        pump([] { return false; }, settleMs);
        if (pollCancel()) {
            CloseSerialPort();
            return false;
        }
    }
    if (pollCancel()) {
        CloseSerialPort();
        return false;
    }
    bool result = Probe();
    if (!result) {
        CloseSerialPort();
        serial_.setBaudRate(kFastSerialBaud);
        packetForm_ = true;
        OpenSerialPort();
        if (pollCancel()) {
            CloseSerialPort();
            return false;
        }
        result = serial_.isOpen() && Probe();
    }
    if (!result && report)
        host_.message(kCommsErrorTitle,
                      QStringLiteral("Cannot Communicate with the Encoder/Decoder.\nVerify that the Encoder/Decoder "
                                     "has Power\nand that the Serial Cable is Connected."),
                      Buttons::Ok, Icon::Error);
    return result;
}

// Also serves the modem, whose port name connectModem has already set; for that kind the serial
// name is left alone. An open port is not reopened, so a new rate needs a CloseSerialPort first.
bool DeviceLink::OpenSerialPort()
{
    Transport& port = com232();
    if (kind_ != LinkKind::Modem)
        serial_.setPortName(ports_.path(comNumber_));
    if (!port.isOpen())
        port.open();
    // The open event sets serialState_ to 1. The wait is bounded, and the result is taken from the
    // port itself, so a missing event costs time but does not turn an open port into a failure.
    pumpPasses([this] { return serialState_ == 1; }, limits::kPortEventPasses);
    return port.isOpen();
}

bool DeviceLink::CloseSerialPort()
{
    // With the wait dialog up, the identity read that follows in connectSerial gives its warnings
    // again.
    if (host_.waitVisible())
        identityShown_ = false;
    Transport& port = com232();
    if (port.isOpen())
        port.close();
    // The close event sets serialState_ to -1. Letting it run here keeps a late close event from
    // overwriting the state of the next open.
    pumpPasses([this] { return serialState_ == -1; }, limits::kPortEventPasses);
    return !port.isOpen();
}

bool DeviceLink::OpenTcp(const QString& address, quint16 port, int timeLimitMs)
{
    int limit = std::clamp(timeLimitMs, limits::kTcpOpenMinMs, limits::kTcpOpenMaxMs);
    // An open link is reused without comparing its address, so a caller that wants a given address
    // closes the old link first, as ConnectTcpAddress does.
    if (tcp_.isOpen() && tcpState_ == 2)
        return true;
    if (tcp_.isOpen())
        CloseTcp(limits::kTcpCloseMs);
    if (address.isEmpty() || port == 0)
        return false;
    // Zero means no outcome yet. It is cleared before open() so that the state of an earlier link
    // cannot end the wait below.
    tcpState_ = 0;
    tcp_.setEndpoint(address, port);
    const uint32_t start = clock::stamp();
    if (!tcp_.open()) {
        tcp_.close();
        return false;
    }
    // Time spent inside open() must not use up the whole wait. If the limit were 1000, the minimum
    // 500 and open() took 900 ms, the limit would become 1400 and the pump would get 500 ms. The
    // min() in the pump's limit keeps the unsigned subtraction from wrapping once the time is
    // past.
    limit = std::max<int>(limit, int(clock::elapsedMs(start)) + limits::kTcpOpenMinMs);
    // A socket error ends the attempt at once: nothing retries it.
    pump([&] { return tcpState_ != 0 || clock::elapsedMs(start) >= uint32_t(limit); },
         uint32_t(limit) - std::min<uint32_t>(clock::elapsedMs(start), uint32_t(limit)), true);
    // Only a positive state is success. An error, or a state still 0 at the time limit, closes the
    // socket so that it cannot connect later unnoticed.
    const bool ok = tcp_.isOpen() && tcpState_ > 0;
    if (!ok && tcp_.isOpen())
        CloseTcp(limits::kTcpCloseMs);
    return ok;
}

bool DeviceLink::CloseTcp(int timeLimitMs)
{
    const int limit = std::clamp(timeLimitMs, limits::kTcpCloseMinMs, limits::kTcpCloseMaxMs);
    if (tcp_.isOpen()) {
        tcp_.close();
        if (tcp_.isOpen())
            tcp_.close();
    }
    pump([this] { return tcpState_ <= 0 || !tcp_.isOpen(); }, uint32_t(limit));
    if (!tcp_.isOpen() && tcpState_ > 0)
        tcpState_ = 0;  // closed without a disconnect event
    // The idle timer runs from the first TCP exchange on. It is left running while the reminder is
    // on screen.
    if (!host_.reminderVisible())
        idleTimer_.stop();
    return tcpState_ <= 0 || !tcp_.isOpen();
}

// Opens the socket and nothing more: no probe and no identity read. After this connected_ means
// only that the link is open, which is less than it means after connectTcp.
bool DeviceLink::ConnectTcpAddress(uint32_t address, quint16 port, int timeLimitMs)
{
    if (address == 0 || port == 0)
        return false;
    const QString text = QString::fromStdString(text::ipv4ToText(address));
    packetForm_ = true;
    host_.setStatusText(QStringLiteral("Connecting to IP ") + text);
    cancelRequested_ = false;
    // OpenTcp would hand back a link that is already open, even to a different address.
    if (tcp_.isOpen())
        CloseTcp(limits::kTcpCloseMs);
    connected_ = false;
    connected_ = OpenTcp(text, port, std::clamp(timeLimitMs, limits::kTcpOpenMinMs, limits::kTcpOpenMaxMs));
    host_.setStatusText(connected_ ? QStringLiteral("Connected to IP ") + text
                                   : QStringLiteral("Unable to Connect to the Encoder/Decoder"));
    return connected_;
}

void DeviceLink::Shutdown()
{
    // Stopped outright, because CloseTcp leaves the timer running while the reminder is visible.
    idleTimer_.stop();
    if (serial_.isOpen())
        serial_.close();
    if (modem_.isOpen())
        modem_.close();
    CloseTcp(limits::kTcpCloseMs);
}

// ---------------------------------------------------------------------------
// Port events

void DeviceLink::com232PortOpen()
{
    // This releases the wait in OpenSerialPort.
    serialState_ = 1;
    host_.setConnectControlsEnabled(false);
    terminalEventLine(QStringLiteral("COM Port Open"));
}

void DeviceLink::com232PortClose()
{
    serialState_ = -1;
    modemState_ = 0;
    host_.setStatusText(QStringLiteral("COM Port Not Connected"));
    host_.setConnectControlsEnabled(true);
    terminalEventLine(QStringLiteral("COM Port Closed"));
}

void DeviceLink::mdmTapiPortOpen()
{
    // An open modem port is not yet a call: modemState_ stays 0 until mdmTapiConnect.
    serialState_ = 1;
    modemState_ = 0;
    host_.setStatusText(QStringLiteral("MODEM Port Opened, Not Connected"));
    host_.setConnectControlsEnabled(false);
    terminalEventLine(QStringLiteral("MODEM Port Open"));
}

void DeviceLink::mdmTapiPortClose()
{
    serialState_ = -1;
    modemState_ = 0;
    host_.setStatusText(QStringLiteral("MODEM Not Connected"));
    identityShown_ = false;
    connectButton_ = 0;
    disconnectButton_ = 0;
    host_.setConnectControlsEnabled(true);
    terminalEventLine(QStringLiteral("MODEM Port Closed"));
}

void DeviceLink::mdmTapiConnect(const QString& rate)
{
    if (!modem_.online())
        return;  // the call ended before this event got its turn
    // Without a reported line rate the text shows the rate of the port instead.
    const QString shownRate = rate.isEmpty() ? QString::number(kModemPortBaud) : rate;
    // From here on ConnectClick returns at once, and the wait in connectModem is satisfied.
    modemState_ = 1;
    host_.setStatusText(QStringLiteral("MODEM Connected at %1 BAUD").arg(shownRate));
    connectButton_ = 0;
    disconnectButton_ = 0;
    host_.setConnectControlsEnabled(false);
    if (host_.terminalFlag(Flag::DisplayReceive)) {
        // The heading is written only when the last one was of another kind, so consecutive
        // received lines share one.
        if (lastHeading_ != Heading::Receive) {
            host_.terminalAppendLine(kReceiveHeading);
            lastHeading_ = Heading::Receive;
        }
        host_.terminalAppendLine(QStringLiteral("MODEM Connected at ") + shownRate);
    }
    // The event can run with no connect in progress. Without the count, a line dropping in the
    // middle of the probe would make serialPacketExchange dial again from inside this handler.
    ++connecting_;
    connected_ = Probe();
    // One unanswered probe does not fail a new call; the whole probe, both forms included, is run
    // a second time.
    if (!connected_)
        connected_ = Probe();
    if (connected_) {
        readIdentity(true);
        identityShown_ = true;
    }
    --connecting_;
}

void DeviceLink::mdmTapiFail(const QString& text)
{
    modemState_ = 0;
    host_.setStatusText(QStringLiteral("MODEM Error, Not Connected"));
    connected_ = false;
    identityShown_ = false;
    disconnectButton_ = 0;
    // The dial is over: nothing is in progress any more.
    connectButton_ = 0;
    host_.setConnectControlsEnabled(true);
    terminalEventLine(text);
}

}  // namespace tempesta::link
