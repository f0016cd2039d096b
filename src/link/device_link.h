#pragma once
// The one connection to a unit: its TCP, serial and MODEM transports, the
// choice between the packet form and the legacy text form, logging on, and
// Exchange, through which every operation talks to the unit. It also shows
// serial traffic in the terminal view and copies the unit's local terminal
// text into the site's receive log file.
//
// Everything runs on the thread that owns the link. An exchange sends and
// then pumps the event loop until the reply, a time limit or a cancel; the
// transports deliver their events during those pumps.
//
// The class is defined across device_link*.cpp by role: construction, device
// texts and pumping (device_link.cpp); connecting, probe, auto-baud and port
// events (_connect); exchanges (_exchange); logon (_logon); the terminal view,
// received bytes and the capture (_terminal); the idle timer (_idle).
#include "link/com_port_map.h"
#include "link/coms.h"
#include "link/operator_host.h"
#include "link/transport_modem.h"
#include "link/transport_serial.h"
#include "link/transport_tcp.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tempesta::link {

// Time limits and fixed values of the link, in milliseconds unless named.
namespace limits {
inline constexpr int kDefaultTcpMs = 20000;    // per attempt
inline constexpr int kDefaultSerialMs = 5000;  // per attempt, serial and MODEM
inline constexpr int kMinTcpMs = 1000;         // below it: kShortTcpMs
inline constexpr int kShortTcpMs = 5000;
inline constexpr int kMinSerialMs = 50;
inline constexpr int kMaxExchangeMs = 900000;
inline constexpr int kMinPortWaitMs = 10;  // packet and legacy exchanges
inline constexpr int kMaxExtraAttempts = 5;
inline constexpr int kProbeMs = 2000;
inline constexpr int kBootProbeMs = 5000;
inline constexpr int kTcpOpenMs = 30000;
inline constexpr int kTcpOpenMinMs = 200;
inline constexpr int kTcpOpenMaxMs = 90000;
inline constexpr int kTcpCloseMs = 10;
inline constexpr int kTcpCloseMinMs = 10;
inline constexpr int kTcpCloseMaxMs = 90000;
inline constexpr int kDialMs = 120000;
inline constexpr int kHangUpMs = 10000;  // waiting for the MODEM's port to close
inline constexpr int kLogoffMs = 7000;
inline constexpr int kBaudCommandMs = 500;
inline constexpr int kLegacyBaudMs = 20;
inline constexpr int kTerminalTransmitMs = 5000;
inline constexpr int kSendRetryPauseMs = 50;
inline constexpr int kPortEventPasses = 100;   // open/close waits, in event-loop passes
inline constexpr int kReceiveLineGapMs = 250;  // a pause this long starts a new terminal line
inline constexpr int kIdleTickMs = 60000;
inline constexpr uint32_t kIdleLimitMs = 3600000;
inline constexpr int kLogonMinChars = 4;
inline constexpr int32_t kFirstSession = 1000;
}  // namespace limits

inline constexpr int kSerialBaud = 9600;
inline constexpr int kFastSerialBaud = 38400;
inline constexpr int kModemPortBaud = 57600;
inline constexpr uint8_t kUnitBaudCode38400 = 7;  // the unit's code for 38400 baud

// The COM1 baud choice of the debug page: "Auto", "9600", "19200", "38400".
enum class BaudChoice : int { Auto = 0, Baud9600 = 1, Baud19200 = 2, Baud38400 = 3 };
// The rate a fixed choice opens the port at.
int FixedBaud(BaudChoice choice);

// The time limit an exchange waits per attempt, or nothing when the request
// is refused (above 900000 ms).
std::optional<int> EffectiveTimeLimitMs(int requestedMs, LinkKind kind);

// How received bytes show in the terminal view: 32-126 as they are, CR as
// "<#13#>" and the CR, LF as the LF and "<#10#>", any other byte "<#n#>".
QString ReceiveDisplayText(std::span<const uint8_t> bytes);

