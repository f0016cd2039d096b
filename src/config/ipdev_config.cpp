#include "config/ipdev_config.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/nic_config.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>

namespace tempesta::config::ip_switch {

using namespace record_fields;

namespace {

using bytes::field;

constexpr uint32_t kMaxPort = 65535;
// Recipient numbers: user numbers 500-999 and location numbers 1000-99999.
constexpr uint32_t kMinRecipient = 500;
constexpr uint32_t kMaxRecipient = 99999;
constexpr uint32_t kAllRecipients = 0;
// The unit's record head: each word's flag or count travels in its low byte.
constexpr size_t kUnitHeadBytes = 8;
constexpr size_t kUnitInUse = 3;
constexpr size_t kUnitDeviceCount = 7;

// Place 49 starts at 8 + 49 * 176 = 8632 and ends exactly at the record's 8808 bytes. p is not
// checked here.
std::span<uint8_t> slot(std::span<uint8_t> r, size_t p) { return field(r, kDevices + p * kDeviceBytes, kDeviceBytes); }
std::span<const uint8_t> slot(std::span<const uint8_t> r, size_t p)
{
    return field(r, kDevices + p * kDeviceBytes, kDeviceBytes);
}

bool usable(uint32_t address, uint32_t port)
{
    return address != 0 && address != kAllAddresses && port >= 1 && port <= kMaxPort;
}

void clear(std::span<uint8_t> e) { std::fill(e.begin(), e.end(), uint8_t(0)); }

// The entries the unit drives (the rest of the record is carried), one
// device by address.
constexpr SlotTable kDeviceTable{kMaxDevices,
                                 kDeviceBytes,
                                 [](auto r, size_t p) { return slot(r, p); },
                                 [](std::span<const uint8_t> e) { return bytes::le32(e, kAddress) != 0; },
                                 [](std::span<uint8_t> e) { clear(e); },
                                 [](std::span<const uint8_t> e) { return bytes::le32(e, kAddress); }};

// Values outside 500-99999 do not count and the counted ones move to the
// front; a first value of 0, or nothing counted, means all.
void sanitizeList(std::span<uint8_t> e)
{
    // Values 1000, 5, 600 become 1000, 600 with a count of 2, and the other 30 words turn 0. "All"
    // ends up as a single 0 with a count of 1, not 0.
    std::vector<uint32_t> kept;
    const bool all = bytes::le32(e, kList) == kAllRecipients;
    for (size_t i = 0; i < kListMax && !all; ++i)
        if (const uint32_t v = bytes::le32(e, kList + 4 * i); v >= kMinRecipient && v <= kMaxRecipient)
            kept.push_back(v);
    if (kept.empty())
        kept.push_back(kAllRecipients);
    for (size_t i = 0; i < kListMax; ++i)
        bytes::setLe32(e, kList + 4 * i, i < kept.size() ? kept[i] : 0);
    bytes::setLe32(e, kListCount, uint32_t(kept.size()));
}

void sanitizeDevice(std::span<uint8_t> e)
{
    // The early return matters: sanitizeList would otherwise write a count of 1 into an entry that
    // is meant to be free.
    if (!usable(bytes::le32(e, kAddress), bytes::le32(e, kPort))) {
        clear(e);
        return;
    }
    bytes::setLe32(e, kReserved, 0);
    normalizeShortString(e, kName, kNameField);
    sanitizeList(e);
}

void writeDevice(std::span<uint8_t> e, const Device& d)
{
    // Clearing first keeps list words of the previous device from staying behind a shorter new
    // list. An empty list gives a count of 0 here, which sanitizeList later turns into the single
    // 0.
    clear(e);
    bytes::setLe32(e, kAddress, d.address);
    bytes::setLe32(e, kPort, d.port);
    setShortString(e, kName, kNameField, d.name);
    const size_t n = std::min(d.list.size(), kListMax);
    for (size_t i = 0; i < n; ++i)
        bytes::setLe32(e, kList + 4 * i, d.list[i]);
    bytes::setLe32(e, kListCount, uint32_t(n));
}

}  // namespace

Device device(std::span<const uint8_t> r, size_t p)
{
    const auto e = slot(r, p);
    Device d;
    d.address = bytes::le32(e, kAddress);
    d.port = bytes::le32(e, kPort);
    d.name = shortString(e, kName, kNameField);
    // The stored count is capped because an entry that has not been sanitized may hold more than
    // 32, and the loop would then run past the entry's end.
    const size_t n = std::min<size_t>(bytes::le32(e, kListCount), kListMax);
    for (size_t i = 0; i < n; ++i)
        d.list.push_back(bytes::le32(e, kList + 4 * i));
    return d;
}

void setDevice(std::span<uint8_t> r, size_t p, const Device& d) { writeDevice(slot(r, p), d); }

bool deviceInUse(std::span<const uint8_t> r, size_t p) { return p < kMaxDevices && kDeviceTable.inUse(r, p); }

size_t devicesInUse(std::span<const uint8_t> r) { return kDeviceTable.inUseCount(r); }

void defaults(std::span<uint8_t> r) { std::fill(r.begin(), r.end(), uint8_t(0)); }

void sanitize(std::span<uint8_t> r)
{
    for (size_t p = 0; p < kMaxDevices; ++p)
        sanitizeDevice(slot(r, p));
    const size_t next = kDeviceTable.compact(r);
    bytes::setLe32(r, kDeviceCount, uint32_t(next));
    bytes::setLe32(r, kInUse, next > 0 ? 1 : 0);
}

void postReadHook(ConfigImage& image) { sanitize(image.record(Section::IpSwitchConfig)); }

int duplicate(std::span<const uint8_t> r, uint32_t address, int skip)
{
    return kDeviceTable.findDuplicate(r, address, skip);
}

int putDevice(std::span<uint8_t> r, const Device& d, int place)
{
    if (!usable(d.address, d.port) || place >= int(kMaxDevices) || place < -1)
        return -1;
    if (place < 0)
        place = kDeviceTable.choose(r, -1, d.address);
    if (place < 0)
        return -1;
    writeDevice(slot(r, size_t(place)), d);
    sanitize(r);
    return duplicate(r, d.address, -1);
}

bool removeDevice(std::span<uint8_t> r, int place)
{
    if (place < -1 || place >= int(kMaxDevices))
        return false;
    kDeviceTable.reset(r, place);
    sanitize(r);
    return true;
}

bool removeDeviceByAddress(std::span<uint8_t> r, uint32_t address)
{
    if (address == kAllAddresses)
        return removeDevice(r, -1);
    // The -1 for an unknown address must not reach removeDevice, where it would remove every
    // device.
    const int place = duplicate(r, address, -1);
    return place >= 0 && removeDevice(r, place);
}

QByteArray encode(std::span<const uint8_t> record, size_t start, size_t count)
{
    if (count < 1 || start + count > kDeviceSlots)
        return {};
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    const size_t head = start == 0 ? kUnitHeadBytes : 0;
    std::vector<uint8_t> body(head + count * kDeviceBytes, 0);
    const std::span<uint8_t> b(body);
    if (start == 0) {
        bytes::setBe32(b, kInUse, bytes::le32(r, kInUse));
        bytes::setBe32(b, kDeviceCount, bytes::le32(r, kDeviceCount));
    }
    for (size_t k = 0; k < count; ++k) {
        const auto e = slot(std::span<const uint8_t>(r), start + k);
        auto o = field(b, head + k * kDeviceBytes, kDeviceBytes);
        bytes::setBe32(o, kReserved, bytes::le32(e, kReserved));
        // The address keeps its four bytes as stored, while the other numbers turn big-endian:
        // port 9100 is stored as 8C 23 00 00 and sent as 00 00 23 8C.
        bytes::setLe32(o, kAddress, bytes::le32(e, kAddress));
        bytes::setBe32(o, kPort, bytes::le32(e, kPort));
        text::writePlainText(field(o, kName, kNameField), shortString(e, kName, kNameField));
        // The cap matters for entries 8-49, whose counts sanitize does not visit.
        const uint32_t n = std::min<uint32_t>(bytes::le32(e, kListCount), kListMax);
        bytes::setBe32(o, kListCount, n);
        for (size_t i = 0; i < kListMax; ++i)
            bytes::setBe32(o, kList + 4 * i, bytes::le32(e, kList + 4 * i));
    }
    // Offsets count from the start of the record, head included: start 8 with count 2 gives 8 + 8
    // * 176 = 1416 and a body of 352 bytes.
    const uint32_t offset = start == 0 ? 0 : uint32_t(kUnitHeadBytes + start * kDeviceBytes);
    return network_board::rangeHead(uint32_t(body.size()), offset) + toByteArray(body);
}

bool decode(std::span<uint8_t> r, size_t start, size_t count, const QByteArray& data)
{
    if (count < 1 || start + count > kDeviceSlots)
        return false;
    const size_t head = start == 0 ? kUnitHeadBytes : 0;
    // Checked before the first write. A longer reply is accepted and its tail ignored.
    if (size_t(data.size()) < head + count * kDeviceBytes)
        return false;
    const auto in = bytesOf(data);
    if (start == 0) {
        bytes::setLe32(r, kInUse, in[kUnitInUse]);
        bytes::setLe32(r, kDeviceCount, in[kUnitDeviceCount]);
    }
    for (size_t k = 0; k < count; ++k) {
        const auto x = field(in, head + k * kDeviceBytes, kDeviceBytes);
        auto e = slot(r, start + k);
        // Cleared before the address and port are tested, so a refused entry becomes free instead
        // of keeping its old device.
        clear(e);
        const uint32_t address = bytes::le32(x, kAddress);
        const uint32_t port = bytes::be32(x, kPort);
        if (!usable(address, port))
            continue;
        Device d;
        d.address = address;
        d.port = port;
        d.name = text::readPlainText(field(x, kName, kNameField));
        // The whole list is read; its count is recomputed from the values.
        for (size_t i = 0; i < kListMax; ++i)
            d.list.push_back(bytes::be32(x, kList + 4 * i));
        writeDevice(e, d);
    }
    sanitize(r);
    return true;
}

QJsonObject fields(std::span<const uint8_t> r)
{
    QJsonArray devices;
    for (size_t p = 0; p < kMaxDevices; ++p) {
        if (!deviceInUse(r, p))
            continue;
        const Device d = device(r, p);
        QJsonObject x;
        x["place"] = int(p);
        x["name"] = QString::fromStdString(d.name);
        x["ipAddress"] = QString::fromStdString(text::ipv4ToText(d.address));
        x["port"] = qint64(d.port);
        QJsonArray list;
        for (uint32_t v : d.list)
            list.append(qint64(v));
        x["recipients"] = list;
        devices.append(x);
    }
    QJsonObject o;
    // The head values are reported as stored, not recounted; they agree with the listed devices
    // once sanitize has run.
    o["inUse"] = bytes::le32(r, kInUse) != 0;
    o["deviceCount"] = qint64(bytes::le32(r, kDeviceCount));
    o["devices"] = devices;
    return o;
}

}  // namespace tempesta::config::ip_switch
