#include "link/transport_serial.h"

#include "common/logging.h"

#include <QTimer>

namespace tempesta::link {

SerialTransport::SerialTransport(QObject* parent) : Transport(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &Transport::dataAvailable);
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::NoError)
            return;
        error_ = port_.errorString();
        qCDebug(lcLink) << "serial error" << int(e) << error_;
        // A device that went away (cable pulled, the other end of a pty
        // closed) cannot be used again: close so the link sees it.
        if (e == QSerialPort::ResourceError && port_.isOpen())
            QTimer::singleShot(0, this, [this] { close(); });
    });
}

SerialTransport::~SerialTransport()
{
    const QSignalBlocker quiet(this);
    if (port_.isOpen())
        port_.close();
}

bool SerialTransport::setBaudRate(int baud)
{
    baud_ = baud;
    if (!port_.isOpen())
        return true;
    return port_.setBaudRate(baud);
}

bool SerialTransport::setDataTerminalReady(bool on)
{
    if (!port_.isOpen())
        return false;
    return port_.setDataTerminalReady(on);
}

bool SerialTransport::open()
{
    if (port_.isOpen())
        return true;
    error_.clear();
    if (path_.isEmpty()) {
        error_ = QStringLiteral("no device for this COM port");
        emit failed(error_);
        return false;
    }
    port_.setPortName(path_);
    if (!port_.open(QIODevice::ReadWrite)) {
        error_ = port_.errorString();
        qCDebug(lcLink) << "cannot open" << path_ << error_;
        emit failed(error_);
        return false;
    }
    // Settings are checked one by one: a pseudo-terminal takes the rate but
    // refuses the modem-line calls, and errorString() is no guide after a
    // good open.
    const bool ok = port_.setBaudRate(baud_) && port_.setDataBits(QSerialPort::Data8) &&
                    port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        error_ = port_.errorString();
        qCDebug(lcLink) << "cannot set up" << path_ << error_;
        port_.close();
        emit failed(error_);
        return false;
    }
    emit opened();
    return true;
}

void SerialTransport::close()
{
    if (!port_.isOpen())
        return;
    port_.close();
    emit closed();
}

bool SerialTransport::send(const QByteArray& bytes)
{
    if (!port_.isOpen())
        return false;
    return port_.write(bytes) == bytes.size();
}

void SerialTransport::discardBuffers()
{
    if (!port_.isOpen())
        return;
    port_.clear(QSerialPort::AllDirections);
    if (port_.bytesAvailable() > 0)
        port_.readAll();
}

}  // namespace tempesta::link
