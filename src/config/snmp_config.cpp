#include "config/snmp_config.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/nic_config.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace tempesta::config::snmp {

using namespace record_fields;

namespace {

using bytes::field;

constexpr size_t kPadBytes = 2;
constexpr size_t kUnitEnabled = 3;  // the flag travels as one byte of its word

// Entry `place` starts at 16 + 12 * place; place 7 covers bytes 100 to 111 and so ends exactly
// with the 112-byte record. The place is not checked here, so callers keep it below kMaxServers.
std::span<uint8_t> slot(std::span<uint8_t> r, size_t place)
{
    return field(r, kServers + place * kServerBytes, kServerBytes);
}
std::span<const uint8_t> slot(std::span<const uint8_t> r, size_t place)
{
    return field(r, kServers + place * kServerBytes, kServerBytes);
}

bool usable(uint32_t address, uint16_t port) { return address != 0 && address != kAllAddresses && port != 0; }

void writeServer(std::span<uint8_t> e, const TrapServer& s)
{
    bytes::setLe32(e, kTrapKinds, s.trapKinds);
    bytes::setLe32(e, kAddress, s.address);
    bytes::setLe16(e, kPort, s.port);
    std::fill_n(e.begin() + kPad, kPadBytes, uint8_t(0));
}

// The trap servers, one by address and port.
constexpr SlotTable kServerTable{kMaxServers,
                                 kServerBytes,
                                 [](auto r, size_t place) { return slot(r, place); },
                                 [](std::span<const uint8_t> e) { return bytes::le32(e, kAddress) != 0; },
                                 [](std::span<uint8_t> e) { writeServer(e, TrapServer{}); },
                                 [](std::span<const uint8_t> e) {
                                     return std::pair{bytes::le32(e, kAddress), bytes::le16(e, kPort)};
                                 }};

}  // namespace

void setServer(std::span<uint8_t> r, size_t place, const TrapServer& s) { writeServer(slot(r, place), s); }

TrapServer server(std::span<const uint8_t> r, size_t place)
{
    const auto e = slot(r, place);
    return {bytes::le32(e, kTrapKinds), bytes::le32(e, kAddress), bytes::le16(e, kPort)};
}

bool serverInUse(std::span<const uint8_t> r, size_t place)
{
    return place < kMaxServers && kServerTable.inUse(r, place);
}

size_t serversInUse(std::span<const uint8_t> r) { return kServerTable.inUseCount(r); }

// A free entry is not all zero: it carries trap kinds 0x2700 and port 162, and its address 0 is
// what marks it as free.
void defaultServer(std::span<uint8_t> r, size_t place) { setServer(r, place, TrapServer{}); }

void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    kServerTable.reset(r, -1);
}

void sanitize(std::span<uint8_t> r)
{
    if (bytes::le32(r, kEnabled) != 0)
        bytes::setLe32(r, kEnabled, 1);
    bytes::setLe32(r, kPermissions, bytes::le32(r, kPermissions) & ~kClearedPermissions);
    for (size_t p = 0; p < kMaxServers; ++p) {
        TrapServer s = server(r, p);
        s.trapKinds &= kTrapKindMask;
        setServer(r, p, usable(s.address, s.port) ? s : TrapServer{});
    }
    bytes::setLe32(r, kServerCount, uint32_t(kServerTable.compact(r)));
}

int duplicate(std::span<const uint8_t> r, uint32_t address, uint16_t port, int skip)
{
    return kServerTable.findDuplicate(r, {address, port}, skip);
}

int putServer(std::span<uint8_t> r, uint32_t address, uint16_t port, uint32_t trapKinds, int place)
{
    if (!usable(address, port) || place >= int(kMaxServers) || place < -1)
        return -1;
    if (place < 0)
        place = kServerTable.choose(r, -1, {address, port});
    if (place < 0)
        return -1;
    setServer(r, size_t(place), {trapKinds, address, port});
    sanitize(r);
    return duplicate(r, address, port, -1);
}

bool removeServer(std::span<uint8_t> r, size_t place)
{
    if (place >= kMaxServers)
        return false;
    defaultServer(r, place);
    // Closes the gap: servers behind the removed one move down a place, so a loop that removes by
    // place must not count on the old numbers.
    sanitize(r);
    return true;
}

bool removeServer(std::span<uint8_t> r, uint32_t address, uint16_t port)
{
    if (address == kAllAddresses) {
        kServerTable.reset(r, -1);
        sanitize(r);
        return true;
    }
    const int place = duplicate(r, address, port, -1);
    return place >= 0 && removeServer(r, size_t(place));
}

