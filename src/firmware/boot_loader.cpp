#include "firmware/boot_loader.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/logging.h"
#include "common/text.h"
#include "common/wait.h"
#include "config/main_config.h"
#include "firmware/boot_protocol.h"
#include "firmware/flash_map.h"

#include <QFile>
#include <QFileInfo>

namespace tempesta::firmware {

namespace {

namespace cmd = link::cmd;

constexpr int kEnterRequestMs = 1000;
constexpr int kBtldrTextMs = 200;
constexpr int kSpacesMs = 100;
constexpr int kReconnectMs = 10000;
constexpr int kReconnectRetryMs = 250;
constexpr int kPingMs = 4000;
constexpr int kSerialPingMs = 2000;
constexpr int kVersionMs = 2000;
constexpr int kEraseMs = 30000;
constexpr int kRetryPauseMs = 500;
constexpr int kHeadRetryPauseMs = 1000;
constexpr int kSerialEraseMs = 8000;
constexpr int kModeMs = 2000;
constexpr int kRecordMs = 4000;
constexpr int kEscMs = 500;

std::span<const uint8_t> AsBytes(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

std::vector<uint8_t> Legacy(link::DeviceLink& link, const QByteArray& text, int extraAttempts, int timeLimitMs)
{
    return ExchangeBootText(link, text, extraAttempts, timeLimitMs);
}

std::vector<uint8_t> Packet(link::DeviceLink& link, link::CommandId id, std::span<const uint8_t> payload,
                            int extraAttempts, int timeLimitMs, int32_t leastStatus)
{
    return link.Exchange(link::BuildPacket(id, payload, 0, 0), extraAttempts, timeLimitMs, leastStatus);
}

// The boot loader may take a moment to listen after the application left:
// connection attempts repeat until the limit.
bool ReconnectTcp(link::DeviceLink& link, const BootTarget& target, int limitMs)
{
    const uint32_t start = clock::stamp();
    for (;;) {
        const uint32_t spent = clock::elapsedMs(start);
        if (spent >= uint32_t(limitMs))
            return false;
        if (link.ConnectTcpAddress(target.tcpAddress, target.tcpPort, int(uint32_t(limitMs) - spent)))
            return true;
        if (link.cancelRequested())
            return false;
        pumpFor(kReconnectRetryMs);
    }
}

bool EnsureTcp(link::DeviceLink& link, const BootTarget& target)
{
    if (link.tcp().isOpen() && link.tcpPortState() > 0)
        return true;
    return ReconnectTcp(link, target, kReconnectMs);
}

bool PingBootLoader(link::DeviceLink& link, const BootTarget& target)
{
    if (target.serial()) {
        link.host().setStatusText(
            QStringLiteral("COM %1 Connected at %2 BAUD").arg(link.comNumber()).arg(link.serialBaud()));
        link.setPacketForm(false);
        return !link.Exchange(link::BuildLegacyFrame(cmd::kProbe, {}), 0, kSerialPingMs, 0).empty();
    }
    link.host().setStatusText(QStringLiteral("Connected to %1 Port %2")
                                  .arg(QString::fromStdString(text::ipv4ToText(target.tcpAddress)))
                                  .arg(target.tcpPort));
    link.setPacketForm(true);
    return !Packet(link, cmd::kBootControl, PingPayload(), 1, kPingMs, 1).empty();
}

void ReadBootVersion(link::DeviceLink& link, config::ConfigImage& image, const BootTarget& target)
{
    const std::vector<uint8_t> reply = target.serial()
                                           ? Legacy(link, TextFrame("VERSION"), 1, kVersionMs)
                                           : Packet(link, cmd::kBootRead, VersionQueryPayload(), 0, kVersionMs, 1);
    const auto version = ParseBootVersion(reply);
    if (version && *version >= boot::kLowestVersion && *version <= boot::kHighestVersion)
        bytes::setLe32(image.record(config::Section::BoardInfo), config::board_info::kBootLoaderVersion, *version);
    qCInfo(lcFirmware) << "boot loader version" << (version ? QString::number(*version, 16) : QStringLiteral("unread"));
}

}  // namespace

BootTarget TargetOf(const link::DeviceLink& link)
{
    BootTarget t;
    if (link.kind() == link::LinkKind::Tcp) {
        t.tcpAddress = text::ipv4FromText(link.settings().ipText.toStdString());
        t.tcpPort = link.settings().tcpPort;
    }
    return t;
}

bool EnterBootLoader(link::DeviceLink& link, config::ConfigImage& image, const BootTarget& target)
{
    link.setBootLoaderLink(true);
    link.ConnectClick();
    bool alreadyThere = false;
    if (!link.connected()) {
        // A unit that an earlier run left in its boot loader answers no
        // identity; it must still be reachable to be programmed again.
        alreadyThere = BootLoaderAnswers(link, target);
        if (!alreadyThere)
            return false;
        qCInfo(lcFirmware) << "the unit was already in its boot loader";
    }
    if (!alreadyThere) {
        AskForBootLoader(link, kEnterRequestMs);
        if (target.serial()) {
            link.setPacketForm(false);
            link.CloseSerialPort();
            if (!link.ConnectSerialAutoBaud(true))
                return false;
        } else {
            // The application drops the connection as it restarts.
            link.CloseTcp(link::limits::kTcpCloseMs);
            if (!ReconnectTcp(link, target, kReconnectMs))
                return false;
        }
        if (!PingBootLoader(link, target))
            return false;
    }
    ReadBootVersion(link, image, target);
    return true;
}

QString CheckImage(uint32_t flashAddress, const QString& imagePath, std::optional<uint32_t> regionEnd)
{
    if (flashAddress < flash::kFirstWritable)
        return QStringLiteral("the flash address 0x%1 is below 0x2000").arg(flashAddress, 0, 16);
    const QFileInfo info(imagePath);
    if (!info.exists() || !info.isFile())
        return QStringLiteral("the image file %1 does not exist").arg(imagePath);
    if (info.size() < qint64(flash::kMinImageBytes))
        return QStringLiteral("the image holds %1 bytes, fewer than 64").arg(info.size());
    const uint64_t end = uint64_t(flashAddress) + uint64_t(info.size());
    if (end > uint64_t(flash::kLastWritable) + 1)
        return QStringLiteral("the image runs past the end of the flash");
    if (regionEnd && end > *regionEnd)
        return QStringLiteral("the image runs past its area of the flash (0x%1)").arg(*regionEnd, 0, 16);
    return {};
}

ProgramImageResult ProgramImage(link::DeviceLink& link, uint32_t flashAddress, const QString& imagePath,
                                const BootTarget& target, const ProgressSink& progress)
{
    ProgramImageResult r;
    auto fail = [&](const QString& step) {
        r.failedStep = step;
        qCWarning(lcFirmware) << "programming at" << QString::number(flashAddress, 16) << "failed:" << step;
        if (target.serial())
            AbandonBootLoaderMode(link);
        return r;
    };
    if (const QString problem = CheckImage(flashAddress, imagePath); !problem.isEmpty()) {
        r.failedStep = problem;
        return r;
    }
    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        r.failedStep = QStringLiteral("the image file cannot be read");
        return r;
    }
    const QByteArray image = file.readAll();
    if (image.size() != file.size()) {
        r.failedStep = QStringLiteral("the image file cannot be read");
        return r;
    }
    const auto size = uint32_t(image.size());
    const std::span<const uint8_t> bytesOf = AsBytes(image);
    const int maximum = int(size + size / 65536 + 2);
    int position = 1;
    auto show = [&] {
        if (progress.set)
            progress.set(maximum, std::min(position, maximum));
    };
    auto aborted = [&] {
        if (progress.abortRequested && progress.abortRequested()) {
            r.aborted = true;
            return true;
        }
        return false;
    };
    show();
    const std::span<const uint8_t> head = bytesOf.first(flash::kHeadBytes);
    const std::span<const uint8_t> body = bytesOf.subspan(flash::kHeadBytes);

