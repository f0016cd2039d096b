#include "config/legacy_dvs_config.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/county_config.h"
#include "config/dvs168_config.h"
#include "config/ipdev_config.h"
#include "config/nic_config.h"
#include "config/panorific_config.h"
#include "config/record_fields.h"
#include "config/scte18_config.h"
#include "config/snmp_config.h"
#include "config/user_config.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tempesta::config::legacy_recipients {

using namespace record_fields;

void convertRecipients(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side)
{
    dvs168::convertLegacy(image, file, dataVersion, side);
    scte18::convertLegacy(image, file, dataVersion, side);
    overlay::convertLegacy(image, file, dataVersion, side);
    snmp::defaults(image.record(Section::SnmpConfig));
    ip_switch::defaults(image.record(Section::IpSwitchConfig));
}

namespace {

// The first word is the low half: bytes 01 00 00 00 02 00 00 00 give bits 0 and 33. The high word
// is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t le64(std::span<const uint8_t> b, size_t off)
{
    return uint64_t(bytes::le32(b, off)) | (uint64_t(bytes::le32(b, off + 4)) << 32);
}

std::span<const uint8_t> oldDevice(std::span<const uint8_t> devices, size_t i)
{
    return devices.subspan(i * kDeviceBytes, kDeviceBytes);
}

// Walks the devices a selection names, from bit 0 upwards, skipping devices
// without an address; `make` returns false once its table is full.
void walk(std::span<const uint8_t> devices, uint64_t selection,
          const std::function<bool(std::span<const uint8_t> device)>& make)
{
    // Bit order decides table order, and a skipped device uses up no place: bits 0, 1 and 3 with
    // no address in device 1 give devices 0 and 3. Once make returns false, the remaining selected
    // devices are dropped.
    for (size_t bit = 0; bit < kDeviceCount; ++bit) {
        if (!(selection >> bit & 1))
            continue;
        const auto d = oldDevice(devices, bit);
        if (bytes::le32(d, kDeviceAddress) == 0)
            continue;
        if (!make(d))
            return;
    }
}

// The recipient list of an old device: the locations of the county rows it
// selects, then the user numbers of the user rows it selects.
std::vector<uint32_t> oldRecipients(std::span<const uint8_t> device, const LegacySideData& side)
{
    // Both loops share one limit, so locations that fill the list leave no room for user numbers.
    std::vector<uint32_t> out;
    const uint64_t locations = le64(device, kDeviceLocations);
    // kDeviceCount serves here as the width of the mask, 64 bits for 64 county rows.
    for (size_t row = 0; row < kDeviceCount && out.size() < recipients::kListValues; ++row) {
        if (!(locations >> row & 1))
            continue;
        // A row whose number is out of range is passed over and takes no space in the list.
        const uint32_t n = county_table::legacyRowLocation(side, row);
        if (n >= recipients::kLowestLocation && n <= recipients::kHighestNumber)
            out.push_back(n);
    }
    // With 24 user rows, bits 24-31 of this word are ignored.
    const uint32_t users = bytes::le32(device, kDeviceUsers);
    for (size_t row = 0; row < kUserRows && out.size() < recipients::kListValues; ++row) {
        if (!(users >> row & 1))
            continue;
        const uint32_t n = user_accounts::legacyRowUserNumber(side, row);
        if (n >= recipients::kLowestNumber && n <= recipients::kHighestUser)
            out.push_back(n);
    }
    return out;
}

std::string oldText(std::span<const uint8_t> msg, size_t offset, size_t max) { return shortString(msg, offset, max); }

// ---- DVS-168 servers -------------------------------------------------------------

bool makeServer(std::span<uint8_t> dvs, std::span<const uint8_t> msg, std::span<const uint8_t> device,
                bool textProtocol, const LegacySideData& side)
{
    // kEntryCount stands for "no free entry yet", and the loop ends at the first one found. walk
    // passes over devices with address 0, so an entry made here counts as taken in the next call.
    size_t place = dvs168::kEntryCount;
    for (size_t i = 0; i < dvs168::kEntryCount && place == dvs168::kEntryCount; ++i)
        if (bytes::le32(dvs168::entry(dvs, i), dvs168::kAddress) == 0)
            place = i;
    if (place == dvs168::kEntryCount)
        return false;
    const uint32_t address = bytes::le32(device, kDeviceAddress);
    const uint32_t port = bytes::le32(msg, kMsgPort);
    auto e = dvs168::entry(dvs, place);
    // Must come before the fields below, or it would overwrite them. What is not set afterwards
    // keeps its default, such as the kind when the duration option is off.
    dvs168::defaultEntry(e);
    bytes::setLe32(e, dvs168::kAddress, address);
    bytes::setLe32(e, dvs168::kPort, port);
    // Text protocol servers get a fixed kind and token and no login from the message. The others
    // use the device's own address as their token and carry the message's user name and password.
    if (textProtocol) {
        bytes::setLe32(e, dvs168::kKind, dvs168::kTextProtocol);
        bytes::setLe32(e, dvs168::kToken, dvs168::kTokenMin);
    } else {
        if (msg[kMsgOptions] & kOptEasDuration)
            bytes::setLe32(e, dvs168::kKind, dvs168::kUseEasDuration);
        bytes::setLe32(e, dvs168::kToken, address);
        setShortString(e, dvs168::kUserName, dvs168::kUserNameMax, oldText(msg, kMsgUserName, kMsgUserNameMax));
        setShortString(e, dvs168::kPassword, dvs168::kPasswordMax, oldText(msg, kMsgPassword, kMsgPasswordMax));
    }
    setShortString(e, dvs168::kDeviceName, dvs168::kDeviceNameMax, oldText(msg, kMsgName, kMsgNameMax));
    // One setList call writes the list and returns the count stored beside it, so the two come
    // from the same values.
    bytes::setLe32(e, dvs168::kListCount,
                   recipients::setList(e.subspan(dvs168::kList, recipients::kListBytes), oldRecipients(device, side)));
    return true;
}

// ---- SCTE-18 devices ----------------------------------------------------------------

void takeExceptions(std::span<uint8_t> e, std::span<const uint8_t> msg)
{
    // made is both the count and the next place. It grows when putException accepts an item, so a
    // refused one leaves no gap.
    size_t made = 0;
    for (size_t k = 0; k < kMsgExceptionItems && made < scte18::kMaxExceptions; ++k) {
        const auto item = msg.subspan(kMsgExceptions + k * kMsgExceptionBytes, kMsgExceptionBytes);
        // An all-zero item ends the list and later items are not read. An item that is merely
        // unusable, such as one of kind 2, is skipped and reading goes on.
        if (std::all_of(item.begin(), item.end(), [](uint8_t b) { return b == 0; }))
            break;
        // Bytes 01 00 00 00 05 00 02 00 read as kind 1 with values 5 and 2, an in-band exception.
        // Kind 0 needs a nonzero first value and drops the second.
        const auto kind = int32_t(bytes::le32(item, 0));
        const uint16_t v1 = bytes::le16(item, 4), v2 = bytes::le16(item, 6);
        if (kind == 0 && v1 != 0)
            made += scte18::putException(e, int(made), scte18::kOutOfBand, v1, 0) >= 0 ? 1 : 0;
        else if (kind == 1 && (v1 != 0 || v2 != 0))
            made += scte18::putException(e, int(made), scte18::kInBand, v1, v2) >= 0 ? 1 : 0;
    }
}

void takeVecima(std::span<uint8_t> e, std::span<const uint8_t> msg)
{
    // Both marks must match, else the slot and the descriptor count stay as they were. The id is
    // compared as the number 0x00425257, so its bytes in the file are 57 52 42 00.
    if (bytes::le32(msg, kMsgVecimaId) != kVecimaIdValue || msg[kMsgVecimaTag] != kVecimaTagValue)
        return;
    auto s = scte18::slot(e, 0);
    bytes::setLe16(s, scte18::kSlotKind, scte18::kVecima);
    bytes::setLe16(s, scte18::kSlotLength, scte18::kVecimaLength);
    bytes::setLe32(s, scte18::kVecimaGroup, bytes::le32(msg, kMsgVecimaAddresses));
    bytes::setLe32(s, scte18::kVecimaSource, bytes::le32(msg, kMsgVecimaAddresses + 4));
    bytes::setLe32(s, scte18::kVecimaMode, 0);
    bytes::setLe16(s, scte18::kVecimaPid, bytes::le16(msg, kMsgVecimaWords));
    bytes::setLe16(s, scte18::kVecimaUdpPort, bytes::le16(msg, kMsgVecimaWords + 2));
    bytes::setLe16(s, scte18::kVecimaGigePort, bytes::le16(msg, kMsgVecimaWords + 4));
    bytes::setLe16(s, scte18::kVecimaProgram, bytes::le16(msg, kMsgVecimaWords + 6));
    bytes::setLe16(e, scte18::kDescriptorCount, 1);
}

bool makeScte18(std::span<uint8_t> table, std::span<const uint8_t> msg, size_t recordNumber,
                std::span<const uint8_t> device, const LegacySideData& side)
{
    // Same search as in makeServer: the first entry without an address is taken, and a full table
    // returns false, which ends the walk for this message.
    size_t place = scte18::kEntryCount;
    for (size_t i = 0; i < scte18::kEntryCount && place == scte18::kEntryCount; ++i)
        if (bytes::le32(scte18::entry(table, i), scte18::kAddress) == 0)
            place = i;
    if (place == scte18::kEntryCount)
        return false;
    const uint32_t address = bytes::le32(device, kDeviceAddress);
    const auto port = uint16_t(bytes::le32(msg, kMsgPort));
    auto e = scte18::entry(table, place);
    // Also comes before takeExceptions and takeVecima, which add to the entry and would lose their
    // work if the defaults were applied later.
    scte18::defaultEntry(e);
    bytes::setLe32(e, scte18::kAddress, address);
    bytes::setLe16(e, scte18::kPort, port);
    bytes::setLe16(e, scte18::kPid, bytes::le16(msg, kMsgPid));
    bytes::setLe16(e, scte18::kMtu, bytes::le16(msg, kMsgMtu));
    bytes::setLe16(e, scte18::kDetailsSource, bytes::le16(msg, kMsgDetailsSource));
    bytes::setLe16(e, scte18::kMajorChannel, bytes::le16(msg, kMsgMajorChannel));
    bytes::setLe16(e, scte18::kMinorChannel, bytes::le16(msg, kMsgMinorChannel));
    bytes::setLe16(e, scte18::kAudioSource, bytes::le16(msg, kMsgAudioSource));
    const uint32_t type = bytes::le32(msg, kMsgType);
    // Both TCP table types end in the last branch, as convertOldest passes no types here but these
    // two, UDP and DOCSIS.
    const uint8_t transport = type == kScte18Udp      ? scte18::kUdpMpeg
                              : type == kScte18Docsis ? scte18::kDocsisGateway
                                                      : scte18::kTcpRawTable;
    e[scte18::kTransport] = transport;
    const uint8_t options = msg[kMsgOptions];
    // A raw TCP table keeps its default repeat rate even when the repeat option is set.
    if ((options & kOptRepeat) && transport != scte18::kTcpRawTable)
        e[scte18::kRepeatRate] = kRepeatSeconds;
    e[scte18::kDiscontinuity] = (options & kOptDiscontinuity) ? 1 : 0;
    e[scte18::kSendTwice] = (options & kOptSendTwice) ? 1 : 0;
    // The sense flips here and in the next line: a set old bit clears the exclude flag. Options
    // 0x0A, with bits 1 and 3 set, store 0 in both flags; options 0 store 1 in both.
    e[scte18::kExcludeStartTime] = (options & kOptStartTime) ? 0 : 1;
    e[scte18::kExcludeCrawlText] = (options & kOptCrawlText) ? 0 : 1;
    e[scte18::kDurationFromAudio] = (options & kOptDurationFromAudio) ? 1 : 0;
    // The index of the old message, 0-7, so the devices made from one message share a group
    // number.
    e[scte18::kGroup] = uint8_t(recordNumber);
    e[scte18::kListCount] =
        uint8_t(recipients::setList(e.subspan(scte18::kList, recipients::kListBytes), oldRecipients(device, side)));
    takeExceptions(e, msg);
    takeVecima(e, msg);
    setShortString(e, scte18::kName, scte18::kNameMax, oldText(msg, kMsgName, kMsgNameMax));
    return true;
}

// ---- SNMP and IP switches ---------------------------------------------------------

void convertSnmp(ConfigImage& image, std::span<const uint8_t> main, std::span<const uint8_t> devices)
{
    auto r = image.record(Section::SnmpConfig);
    // With SNMP off, the record keeps the defaults set by convertOldest but still passes through
    // snmp::sanitize.
    if (bytes::le32(main, kMainSnmpInUse) != 0) {
        // One word feeds two fields, and the trap kinds are masked but not shifted: 0x0F0F gives
        // permissions 0x03 and trap kinds 0x0F00. The servers share the same trap kinds.
        const uint32_t bits = bytes::le32(main, kMainSnmpBits);
        bytes::setLe32(r, snmp::kEnabled, 1);
        bytes::setLe32(r, snmp::kPermissions, bits & kSnmpPermissionBits);
        size_t made = 0;
        walk(devices, le64(main, kMainSnmpServers), [&](std::span<const uint8_t> d) {
            // Tested before the write, so the subspan below stays within the server table. made
            // grows per stored server, which keeps the table free of gaps.
            if (made >= snmp::kMaxServers)
                return false;
            const uint32_t address = bytes::le32(d, kDeviceAddress);
            auto s = r.subspan(snmp::kServers + made * snmp::kServerBytes, snmp::kServerBytes);
            std::fill(s.begin(), s.end(), uint8_t(0));
            bytes::setLe32(s, snmp::kTrapKinds, bits & kSnmpTrapBits);
            bytes::setLe32(s, snmp::kAddress, address);
            bytes::setLe16(s, snmp::kPort, kSnmpTrapPort);
            ++made;
            return true;
        });
        bytes::setLe32(r, snmp::kServerCount, uint32_t(made));
    }
    snmp::sanitize(r);
}

void convertSwitches(ConfigImage& image, std::span<const uint8_t> main, std::span<const uint8_t> devices,
                     const LegacySideData& side)
{
    auto r = image.record(Section::IpSwitchConfig);
    if (bytes::le32(main, kMainSwitchesInUse) == 0)
        return;
    const uint32_t configured = bytes::le32(main, kMainSwitchPort);
    const uint32_t port = recipients::validPort(configured) ? configured : kDefaultSwitchPort;
    size_t made = 0;
    walk(devices, le64(main, kMainSwitches), [&](std::span<const uint8_t> d) {
        if (made >= ip_switch::kDeviceSlots)
            return false;
        const uint32_t address = bytes::le32(d, kDeviceAddress);
        auto e = r.subspan(ip_switch::kDevices + made * ip_switch::kDeviceBytes, ip_switch::kDeviceBytes);
        std::fill(e.begin(), e.end(), uint8_t(0));
        bytes::setLe32(e, ip_switch::kAddress, address);
        bytes::setLe32(e, ip_switch::kPort, port);
        setShortString(e, ip_switch::kName, ip_switch::kNameField, kSwitchNamePrefix + text::dec(uint32_t(made + 1)));
        bytes::setLe32(
            e, ip_switch::kListCount,
            recipients::setList(e.subspan(ip_switch::kList, recipients::kListBytes), oldRecipients(d, side)));
        ++made;
        return true;
    });
    bytes::setLe32(r, ip_switch::kDeviceCount, uint32_t(made));
    bytes::setLe32(r, ip_switch::kInUse, made > 0 ? 1 : 0);
}

}  // namespace