QByteArray encode(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    std::vector<uint8_t> body(kLength, 0);
    const std::span<uint8_t> b(body);
    // Byte 3 is the low byte of a big-endian word at offset 0, so "on" travels as 00 00 00 01.
    // sanitize has reduced the flag to 0 or 1, so the cast loses nothing.
    b[kUnitEnabled] = uint8_t(bytes::le32(r, kEnabled));
    bytes::setBe32(b, kPermissions, bytes::le32(r, kPermissions));
    bytes::setBe32(b, kServerCount, bytes::le32(r, kServerCount));
    for (size_t p = 0; p < kMaxServers; ++p) {
        const TrapServer s = server(r, p);
        auto e = field(b, kServers + p * kServerBytes, kServerBytes);
        bytes::setBe32(e, kTrapKinds, s.trapKinds);
        // Little-endian on purpose, unlike its neighbours: the record is read the same way, so the
        // four address bytes keep their order. A swap would reverse the dotted address.
        bytes::setLe32(e, kAddress, s.address);
        bytes::setBe16(e, kPort, s.port);
    }
    return network_board::rangeHead(uint32_t(kLength), 0) + toByteArray(body);
}

bool decode(std::span<uint8_t> r, const QByteArray& data)
{
    if (size_t(data.size()) < kLength)
        return false;
    const auto in = bytesOf(data);
    // Entries beyond the reply's count are not written below, so they must hold the default entry
    // and not a server from before.
    defaults(r);
    bytes::setLe32(r, kEnabled, in[kUnitEnabled]);
    bytes::setLe32(r, kReserved4, bytes::be32(in, kReserved4));
    bytes::setLe32(r, kPermissions, bytes::be32(in, kPermissions));
    // The count comes from the reply; limiting it keeps the loop inside the eight entries, so a
    // count of 20 reads 8.
    const size_t count = std::min<size_t>(bytes::be32(in, kServerCount), kMaxServers);
    for (size_t p = 0; p < count; ++p) {
        const auto e = field(in, kServers + p * kServerBytes, kServerBytes);
        setServer(r, p, {bytes::be32(e, kTrapKinds), bytes::le32(e, kAddress), bytes::be16(e, kPort)});
    }
    // Recounts as well: a reply that announces three servers, one of them with address 0, ends
    // with a count of 2.
    sanitize(r);
    return true;
}

QJsonObject fields(std::span<const uint8_t> r)
{
    const uint32_t permissions = bytes::le32(r, kPermissions);
    QJsonArray servers;
    for (size_t p = 0; p < kMaxServers; ++p) {
        if (!serverInUse(r, p))
            continue;
        const TrapServer s = server(r, p);
        QJsonObject x;
        x["ipAddress"] = QString::fromStdString(text::ipv4ToText(s.address));
        x["port"] = s.port;
        // qint64 holds the full range of a u32, so a set top bit does not show as a negative
        // number.
        x["trapKinds"] = qint64(s.trapKinds);
        // The default 0x2700 has bits 8, 9, 10 and 13 set, which shows heartbeat, status and eas
        // as true, logs and alertReady as false.
        x["heartbeat"] = (s.trapKinds & kHeartbeatTraps) != 0;
        x["status"] = (s.trapKinds & kStatusTraps) != 0;
        x["eas"] = (s.trapKinds & kEasTraps) != 0;
        x["logs"] = (s.trapKinds & kLogTraps) != 0;
        x["alertReady"] = (s.trapKinds & kAlertReadyTraps) != 0;
        servers.append(x);
    }
    QJsonObject o;
    o["enabled"] = bytes::le32(r, kEnabled) != 0;
    o["permissions"] = qint64(permissions);
    o["configurationViaSnmp"] = (permissions & kConfigurationViaSnmp) != 0;
    o["systemControlAndTests"] = (permissions & kSystemControl) != 0;
    o["alertsMayBeAborted"] = (permissions & kMayAbortAlerts) != 0;
    o["alertsMayBeEncoded"] = (permissions & kMayEncodeAlerts) != 0;
    // Taken from the head and not from the list above, so the two can differ in a record that has
    // not been sanitized.
    o["serverCount"] = qint64(bytes::le32(r, kServerCount));
    o["servers"] = servers;
    return o;
}

}  // namespace tempesta::config::snmp
