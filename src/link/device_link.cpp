// DeviceLink: construction, the site's device text, and pumping the event
// loop while a step waits. Connecting, exchanges, logon, the terminal view
// and the idle timer each have their own device_link_*.cpp.
#include "link/device_link.h"

#include "common/text.h"
#include "common/wait.h"
#include "link/device_link_internal.h"

#include <QCoreApplication>

namespace tempesta::link {

using namespace device_link_internal;

// ---------------------------------------------------------------------------
// Device texts

QString DirectDeviceText(int comNumber) { return QLatin1String(kDirectDevicePrefix) + QString::number(comNumber); }

// ApplyDeviceText recognises this text only because it matches neither of the other forms, and it
// doesn't read the number back. ModemDeviceText(3) gives "Hayes MODEM on COM3", yet comNumber_
// becomes 1 when that text is applied.
QString ModemDeviceText(int comNumber) { return QStringLiteral("Hayes MODEM on COM%1").arg(comNumber); }

// ---------------------------------------------------------------------------
// Construction

DeviceLink::DeviceLink(link::OperatorHost& host, const ComPortMap& ports, QObject* parent)
    : QObject(parent), host_(host), ports_(ports)
{
    // Only the interval and the handler are set here; the timer isn't started by the constructor.
    idleTimer_.setInterval(limits::kIdleTickMs);
    connect(&idleTimer_, &QTimer::timeout, this, &DeviceLink::tmrGUITimer);

    serial_.setBaudRate(kSerialBaud);
    connect(&serial_, &Transport::opened, this, &DeviceLink::com232PortOpen);
    connect(&serial_, &Transport::closed, this, &DeviceLink::com232PortClose);
    // The lambda tells the shared handler which port has bytes, since serial and MODEM input both
    // go through com232TriggerAvail.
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
    // A failure leaves -1 rather than 0, so tcpPortState() can tell an error from an ordinary
    // close.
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
    // A TCP link also gets the serial port here, so callers must check kind_ first where that
    // matters. The casts give both branches one common type.
    return kind_ == LinkKind::Modem ? static_cast<Transport&>(modem_) : static_cast<Transport&>(serial_);
}

const Transport& DeviceLink::com232() const
{
    return kind_ == LinkKind::Modem ? static_cast<const Transport&>(modem_) : static_cast<const Transport&>(serial_);
}

bool DeviceLink::portOpen() const { return kind_ == LinkKind::Tcp ? tcp_.isOpen() : com232().isOpen(); }

QString DeviceLink::StatusMessage(int32_t status) const { return QString::fromStdString(StatusText(status, kind_)); }

QString DeviceLink::LastStatusTextOr(const QString& fallback) const
{
    const QString text = StatusMessage(lastStatus_);
    return text.isEmpty() ? fallback : text;
}

// ---------------------------------------------------------------------------
// Configuration

void DeviceLink::ApplyDeviceText(const QString& text)
{
    deviceText_ = text;
    // Every call starts again from these defaults, so nothing of the previous site's link
    // survives; empty text leaves a serial link on COM1 in packet form.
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
            // At most two characters after the prefix are read: "Direct to COM12" gives "12". A
            // result of 0, or one above kLastPort, falls back to COM1.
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
    // All three transports are checked whatever kind_ is, so bytes already buffered are handled
    // even without a fresh notification.
    if (serial_.available() > 0)
        com232TriggerAvail(serial_);
    if (modem_.available() > 0)
        com232TriggerAvail(modem_);
    if (tcp_.available() > 0)
        com_tcpTriggerAvail();
}

bool DeviceLink::pollCancel()
{
    // inCancel_ is tested first, so a pass nested inside WaitDialogCancel neither re-enters it nor
    // takes a further request from the host.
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
    // With a limit of 0, events are processed once and the condition is tested once; stopOnCancel
    // plays no part.
    if (limitMs == 0) {
        pumpOnce();
        return done();
    }
    WaitOptions options;
    options.timeoutMs = limitMs;
    // Without stopOnCancel a cancel is still recorded by pollCancel, but the wait runs on until
    // done or the limit.
    if (stopOnCancel)
        options.cancelled = [this] { return cancelRequested_; };
    // Input is drained before the test so that done sees the newest bytes. Timeout and cancel both
    // return false; cancelRequested_ tells them apart.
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
    // The condition is tested before each pass, so nothing is pumped if it already holds. The
    // bound counts passes, not time, and no result is returned: callers must check the state
    // themselves.
    for (int i = 0; i < passes && !done(); ++i)
        pumpOnce();
}

}  // namespace tempesta::link