// The command a legacy frame spells (SOH, then its name), when it names one.
std::optional<CommandId> LegacyCommandOf(std::span<const uint8_t> text);

// The device texts the SELECT step stores.
inline constexpr char kEthernetDeviceText[] = "Ethernet TCP Port";
inline constexpr char kDirectDevicePrefix[] = "Direct to COM";
QString DirectDeviceText(int comNumber);
// A MODEM's device text names the MODEM; its port is MainInfo's MODEM COM number.
QString ModemDeviceText(int comNumber);

// Copies the unit's local terminal text out of the received bytes: text
// between the marker SOH "EAS LTERM ON" EOT and the next SOH, EOT, ACK, NAK
// or ESC. Text that runs on without a terminator is held up to 64 KiB, then
// written out whole and the capture ends.
class TerminalCapture {
public:
    static constexpr size_t kHoldLimit = 65536;
    static constexpr size_t kPartialMarkerKeep = 13;
    static const QByteArray kMarker;

    // Adds received bytes and returns the pieces to write out, in order.
    std::vector<QByteArray> Feed(std::span<const uint8_t> bytes);
    // Drops the text held so far and any part of a marker; a capture under
    // way stays on and takes what comes next.
    void ClearBuffers();
    // The same, and the capture ends.
    void Clear();
    bool On() const { return on_; }
    size_t Buffered() const { return size_t(buffer_.size()); }

private:
    std::vector<QByteArray> Run();
    QByteArray buffer_;
    bool on_ = false;
};

// The connection settings the main window shows (and MainInfo keeps).
struct ConnectionSettings {
    QString ipText;           // edit_comm_ip
    quint16 tcpPort = 59911;  // spin_comm_tcp_port
    QString telephone;        // edit_comm_tel_num
    int modemComPort = 0;     // MainInfo's MODEM COM number
};

class DeviceLink : public QObject {
    Q_OBJECT
public:
    DeviceLink(link::OperatorHost& host, const ComPortMap& ports, QObject* parent = nullptr);
    ~DeviceLink() override;

    link::OperatorHost& host() { return host_; }

    // --- Configuration -----------------------------------------------------
    // Link kind and COM number from the site's device text; nothing opens.
    void ApplyDeviceText(const QString& text);
    QString deviceText() const { return deviceText_; }
    LinkKind kind() const { return kind_; }
    int comNumber() const { return comNumber_; }
    ConnectionSettings& settings() { return settings_; }
    const ConnectionSettings& settings() const { return settings_; }
    void setSettings(const ConnectionSettings& s) { settings_ = s; }
    BaudChoice baudChoice() const { return baudChoice_; }
    // Values outside 0-3 are taken as "Auto" at the next connect.
    void setBaudChoice(int choice) { baudChoice_ = BaudChoice(choice); }
    // The site's receive log file ("<site>_com.log" in the Logs folder).
    void setReceiveLogPath(const QString& path) { receiveLogPath_ = path; }
    QString receiveLogPath() const { return receiveLogPath_; }

    // Reads the unit's identity after a connect (installed by AttachIdentity);
    // false when the unit answered neither identity query.
    std::function<bool(bool warnings)> identityReader;

    // --- Connecting ----------------------------------------------------------
    // Connect and probe; afterwards connected() tells whether to go on.
    void ConnectClick();
    void click_disconnect();
    // True when the unit answers; may leave a serial or MODEM link in the
    // legacy form.
    bool Probe();
    bool ConnectSerialAutoBaud(bool reportFailures);
    bool OpenSerialPort();
    bool CloseSerialPort();
    bool OpenTcp(const QString& address, quint16 port, int timeLimitMs);
    bool CloseTcp(int timeLimitMs);
    // For the upgrade: a board at a given address; no probe.
    bool ConnectTcpAddress(uint32_t address, quint16 port, int timeLimitMs);
    // The program's end: closes every port.
    void Shutdown();

