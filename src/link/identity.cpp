#include "link/identity.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/device_time.h"
#include "common/factory.h"
#include "common/logging.h"
#include "common/text.h"
#include "config/main_config.h"
#include "config/system_config.h"
#include "link/session.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tempesta::link {

namespace bi = config::board_info;
using Buttons = link::OperatorHost::Buttons;
using Icon = link::OperatorHost::Icon;

namespace {

// The identity data's numbers arrive big-endian; the rest is copied as it is.
constexpr std::array<size_t, 9> kWire32 = {
    bi::kBootLoaderVersion, bi::kDspVersion, bi::kApplicationVersion,  bi::kLocationTableVersion, bi::kUniqueId,
    bi::kOptionsWord,       bi::kClock,      bi::kNetworkBoardVersion, bi::kNetworkBoardTcpPort};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The high byte is the first part of the version and the low byte the second: 0x0203 gives
// makeVersion(2, 3).
uint32_t versionOf(uint16_t word) { return text::makeVersion(word >> 8, word & 0xFF); }

// Expects the decoded record, not the payload, whose version is still big-endian.
uint32_t applicationVersion(std::span<const uint8_t> r) { return bytes::le32(r, bi::kApplicationVersion); }

void showLabels(link::OperatorHost& host, std::span<const uint8_t> r)
{
    host.showIdentityLabels(ManualModeLabel(r), UnitTypeLabel(r));
}

// The configuration image as the identity's record: its BoardInfo section,
// SystemConfig's time zone, and the section marked changed for the save.
class ImageIdentity final : public IdentityRecord {
public:
    explicit ImageIdentity(config::ConfigImage& image) : image_(&image) {}
    std::span<uint8_t> boardInfo() override { return image_->record(config::Section::BoardInfo); }
    uint16_t timeZone() const override
    {
        return bytes::le16(std::as_const(*image_).record(config::Section::SystemConfig),
                           config::system_info::kTimeZone);
    }
    void boardInfoChanged() override { image_->markChanged(config::Section::BoardInfo); }

private:
    config::ConfigImage* image_;
};

}  // namespace

// Both sizes are checked before anything is written, so a false result leaves the record as it
// was. Bytes beyond kLength are ignored.
bool DecodeIdentityData(std::span<uint8_t> r, std::span<const uint8_t> payload)
{
    if (payload.size() < bi::kLength || r.size() < bi::kLength)
        return false;
    std::copy_n(payload.begin(), bi::kLength, r.begin());
    // Each number is read from the payload and written over its copy in the record, so the wire
    // bytes 00 00 12 34 end up as 34 12 00 00.
    for (size_t off : kWire32)
        bytes::setLe32(r, off, bytes::be32(payload, off));
    // The model code has 16 bits, so it cannot go through the 32-bit table.
    bytes::setLe16(r, bi::kModelCode, bytes::be16(payload, bi::kModelCode));
    return true;
}

ShortIdentity DecodeShortIdentity(std::span<const uint8_t> p)
{
    ShortIdentity id;
    if (p.size() < identity::kShortLength)
        return id;
    id.application = bytes::be16(p, 0);
    id.dsp = bytes::be16(p, 4);
    id.flags = bytes::be16(p, 6);
    id.uniqueId = bytes::be32(p, 8);
    const uint32_t version = versionOf(id.application);
    // A version outside the accepted range discredits the whole reply. ReadIdentity recognises a
    // usable one by its non-zero application word.
    if (version < identity::kShortVersionLow || version > identity::kShortVersionHigh)
        return ShortIdentity{};
    // An implausible identifier is only zeroed, since the versions and flags can still be used
    // without it.
    if (id.uniqueId < identity::kUniqueIdLow || id.uniqueId > identity::kUniqueIdHigh)
        id.uniqueId = 0;
    return id;
}

void BoardInfoFromShortIdentity(std::span<uint8_t> r, const ShortIdentity& id)
{
    // Fields the short reply does not carry, such as the clock and the model code, stay zero.
    std::fill(r.begin(), r.end(), uint8_t(0));
    const uint32_t application = versionOf(id.application);
    bytes::setLe32(r, bi::kApplicationVersion, application);
    if (application >= identity::kShortVersionLow) {
        // The short reply has no boot loader or location table version, so fixed values for older
        // units are filled in.
        bytes::setLe32(r, bi::kBootLoaderVersion, identity::kOlderBootLoaderVersion);
        bytes::setLe32(r, bi::kLocationTableVersion, identity::kOlderLocationTableVersion);
    }
    bytes::setLe32(r, bi::kDspVersion, versionOf(id.dsp));
    bytes::setLe32(r, bi::kUniqueId, id.uniqueId);
    // Each flag chooses between two values, so this form can report a network board or none, but
    // no telephone board.
    r[bi::kUnitType] = (id.flags & identity::kFlagEncoder) ? bi::kTempestaEncoderDecoder : bi::kTempestaDecoder;
    r[bi::kExpansionBoard] = (id.flags & identity::kFlagNetworkBoard) ? bi::kNetworkBoard : bi::kNoExpansion;
}

