#pragma once
// A serial port: the direct cable to the unit's COM1, and the port behind
// the MODEM. 8 data bits, no parity, 1 stop bit, no flow control.
#include "link/transport.h"

#include <QSerialPort>

namespace tempesta::link {

class SerialTransport : public Transport {
    Q_OBJECT
public:
    explicit SerialTransport(QObject* parent = nullptr);
    ~SerialTransport() override;

    // A device path (/dev/ttyS0, a pty, a symlink to one).
    void setPortName(const QString& path) { path_ = path; }
    QString portName() const { return path_; }
    // Applied at once when the port is open, else at the next open.
    bool setBaudRate(int baud);
    int baudRate() const { return baud_; }
    // False where the device has no modem lines (a pseudo-terminal).
    bool setDataTerminalReady(bool on);

    bool isOpen() const override { return port_.isOpen(); }
    bool open() override;
    void close() override;
    bool send(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return port_.bytesToWrite(); }
    qint64 available() const override { return port_.bytesAvailable(); }
    QByteArray readAvailable() override { return port_.readAll(); }
    void discardBuffers() override;
    QString errorText() const override { return error_; }

private:
    QSerialPort port_;
    QString path_;
    int baud_ = 9600;
    QString error_;
};

}  // namespace tempesta::link