    // --- Exchanges -------------------------------------------------------------
    // The command in the form in use: a plain packet, or the legacy frame.
    CommandFrame BuildCommand(CommandId id, std::span<const uint8_t> payload = {}, uint32_t parameter = 0) const;
    // The answer's payload (unscrambled, whole words), the single byte ACK
    // for an accepted reply without payload, or empty for failure; sets the
    // last status. extraAttempts 0-5; the time limit applies per attempt
    // (0 or below: the link's default).
    std::vector<uint8_t> Exchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs, int32_t leastStatus);
    struct StatusReply {
        int32_t status = -1;           // -1: refused or no reply
        std::vector<uint8_t> payload;  // whatever the status
    };
    // Always the packet exchange; the last status stays as it was.
    StatusReply ExchangeWithStatus(const CommandFrame& frame, int extraAttempts, int timeLimitMs);
    // Sends text on the serial port and collects the answer up to its ACK
    // (or the last NAK). Empty when nothing was sent or nothing came.
    std::vector<uint8_t> ExchangeLegacy(std::span<const uint8_t> text, int extraAttempts, int timeLimitMs);
    // The session number (1000 or above) or an error status; a failure has
    // been shown to the operator.
    int32_t Logon(const QString& password);
    void Logoff(int32_t session);

    // --- State -----------------------------------------------------------------
    bool connected() const { return connected_; }
    bool identityShown() const { return identityShown_; }
    bool packetForm() const { return packetForm_; }
    // The boot loader speaks text frames on serial: the upgrade leaves the
    // packet form for it and restores the form afterwards.
    void setPacketForm(bool on) { packetForm_ = on; }
    int32_t lastStatus() const { return lastStatus_; }
    // StatusText of `status` for this link kind; empty for 0 and above.
    QString StatusMessage(int32_t status) const;
    // The last status's own text, else the operation's `fallback`: a status
    // text always takes precedence over an operation's message.
    QString LastStatusTextOr(const QString& fallback) const;
    bool cancelRequested() const { return cancelRequested_; }
    void clearCancel() { cancelRequested_ = false; }
    // The wait window's CANCEL: hangs up a MODEM, else asks the waiting
    // step to stop. Hosts may call it directly or report presses through
    // OperatorHost::takeCancelRequest.
    void WaitDialogCancel();
    bool bootLoaderLink() const { return bootLoaderLink_; }
    void setBootLoaderLink(bool on) { bootLoaderLink_ = on; }
    bool portOpen() const;
    int serialBaud() const { return serial_.baudRate(); }
    // Port component states: serial 1 open / -1 closed; MODEM 1 call
    // connected / 0; TCP 1 connected, 0 closed, -1 error; Connect button 1
    // while dialling.
    int serialPortState() const { return serialState_; }
    int modemState() const { return modemState_; }
    int tcpPortState() const { return tcpState_; }
    int connectButtonState() const { return connectButton_; }
    int disconnectButtonState() const { return disconnectButton_; }

    // --- Terminal view -------------------------------------------------------
    void SetDisplayTerminal(bool on);
    void SetDisplayTransmit(bool on);
    void SetDisplayReceive(bool on);
    // TRANSMIT: start code (0 adds nothing), text, end code (0 adds nothing).
    void TerminalTransmit(int startCode, const QByteArray& text, int endCode);
    // "Clear Screen": the next block gets its heading again.
    void ClearTerminalHeading() { lastHeading_ = Heading::None; }

    // --- Terminal capture ----------------------------------------------------
    // Configuration transfers and firmware programming stop the capture while
    // they run; it resumes when the last suspension ends, on every path.
    class CaptureSuspension {
    public:
        explicit CaptureSuspension(DeviceLink* link);
        CaptureSuspension(CaptureSuspension&& other) noexcept;
        CaptureSuspension& operator=(CaptureSuspension&&) = delete;
        CaptureSuspension(const CaptureSuspension&) = delete;
        ~CaptureSuspension();

    private:
        DeviceLink* link_;
    };
    [[nodiscard]] CaptureSuspension SuspendCapture() { return CaptureSuspension(this); }
    bool captureSuspended() const { return captureSuspensions_ > 0; }
    const TerminalCapture& capture() const { return capture_; }

    // --- Idle timer ----------------------------------------------------------
    void tmrGUITimer();
    bool idleTimerActive() const { return idleTimer_.isActive(); }
    // The firmware upgrade stops it while it programs.
    void stopIdleTimer() { idleTimer_.stop(); }
    void setIdleTiming(int tickMs, uint32_t idleLimitMs);

    // The transports, for the parts that drive them directly and for tests.
    TcpTransport& tcp() { return tcp_; }
    SerialTransport& serial() { return serial_; }
    ModemTransport& modem() { return modem_; }

