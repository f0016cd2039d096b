// DeviceLink: logging on with the password block and off again.
#include "link/device_link.h"

#include "link/device_link_internal.h"

namespace tempesta::link {

using namespace device_link_internal;

// ---------------------------------------------------------------------------
// Logon

int32_t DeviceLink::Logon(const QString& password)
{
    // Too short a password is refused before anything is sent, and -1 stands in for a unit's
    // status.
    if (password.size() < limits::kLogonMinChars) {
        host_.message(QString(),
                      QStringLiteral("Invalid User Password\n\nCannot logon to the Encoder/Decoder\n\nEnter a valid "
                                     "password and try again"),
                      Buttons::Ok, Icon::Error);
        return -1;
    }
    const QByteArray text = password.toLatin1();
    // The view borrows the storage of text, which therefore has to stay alive until the block is
    // built.
    const std::vector<uint8_t> block = BuildPasswordBlock(std::string_view(text.constData(), size_t(text.size())));
    const CommandFrame frame = BuildPacket(cmd::kLogon, block, 0, 1);
    Exchange(frame, 1, 0, limits::kFirstSession);
    // One number carries both outcomes: from kFirstSession up it is the session to use, below that
    // it is an error status.
    const int32_t result = lastStatus_;
    if (result >= limits::kFirstSession)
        return result;
    QString message = StatusMessage(result);
    if (message.isEmpty())
        message = QStringLiteral("User Logon Error\n\nThe User could not logon to the Encoder/Decoder");
    host_.message(QString(), message, Buttons::Ok, Icon::Error);
    return result;
}

void DeviceLink::Logoff(int32_t session)
{
    // Failed logons return values below kFirstSession, so a caller can pass on Logon's result
    // unchecked and nothing is sent.
    if (session < limits::kFirstSession)
        return;
    Exchange(BuildValueCommand(cmd::kLogoff, 4, uint32_t(session), 0, uint32_t(session)), 1, limits::kLogoffMs, 0);
}

}  // namespace tempesta::link
