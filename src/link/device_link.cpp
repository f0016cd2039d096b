#include "link/device_link.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/logging.h"
#include "common/text.h"
#include "common/wait.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace tempesta::link {

using Flag = app::OperatorHost::TerminalFlag;
using Buttons = app::OperatorHost::Buttons;
using Icon = app::OperatorHost::Icon;

namespace {

const QString kTransmitHeading = QStringLiteral("************** TRANSMIT **************");
const QString kReceiveHeading = QStringLiteral("************** RECEIVE **************");
const QString kCommsErrorTitle = QStringLiteral("Encoder/Decoder Communications Error");

QByteArray toBytes(std::span<const uint8_t> b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

std::span<const uint8_t> spanOf(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

// The first bytes of a frame for the debug trace, passwords already hidden.
QString hexTrace(std::span<const uint8_t> b)
{
    return QString::fromLatin1(toBytes(b.first(std::min<size_t>(b.size(), 64))).toHex(' '));
}

// Notes whether the main page control is enabled, disables it, and puts the
// noted state back on every path.
class PagesDisabled {
public:
    explicit PagesDisabled(app::OperatorHost& host) : host_(host), was_(host.pagesEnabled())
    {
        host_.setPagesEnabled(false);
    }
    ~PagesDisabled() { host_.setPagesEnabled(was_); }
    PagesDisabled(const PagesDisabled&) = delete;
    PagesDisabled& operator=(const PagesDisabled&) = delete;

private:
    app::OperatorHost& host_;
    bool was_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Free helpers

int FixedBaud(BaudChoice choice)
{
    switch (choice) {
    case BaudChoice::Baud38400:
        return kFastSerialBaud;
    case BaudChoice::Baud19200:
        // The choice says 19200, so the port runs at 19200.
        return 19200;
    default:
        return kSerialBaud;
    }
}

std::optional<int> EffectiveTimeLimitMs(int requestedMs, LinkKind kind)
{
    if (requestedMs > limits::kMaxExchangeMs)
        return std::nullopt;
    const bool tcp = kind == LinkKind::Tcp;
    if (requestedMs <= 0)
        return tcp ? limits::kDefaultTcpMs : limits::kDefaultSerialMs;
    if (tcp && requestedMs < limits::kMinTcpMs)
        return limits::kShortTcpMs;
    if (!tcp && requestedMs < limits::kMinSerialMs)
        return limits::kMinSerialMs;
    return requestedMs;
}

QString ReceiveDisplayText(std::span<const uint8_t> bytes)
{
    QString out;
    for (uint8_t b : bytes) {
        if (b >= 32 && b <= 126)
            out += QLatin1Char(char(b));
        else if (b == 13)
            out += QStringLiteral("<#13#>\r");
        else if (b == 10)
            out += QStringLiteral("\n<#10#>");
        else
            out += QStringLiteral("<#%1#>").arg(b);
    }
    return out;
}

std::optional<CommandId> LegacyCommandOf(std::span<const uint8_t> text)
{
    if (text.size() < 2 || text[0] != legacy::kSoh)
        return std::nullopt;
    const std::string_view body(reinterpret_cast<const char*>(text.data()) + 1, text.size() - 1);
    std::optional<CommandId> found;
    size_t foundLength = 0;
    for (const CommandInfo& c : kCommandRegistry) {
        const std::string name = LegacyName(c.id);
        if (!name.empty() && name.size() > foundLength && body.substr(0, name.size()) == name) {
            found = c.id;
            foundLength = name.size();
        }
    }
    return found;
}

QString DirectDeviceText(int comNumber) { return QLatin1String(kDirectDevicePrefix) + QString::number(comNumber); }

QString ModemDeviceText(int comNumber) { return QStringLiteral("Hayes MODEM on COM%1").arg(comNumber); }

// ---------------------------------------------------------------------------
// Terminal capture

const QByteArray TerminalCapture::kMarker = QByteArray("\x01" "EAS LTERM ON" "\x04");

void TerminalCapture::Clear()
{
    buffer_.clear();
    on_ = false;
}

std::vector<QByteArray> TerminalCapture::Feed(std::span<const uint8_t> bytes)
{
    buffer_.append(toBytes(bytes));
    return Run();
}

std::vector<QByteArray> TerminalCapture::Run()
{
    std::vector<QByteArray> out;
    constexpr char kSoh = 0x01, kEot = 0x04, kAck = 0x06, kNak = 0x15, kEsc = 0x1B;
    while (!buffer_.isEmpty()) {
        if (!on_) {
            const qsizetype eot = buffer_.indexOf(kEot);
            if (eot < 0) {
                const qsizetype soh = buffer_.indexOf(kSoh);
                if (soh < 0) {
                    buffer_.clear();
                } else {
                    buffer_.remove(0, soh);
                    if (size_t(buffer_.size()) > kPartialMarkerKeep)
                        buffer_.clear();
                }
                return out;
            }
            const qsizetype marker = buffer_.indexOf(kMarker);
            if (marker >= 0) {
                buffer_.remove(0, marker + kMarker.size());
                on_ = true;
                continue;
            }
            const qsizetype soh = buffer_.indexOf(kSoh);
            if (soh > eot)
                buffer_.remove(0, soh);
            else
                buffer_.remove(0, eot + 1);
            if (size_t(buffer_.size()) > kPartialMarkerKeep)
                buffer_.clear();
            return out;
        }
        qsizetype end = -1;
        for (qsizetype i = 0; i < buffer_.size(); ++i) {
            const char c = buffer_[i];
            if (c == kSoh || c == kEot || c == kAck || c == kNak || c == kEsc) {
                end = i;
                break;
            }
        }
        if (end < 0) {
            if (size_t(buffer_.size()) < kHoldLimit)
                return out;
            out.push_back(buffer_);
            buffer_.clear();
            on_ = false;
            return out;
        }
        if (end > 0)
            out.push_back(buffer_.left(end));
        buffer_.remove(0, end);
        on_ = false;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Construction

DeviceLink::DeviceLink(app::OperatorHost& host, const ComPortMap& ports, QObject* parent)
    : QObject(parent), host_(host), ports_(ports)
{
    idleTimer_.setInterval(limits::kIdleTickMs);
    connect(&idleTimer_, &QTimer::timeout, this, &DeviceLink::tmrGUITimer);

    serial_.setBaudRate(kSerialBaud);
    connect(&serial_, &Transport::opened, this, &DeviceLink::com232PortOpen);
    connect(&serial_, &Transport::closed, this, &DeviceLink::com232PortClose);
    connect(&serial_, &Transport::dataAvailable, this, [this] { com232TriggerAvail(serial_); });

    modem_.setBaudRate(kModemPortBaud);
    connect(&modem_, &Transport::opened, this, &DeviceLink::mdmTapiPortOpen);
    connect(&modem_, &Transport::closed, this, &DeviceLink::mdmTapiPortClose);
    connect(&modem_, &Transport::dataAvailable, this, [this] { com232TriggerAvail(modem_); });
    // The connect event probes the unit, which pumps the event loop: run it
    // from the loop, not from inside the port's read notification.
    connect(&modem_, &ModemTransport::callConnected, this, &DeviceLink::mdmTapiConnect, Qt::QueuedConnection);
    connect(&modem_, &ModemTransport::callFailed, this, &DeviceLink::mdmTapiFail);

    connect(&tcp_, &Transport::opened, this, [this] {
        tcpState_ = 1;
        host_.setConnectControlsEnabled(false);
    });
    connect(&tcp_, &Transport::closed, this, [this] {
        tcpState_ = 0;
        host_.setConnectControlsEnabled(true);
    });
    connect(&tcp_, &Transport::failed, this, [this](const QString&) {
        tcpState_ = -1;
        host_.setConnectControlsEnabled(true);
    });
    connect(&tcp_, &Transport::dataAvailable, this, &DeviceLink::com_tcpTriggerAvail);
}

DeviceLink::~DeviceLink()
{
    // The transports close as members go; nothing may call back into a link
    // that is half gone.
    serial_.disconnect(this);
    modem_.disconnect(this);
    tcp_.disconnect(this);
}

Transport& DeviceLink::com232()
{
    return kind_ == LinkKind::Modem ? static_cast<Transport&>(modem_) : static_cast<Transport&>(serial_);
}

const Transport& DeviceLink::com232() const
{
    return kind_ == LinkKind::Modem ? static_cast<const Transport&>(modem_) : static_cast<const Transport&>(serial_);
}

bool DeviceLink::portOpen() const { return kind_ == LinkKind::Tcp ? tcp_.isOpen() : com232().isOpen(); }

QString DeviceLink::StatusMessage(int32_t status) const { return QString::fromStdString(StatusText(status, kind_)); }

// ---------------------------------------------------------------------------
// Configuration

void DeviceLink::ApplyDeviceText(const QString& text)
{
    deviceText_ = text;
    kind_ = LinkKind::Serial;
    packetForm_ = true;
    comNumber_ = 1;
    if (text.isEmpty())
        return;
    if (text.contains(QLatin1String("Ethernet"))) {
        kind_ = LinkKind::Tcp;
    } else if (text.startsWith(QLatin1String(kDirectDevicePrefix))) {
        const int prefix = int(qstrlen(kDirectDevicePrefix));
        if (text.size() > prefix) {
            const int n = int(text::parseDec(text.mid(prefix, 2).toStdString()));
            comNumber_ = (n == 0 || n > ComPortMap::kLastPort) ? 1 : n;
        }
    } else {
        kind_ = LinkKind::Modem;
    }
}

// ---------------------------------------------------------------------------
// Pumping

void DeviceLink::drainInput()
{
    if (serial_.available() > 0)
        com232TriggerAvail(serial_);
    if (modem_.available() > 0)
        com232TriggerAvail(modem_);
    if (tcp_.available() > 0)
        com_tcpTriggerAvail();
}

bool DeviceLink::pollCancel()
{
    if (!inCancel_ && host_.takeCancelRequest()) {
        inCancel_ = true;
        WaitDialogCancel();
        inCancel_ = false;
    }
    return cancelRequested_;
}

void DeviceLink::pumpOnce()
{
    QCoreApplication::processEvents();
    drainInput();
    pollCancel();
}

bool DeviceLink::pump(const std::function<bool()>& done, uint32_t limitMs, bool stopOnCancel)
{
    if (limitMs == 0) {
        pumpOnce();
        return done();
    }
    WaitOptions options;
    options.timeoutMs = limitMs;
    if (stopOnCancel)
        options.cancelled = [this] { return cancelRequested_; };
    return waitUntil(
               [&] {
                   drainInput();
                   pollCancel();
                   return done();
               },
               options) == WaitResult::Done;
}

void DeviceLink::pumpPasses(const std::function<bool()>& done, int passes)
{
    for (int i = 0; i < passes && !done(); ++i)
        pumpOnce();
}

// ---------------------------------------------------------------------------
// Connecting

void DeviceLink::readIdentity(bool warnings)
{
    if (identityReader)
        identityReader(warnings);
}

void DeviceLink::ConnectClick()
{
    if (modemState_ == 1)
        return;  // a MODEM call is up
    struct Depth {
        int& n;
        explicit Depth(int& d) : n(d) { ++n; }
        ~Depth() { --n; }
    } depth(connecting_);
    serialRx_.clear();
    capture_.Clear();
    packetForm_ = true;
    lastStatus_ = kStatusLinkNotOpened;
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

void DeviceLink::connectTcp(bool showWait)
{
    host_.setStatusText(QStringLiteral("Connecting to Linkbay TCP Port"));
    const bool pagesWere = host_.pagesEnabled();
    if (showWait) {
        host_.setPagesEnabled(false);
        host_.showWait(QStringLiteral("... Wait a Moment ...\nConnecting to IP %1\nTCP Port %2")
                           .arg(settings_.ipText)
                           .arg(settings_.tcpPort),
                       true);
        cancelButtonShown_ = true;
    }
    cancelRequested_ = false;
    connected_ = OpenTcp(settings_.ipText, settings_.tcpPort, limits::kTcpOpenMs);
    if (connected_)
        connected_ = Probe();
    if (connected_) {
        readIdentity(!identityShown_);
        identityShown_ = true;
    } else {
        CloseTcp(limits::kTcpCloseMs);
    }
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
    pump([this] { return connected_ || cancelRequested_ || modemState_ != 0 || connectButton_ != 1; },
         limits::kDialMs);
    // A dial still under way when the wait ends is abandoned, not left to
    // connect later behind the operator's back.
    if (modemState_ == 0 && (modem_.phase() == ModemTransport::Phase::Command ||
                             modem_.phase() == ModemTransport::Phase::Dialling)) {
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
    auto finish = [&] {
        if (showWait) {
            host_.hideWait();
            cancelButtonShown_ = false;
            host_.setPagesEnabled(pagesWere);
        }
        cancelRequested_ = false;
    };

    if (int(baudChoice_) < 0 || int(baudChoice_) > 3)
        baudChoice_ = BaudChoice::Auto;
    if (baudChoice_ == BaudChoice::Auto) {
        connected_ = ConnectSerialAutoBaud(true);
    } else {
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
    if (connected_ && pollCancel()) {
        CloseSerialPort();
        connected_ = false;
        finish();
        return;
    }
    const QString n = QString::number(comNumber_);
    if (connected_) {
        readIdentity(!identityShown_);
        identityShown_ = true;
        host_.setStatusText(QStringLiteral("COM %1 Connected at %2 BAUD").arg(n).arg(serial_.baudRate()));
    } else if (serial_.isOpen()) {
        host_.setStatusText(QStringLiteral("COM %1 Opened at %2 BAUD, No Response").arg(n).arg(serial_.baudRate()));
    } else {
        host_.setStatusText(QStringLiteral("COM %1 Not Connected").arg(n));
    }
    finish();
}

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
        if (modem_.isOpen())
            modem_.close();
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

bool DeviceLink::Probe()
{
    packetForm_ = true;
    if (!Exchange(BuildPacket(cmd::kProbe, {}, 0, 0), 0, limits::kProbeMs, 0).empty())
        return true;
    if (kind_ == LinkKind::Tcp) {
        if (!bootLoaderLink_)
            return false;
        static constexpr uint8_t kBootPing[] = {0x00, 0x00, 0x50, 0x49};
        return !Exchange(BuildPacket(cmd::kBootControl, kBootPing, 0, 0), 0, limits::kBootProbeMs, 1).empty();
    }
    packetForm_ = false;
    if (!Exchange(BuildLegacyFrame(cmd::kProbe, {}), 0, limits::kProbeMs, 0).empty())
        return true;
    packetForm_ = true;
    return false;
}

bool DeviceLink::ConnectSerialAutoBaud(bool reportFailures)
{
    if (serial_.isOpen() && serial_.baudRate() == kFastSerialBaud && Probe())
        return true;
    lastStatus_ = kStatusLinkNotOpened;
    serialRx_.clear();
    capture_.Clear();
    const bool report = reportFailures && !host_.startingUp();
    static const QByteArray kLegacyBaud = QByteArray("\x01" "SCFG|BAUD|7" "\x04");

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

bool DeviceLink::OpenSerialPort()
{
    Transport& port = com232();
    if (kind_ != LinkKind::Modem)
        serial_.setPortName(ports_.path(comNumber_));
    if (!port.isOpen())
        port.open();
    pumpPasses([this] { return serialState_ == 1; }, limits::kPortEventPasses);
    return port.isOpen();
}

bool DeviceLink::CloseSerialPort()
{
    if (host_.waitVisible())
        identityShown_ = false;
    Transport& port = com232();
    if (port.isOpen())
        port.close();
    pumpPasses([this] { return serialState_ == -1; }, limits::kPortEventPasses);
    return !port.isOpen();
}

bool DeviceLink::OpenTcp(const QString& address, quint16 port, int timeLimitMs)
{
    int limit = std::clamp(timeLimitMs, limits::kTcpOpenMinMs, limits::kTcpOpenMaxMs);
    if (tcp_.isOpen() && tcpState_ == 2)
        return true;
    if (tcp_.isOpen())
        CloseTcp(limits::kTcpCloseMs);
    if (address.isEmpty() || port == 0)
        return false;
    tcpState_ = 0;
    tcp_.setEndpoint(address, port);
    const uint32_t start = clock::stamp();
    if (!tcp_.open()) {
        tcp_.close();
        return false;
    }
    limit = std::max<int>(limit, int(clock::elapsedMs(start)) + limits::kTcpOpenMinMs);
    // A socket error ends the attempt at once: nothing retries it.
    pump([&] { return tcpState_ != 0 || clock::elapsedMs(start) >= uint32_t(limit); },
         uint32_t(limit) - std::min<uint32_t>(clock::elapsedMs(start), uint32_t(limit)), true);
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
    if (!host_.reminderVisible())
        idleTimer_.stop();
    return tcpState_ <= 0 || !tcp_.isOpen();
}

bool DeviceLink::ConnectTcpAddress(uint32_t address, quint16 port, int timeLimitMs)
{
    if (address == 0 || port == 0)
        return false;
    const QString text = QString::fromStdString(text::ipv4ToText(address));
    packetForm_ = true;
    host_.setStatusText(QStringLiteral("Connecting to IP ") + text);
    cancelRequested_ = false;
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
    idleTimer_.stop();
    if (serial_.isOpen())
        serial_.close();
    if (modem_.isOpen())
        modem_.close();
    CloseTcp(limits::kTcpCloseMs);
}

// ---------------------------------------------------------------------------
// Exchanges

CommandFrame DeviceLink::BuildCommand(CommandId id, std::span<const uint8_t> payload, uint32_t parameter) const
{
    return packetForm_ ? BuildPacket(id, payload, parameter, 0) : BuildLegacyFrame(id, payload);
}

std::vector<uint8_t> DeviceLink::Exchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs,
                                          int32_t leastStatus)
{
    lastStatus_ = 0;
    const auto limit = EffectiveTimeLimitMs(timeLimitMs, kind_);
    if (!limit || frame.bytes.size() < 4)
        return {};
    if (packetForm_) {
        const auto reply = packetExchange(frame, extraAttempts, *limit);
        lastStatus_ = kStatusNoReply;
        if (!reply)
            return {};
        lastStatus_ = reply->Status();
        qCDebug(lcLink) << "reply to" << CommandIdText(frame.id).c_str() << "status" << lastStatus_ << "words"
                        << reply->PayloadWords();
        if (lastStatus_ < leastStatus)
            return {};
        std::vector<uint8_t> payload = reply->Payload();
        if (payload.empty())
            payload.push_back(legacy::kAck);
        return payload;
    }
    beginAnswering(frame.id);
    const std::vector<uint8_t> answer = ExchangeLegacy(frame.bytes, extraAttempts, *limit);
    const LegacyAnswer decoded = DecodeLegacyAnswer(answer);
    lastStatus_ = decoded.status;
    qCDebug(lcLink) << "legacy answer to" << CommandIdText(frame.id).c_str() << "status" << lastStatus_;
    return decoded.result;
}

DeviceLink::StatusReply DeviceLink::ExchangeWithStatus(const CommandFrame& frame, int extraAttempts, int timeLimitMs)
{
    StatusReply out;
    const auto limit = EffectiveTimeLimitMs(timeLimitMs, kind_);
    if (!limit || frame.bytes.size() < 4)
        return out;
    if (const auto reply = packetExchange(frame, extraAttempts, *limit)) {
        out.status = reply->Status();
        out.payload = reply->Payload();
    }
    return out;
}

bool DeviceLink::validPacketExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs) const
{
    if (timeLimitMs < limits::kMinPortWaitMs || timeLimitMs > limits::kMaxExchangeMs)
        return false;
    if (extraAttempts < 0 || extraAttempts > limits::kMaxExtraAttempts)
        return false;
    if (frame.bytes.size() < packet::kHeaderSize)
        return false;
    // The reply is told apart by the sequence it echoes; a request without
    // one could take any stray packet for its answer.
    return bytes::be32(frame.bytes, packet::kSequenceOffset) != 0;
}

std::optional<ReplyPacket> DeviceLink::packetExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs)
{
    if (kind_ == LinkKind::Tcp) {
        idleStamp_ = clock::stamp();
        if (!idleTimer_.isActive())
            idleTimer_.start();
        return tcpPacketExchange(frame, extraAttempts, timeLimitMs);
    }
    return serialPacketExchange(frame, extraAttempts, timeLimitMs);
}

void DeviceLink::beginAnswering(CommandId id)
{
    rxRedactor_.Reset();
    rxRedactor_.SetAnswering(id);
    qCDebug(lcLink) << "send" << CommandIdText(id).c_str();
}

std::optional<ReplyPacket> DeviceLink::awaitReply(uint32_t start, int timeLimitMs, bool tcp)
{
    std::vector<uint8_t>& rx = tcp ? tcpRx_ : serialRx_;
    const auto limit = uint32_t(timeLimitMs);
    for (;;) {
        if (!rx.empty()) {
            parser_.Feed(rx);
            rx.clear();
        }
        if (auto reply = parser_.Next())
            return reply;
        if (tcp && !tcp_.isOpen())
            return std::nullopt;
        const uint32_t spent = clock::elapsedMs(start);
        if (spent >= limit)
            return std::nullopt;
        pump(
            [&] {
                return parser_.Buffered() + rx.size() >= parser_.NeededLength() || (tcp && !tcp_.isOpen());
            },
            limit - spent);
    }
}

std::optional<ReplyPacket> DeviceLink::tcpPacketExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs)
{
    if (!validPacketExchange(frame, extraAttempts, timeLimitMs))
        return std::nullopt;
    PagesDisabled pages(host_);
    const bool wasOpen = tcp_.isOpen();
    if (!wasOpen) {
        cancelRequested_ = false;
        if (!OpenTcp(settings_.ipText, settings_.tcpPort, limits::kTcpOpenMs))
            return std::nullopt;
    }
    beginAnswering(frame.id);
    const QByteArray bytes = toBytes(frame.bytes);
    const uint32_t sequence = bytes::be32(frame.bytes, packet::kSequenceOffset);
    qCDebug(lcLink) << "tcp tx" << hexTrace(RedactedForDisplay(frame));
    std::optional<ReplyPacket> reply;
    for (int attempt = 0; attempt <= extraAttempts && !reply; ++attempt) {
        pumpOnce();
        tcp_.discardBuffers();
        tcpRx_.clear();
        parser_.Reset(sequence);
        if (!tcp_.send(bytes))
            break;
        reply = awaitReply(clock::stamp(), timeLimitMs, true);
    }
    if (!wasOpen)
        CloseTcp(limits::kTcpCloseMs);
    return reply;
}

bool DeviceLink::sendSerial(const QByteArray& bytes)
{
    Transport& port = com232();
    if (port.send(bytes))
        return true;
    // A port that refuses to write is closed, rested and opened again.
    for (int i = 0; i < 2; ++i) {
        port.close();
        pump([] { return false; }, limits::kSendRetryPauseMs);
        if (port.open())
            return port.send(bytes);
    }
    return false;
}

void DeviceLink::transmitHeading()
{
    if (host_.terminalFlag(Flag::DisplayTransmit) && lastHeading_ != Heading::Transmit) {
        host_.terminalAppendLine(kTransmitHeading);
        lastHeading_ = Heading::Transmit;
    }
}

std::optional<ReplyPacket> DeviceLink::serialPacketExchange(const CommandFrame& frame, int extraAttempts,
                                                            int timeLimitMs)
{
    if (!validPacketExchange(frame, extraAttempts, timeLimitMs))
        return std::nullopt;
    PagesDisabled pages(host_);
    const bool wasOpen = com232().isOpen();
    if (!wasOpen) {
        // Inside a connect the port is the connect's business.
        if (connecting_ > 0)
            return std::nullopt;
        ConnectClick();
        if (!connected_ || !com232().isOpen())
            return std::nullopt;
    }
    transmitHeading();
    com232().discardBuffers();
    serialRx_.clear();
    beginAnswering(frame.id);
    const QByteArray bytes = toBytes(frame.bytes);
    const uint32_t sequence = bytes::be32(frame.bytes, packet::kSequenceOffset);
    qCDebug(lcLink) << "serial tx" << hexTrace(RedactedForDisplay(frame));
    std::optional<ReplyPacket> reply;
    for (int attempt = 0; attempt <= extraAttempts && !reply; ++attempt) {
        parser_.Reset(sequence);
        if (!sendSerial(bytes))
            break;
        const uint32_t start = clock::stamp();
        pumpOnce();
        pump([this] { return !com232().isOpen() || com232().pendingOutput() == 0; }, uint32_t(timeLimitMs));
        if (host_.terminalFlag(Flag::DisplayTransmit))
            host_.terminalAppendLine(QStringLiteral("  TX:  ") + ReceiveDisplayText(RedactedForDisplay(frame)));
        reply = awaitReply(start, timeLimitMs, false);
    }
    if (!wasOpen)
        click_disconnect();
    return reply;
}

std::vector<uint8_t> DeviceLink::ExchangeLegacy(std::span<const uint8_t> text, int extraAttempts, int timeLimitMs)
{
    std::vector<uint8_t> answer;
    if (!com232().isOpen() || text.empty() || extraAttempts < 0 || extraAttempts > limits::kMaxExtraAttempts ||
        timeLimitMs < limits::kMinPortWaitMs || timeLimitMs > limits::kMaxExchangeMs)
        return answer;
    transmitHeading();
    if (const auto id = LegacyCommandOf(text))
        beginAnswering(*id);
    const QByteArray bytes = toBytes(text);
    const auto limit = uint32_t(timeLimitMs);
    auto lastOf = [this](uint8_t b) -> std::optional<size_t> {
        const auto it = std::find(serialRx_.rbegin(), serialRx_.rend(), b);
        if (it == serialRx_.rend())
            return std::nullopt;
        return size_t(serialRx_.rend() - it - 1);
    };
    auto takeUpTo = [this](size_t last) {
        std::vector<uint8_t> taken(serialRx_.begin(), serialRx_.begin() + qsizetype(last) + 1);
        serialRx_.erase(serialRx_.begin(), serialRx_.begin() + qsizetype(last) + 1);
        return taken;
    };
    for (int attempt = 0; attempt <= extraAttempts; ++attempt) {
        com232().discardBuffers();
        serialRx_.clear();
        if (!sendSerial(bytes))
            return answer;
        const uint32_t start = clock::stamp();
        if (host_.terminalFlag(Flag::DisplayTransmit))
            host_.terminalAppendLine(ReceiveDisplayText(RedactedForDisplay(text)));
        pump([this] { return !com232().isOpen() || com232().pendingOutput() == 0; }, limit);
        for (;;) {
            if (const auto ack = lastOf(legacy::kAck))
                return takeUpTo(*ack);
            if (const auto nak = lastOf(legacy::kNak))
                answer = takeUpTo(*nak);  // refused so far; an ACK may still follow
            const uint32_t spent = clock::elapsedMs(start);
            if (spent > limit)
                break;
            pump(
                [this] {
                    return std::find_if(serialRx_.begin(), serialRx_.end(), [](uint8_t b) {
                               return b == legacy::kAck || b == legacy::kNak;
                           }) != serialRx_.end();
                },
                limit - spent + 1);
        }
    }
    return answer;
}

int32_t DeviceLink::Logon(const QString& password)
{
    if (password.size() < limits::kLogonMinChars) {
        host_.message(QString(),
                      QStringLiteral("Invalid User Password\n\nCannot logon to the Encoder/Decoder\n\nEnter a valid "
                                     "password and try again"),
                      Buttons::Ok, Icon::Error);
        return -1;
    }
    const QByteArray text = password.toLatin1();
    const std::vector<uint8_t> block = BuildPasswordBlock(std::string_view(text.constData(), size_t(text.size())));
    const CommandFrame frame = BuildPacket(cmd::kLogon, block, 0, 1);
    Exchange(frame, 1, 0, limits::kFirstSession);
    const int32_t result = lastStatus_;
    if (result >= limits::kFirstSession)
        return result;
    QString message = StatusMessage(result);
    if (message.isEmpty())
        message = QStringLiteral("User Logon Error\n\nThe User could not logon to the Encoder/Decoder");
    host_.message(QString(), message, Buttons::Ok, Icon::Error);
    return result;
}

void DeviceLink::Logoff(int32_t session)
{
    if (session < limits::kFirstSession)
        return;
    Exchange(BuildValueCommand(cmd::kLogoff, 4, uint32_t(session), 0, uint32_t(session)), 1, limits::kLogoffMs, 0);
}

// ---------------------------------------------------------------------------
// Port events

void DeviceLink::terminalEventLine(const QString& line)
{
    if (host_.terminalFlag(Flag::DisplayReceive))
        host_.terminalAppendLine(line);
}

void DeviceLink::com232PortOpen()
{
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
    const QString shownRate = rate.isEmpty() ? QString::number(kModemPortBaud) : rate;
    modemState_ = 1;
    host_.setStatusText(QStringLiteral("MODEM Connected at %1 BAUD").arg(shownRate));
    connectButton_ = 0;
    disconnectButton_ = 0;
    host_.setConnectControlsEnabled(false);
    if (host_.terminalFlag(Flag::DisplayReceive)) {
        if (lastHeading_ != Heading::Receive) {
            host_.terminalAppendLine(kReceiveHeading);
            lastHeading_ = Heading::Receive;
        }
        host_.terminalAppendLine(QStringLiteral("MODEM Connected at ") + shownRate);
    }
    ++connecting_;
    connected_ = Probe();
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

void DeviceLink::com232TriggerAvail(Transport& port)
{
    const QByteArray chunk = port.readAvailable();
    if (chunk.isEmpty() || &port != &com232())
        return;  // the other kind's port carries no traffic of this link
    const std::span<const uint8_t> bytes = spanOf(chunk);
    serialRx_.insert(serialRx_.end(), bytes.begin(), bytes.end());
    // What is shown or logged never carries a password in clear.
    const std::vector<uint8_t> shown = rxRedactor_.Redact(bytes);

    if (const auto box = host_.waitEnableTerminal(); box && *box != host_.terminalFlag(Flag::DisplayTerminal))
        SetDisplayTerminal(*box);

    if (host_.terminalFlag(Flag::DisplayReceive)) {
        const QString text = ReceiveDisplayText(shown);
        if (lastHeading_ != Heading::Receive) {
            host_.terminalAppendLine(kReceiveHeading);
            host_.terminalAppendLine(text);
            lastHeading_ = Heading::Receive;
        } else if (!text.isEmpty()) {
            if (lastChunkStamp_ == 0 || clock::elapsedMs(lastChunkStamp_) >= uint32_t(limits::kReceiveLineGapMs))
                host_.terminalAppendLine(text);
            else
                host_.terminalAppendText(text);
        }
    }
    if (!captureSuspended())
        for (const QByteArray& piece : capture_.Feed(shown))
            writeCapture(piece);
    lastChunkStamp_ = clock::stamp();
}

void DeviceLink::com_tcpTriggerAvail()
{
    const QByteArray chunk = tcp_.readAvailable();
    const std::span<const uint8_t> bytes = spanOf(chunk);
    tcpRx_.insert(tcpRx_.end(), bytes.begin(), bytes.end());
}

void DeviceLink::writeCapture(const QByteArray& text)
{
    if (host_.terminalFlag(Flag::ShowComRxLog))
        host_.rxLogAppend(QString::fromLatin1(text));
    if (receiveLogPath_.isEmpty())
        return;
    QFile f(receiveLogPath_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCDebug(lcLink) << "cannot append to" << receiveLogPath_;
        return;
    }
    f.write(text);
}

// ---------------------------------------------------------------------------
// Terminal view

void DeviceLink::SetDisplayTerminal(bool on)
{
    host_.setTerminalFlag(Flag::DisplayTerminal, on);
    host_.setTerminalFlag(Flag::DisplayTransmit, on);
    host_.setTerminalFlag(Flag::DisplayReceive, on);
    host_.setWaitEnableTerminal(on);
}

void DeviceLink::SetDisplayTransmit(bool on)
{
    host_.setTerminalFlag(Flag::DisplayTransmit, on);
    const bool any = on || host_.terminalFlag(Flag::DisplayReceive);
    host_.setTerminalFlag(Flag::DisplayTerminal, any);
    host_.setWaitEnableTerminal(any);
}

void DeviceLink::SetDisplayReceive(bool on)
{
    host_.setTerminalFlag(Flag::DisplayReceive, on);
    const bool any = on || host_.terminalFlag(Flag::DisplayTransmit);
    host_.setTerminalFlag(Flag::DisplayTerminal, any);
    host_.setWaitEnableTerminal(any);
}

void DeviceLink::TerminalTransmit(int startCode, const QByteArray& text, int endCode)
{
    QByteArray out;
    if (startCode > 0 && startCode <= 255)
        out += char(startCode);
    out += text;
    if (endCode > 0 && endCode <= 255)
        out += char(endCode);
    if (!out.isEmpty())
        ExchangeLegacy(spanOf(out), 0, limits::kTerminalTransmitMs);
}

// ---------------------------------------------------------------------------
// Capture suspension

DeviceLink::CaptureSuspension::CaptureSuspension(DeviceLink* link) : link_(link)
{
    if (link_->captureSuspensions_++ == 0)
        link_->capture_.Clear();  // what was half captured belongs to nothing now
}

DeviceLink::CaptureSuspension::CaptureSuspension(CaptureSuspension&& other) noexcept : link_(other.link_)
{
    other.link_ = nullptr;
}

DeviceLink::CaptureSuspension::~CaptureSuspension()
{
    if (link_ && --link_->captureSuspensions_ == 0)
        link_->capture_.Clear();
}

// ---------------------------------------------------------------------------
// Idle timer

void DeviceLink::setIdleTiming(int tickMs, uint32_t idleLimitMs)
{
    idleTimer_.setInterval(tickMs);
    idleLimitMs_ = idleLimitMs;
}

void DeviceLink::tmrGUITimer()
{
    if (idleStamp_ == 0)
        return;
    if (kind_ == LinkKind::Tcp && connected_ && clock::elapsedMs(idleStamp_) < idleLimitMs_)
        return;
    if (kind_ == LinkKind::Tcp || kind_ == LinkKind::Modem)
        click_disconnect();
    idleStamp_ = 0;
    idleTimer_.stop();
}

}  // namespace tempesta::link