private:
    enum class Heading { None, Transmit, Receive };

    Transport& com232();
    const Transport& com232() const;

    void connectTcp(bool showWait);
    void connectModem(bool showWait);
    void connectSerial(bool showWait);
    bool readIdentity(bool warnings);

    bool validPacketExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs) const;
    std::optional<ReplyPacket> packetExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs);
    std::optional<ReplyPacket> tcpPacketExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs);
    std::optional<ReplyPacket> serialPacketExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs);
    std::optional<ReplyPacket> awaitReply(uint32_t start, int timeLimitMs, bool tcp);
    // The legacy exchange; `answering` is the command whose answer it awaits.
    std::vector<uint8_t> exchangeLegacy(std::span<const uint8_t> text, std::optional<CommandId> answering,
                                        int extraAttempts, int timeLimitMs);
    bool sendSerial(const QByteArray& bytes);
    void transmitHeading();

    // Pumps the event loop until `done`, the limit (0: one pass) or, when
    // asked, a cancel.
    bool pump(const std::function<bool()>& done, uint32_t limitMs, bool stopOnCancel = false);
    void pumpOnce();
    void pumpPasses(const std::function<bool()>& done, int passes);
    void drainInput();
    bool pollCancel();

    // Port events.
    void com232PortOpen();
    void com232PortClose();
    void mdmTapiPortOpen();
    void mdmTapiPortClose();
    void mdmTapiConnect(const QString& rate);
    void mdmTapiFail(const QString& text);
    void com232TriggerAvail(Transport& port);
    void com_tcpTriggerAvail();
    void terminalEventLine(const QString& line);

    void writeCapture(const QByteArray& text);

    link::OperatorHost& host_;
    const ComPortMap& ports_;
    TcpTransport tcp_;
    SerialTransport serial_;
    ModemTransport modem_;
    QTimer idleTimer_;

    ConnectionSettings settings_;
    QString deviceText_;
    QString receiveLogPath_;
    // Capture text waiting for the receive log while a write waits for the
    // file: the wait runs the event loop, which may bring more.
    QByteArray pendingCapture_;
    bool captureWriting_ = false;
    LinkKind kind_ = LinkKind::Serial;
    int comNumber_ = 1;
    BaudChoice baudChoice_ = BaudChoice::Auto;

    bool packetForm_ = true;
    bool connected_ = false;
    bool identityShown_ = false;
    int32_t lastStatus_ = 0;
    bool cancelRequested_ = false;
    bool bootLoaderLink_ = false;
    bool inCancel_ = false;
    int connecting_ = 0;  // ConnectClick depth: an exchange inside it never connects again
    bool cancelButtonShown_ = false;

    int serialState_ = -1;
    int modemState_ = 0;
    int tcpState_ = 0;
    int connectButton_ = 0;
    int disconnectButton_ = 0;

    std::vector<uint8_t> serialRx_;
    std::vector<uint8_t> tcpRx_;
    ReplyParser parser_;
    TraceRedactor rxRedactor_;  // the terminal's view of the serial line, for the exchange in progress
    TerminalCapture capture_;
    int captureSuspensions_ = 0;
    uint32_t lastChunkStamp_ = 0;
    Heading lastHeading_ = Heading::None;

    uint32_t idleStamp_ = 0;
    uint32_t idleLimitMs_ = limits::kIdleLimitMs;
};

}  // namespace tempesta::link
