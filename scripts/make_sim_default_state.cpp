// One-off generator of the simulated unit's demo configuration:
// sim/data/default_current.json and sim/data/default_older.json, in the
// format of tempesta-sim's --state-file.
//
// It fills the tool's own section records and encodes them with the tool's
// encoders, so the demo state is data the tool is known to read back; the
// older firmware's query replies are laid out by hand (the tool only decodes
// those). The simulated unit must not depend on the tool's section modules,
// so this is a target of its own that only an explicit request builds
// (make_sim_default_state, excluded from "all"); build and run it from the
// repository root after changing a section module or the demo content:
//
//   cmake --build build --target make_sim_default_state
//   build/make_sim_default_state sim/data
//
// then rebuild tempesta-sim, which compiles the two files in.
#include "alerts/eas_events.h"
#include "common/bytes.h"
#include "config/audio_config.h"
#include "config/county_config.h"
#include "config/device_config.h"
#include "config/dvs168_config.h"
#include "config/eas_config.h"
#include "config/ipdev_config.h"
#include "config/nic_config.h"
#include "config/panorific_config.h"
#include "config/record_fields.h"
#include "config/scte18_config.h"
#include "config/snmp_config.h"
#include "config/system_config.h"
#include "config/user_config.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

using namespace tempesta;
using namespace tempesta::config;
using record_fields::setShortString;

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the first octet in the lowest byte, so setLe32 stores the address in reading order: Ip(192,
// 168, 10, 1) is 0x010AA8C0 and lands as C0 A8 0A 01. The cast makes the last shift unsigned,
// since an octet of 128 or more would reach the sign bit of an int.
uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return a | b << 8 | c << 16 | uint32_t(d) << 24; }

// Keeps the encoder's output whole, for sections stored exactly as encoded.
Bytes Of(const QByteArray& q) { return Bytes(q.begin(), q.end()); }

// Drops the first eight bytes, the size of the head that Apply reads, and keeps the bare record.
// The input must be at least eight bytes long, or the range would start past its end.
Bytes Body(const QByteArray& withHead) { return Bytes(withHead.begin() + 8, withHead.end()); }

// Writes each page at the offset of its range head, as the board does.
Bytes Apply(const std::vector<QByteArray>& pages)
{
    Bytes copy;
    for (const QByteArray& page : pages) {
        const std::span<const uint8_t> p(reinterpret_cast<const uint8_t*>(page.data()), size_t(page.size()));
        // The head is two big-endian words, length then offset. The length counts only the bytes
        // after the head, so a page must hold at least 8 + length bytes for the copy below.
        const size_t length = bytes::be32(p, 0), offset = bytes::be32(p, 4);
        // A page at offset 0 starts the copy afresh, so it has to come first in the list; pages
        // placed before it would be lost.
        if (offset == 0)
            copy.clear();
        // Grows the copy as needed and fills gaps with zeros. Two pages of 64 bytes at offsets 0
        // and 64 give a copy of 128 bytes.
        if (copy.size() < offset + length)
            copy.resize(offset + length, 0);
        std::copy_n(p.begin() + 8, length, copy.begin() + ptrdiff_t(offset));
    }
    return copy;
}

QString Key(uint32_t id)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper();
}

QJsonObject Json(const std::map<uint32_t, Bytes>& m)
{
    QJsonObject o;
    for (const auto& [id, b] : m)
        o.insert(Key(id),
                 QString::fromLatin1(
                     QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())).toHex().toUpper()));
    return o;
}

bool Write(const QString& path, const char* generation, const std::map<uint32_t, Bytes>& stores,
           const std::map<uint32_t, Bytes>& older, const std::map<uint32_t, Bytes>& board)
{
    // Both generations get the same set of keys. A map that does not apply to a generation is
    // passed in empty and comes out as an empty object. Opening with WriteOnly truncates an
    // existing file, and the QFile destructor closes it.
    QJsonObject root;
    root.insert("generation", generation);
    root.insert("stores", Json(stores));
    root.insert("older", Json(older));
    root.insert("board", Json(board));
    root.insert("endMarkerPayload", "");
    root.insert("counters", QJsonObject{{"endMarker", 0}, {"scte18Close", 0}, {"flashStore", 0}, {"userDefaults", 0}});
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return true;
}

