#pragma once
// The network board's FTP server: a real one (sim/scripts/board_ftp_server.py
// under the system's Python), serving a fresh temporary folder on 127.0.0.1
// for the board's factory account, so the tool's FTP client and the tests
// talk to a server that speaks the whole protocol. BoardFtpServer only runs
// the server and hands each completed upload over; BoardFirmware is what the
// board does with it (install it, restart).
//
// The account stays out of the server's command line and out of the log: it
// goes to the server in owner-only files in a private folder (removed once
// the server has read them), and the server's own log is thrown away.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include "sim_options.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace tempesta::sim {

// The tag a network board image carries in its head, and in front of it in
// the named form.
inline constexpr char kBoardImageTag[] = "Tmps";
// The name the bare form is uploaded under.
inline constexpr char kBoardBareName[] = "image.bin";

// The version a network board image names, when the board can use the upload:
// the named form (the tag, then the image) under any name, or the bare form
// (the image alone) as "image.bin". The image is what ImageHead("Tmps",
// version, length) starts, with `length` the image's size, head included.
std::optional<uint32_t> BoardImageVersion(const QString& name, const QByteArray& bytes);

class BoardFtpServer : public QObject {
    Q_OBJECT
public:
    explicit BoardFtpServer(QObject* parent = nullptr);
    // Stops the server (see stop()).
    ~BoardFtpServer() override;

    // Starts the server and waits, pumping events, until it listens. The
    // account comes from the factory values. False with a reason on failure
    // (no account text in it).
    bool start(QString* error = nullptr);
    // Closes the server's stdin (it ends at once), waits, then terminates it.
    // Blocks without pumping events: it also runs while the unit goes away.
    void stop();

    bool running() const;
    quint16 port() const { return port_; }
    qint64 processId() const;
    // The folder the server serves.
    QString rootPath() const;

signals:
    // A completed upload: its path below the root and its bytes.
    void fileReceived(const QString& name, const QByteArray& bytes);

private:
    void readOutput();
    void line(const QByteArray& text);

    QProcess* process_ = nullptr;
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<QTemporaryDir> secrets_;
    QByteArray pending_;      // stdout not yet ended by a newline
    QByteArray startErrors_;  // the server's stderr until it listens, for a failure's reason
    quint16 port_ = 0;
};

// A file uploaded to the network board's FTP server, in arrival order.
struct BoardUpload {
    QString name;  // its path below the server's folder ("image.bin")
    QByteArray bytes;
    // The version its image names (see BoardImageVersion); unset: nothing
    // the board can use, so it is never installed.
    std::optional<uint32_t> version;
    bool installed = false;  // set once the install took place
};

// The network board's firmware as its FTP server receives it: an upload the
// board can use is installed after a while, and the board then restarts,
// taking the unit's network side with it.
class BoardFirmware : public QObject {
    Q_OBJECT
public:
    // `dropConnections` closes the unit's TCP connections.
    BoardFirmware(Options& options, std::function<void()> dropConnections, QObject* parent = nullptr);
    ~BoardFirmware() override;

    // Starts the server (see BoardFtpServer::start); true when it runs.
    bool startServer(QString* error = nullptr);
    // No upload may reach a unit that is going away.
    void stopServer() { server_.reset(); }
    quint16 port() const { return server_ ? server_->port() : 0; }
    qint64 processId() const { return server_ ? server_->processId() : 0; }
    QString rootPath() const { return server_ ? server_->rootPath() : QString(); }

    const std::vector<BoardUpload>& uploads() const { return uploads_; }
    int installs() const { return installs_; }
    // After an install, for a while: the command port drops connections.
    bool restarting() const { return restarting_; }

signals:
    void installed(quint32 version);

private:
    void uploaded(const QString& name, const QByteArray& bytes);
    void install(size_t index);

    Options& opt_;
    std::function<void()> dropConnections_;
    std::unique_ptr<BoardFtpServer> server_;
    std::vector<BoardUpload> uploads_;
    int installs_ = 0;
    bool restarting_ = false;
    QTimer restartTimer_;
};

}  // namespace tempesta::sim