void convertOldest(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData& side)
{
    // The five records are reset before the file is read, so an early return below leaves defaults
    // and not remains of an earlier configuration.
    auto dvs = image.record(Section::Dvs168Config);
    auto sc = image.record(Section::Scte18Config);
    dvs168::defaults(dvs);
    scte18::defaults(sc);
    snmp::defaults(image.record(Section::SnmpConfig));
    ip_switch::defaults(image.record(Section::IpSwitchConfig));
    overlay::defaults(image.record(Section::OverlayConfig));

    std::vector<uint8_t> main(kMainBytes);
    if (!file.readEntry("LBAYMAIN", main))
        return;
    auto board = image.record(Section::NetworkBoardConfig);
    // Taken before the device and message tables are read, so the SNTP settings are kept even if
    // those are missing. The bytes are copied unchecked, hence the sanitize that follows.
    std::copy_n(main.begin() + kMainSntp, kMainSntpBytes, board.begin() + network_board::kSntp);
    network_board::sanitize(board);
    // The SNTP block of the old file carries a time zone of its own; the
    // board follows the unit's zone, as everywhere else.
    network_board::syncTimeZone(image);

    std::vector<uint8_t> devices(kDevicesBytes), messages(kMessagesBytes);
    // Without either table, SNMP and IP switches stay at their defaults too, even when the main
    // entry switches them on.
    if (!file.readEntry("DVS DEVS", devices) || !file.readEntry("MESSGDVS", messages))
        return;
    const std::span<const uint8_t> devs(devices);
    for (size_t r = 0; r < kMessageCount; ++r) {
        const auto msg = std::span<const uint8_t>(messages).subspan(r * kMessageBytes, kMessageBytes);
        // Read as signed, so a stored value of 0x80000000 or more also falls below 1 and the
        // message is skipped.
        const auto port = int32_t(bytes::le32(msg, kMsgPort));
        const uint64_t selection = le64(msg, kMsgDevices);
        if (port < 1 || oldText(msg, kMsgName, kMsgNameMax).empty() || selection == 0)
            continue;
        // The messages share the two tables: a device selected by two messages gets an entry for
        // each while there is room, and earlier messages take their places first. An unlisted type
        // adds nothing.
        switch (bytes::le32(msg, kMsgType)) {
        case kEacEvertz:
        case kEacEvertzToo:
            walk(devs, selection, [&](auto d) { return makeServer(dvs, msg, d, false, side); });
            break;
        case kTextProtocol:
            walk(devs, selection, [&](auto d) { return makeServer(dvs, msg, d, true, side); });
            break;
        case kScte18Udp:
        case kScte18Docsis:
        case kScte18TcpTable:
        case kScte18TcpTableToo:
            walk(devs, selection, [&](auto d) { return makeScte18(sc, msg, r, d, side); });
            break;
        default:
            break;
        }
    }
    // A made entry with a port the record cannot hold becomes a default entry;
    // the rest close up behind it.
    dvs168::sanitize(dvs);
    dvs168::compact(dvs);
    scte18::sanitize(sc);
    scte18::compact(sc);

    // These two take their selections from the main entry, so they are converted even when no
    // message is in use.
    convertSnmp(image, main, devs);
    convertSwitches(image, main, devs, side);
}

}  // namespace tempesta::config::legacy_recipients