std::map<uint32_t, Bytes> CurrentSections()
{
    std::map<uint32_t, Bytes> s;

    Bytes system(system_info::kLength);
    system_info::defaults(system);
    setShortString(system, system_info::kUnitNumber, system_info::kUnitNumberMax, "1");
    setShortString(system, system_info::kStationId, system_info::kStationIdMax, "WXYZ FM");
    setShortString(system, system_info::kLocalArea, system_info::kLocalAreaMax, "Central Indiana");
    setShortString(system, system_info::kSiteName, system_info::kSiteNameMax, "Demo Unit");
    system[system_info::kAutomaticRwt] = system_info::kRwtCountyOfLicense;
    system[system_info::kRwtEarliestDay] = 2;
    system[system_info::kRwtLatestDay] = 6;
    system[system_info::kRwtEarliestHour] = 9;
    system[system_info::kRwtLatestHour] = 17;
    s[0x0005000D] = Of(system_info::encode(system));

    Bytes audio(audio_info::kLength);
    audio_info::defaults(audio);
    const size_t r1 = audio_info::kReceivers;
    audio[r1 + audio_info::kReceiverBoard] = 2;
    audio[r1 + audio_info::kReceiverBand] = 1;  // FM
    audio[r1 + audio_info::kReceiverStation] = 40;
    const size_t r2 = r1 + audio_info::kReceiverBytes;
    audio[r2 + audio_info::kReceiverBoard] = 2;
    audio[r2 + audio_info::kReceiverBand] = 2;  // NOAA weather radio
    audio[r2 + audio_info::kReceiverStation] = 3;
    s[0x0005000C] = Of(audio_info::encode(audio));

    Bytes devices(device_info::kLength);
    device_info::defaults(devices);
    s[0x0005000E] = Of(device_info::encode(devices));

    Bytes station(station_messages::kLength);
    station_messages::defaults(station);
    station[station_messages::kMode] = station_messages::kCrawl;
    station_messages::setText(station, "You are watching WXYZ FM, Central Indiana");
    s[0x00050009] = Of(station_messages::encode(station));

    Bytes events(event_table::kLength);
    event_table::defaults(events);
    for (const char* code : {"TOR", "SVR", "FFW", "RWT", "RMT"}) {
        const int i = alerts::findEvent(code);
        if (i >= 0)
            event_table::entry(std::span<uint8_t>(events), size_t(i))[event_table::kFlags] |= event_table::kEnabled;
    }
    s[0x0005000F] = Of(event_table::encode(events));

    Bytes counties(county_table::kLength);
    county_table::defaults(counties);
    county_table::put(counties, 18097, county_table::kAllParts);
    county_table::put(counties, 18057, 0x0007);  // the northern parts
    county_table::put(counties, 18000, county_table::kAllParts);
    s[0x00050010] = Of(county_table::encode(counties));

    Bytes users(user_accounts::kLength);
    user_accounts::defaults(users);
    user_accounts::Account a;
    a.userNumber = 501;
    a.interfaces = user_accounts::kTelephone | user_accounts::kModem | user_accounts::kEthernet;
    a.permissions = user_accounts::kEasAlerts | user_accounts::kMessaging;
    a.priority = 15;
    a.pin = "2468";
    a.password = "operator1";
    a.name = "Night Operator";
    a.counties = {18097, 0, 0, 0};
    if (user_accounts::put(users, a) < 0)
        std::fprintf(stderr, "account refused: %s\n", a.name.c_str());
    a.userNumber = 502;
    a.interfaces = user_accounts::kTelephone;
    a.permissions = user_accounts::kEasAlerts;
    a.priority = 10;
    a.pin = "1357";
    a.password = "emergency";
    a.name = "County EMA";
    a.counties = {18057, 18097, 0, 0};
    if (user_accounts::put(users, a) < 0)
        std::fprintf(stderr, "account refused: %s\n", a.name.c_str());
    const QByteArray first = user_accounts::encode(users, 0, 16);
    const QByteArray second = user_accounts::encode(users, 16, 16);
    Bytes copy(first.begin() + 4, first.end());
    copy.insert(copy.end(), second.begin() + 4, second.end());
    s[0x00050011] = copy;
    return s;
}