QString ManualModeLabel(std::span<const uint8_t> r)
{
    // Only the value 1 means manual; other values read as automatic.
    return r[bi::kManualMode] == 1 ? QStringLiteral("Manual Mode") : QStringLiteral("Automatic Mode");
}

QString UnitTypeLabel(std::span<const uint8_t> r)
{
    return bi::decoderOnly(r) ? QStringLiteral("Decoder Only") : QStringLiteral("Full Encoder/Decoder");
}

QString ModelName(std::span<const uint8_t> r)
{
    // The model code decides if it is a known one. Otherwise the unit type does: 2 and 3 share a
    // name, 4 and 5 share another, and the rest get the default.
    switch (bytes::le16(r, bi::kModelCode)) {
    case bi::kModelTempesta:
        return QStringLiteral("Tempesta");
    case bi::kModelAurorine:
        return QStringLiteral("Aurorine");
    case bi::kModelNimbix:
        return QStringLiteral("Nimbix");
    default:
        break;
    }
    switch (r[bi::kUnitType]) {
    case 2:
    case 3:
        return QStringLiteral("Nimbix");
    case 4:
    case 5:
        return QStringLiteral("Tempesta");
    default:
        return QStringLiteral("Aurorine");
    }
}

// The number of lines varies with the board: four without an expansion board, five with a network
// board because of its address line, and three for an unknown board code, which gets no line.
QStringList IdentityText(std::span<const uint8_t> r)
{
    QStringList lines;
    lines << ModelName(r) + QStringLiteral(" Version ") + qs(text::versionText(applicationVersion(r))) +
                 QStringLiteral(", Unique Identifier = ") + qs(text::hex(bytes::le32(r, bi::kUniqueId), 8));
    lines << QString();
    const QString networkVersion = qs(text::versionText(bytes::le32(r, bi::kNetworkBoardVersion)));
    switch (r[bi::kExpansionBoard]) {
    case bi::kNoExpansion:
        lines << QStringLiteral("Expansion Board Not Installed");
        break;
    case bi::kTelephoneBoard:
        lines << QStringLiteral("Expansion GaleNET Telephone/MODEM Board Installed");
        break;
    case bi::kNetworkBoard:
        lines << QStringLiteral("Linkbay Board Installed, Version ") + networkVersion;
        break;
    case bi::kNetworkBoardNoModem:
        lines << QStringLiteral("Linkbay Board (NO MODEM) Installed, Version ") + networkVersion;
        break;
    default:
        break;
    }
    if (r[bi::kExpansionBoard] == bi::kNetworkBoard || r[bi::kExpansionBoard] == bi::kNetworkBoardNoModem) {
        QStringList mac;
        for (size_t i = 0; i < bi::kMacBytes; ++i)
            mac << qs(text::hex(r[bi::kMacAddress + i], 2));
        // The IP address is not among the numbers DecodeIdentityData converts, so its bytes lie in
        // the record in reply order, unlike those of the port.
        lines << QStringLiteral("    IP Address ") + qs(text::ipv4ToText(bytes::le32(r, bi::kNetworkBoardIp))) +
                     QStringLiteral(", TCP Port ") + QString::number(bytes::le32(r, bi::kNetworkBoardTcpPort)) +
                     QStringLiteral(", MAC Address ") + mac.join(QLatin1Char(':'));
    }
    lines << QString();
    return lines;
}

