/*
 * Carries the link's bytes over one TCP client socket and passes the socket's signals on as the
 * Transport events. Opening only starts the attempt: `opened` or `failed` tells later how it
 * ended, and send refuses bytes until then. The endpoint must be set before open.
 */
#include "link/transport_tcp.h"

#include "common/logging.h"

namespace tempesta::link {

TcpTransport::TcpTransport(QObject* parent) : Transport(parent)
{
    socket_.setReadBufferSize(0);
    connect(&socket_, &QTcpSocket::connected, this, &Transport::opened);
    connect(&socket_, &QTcpSocket::disconnected, this, &Transport::closed);
    connect(&socket_, &QTcpSocket::readyRead, this, &Transport::dataAvailable);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        qCDebug(lcLink) << "tcp error:" << socket_.errorString();
        emit failed(socket_.errorString());
    });
}

void TcpTransport::setEndpoint(const QString& host, quint16 port)
{
    host_ = host;
    port_ = port;
}

// True from the start of an attempt, so close can also end one that has not connected yet.
bool TcpTransport::isOpen() const { return socket_.state() != QAbstractSocket::UnconnectedState; }

bool TcpTransport::open()
{
    if (host_.isEmpty() || port_ == 0)
        return false;
    // Qt refuses connectToHost on a socket already in use, so the old connection is dropped first.
    if (isOpen())
        socket_.abort();
    socket_.connectToHost(host_, port_);
    return socket_.state() != QAbstractSocket::UnconnectedState;
}

void TcpTransport::close()
{
    if (!isOpen())
        return;
    // Whatever an exchange sent has been answered by now; hand on what is
    // still queued, then drop the connection without waiting for the peer.
    socket_.flush();
    // What flush could not pass to the system is discarded here.
    socket_.abort();
}

bool TcpTransport::send(const QByteArray& bytes)
{
    if (!connected())
        return false;
    return socket_.write(bytes) == bytes.size();
}

void TcpTransport::discardBuffers()
{
    if (socket_.bytesAvailable() > 0)
        socket_.readAll();
}

}  // namespace tempesta::link