// Builds the board's sections once for both generations. Encoders that yield one record behind an
// eight-byte head go through Body, paged ones through Apply, and the IP address section is kept
// whole through Of.
std::map<uint32_t, Bytes> Board()
{
    std::map<uint32_t, Bytes> b;

    Bytes nic(network_board::kLength);
    network_board::defaults(nic);
    std::span<uint8_t> v(nic);
    // Address, mask and gateway are repeated as raw octets in the older network settings of
    // Older(); keep the two alike.
    bytes::setLe32(v, network_board::kIpAddress, Ip(127, 0, 0, 1));
    bytes::setLe32(v, network_board::kSubnetMask, Ip(255, 0, 0, 0));
    bytes::setLe32(v, network_board::kGateway, Ip(127, 0, 0, 254));
    bytes::setLe32(v, network_board::kDns1, Ip(192, 168, 10, 1));
    bytes::setLe32(v, network_board::kDns2, Ip(192, 168, 10, 2));
    bytes::setLe32(v, network_board::kSntpEnabled, 1);
    bytes::setLe32(v, network_board::kNtpPrimary, Ip(192, 168, 10, 5));
    bytes::setLe32(v, network_board::kSntpInterval, 86400);
    b[0x000E0008] = Body(network_board::encodeNetwork(nic));
    b[0x000E0009] = Body(network_board::encodeCommunications(nic));
    b[0x000E000A] = Body(network_board::encodeSntp(nic, 1));
    b[0x000E0007] = Body(network_board::encodeDigitalAudio(nic));
    b[0x000D0002] = Of(network_board::encodeIpAddress(nic));

    Bytes snmp(snmp::kLength);
    snmp::defaults(snmp);
    bytes::setLe32(std::span<uint8_t>(snmp), snmp::kEnabled, 1);
    // Port 162 is the standard port for SNMP traps.
    snmp::putServer(snmp, Ip(192, 168, 10, 9), 162, 0x2700);
    b[0x000E0004] = Body(snmp::encode(snmp));

    Bytes overlay(overlay::kLength);
    overlay::defaults(overlay);
    const char* overlayNames[] = {"Studio A overlay", "Master control"};
    for (int i = 0; i < 2; ++i) {
        Bytes dev(overlay::kBlockBytes);
        overlay::defaultDevice(dev);
        bytes::setLe32(std::span<uint8_t>(dev), overlay::kAddress, Ip(192, 168, 10, uint8_t(21 + i)));
        setShortString(dev, overlay::kName, overlay::kNameMax, overlayNames[i]);
        overlay::put(overlay, dev);
    }
    b[0x000E000B] = Apply(overlay::encodePages(overlay));

    Bytes dvs(dvs168::kLength);
    dvs168::defaults(dvs);
    // Holds just the fields that differ between the demo servers; the rest of each entry comes
    // from defaultEntry.
    struct Server {
        uint32_t kind, address, port;
        const char *name, *user, *password;
    };
    const Server servers[] = {
        {0, Ip(192, 168, 10, 31), 4098, "Headend EAC 1", "eacuser", "eacpass1"},
        {0, Ip(192, 168, 10, 32), 4098, "Headend EAC 2", "eacuser", "eacpass2"},
        {dvs168::kDcmSplicer, Ip(192, 168, 10, 41), 80, "DCM splicer", "dcmadmin", "dcmpass"},
    };
    for (const Server& s : servers) {
        Bytes e(dvs168::kEntryBytes);
        dvs168::defaultEntry(e);
        std::span<uint8_t> ev(e);
        bytes::setLe32(ev, dvs168::kKind, s.kind);
        bytes::setLe32(ev, dvs168::kAddress, s.address);
        bytes::setLe32(ev, dvs168::kPort, s.port);
        // The token repeats the address, so it differs from server to server here.
        bytes::setLe32(ev, dvs168::kToken, s.address);
        setShortString(e, dvs168::kDeviceName, dvs168::kDeviceNameMax, s.name);
        setShortString(e, dvs168::kUserName, dvs168::kUserNameMax, s.user);
        setShortString(e, dvs168::kPassword, dvs168::kPasswordMax, s.password);
        dvs168::put(dvs, e);
    }
    // One record holds servers of different kinds, and each call encodes the pages for one kind.
    // All three stores are therefore filled from the same record, after the last server has been
    // put into it.
    b[0x000E0002] = Apply(dvs168::encodePages(dvs, dvs168::ServerKind::EacEvertz));
    b[0x000E0010] = Apply(dvs168::encodePages(dvs, dvs168::ServerKind::DcmSplicer));
    b[0x000E000F] = Apply(dvs168::encodePages(dvs, dvs168::ServerKind::TextProtocol));

    Bytes scte(scte18::kLength);
    scte18::defaults(scte);
    const char* scteNames[] = {"Hub 1 UDP", "Hub 2 TCP", "Set-top gateway"};
    for (int i = 0; i < 3; ++i) {
        Bytes e(scte18::kEntryBytes);
        scte18::defaultEntry(e);
        std::span<uint8_t> ev(e);
        bytes::setLe32(ev, scte18::kAddress, Ip(192, 168, 10, uint8_t(51 + i)));
        // The transport is simply the loop index, 0 to 2, so the order of scteNames matters:
        // moving a name gives it another transport as well as another address.
        e[scte18::kTransport] = uint8_t(i);
        setShortString(e, scte18::kName, 31, scteNames[i]);
        scte18::put(scte, e);
    }
    b[0x000E000D] = Apply(scte18::encodePages(scte));

    Bytes ipsw(ip_switch::kLength);
    ip_switch::defaults(ipsw);
    // A single page goes through Apply as a list of one, so its head decides where the bytes go
    // and how many are kept.
    b[0x000E0003] = Apply({ip_switch::encode(ipsw, 0, 8)});
    return b;
}

