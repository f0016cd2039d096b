/*
 * Declares the TCP transport, which counts as open while it is still connecting but takes bytes
 * only once connected; a new endpoint is used from the next open.
 */
#pragma once
// The unit's command port over TCP: a plain client socket.
#include "link/transport.h"

#include <QTcpSocket>

namespace tempesta::link {

class TcpTransport : public Transport {
    Q_OBJECT
public:
    explicit TcpTransport(QObject* parent = nullptr);

    void setEndpoint(const QString& host, quint16 port);
    QString host() const { return host_; }
    quint16 port() const { return port_; }
    // Narrower than isOpen, which also holds during the attempt.
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

    bool isOpen() const override;
    bool open() override;
    void close() override;
    bool send(const QByteArray& bytes) override;
    qint64 pendingOutput() const override { return socket_.bytesToWrite(); }
    qint64 available() const override { return socket_.bytesAvailable(); }
    QByteArray readAvailable() override { return socket_.readAll(); }
    void discardBuffers() override;
    QString errorText() const override { return socket_.errorString(); }

private:
    QTcpSocket socket_;
    QString host_;
    // Zero stands for no endpoint: open then returns false and leaves the socket alone.
    quint16 port_ = 0;
};

}  // namespace tempesta::link
