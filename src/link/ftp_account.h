#pragma once
// The account the FTP session with the network board logs in with: factory
// values a workspace may override (app::Workspace::boardFtp). A header of
// its own so that the workspace can name it without the firmware routines.
#include <QString>

namespace tempesta::link {

namespace ftp {
inline constexpr quint16 kDefaultPort = 21;
}  // namespace ftp

// The board's FTP account and port.
struct BoardFtpSettings {
    QString user;
    QString password;
    quint16 port = ftp::kDefaultPort;
};

}  // namespace tempesta::link