bool ReadIdentity(DeviceLink& link, IdentityRecord& record, bool warnings)
{
    const std::span<uint8_t> r = record.boardInfo();
    const std::vector<uint8_t> before(r.begin(), r.end());
    std::fill(r.begin(), r.end(), uint8_t(0));
    r[bi::kUnitType] = bi::kTempestaEncoderDecoder;

    bool answered = false;
    const std::vector<uint8_t> data =
        link.Exchange(link.BuildCommand(cmd::kQueryIdentity), identity::kQueryExtraAttempts, identity::kQueryMs, 1);
    if (DecodeIdentityData(r, data))
        answered = true;
    else if (!data.empty())
        qCDebug(lcLink) << "identity reply of" << data.size() << "bytes taken as no reply";

    if (applicationVersion(r) < identity::kFullIdentityFrom) {
        const std::vector<uint8_t> brief = link.Exchange(link.BuildCommand(cmd::kQueryVersionSystem),
                                                         identity::kQueryExtraAttempts, identity::kQueryMs, 1);
        if (!brief.empty()) {
            const ShortIdentity id = DecodeShortIdentity(brief);
            if (id.application != 0) {
                answered = true;
                BoardInfoFromShortIdentity(r, id);
            }
            if (r[bi::kExpansionBoard] == bi::kNetworkBoard) {
                const std::vector<uint8_t> version = link.Exchange(
                    BuildPacket(cmd::kNetQueryVersion, {}, 0, 0), identity::kQueryExtraAttempts, identity::kQueryMs, 1);
                if (version.size() >= 4)
                    bytes::setLe32(r, bi::kNetworkBoardVersion, text::makeVersion(version[1], version[3]));
                // Units in the legacy form have no MAC query: the address stays zero.
                if (link.packetForm()) {
                    const std::vector<uint8_t> mac =
                        link.Exchange(BuildPacket(cmd::kNetQueryIdentity, {}, 0, 0), identity::kQueryExtraAttempts,
                                      identity::kQueryMs, 1);
                    if (mac.size() >= bi::kMacBytes)
                        std::copy_n(mac.begin(), bi::kMacBytes, r.begin() + bi::kMacAddress);
                }
            }
        }
    }

    bi::sanitize(r);
    if (applicationVersion(r) >= identity::kFullIdentityFrom && !std::equal(r.begin(), r.end(), before.begin()))
        record.boardInfoChanged();

    link::OperatorHost& host = link.host();
    showLabels(host, r);
    // Without an answer the zero versions say nothing about the firmware: the
    // connect step reports the silence instead of advising an upgrade.
    if (answered && warnings && !host.startingUp()) {
        const uint32_t application = applicationVersion(r);
        if (application < identity::kSupportedFrom || application > identity::kSupportedTo)
            host.message(QStringLiteral("Tempesta Version Error"),
                         QStringLiteral("The Tempesta Firmware Version is Incorrect.\n\nUpgrade the Tempesta to the "
                                        "Current Firmware Version by\nSelecting the \"Upgrade Firmware\" Button on "
                                        "the \"Utilities\" Tab\n-OR- Use the Correct Configuration Software for the "
                                        "Tempesta."),
                         Buttons::Ok, Icon::Warning);
        if (r[bi::kExpansionBoard] == bi::kNetworkBoard &&
            bytes::le32(r, bi::kNetworkBoardVersion) < identity::kNetworkBoardFrom)
            host.message(QStringLiteral("Linkbay Version Error"),
                         QStringLiteral("The Linkbay Firmware Version is Incorrect.\n\nUpgrade the Linkbay to the "
                                        "Current Firmware Version by\nSelecting the \"Upgrade Firmware\" Button on "
                                        "the \"Utilities\" Tab\nand then selecting the \"Linkbay\" tab from the FLASH "
                                        "Utility."),
                         Buttons::Ok, Icon::Warning);
    }
    return answered;
}

bool ReadIdentity(DeviceLink& link, config::ConfigImage& image, bool warnings)
{
    ImageIdentity record(image);
    return ReadIdentity(link, record, warnings);
}

void AttachIdentity(DeviceLink& link, IdentityRecord& record)
{
    link.identityReader = [&link, &record](bool warnings) { return ReadIdentity(link, record, warnings); };
}

void AttachIdentity(DeviceLink& link, config::ConfigImage& image)
{
    link.identityReader = [&link, record = ImageIdentity(image)](bool warnings) mutable {
        return ReadIdentity(link, record, warnings);
    };
}

QStringList ShowIdentity(DeviceLink& link, IdentityRecord& record, bool atRest)
{
    const std::span<uint8_t> r = record.boardInfo();
    bi::sanitize(r);
    if (atRest)
        link.host().showIdentityLabels(QString(), QString());
    else
        showLabels(link.host(), r);
    return IdentityText(r);
}

std::vector<uint8_t> SetTimePayload(uint32_t seconds, uint16_t timeZone)
{
    // Bytes 0 to 3 hold the seconds and 4 to 5 the zone, both big-endian; 6 and 7 stay zero.
    // Seconds 0x01020304 with zone 5 give 01 02 03 04 00 05 00 00.
    std::vector<uint8_t> p(8, 0);
    bytes::setBe32(p, 0, seconds);
    bytes::setBe16(p, 4, timeZone);
    return p;
}