    if (!target.serial()) {
        if (!EnsureTcp(link, target))
            return fail(QStringLiteral("no connection to the boot loader"));
        link.stopIdleTimer();
        // A packet that got no answer goes once more after a pause (and a
        // new connection when the old one closed).
        auto sendTwice = [&](const std::vector<uint8_t>& payload, link::CommandId id, int limitMs, int pauseMs) {
            if (!Packet(link, id, payload, 0, limitMs, 1).empty())
                return true;
            pumpFor(uint32_t(pauseMs));
            if (!EnsureTcp(link, target))
                return false;
            link.stopIdleTimer();
            return !Packet(link, id, payload, 0, limitMs, 1).empty();
        };
        const auto erase = ErasePayload(flashAddress, size);
        if (!erase)
            return fail(QStringLiteral("the erase range leaves the flash"));
        if (!sendTwice(*erase, cmd::kBootErase, kEraseMs, kRetryPauseMs))
            return fail(QStringLiteral("erase"));
        for (uint32_t at = 0; at < body.size(); at += boot::kTcpChunkBytes) {
            if (aborted())
                return fail(QStringLiteral("stopped by the operator"));
            const auto chunk = body.subspan(at, std::min<size_t>(boot::kTcpChunkBytes, body.size() - at));
            const auto payload = ProgramPayload(flashAddress + flash::kHeadBytes + at, chunk);
            if (!payload || !sendTwice(*payload, cmd::kBootProgram, 0, kRetryPauseMs))
                return fail(QStringLiteral("program at 0x%1").arg(flashAddress + flash::kHeadBytes + at, 0, 16));
            position += int(chunk.size());
            show();
        }
        const auto headPayload = ProgramPayload(flashAddress, head);
        if (!headPayload || !sendTwice(*headPayload, cmd::kBootProgram, 0, kHeadRetryPauseMs))
            return fail(QStringLiteral("program the head"));
    } else {
        if (!link.portOpen() && !link.ConnectSerialAutoBaud(true))
            return fail(QStringLiteral("no connection to the boot loader"));
        link.setPacketForm(false);
        // Every sector the image touches, the 8 KB ones included.
        const int first = *flash::SectorOf(flashAddress);
        const int last = *flash::SectorOf(flashAddress + size - 1);
        for (int sector = first; sector <= last; ++sector) {
            if (aborted())
                return fail(QStringLiteral("stopped by the operator"));
            const uint32_t start = flash::kSectorStarts[size_t(sector)];
            if (!Acknowledged(Legacy(link, EraseSectorFrame(start), 1, kSerialEraseMs)))
                return fail(QStringLiteral("erase at 0x%1").arg(start, 0, 16));
            ++position;
            show();
        }
        if (!Acknowledged(Legacy(link, TextFrame("AUR+|PROGRAM|"), 1, kModeMs))) {
            Legacy(link, QByteArray(boot::kEndRecord), 1, kModeMs);
            return fail(QStringLiteral("programming mode"));
        }
        for (uint32_t at = 0; at < body.size(); at += uint32_t(boot::kS2DataBytes)) {
            if (aborted())
                return fail(QStringLiteral("stopped by the operator"));
            const auto chunk = body.subspan(at, std::min<size_t>(size_t(boot::kS2DataBytes), body.size() - at));
            const uint32_t address = flashAddress + flash::kHeadBytes + at;
            const auto record = S2Record(address, chunk);
            if (!record || !Acknowledged(Legacy(link, QByteArray::fromStdString(*record), 0, kRecordMs)))
                return fail(QStringLiteral("record at 0x%1").arg(address, 0, 16));
            position += int(chunk.size());
            show();
        }
        const auto headRecord = S2Record(flashAddress, head);
        if (!headRecord || !Acknowledged(Legacy(link, QByteArray::fromStdString(*headRecord), 1, kRecordMs)))
            return fail(QStringLiteral("the head record"));
        if (!Acknowledged(Legacy(link, QByteArray(boot::kEndRecord), 1, kModeMs)))
            qCWarning(lcFirmware) << "the end record was not acknowledged; the image is written";
    }
    position = maximum;
    show();
    r.ok = true;
    return r;
}

bool BootLoaderAnswers(link::DeviceLink& link, const BootTarget& target)
{
    if (target.serial()) {
        link.setPacketForm(false);
        return link.ConnectSerialAutoBaud(false) && PingBootLoader(link, target);
    }
    return ReconnectTcp(link, target, kReconnectMs) && PingBootLoader(link, target);
}

bool ResetThroughBootLoader(link::DeviceLink& link, int timeLimitMs)
{
    return !Packet(link, cmd::kBootControl, ResetPayload(), 0, timeLimitMs, 1).empty();
}

std::vector<uint8_t> ExchangeBootText(link::DeviceLink& link, const QByteArray& text, int extraAttempts,
                                      int timeLimitMs)
{
    return link.ExchangeLegacy(AsBytes(text), extraAttempts, timeLimitMs);
}

void AskForBootLoader(link::DeviceLink& link, int packetLimitMs)
{
    if (link.packetForm()) {
        Packet(link, cmd::kEnterBootLoader, {}, 0, packetLimitMs, 0);
    } else {
        Legacy(link, TextFrame("AUR+|BTLDR|"), 1, kBtldrTextMs);
        Legacy(link, QByteArray("    "), 0, kSpacesMs);
    }
}

void AbandonBootLoaderMode(link::DeviceLink& link) { Legacy(link, QByteArray(1, char(boot::kEsc)), 1, kEscMs); }

}  // namespace tempesta::firmware
