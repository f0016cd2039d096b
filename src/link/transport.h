#pragma once
// One byte pipe to the unit, whatever carries it. The device link sees only
// this interface: open and close, send, the bytes that arrived and the events
// that say the pipe opened, closed or failed. Every implementation is driven
// by the event loop; nothing here blocks.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace tempesta::link {

class Transport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transport() override = default;

    // Port open (TCP: a connection attempt is under way or established).
    virtual bool isOpen() const = 0;
    // Starts opening. False when that failed at once. A serial port reports
    // `opened` before this returns; TCP reports `opened` once connected.
    virtual bool open() = 0;
    // Closes at once; `closed` follows when the transport was open.
    virtual void close() = 0;
    // Queues the bytes; false when the transport refused them.
    virtual bool send(const QByteArray& bytes) = 0;
    // Bytes queued but not yet handed to the device.
    virtual qint64 pendingOutput() const = 0;
    virtual qint64 available() const = 0;
    virtual QByteArray readAvailable() = 0;
    // Drops what waits in both directions.
    virtual void discardBuffers() = 0;
    virtual QString errorText() const = 0;

signals:
    void opened();
    void closed();
    void failed(const QString& reason);
    void dataAvailable();
};

}  // namespace tempesta::link