uint8_t EanTestEnableValue()
{
    const std::string v = text::trim(factory::value(identity::kEanEnableSetting, "1"));
    // At most three digits are accepted, which keeps the parsed number small. A setting of 12
    // gives 12 and 0 gives 0, while 300, 1x and an empty text fall back to 1.
    if (v.empty() || v.size() > 3 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    const uint32_t n = text::parseDec(v);
    return n > 255 ? 1 : uint8_t(n);
}

QStringList ShowIdentity(DeviceLink& link, config::ConfigImage& image, bool atRest)
{
    ImageIdentity record(image);
    return ShowIdentity(link, record, atRest);
}

bool SetTime(DeviceLink& link, IdentityRecord& record, const QString& password)
{
    SessionOperation op;
    op.failureTitle = QStringLiteral("Program Time Failed");
    op.fallbackMessage = QStringLiteral("An error occurred while trying to program the clock");
    const uint16_t zone = record.timeZone();
    return RunSession(link, password, op, [&](Session& s) {
               const uint32_t seconds = unit_time::DeviceSecondsFromUtc(clock::nowUtc());
               return !s.Send(cmd::kSetClock, SetTimePayload(seconds, zone)).empty();
           }) == SessionResult::Succeeded;
}

bool SetTime(DeviceLink& link, config::ConfigImage& image, const QString& password)
{
    ImageIdentity record(image);
    return SetTime(link, record, password);
}

std::optional<QString> CheckTime(DeviceLink& link, IdentityRecord& record)
{
    link.ConnectClick();
    if (!link.connected())
        return std::nullopt;
    link::OperatorHost& host = link.host();
    const bool pagesWere = host.pagesEnabled();
    host.setPagesEnabled(false);
    host.showWait(QString(), false);
    const bool answered = ReadIdentity(link, record, false);
    const int32_t status = link.lastStatus();
    if (link.kind() == LinkKind::Tcp)
        link.click_disconnect();
    host.hideWait();
    host.setPagesEnabled(pagesWere);
    // A clock that was never read is not the unit's time.
    if (!answered) {
        QString text = link.StatusMessage(status);
        if (text.isEmpty())
            text = QStringLiteral("The Encoder/Decoder did not report its time.");
        host.message(QStringLiteral("Check Time Failed"), text, Buttons::Ok, Icon::Error);
        return std::nullopt;
    }
    const std::span<const uint8_t> r = record.boardInfo();
    const QString text = QStringLiteral("Current Encoder/Decoder Time: ") +
                         unit_time::DeviceTimeToText(r[bi::kTimeZone], bytes::le32(r, bi::kClock));
    host.message(QString(), text, Buttons::Ok, Icon::Information);
    return text;
}

std::optional<QString> CheckTime(DeviceLink& link, config::ConfigImage& image)
{
    ImageIdentity record(image);
    return CheckTime(link, record);
}

bool SetMode(DeviceLink& link, IdentityRecord& record, const QString& password, bool manual)
{
    SessionOperation op;
    op.failureTitle = QStringLiteral("Set Auto/Manual Mode Failed");
    op.fallbackMessage = QStringLiteral("An error occurred while setting automatic/manual mode");
    const uint8_t m = manual ? 1 : 0;
    const uint8_t payload[] = {0, 0, 0, m};
    const bool ok = RunSession(link, password, op, [&](Session& s) {
                        return !s.Send(cmd::kSetMode, payload).empty();
                    }) == SessionResult::Succeeded;
    if (ok) {
        const std::span<uint8_t> r = record.boardInfo();
        r[bi::kManualMode] = m;
        showLabels(link.host(), r);
    }
    return ok;
}

bool SetMode(DeviceLink& link, config::ConfigImage& image, const QString& password, bool manual)
{
    ImageIdentity record(image);
    return SetMode(link, record, password, manual);
}

bool EnableEanTestMessage(DeviceLink& link, const QString& password)
{
    const auto answer = link.host().message(
        QStringLiteral("Show a Test Message for the next EAN"),
        QStringLiteral("This will Enable the EAN Test Message. The test message will be shown the next time an EAN "
                       "is\nprocessed. After the EAN test message is shown, this setting is automatically disabled so "
                       "that\nnormal EAN text is shown for any EAN messages received after the test. This should only "
                       "be\nenabled immediately before a scheduled EAN test. If the Tempesta is rebooted the test "
                       "message\nwill be disabled. If you want to disable the EAN test message, simply reboot the "
                       "Tempesta.\nSelect the \"OK\" Button to Enable the EAN test message, or \"Cancel\" to exit this "
                       "operation."),
        Buttons::OkCancel, Icon::Question);
    if (answer != link::OperatorHost::Answer::Ok)
        return false;
    SessionOperation op;  // a plain message: no title of its own
    op.fallbackMessage = QStringLiteral("An error occurred while enabling the EAN test message");
    const uint8_t payload[] = {EanTestEnableValue()};
    return RunSession(link, password, op, [&](Session& s) {
               return !s.Send(cmd::kEnableEanTestMessage, payload).empty();
           }) == SessionResult::Succeeded;
}

}  // namespace tempesta::link
