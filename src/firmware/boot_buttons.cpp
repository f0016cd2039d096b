#include "firmware/boot_buttons.h"

#include "common/text.h"
#include "firmware/boot_protocol.h"

namespace tempesta::firmware {

namespace {

struct ButtonRow {
    BootButton button;
    const char* caption;
    link::CommandId command;
    const char* lineOnReply;    // followed by the reply's text; null: no line
    const char* lineOnFailure;  // null: no line
};

// One row per button: what it sends and what it says.
const ButtonRow kRows[] = {
    {BootButton::Ping, "Ping BtLdr", link::cmd::kBootControl, "PING RESULT = ", nullptr},
    {BootButton::Version, "BtLdr Ver", link::cmd::kBootRead, "Boot Version = ", nullptr},
    {BootButton::Reset, "Reset BtLdr", link::cmd::kBootControl, nullptr, nullptr},
    {BootButton::Dump, "BtLdr Dump", link::cmd::kBootRead, "MEM DUMP = ", nullptr},
    {BootButton::Erase, "BtLdr Erase", link::cmd::kBootErase, "Erase FLASH address ", "Erase FLASH Failed"},
    {BootButton::Program, "BtLdr Program", link::cmd::kBootProgram, "Program FLASH address ", "Program FLASH Failed"},
};

const ButtonRow& RowOf(BootButton b) { return kRows[int(b)]; }

std::optional<std::vector<uint8_t>> PayloadOf(BootButton b, uint32_t address, uint32_t size, const QByteArray& text)
{
    switch (b) {
    case BootButton::Ping:
        return PingPayload();
    case BootButton::Version:
        return VersionQueryPayload();
    case BootButton::Reset:
        return ResetPayload();
    case BootButton::Dump:
        return MemoryReadPayload(address, size);
    case BootButton::Erase:
        return ErasePayload(address, size);
    case BootButton::Program:
        return ProgramPayload(address, {reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size())});
    }
    return std::nullopt;
}

// The reply as the line shows it.
QString ReplyText(BootButton b, const std::vector<uint8_t>& reply, const QString& addressText)
{
    switch (b) {
    case BootButton::Ping:
        return QString::number(reply.front());
    case BootButton::Version: {
        const auto nul = std::find(reply.begin(), reply.end(), uint8_t(0));
        return QString::fromLatin1(reinterpret_cast<const char*>(reply.data()), nul - reply.begin());
    }
    case BootButton::Dump:
        return link::ReceiveDisplayText(reply);
    case BootButton::Erase:
    case BootButton::Program:
        return addressText;
    case BootButton::Reset:
        break;
    }
    return {};
}

}  // namespace

QString BootButtonCaption(BootButton button) { return QString::fromLatin1(RowOf(button).caption); }

QString RunBootButton(link::DeviceLink& link, BootButton button, const QString& addressHex, const QString& sizeHex,
                      const QByteArray& programText)
{
    const ButtonRow& row = RowOf(button);
    const uint32_t address = text::parseHex(addressHex.trimmed().toStdString());
    const uint32_t size = text::parseHex(sizeHex.trimmed().toStdString());
    const auto payload = PayloadOf(button, address, size, programText);
    QString line;
    if (payload) {
        const link::ConnectionSettings& s = link.settings();
        link.ConnectTcpAddress(text::ipv4FromText(s.ipText.toStdString()), s.tcpPort, boot_buttons::kConnectMs);
        const int limitMs =
            link.kind() == link::LinkKind::Tcp ? link::limits::kDefaultTcpMs : link::limits::kDefaultSerialMs;
        const std::vector<uint8_t> reply = link.Exchange(link::BuildPacket(row.command, *payload, 0, 0), 1, limitMs, 1);
        if (!reply.empty() && row.lineOnReply)
            line = QString::fromLatin1(row.lineOnReply) + ReplyText(button, reply, addressHex);
        else if (reply.empty() && row.lineOnFailure)
            line = QString::fromLatin1(row.lineOnFailure);
    } else if (row.lineOnFailure) {
        line = QString::fromLatin1(row.lineOnFailure);
    }
    if (!line.isEmpty())
        link.host().terminalAppendLine(line);
    if (link.kind() == link::LinkKind::Tcp)
        link.click_disconnect();
    return line;
}

}  // namespace tempesta::firmware