// The older firmware's replies, laid out by hand.
std::map<uint32_t, Bytes> Older()
{
    std::map<uint32_t, Bytes> o;
    Bytes sys(20, 0);
    sys[6] = 1;           // unit number 1 (big-endian at 5-6)
    sys[16] = 1;          // time zone
    o[0x0005000B] = sys;  // SYSQRY|

    Bytes station(32, 0);
    const char id[] = "WXYZ FM ";
    std::copy_n("EAS", 3, station.begin() + 8);
    std::copy_n(id, 8, station.begin() + 12);
    station[27] = 1;          // automatic RWT with the county of license
    station[28] = 2;          // earliest day
    station[29] = 9;          // earliest hour
    station[30] = 6;          // latest day
    station[31] = 17;         // latest hour
    o[0x0005000A] = station;  // EFSKQRY|

    o[0x0005000C] = {15, 15, 9, 9, 28, 28, 48, 48, 13, 9, 24, 0, 0, 0, 0, 0, 0, 0};  // AUDIOQRY|
    o[0x0005000D] = {2, 1, 40, 4, 2, 2, 3, 4, 0, 0, 0, 4, 0, 0, 0, 4};               // AXPQRY|
    o[0x0005000F] = {1, 0, 3, 2, 1};                                                 // CGRECQRY|
    o[0x00050011] = {0, 0, 120, 5, 0, 2, 0, 0, 0, 0};                                // GNETQRY|

    Bytes events;
    for (size_t i = 0; i < alerts::kEventCount; ++i) {
        const alerts::EventRow& row = alerts::kEventTable[i];
        Bytes r(84, 0);
        std::copy(row.code.begin(), row.code.end(), r.begin());
        r[46] = i < 4 ? 3 : 2;
        r[51] = i < 2 ? 1 : 15;
        r[55] = row.defaults[3];
        events.insert(events.end(), r.begin(), r.end());
    }
    o[0x00050008] = events;  // EVTQRY|

    Bytes counties;
    const std::pair<uint32_t, uint16_t> list[] = {{18097, 0x1FF}, {18057, 0x007}, {18000, 0x1FF}};
    for (size_t i = 0; i < 3; ++i) {
        Bytes r(96, 0);
        const size_t at = i == 0 ? 7 : 0;
        bytes::setBe32(std::span<uint8_t>(r), at, list[i].first);
        bytes::setBe16(std::span<uint8_t>(r), at + 8, list[i].second);
        counties.insert(counties.end(), r.begin(), r.end());
    }
    o[0x00050009] = counties;  // SCOQRY|

    Bytes users;
    const std::tuple<const char*, uint32_t, const char*> accounts[] = {
        {"2468", 18097, "Night Operator"}, {"1357", 18057, "County EMA"}, {"9753", 18000, "State Police"}};
    for (const auto& [pin, county, name] : accounts) {
        Bytes r(72, 0);
        std::copy_n(pin, 4, r.begin());
        bytes::setBe32(std::span<uint8_t>(r), 8, county);
        std::copy_n(name, std::strlen(name), r.begin() + 40);
        users.insert(users.end(), r.begin(), r.end());
    }
    o[0x00050013] = users;  // TUSERQRY|

    Bytes net(32, 0);
    const uint8_t ip[] = {127, 0, 0, 1}, mask[] = {255, 0, 0, 0}, gw[] = {127, 0, 0, 254};
    std::copy_n(ip, 4, net.begin());
    bytes::setBe16(std::span<uint8_t>(net), 6, 59911);
    std::copy_n(mask, 4, net.begin() + 8);
    std::copy_n(gw, 4, net.begin() + 12);
    net[24] = 127;
    net[25] = 32;
    o[0x000E0004] = net;  // older network settings
    return o;
}

}  // namespace

// Returns 2 for a wrong call, 1 when a file cannot be opened and 0 otherwise. The output folder
// must already exist, since opening a file does not create it. If the first file fails, the second
// is not tried.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sim_default_state OUTPUT_DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const auto board = Board();
    if (!Write(dir + "/default_current.json", "current", CurrentSections(), {}, board) ||
        !Write(dir + "/default_older.json", "older", {}, Older(), board)) {
        std::fprintf(stderr, "cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
