#pragma once
// A Hayes-command MODEM on a serial device. Dialling runs "AT", then
// "ATDT<number>", each ended with CR, and reads the result lines: CONNECT
// with the rate, or BUSY, NO CARRIER, NO DIALTONE, NO ANSWER, ERROR. Once
// connected the port carries the unit's bytes. Hanging up drops DTR; where
// the device has no modem lines (a pseudo-terminal) it falls back to the
// escape "+++" and "ATH". Everything runs from the event loop.
#include "link/transport_serial.h"

#include <QByteArray>
#include <QTimer>

namespace tempesta::link {

class ModemTransport : public Transport {
    Q_OBJECT
public:
    enum class Phase { Idle, Command, Dialling, Online, HangingUp };

    // Time limits of the command steps (the caller bounds the whole dial).
    static constexpr int kCommandReplyMs = 5000;
    static constexpr int kEscapeGuardMs = 1000;  // silence around "+++"
    static constexpr int kHangUpReplyMs = 2000;
    static constexpr int kModemBaud = 57600;

    explicit ModemTransport(QObject* parent = nullptr);

    void setPortName(const QString& path) { serial_.setPortName(path); }
    QString portName() const { return serial_.portName(); }
    void setBaudRate(int baud) { serial_.setBaudRate(baud); }
    int baudRate() const { return serial_.baudRate(); }
    // Shorter guard times for modems configured so (S12); tests use it.
    void setEscapeGuardMs(int ms) { guardMs_ = ms; }

    Phase phase() const { return phase_; }
    bool online() const { return phase_ == Phase::Online; }

    // Opens the port (the `opened` event) and dials. The outcome comes as
    // `callConnected` or `callFailed`; a failed call closes the port.
    void dial(const QString& number);
    // Ends a call or a dial in progress, then closes the port.
    void hangUp();

    bool isOpen() const override { return serial_.isOpen(); }
    bool open() override;
    void close() override;
    bool send(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return serial_.pendingOutput(); }
    qint64 available() const override { return input_.size(); }
    QByteArray readAvailable() override;
    void discardBuffers() override;
    QString errorText() const override { return serial_.errorText(); }

signals:
    // rate: what the MODEM reported after CONNECT (empty if nothing).
    void callConnected(const QString& rate);
    // The MODEM's result text, or why the port could not be used.
    void callFailed(const QString& text);

private:
    enum class Step {
        None,
        AwaitOk,
        AwaitDialResult,
        AwaitAbort,
        DtrDropped,
        EscapeGuardBefore,
        AwaitEscapeOk,
        AwaitHangUpOk
    };

    void onSerialData();
    void onLine(const QByteArray& line);
    void onTimeout();
    void startStep(Step step, int ms);
    void writeCommand(const QByteArray& command);
    void finishCall(const QString& failure);
    void closePort();

    SerialTransport serial_;
    QTimer timer_;
    Phase phase_ = Phase::Idle;
    Step step_ = Step::None;
    QByteArray number_;
    QByteArray lineBuffer_;
    QByteArray input_;
    QByteArray onlineTail_;
    int guardMs_ = kEscapeGuardMs;
};

}  // namespace tempesta::link
