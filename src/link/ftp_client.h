#pragma once
// The FTP session with the unit's network board: log in at an IPv4 address,
// upload one file, log out, each within a time limit. The transfer runs on a
// worker thread while the caller's thread pumps its event loop through the
// one wait helper, so the window stays responsive and ABORT is read. FTP
// runs beside the command link; it never uses it.
//
// The account is given by the caller (a factory value a workspace setting may
// override) and never appears in a log line, a trace or an error text.
#include "link/ftp_account.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace tempesta::link {

namespace ftp {
inline constexpr int kMinOpenMs = 200;
inline constexpr int kMaxOpenMs = 60000;
inline constexpr int kMinCloseMs = 10;
inline constexpr int kMaxCloseMs = 60000;
inline constexpr int kDefaultReadTimeoutMs = 10000;
inline constexpr int kDefaultReceiveBufferBytes = 4096;
inline constexpr int kDefaultSendBufferBytes = 8192;

// Session states.
inline constexpr int kStateLoggingIn = -1;
inline constexpr int kStateDisconnected = 0;
inline constexpr int kStateConnected = 1;
inline constexpr int kStateLoggedIn = 2;

// 200-60000 ms, and the grace time a login gets past its limit.
int ClampOpenLimitMs(int timeLimitMs);
int GraceMs(int clampedLimitMs);
int ClampCloseLimitMs(int timeLimitMs);

// Remote names and folders may not steer the server: no CR, LF, NUL, "/",
// "\" or "..", and a name is not empty.
bool IsSafeRemoteName(const QString& name);
bool IsSafeRemoteFolder(const QString& folder);
}  // namespace ftp

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // The board's FTP port (21; tests and the demo point it elsewhere).
    void setPort(quint16 port) { port_ = port; }
    quint16 port() const { return port_; }
    // Set before logging in; the network board routines change them.
    void setSendBufferBytes(int bytes) { sendBufferBytes_ = bytes; }
    void setReadTimeoutMs(int ms) { readTimeoutMs_ = ms; }
    int sendBufferBytes() const { return sendBufferBytes_; }
    int readTimeoutMs() const { return readTimeoutMs_; }

    // Logs in at `address` (first dotted octet in the lowest byte, as the
    // configuration holds it). True when logged in (state 2).
    bool OpenFtp(uint32_t address, const QString& user, const QString& password, int timeLimitMs);

    struct Progress {
        std::function<void(qint64 sent, qint64 total)> sent;  // may be empty
        std::function<bool()> abortRequested;                 // may be empty
    };
    // Uploads the file under `remoteName` (empty: the file's own name) into
    // `remoteFolder` (empty: where the login left off), replacing a file of
    // that name. True when the upload finished without error. Fails without
    // contacting the server before a login, for a missing file, or for an
    // unsafe name or folder.
    bool SendFtpFile(const QString& localPath, const QString& remoteName, const QString& remoteFolder,
                     const Progress& progress = {});

    // Ends the session (abort, then quit), within the limit (10-60000 ms).
    void CloseFtp(int timeLimitMs);

    int state() const { return state_; }
    bool connected() const { return state_ == ftp::kStateConnected || state_ == ftp::kStateLoggedIn; }
    // What went wrong last, for the log and the memo; never holds the account.
    QString lastError() const { return lastError_; }
    // The remote path of the last good upload ("folder/name"), for tests.
    QString lastRemotePath() const { return lastRemotePath_; }

private:
    struct Session;
    std::unique_ptr<Session> session_;
    quint16 port_ = ftp::kDefaultPort;
    int sendBufferBytes_ = ftp::kDefaultSendBufferBytes;
    int readTimeoutMs_ = ftp::kDefaultReadTimeoutMs;
    int state_ = ftp::kStateDisconnected;
    QString lastError_;
    QString lastRemotePath_;
};

}  // namespace tempesta::link
