// Writes the seed corpus: small valid inputs for every fuzz target, built
// with the tool's own encoders and the link tests' hand-written packets.
// Usage: fuzz-seeds OUTDIR   (writes OUTDIR/<target>/<name>)
// The tick counter is pinned so that the files come out the same each time.
#include "alerts/eas_fips.h"
#include "alerts/eas_header.h"
#include "common/bytes.h"
#include "common/clock.h"
#include "config/audio_config.h"
#include "config/config_file.h"
#include "config/county_config.h"
#include "config/device_config.h"
#include "config/dvs168_config.h"
#include "config/eas_config.h"
#include "config/ipdev_config.h"
#include "config/nic_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "config/snmp_config.h"
#include "config/system_config.h"
#include "config/user_config.h"
#include "eventlog/log_sink.h"
#include "eventlog/log_storage.h"
#include "eventlog/log_translator.h"
#include "firmware/boot_protocol.h"
#include "link/com_port_map.h"
#include "link/coms.h"
#include "link/link_vectors.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

using namespace tempesta;
using namespace tempesta::config;
using testsupport::Bytes;

namespace {

// Set once in main before the first seed function runs; put() reads it for each file, so calling
// put() earlier would write under "/<target>" at the root of the file system.
QString g_out;

// Truncates an existing file, so a second run into the same folder replaces seeds of the same name
// but leaves files it no longer writes. A failed open or a short write ends the program with
// status 1 instead of leaving a seed cut off unnoticed.
void put(const char* target, const QString& name, const QByteArray& data)
{
    const QString dir = g_out + "/" + target;
    // The result is not looked at here: a folder that can't be made shows up as the failed open
    // just below.
    QDir().mkpath(dir);
    QFile f(dir + "/" + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Copies the bytes, so the result may outlive the vector; callers pass temporaries.
QByteArray qb(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// Fills with zero bytes up to n and never cuts: input already n bytes or longer comes back as it
// was. A caller that needs an exact size must therefore pass no more than n bytes.
QByteArray padded(QByteArray b, qsizetype n)
{
    if (b.size() < n)
        b.append(n - b.size(), '\0');
    return b;
}

// ---- reply_parser ----------------------------------------------------------
void replyParserSeeds()
{
    using namespace linktest;
    using namespace tempesta::link;
    // Waits for 0x1234; chunks of 7 and 13 bytes; R1 then R2.
    put("reply_parser", "two_replies_seq1234", qb(Cat({{0x09, 0x12, 0x34, 6, 12}, kReplyR1, kReplyR2})));
    // Any sequence, one chunk size of 1: garbage, a bad tag, then R1 cut by noise.
    put("reply_parser", "noise_any_sequence",
        qb(Cat({{0x00, 0}, Ascii("xx\x9A\x45"), kReplyBadTag, kReplyOtherBytes45, Head(kReplyR2, 20), kReplyR1})));
    // A scrambled reply answering a command whose answer carries secrets.
    const std::vector<uint8_t> secret{'P', 'I', 'N', '1', '2', '3', '4', 0};
    // The sequence 0x8123 must match the 0x81, 0x23 among the choice bytes of the seed below,
    // which name the sequence to wait for.
    std::vector<uint8_t> scrambled = BuildReplyPacket(0x8123, 0, secret);
    // The position of the command in kCommandRegistry, not its id. It is worked out here so that
    // the seeds follow when the table is reordered; it must fit one byte, and a command no longer
    // in the table would give the table's length.
    const uint8_t tuser = uint8_t(std::find_if(std::begin(kCommandRegistry), std::end(kCommandRegistry),
                                               [](const CommandInfo& c) { return c.id == cmd::kQueryTUser; }) -
                                  std::begin(kCommandRegistry));
    put("reply_parser", "scrambled_secret_reply", qb(Cat({{0x1A, 0x81, 0x23, tuser, 3, 40}, scrambled})));
    // The legacy answer to the same command, as a trace would see it.
    put("reply_parser", "legacy_secret_answer",
        qb(Cat({{0x10, tuser, 4}, {legacy::kSoh}, Ascii("QTUSR0A1B2C3D"), {legacy::kAck}})));
    // Requests as the simulated unit reads them.
    put("reply_parser", "requests", qb(Cat({{0x01, 31, 255}, kRequestFiveBytes, kRequestHighKind, kRequestLogoff})));
    const std::vector<uint8_t> clock{0x12, 0x34, 0x56, 0x78};
    put("reply_parser", "alternate_kind",
        qb(Cat({{0x08, 0x00, 0x22}, BuildReplyPacket(0x0022, -6, clock, packet::kReplyKindAlternate)})));
}

// ---- legacy_answer ---------------------------------------------------------
void legacyAnswerSeeds()
{
    using namespace tempesta::link;
    // The literal is in pieces because a hex escape takes every hex digit after it: "\x01"
    // directly followed by "0A" would be read as one escape. The length is given by hand and must
    // follow the text: 1 + 12 + 1 = 14.
    put("legacy_answer", "data_then_ack",
        QByteArray("\x01"
                   "0A1B2C3D4E5F"
                   "\x06",
                   14));
    put("legacy_answer", "ack_only", QByteArray("\x06", 1));
    put("legacy_answer", "nak",
        QByteArray("\x01"
                   "00"
                   "\x15",
                   4));
    const std::vector<uint8_t> payload{0x00, 0x05, 0x00, 0x0B};
    // The answer starts with the very frame the tool would have sent, followed by the
    // acknowledgement, as on a line that echoes.
    auto frame = BuildLegacyFrame(cmd::kQuerySys, payload).bytes;
    frame.push_back(legacy::kAck);
    put("legacy_answer", "echoed_frame_ack", qb(frame));
    put("legacy_answer", "ack_first",
        QByteArray("\x06\x01"
                   "7F80"
                   "\x04",
                   7));
}

// ---- site_database ---------------------------------------------------------
QByteArray siteDatabase(const char* title, uint16_t version,
                        const std::vector<std::tuple<uint16_t, uint16_t, uint32_t, std::string, std::string>>& sites)
{
    // The head comes to the 48 bytes fuzz_site_database.cpp counts on only with a 34-character
    // title: 1 + 34 + 5 + 2 + 6. Each site then takes 2 + 2 + 4 + 64 + 24 + 32 = 128 bytes, a
    // short string being its length byte plus its full width.
    Bytes b;
    b.u8(34).text(title).fill(5).u16(version).fill(6);
    for (const auto& [number, port, ip, phone, name] : sites)
        b.u16(number).u16(port).u32(ip).fill(64).shortString(phone, 23).shortString(name, 31);
    return b.d;
}

void siteDatabaseSeeds()
{
    // The zero record at the end is needed: the reader takes one record fewer than fit, so these
    // 48 + 4 * 128 = 560 bytes yield three sites. Addresses are written with the first octet in
    // the low byte, so 0x0100007F is 127.0.0.1.
    put("site_database", "three_sites",
        siteDatabase("Tempesta SITE INFORMATION DATABASE", 2,
                     {{1, 59911, 0x0100007F, "5550001", "Primary"},
                      {7, 4000, 0x0A00000A, "5550007", "ab"},
                      {9, 4001, 0x0B00000A, "5550009", "Far.Site"},
                      {0, 0, 0, "", ""}}));
    put("site_database", "older_title_v4",
        siteDatabase("Aurorine SITE INFORMATION DATABASE", 4, {{1, 1, 1, "", "Primary"}, {0, 0, 0, "", ""}}));
}

// ---- config_file -----------------------------------------------------------
QByteArray legacyConfig(const std::string& ident, uint16_t minor, bool oldestLayout)
{
    // Entries are gathered first and written last, because the file's header carries their count.
    // Their order here is their order in the file.
    std::vector<std::pair<std::string, QByteArray>> e;
    Bytes main;
    // The version is stored twice, here and in the file header at the end; both take the same
    // minor, so 0x5A gives 6.90 in both places.
    main.u16(6).u16(minor).fill(265);
    e.push_back({"MAININFO", main.d});
    Bytes sys;
    sys.fill(10).u16(4321).fill(12).u16(5).u16(0xFF88).fill(29);
    e.push_back({"SYSTEMRC", sys.d});
    Bytes eas;
    eas.u8(1).fill(5).u8(12).u8(0x5A).shortString("WXR", 4).shortString("KXYZ", 14).u8(1).u8(2).u8(8).u8(6).u8(0x11);
    e.push_back({"EAS CNFG", padded(eas.d, 33)});
    // These 18 bytes and the 16 of EXPAUDIO are the same ones that sectionDecodeSeeds joins for
    // its "audio_older" reply; CHARGENR and "Gale NET" likewise return there as "device_older".
    e.push_back({"AUDIODAT", QByteArray::fromHex("0706141928293233"
                                                 "7777777777777777"
                                                 "0C11")});
    e.push_back({"EXPAUDIO", QByteArray::fromHex("02010504020203040100000001000004")});
    e.push_back({"CHARGENR", QByteArray::fromHex("0302010534")});
    e.push_back({"Gale NET", QByteArray::fromHex("01017F0A000300000100")});
    Bytes events;
    // Each code takes 98 bytes, a length byte and 97 of text. Four are filled in, and the padding
    // leaves the other 58 of the 62 entries zero.
    for (const char* code : {"EAN", "EAT", "RMT", "RWT"})
        events.shortString(code, 97);
    e.push_back({"EVENTSDB", padded(events.d, 62 * 98)});
    Bytes counties;
    counties.u32(1001).fill(4).u16(0x1FF).fill(88);
    counties.u32(6037).fill(4).u16(0x010).fill(85).u8(1).fill(1);
    e.push_back({"COUNTIES", padded(counties.d, 64 * 98)});
    Bytes users;
    // One account of 72 bytes: 4 + 1 + 3 + 4 + 28 + 32. The number 2468 sits above three low bits,
    // which stay zero, so the stored word is 19744.
    users.u32(2468u << 3).u8(1).fill(3).u32(18097).fill(28).shortString("Studio Desk", 31);
    e.push_back({"TELUSERS", padded(users.d, 24 * 72)});
    Bytes digital;
    digital.u32(0x281E140A).u16(0).u16(60010).u32(0x00FFFFFF).u32(0x011E140A).fill(8).u8(0x40).u8(0x10).fill(6);
    e.push_back({"DIGTLEAS", digital.d});
    // The two layouts differ in which entries exist, not only in their contents: the oldest has
    // "DVS DEVS" and "MESSGDVS", the later one has four other entries in their place. LBAYMAIN is
    // 436 bytes in both.
    if (oldestLayout) {
        Bytes board;
        // The fields before the last fill take 48 + 4 + 4 + 4 + 4 + 4 = 68 bytes, hence 436 - 68.
        // A field added here must be taken off that fill too.
        board.fill(48).u32(1).fill(4).u32(0x7B00000A).fill(4).u32(7200).fill(436 - 68);
        e.push_back({"LBAYMAIN", board.d});
        Bytes devs;
        devs.u32(0x0A00000A).fill(12).u32(1).fill(4).u32(0b101).fill(256 - 32);
        e.push_back({"DVS DEVS", padded(devs.d, 16384)});
        Bytes msgs;
        // One message device of 1024 bytes: 4 + 4 + 660 + 4 + 320 + 32. The padding to 8192 makes
        // room for eight.
        msgs.u32(0).u32(4098).fill(660).u32(1).fill(320).shortString("Evertz A", 31);
        e.push_back({"MESSGDVS", padded(msgs.d, 8192)});
    } else {
        e.push_back({"LBAYMAIN", QByteArray(436, '\0')});
        e.push_back({"DVS-168", QByteArray(int(dvs168::kLegacyBytes), '\0')});
        e.push_back({"PANR DSP", QByteArray(int(overlay::kLegacyDisplayBytes), '\0')});
        e.push_back({"PNR DEVS", QByteArray(int(overlay::kLegacyDevicesBytes), '\0')});
        e.push_back({"SCTE-18", QByteArray(int(scte18::kLegacyBytes), '\0')});
    }
    // Must come after the last push_back, since e.size() goes into the header; an entry added
    // later would be in the file but not in its count.
    Bytes f = testsupport::legacyHeader(ident, 6, minor, uint32_t(e.size()));
    for (const auto& [name, data] : e)
        testsupport::legacyEntry(f, name, data);
    return f.d;
}

void configFileSeeds()
{
    ConfigImage image;
    put("config_file", "defaults_current.cfg", buildConfigFile(image));
    // Only the shorter sections: the rest are missing and take their defaults.
    ContainerBytes part = ContainerBytes::create();
    for (const auto& sp : kSections) {
        if (sp.length > 9000)
            continue;
        // A copy, because scrambleForFile changes the bytes in place and the image is still read
        // for the sections after this one.
        std::vector<uint8_t> r(image.record(sp.id).begin(), image.record(sp.id).end());
        // Scrambling comes before appendBlock, so the block is built over the bytes as the file
        // holds them.
        scrambleForFile(sp.id, r);
        part.appendBlock(sp.tag1, sp.tag2, sp.versionWritten, r);
    }
    put("config_file", "short_sections_current.cfg", part.data());
    put("config_file", "legacy_oldest.cfg", legacyConfig("Tempesta MANAGEMENT SOFTWARE CONFIG", 0x50, true));
    put("config_file", "legacy_690.cfg", legacyConfig("Aurorine PC CONFIG DATABASE", 0x5A, false));
}

// ---- section_decode --------------------------------------------------------
// Decoder numbers as in fuzz_section_decode.cpp's table.
void decodeSeed(uint8_t decoder, uint8_t a, uint8_t b, uint16_t split, const QByteArray& reply, const char* name)
{
    // Five choice bytes go ahead of the reply, the split with its low byte first: a split of 20
    // becomes 14 00. The split is the length of the first part when an older unit gives its answer
    // in two.
    QByteArray in;
    in.append(char(decoder)).append(char(a)).append(char(b)).append(char(split & 0xFF)).append(char(split >> 8));
    // The decoder number leads the file name with two digits, so decoder 3 with "system_older"
    // becomes "03_system_older" and the files sort in table order.
    put("section_decode", QString("%1_%2").arg(decoder, 2, 10, QChar('0')).arg(name), in + reply);
}

void sectionDecodeSeeds()
{
    ConfigImage image;
    // Returns a view into image, not a copy; it holds only as long as image does, which here is
    // the whole function.
    auto rec = [&](Section s) { return std::span<const uint8_t>(image.record(s)); };
    // Versions 2.05, 1.16, 8.05 and 8.01 (big-endian words), identifier,
    // encoder/decoder with a network board, board 1.67 at 192.168.1.11.
    Bytes board;
    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end. The eight words are 2, 5, 1, 16, 8, 5, 8, 1, two to a version; further down, 00 00 EA
    // 07 is 59911.
    board.text(std::string("\0\x02\0\x05\0\x01\0\x10\0\x08\0\x05\0\x08\0\x01", 16))
        .text("\x12\x34\x56\x78\xA1\xB2\xC3\xD4")
        .u8(4)
        .u8(1)
        .u8(2)
        .u8(5)
        .fill(4)
        .text(std::string("\0\x01\0\x43\xC0\xA8\x01\x0B", 8))
        .fill(8)
        .text(std::string("\0\0\xEA\x07", 4))
        .fill(6)
        .text("CB");
    decodeSeed(0, 0, 0, 0, padded(board.d, 60), "identity");
    // Application 6.90, DSP 1.16, encoder with a network board, identifier 0x20000000.
    decodeSeed(1, 0, 0, 0,
               QByteArray::fromHex("065A0000011080012000"
                                   "0000"),
               "short_identity");
    decodeSeed(2, 0, 0, 0, system_info::encode(rec(Section::SystemConfig)), "system");
    // The first part is padded to exactly the split of 20 so that the second starts where the
    // decoder looks for it. 0x10E1 is 4321, the same number legacyConfig puts into SYSTEMRC.
    decodeSeed(3, 0, 0, 20, padded(QByteArray::fromHex("0000000010E1"), 20) + padded("WXR KABC TV1", 32),
               "system_older");
    decodeSeed(4, 0, 0, 0, audio_info::encode(rec(Section::AudioConfig)), "audio");
    decodeSeed(5, 0, 0, 18,
               QByteArray::fromHex("070614192829323377777777777777770C11") +
                   QByteArray::fromHex("02010504020203040100000001000004"),
               "audio_older");
    decodeSeed(6, 0, 0, 0, device_info::encode(rec(Section::DeviceConfig)), "device");
    decodeSeed(7, 0, 0, 5, QByteArray::fromHex("0302010534") + QByteArray::fromHex("01017F0A000300000100"),
               "device_older");
    decodeSeed(8, 0, 0, 0, station_messages::encode(rec(Section::StationMessages)), "station_messages");
    decodeSeed(9, 0, 0, 0, event_table::encode(rec(Section::EventTable)), "events");
    decodeSeed(10, 0, 0, 0, padded(QByteArray("EAN\0\0\0\x03", 7), 90), "event_older_entry");
    decodeSeed(11, 0, 0, 0, county_table::encode(rec(Section::CountyTable)), "counties");
    // Big-endian, unlike the file form: 0x000003E9 is county 1001 with the mask 0x1FF, the first
    // county of legacyConfig.
    decodeSeed(12, 1, 0, 0, padded(QByteArray::fromHex("000003E9000001FF"), 100), "county_older_entry");
    // The range asked of the encoder, two accounts from 0, must agree with the choice byte 2 and
    // with the padded size, 4 + 2 * 128 = 260 bytes.
    decodeSeed(13, 0, 2, 0, padded(user_accounts::encode(rec(Section::UserAccounts), 0, 2), 4 + 2 * 128), "users");
    // PIN digits, county 18097 (big-endian at 8), name at 40.
    decodeSeed(14, 1, 0, 0, padded(padded(QByteArray("4711\0\0\0\0\0\0\x46\xB1", 12), 40) + "Studio Desk", 80),
               "user_older");
    // The encoder's output has eight bytes in front that the decoder's input does not, so mid(8)
    // drops them. The same cut is made wherever it appears below; encodeIpAddress is used whole.
    decodeSeed(15, 0, 0, 0, network_board::encodeCommunications(rec(Section::NetworkBoardConfig)).mid(8),
               "board_communications");
    decodeSeed(16, 0, 0, 0, network_board::encodeNetwork(rec(Section::NetworkBoardConfig)).mid(8), "board_network");
    decodeSeed(17, 5, 0, 0, network_board::encodeSntp(rec(Section::NetworkBoardConfig), 5).mid(8), "board_sntp");
    decodeSeed(18, 0, 0, 0, network_board::encodeDigitalAudio(rec(Section::NetworkBoardConfig)).mid(8),
               "board_digital_audio");
    decodeSeed(19, 0, 0, 0, padded(network_board::encodeIpAddress(rec(Section::NetworkBoardConfig)), 32),
               "board_older");

    // One server of each kind in the list, read back one page at a time.
    std::vector<uint8_t> servers(rec(Section::Dvs168Config).begin(), rec(Section::Dvs168Config).end());
    for (auto [kindBits, port] :
         {std::pair<uint32_t, uint32_t>{0, 4098}, {dvs168::kDcmSplicer, 80}, {dvs168::kTextProtocol, 4670}}) {
        // defaultEntry goes first, as it fills in the entry; the kind, address and port are then
        // written over its values.
        std::vector<uint8_t> entry(dvs168::kEntryBytes);
        dvs168::defaultEntry(entry);
        bytes::setLe32(entry, dvs168::kKind, kindBits);
        bytes::setLe32(entry, dvs168::kAddress, 0x0A00000A + (port << 24));
        bytes::setLe32(entry, dvs168::kPort, port);
        dvs168::put(servers, entry);
    }
    for (auto kind :
         {dvs168::ServerKind::EacEvertz, dvs168::ServerKind::DcmSplicer, dvs168::ServerKind::TextProtocol}) {
        const auto pages = dvs168::encodePages(servers, kind);
        // A kind without pages gives an empty reply, which the padding below turns into zeros;
        // front() on an empty list would be undefined.
        const QByteArray reply = pages.empty() ? QByteArray() : pages.front().mid(8);
        // The choice byte carries the kind in its low two bits and the number of entries above
        // them, here 1 << 2 for one. The reply is padded to the size of that same range, entries 0
        // to 1.
        decodeSeed(20, uint8_t(int(kind) | 1 << 2), 0, 0,
                   padded(reply, qsizetype(recipients::rangeReplyBytes(dvs168::unitEntryBytes(kind), 0, 1))),
                   qPrintable(QString("dvs168_page_kind%1").arg(int(kind))));
    }
    const auto overlayPages = overlay::encodePages(rec(Section::OverlayConfig));
    decodeSeed(21, 1, 0, 0, padded(overlayPages.front().mid(8), 1200), "overlay_page");
    const auto scte18Pages = scte18::encodePages(rec(Section::Scte18Config));
    decodeSeed(22, 1, 0, 0, padded(scte18Pages.front().mid(8), 8 + 2 * scte18::kUnitBytes), "scte18_page");
    decodeSeed(23, 0, 0, 0, scte18::encodeDevice(scte18::entry(rec(Section::Scte18Config), 0)), "scte18_device");
    decodeSeed(24, 0, 0, 0, snmp::encode(rec(Section::SnmpConfig)).mid(8), "snmp");
    decodeSeed(25, 0, 2, 0, padded(ip_switch::encode(rec(Section::IpSwitchConfig), 0, 2).mid(8), 2048), "ip_switches");
}

// ---- log_marker ------------------------------------------------------------
// Index (2 bytes) and time stamp (4 bytes) of the marker to append, then the file.
QByteArray logMarkerSeed(uint16_t index, uint32_t stamp, const QByteArray& file)
{
    // Both numbers go in with the low byte first: index 0x0012 is 12 00 and stamp 0x47913A00 is 00
    // 3A 91 47.
    Bytes b;
    b.u8(uint8_t(index)).u8(uint8_t(index >> 8));
    for (int i = 0; i < 4; ++i)
        b.u8(uint8_t(stamp >> (8 * i)));
    return b.d + file;
}

void logMarkerSeeds()
{
    eventlog::StringSink sink;
    eventlog::RenderLogRecordText("01/18/08 17:15:00EST 1D00000305FF06", sink);
    const QByteArray record = QByteArray::fromStdString(sink.text());
    const QByteArray marker = QByteArray::fromStdString(eventlog::LastLogMarker(0x0011, 0x4790F000));
    // The file ends in marker 0x0011, and the one to append follows on from it with the next index
    // and a later stamp. The next seed puts a record after the marker, so it is no longer the end
    // of the file.
    put("log_marker", "marked_download", logMarkerSeed(0x0012, 0x47913A00, record + marker));
    put("log_marker", "marker_then_more_lines", logMarkerSeed(0x0001, 0x47913A00, record + marker + record));
    put("log_marker", "marker_outside_bounds",
        logMarkerSeed(0x0002, 0x00000010, record + QByteArray::fromStdString(eventlog::LastLogMarker(1, 0x10))));
    // Five bytes, so there is no room for a marker at the end, together with the highest 16-bit
    // index.
    put("log_marker", "short_file", logMarkerSeed(0xFFFF, 0x5E0DB6CF, "log\r\n"));
}

// ---- rom_parts, flash_tool -------------------------------------------------
// S1 and S3 records as DSP tools write them; S2 through the boot protocol's own.
QByteArray sRecord(int type, uint32_t address, const std::vector<uint8_t>& data)
{
    // The type fixes the address width: two bytes for S1, three for S2, four for S3. The count
    // byte covers address, data and checksum, so the data must stay small enough for that sum to
    // fit one byte.
    const int addressBytes = type + 1;
    std::vector<uint8_t> body;
    body.push_back(uint8_t(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        body.push_back(uint8_t(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t v : body)
        sum += v;
    // The checksum is the complement of the sum's low byte. For type 1, address 0xFFFF and no
    // data, the body 03 FF FF adds up to 0x201, the low byte 01 becomes FE, and the line is
    // S103FFFFFE.
    body.push_back(uint8_t(~sum));
    return "S" + QByteArray::number(type) + qb(body).toHex().toUpper();
}

QByteArray s2(uint32_t address, const std::vector<uint8_t>& data)
{
    // The result is dereferenced unchecked, so address and data must be ones S2Record accepts.
    return QByteArray::fromStdString(*firmware::S2Record(address, data));
}

// Wraps the records in a header and an end record, each line ending in CR LF. DSP code passes an
// S9 end and the H8 file an S8 that names its start address, 0x030040.
QByteArray motFile(const QByteArrayList& records, const char* end = firmware::boot::kEndRecord)
{
    QByteArray f = "S00600004844521B\r\n";
    for (const QByteArray& r : records)
        f += r + "\r\n";
    return f + end + "\r\n";
}

void romPartsSeeds()
{
    const std::vector<uint8_t> d{0xAA, 0xBB, 0xCC, 0xDD};
    // The leading 0 chooses line conversion, where compile() below writes 1; it is made with a
    // count because a "\0" literal would be empty. The lines mix LF with CR LF and record types,
    // and S1050100ABCD80 carries the sum 80 where its bytes give 81.
    put("rom_parts", "convert_lines",
        QByteArray(1, '\0') + sRecord(1, 0x0100, d) + "\n" + s2(0x001234, {1, 2}) + "\r\n" +
            sRecord(3, 0x8000, {0xAA, 0xBB}) + "\nS00600004844521B\nS5030001FB\nS9030000FC\nS1050100ABCD80\n" +
            sRecord(1, 0xFFFF, {}) + "\n" + s2(0x7F8000, d));
    const QByteArray boot = motFile({s2(0x2000, d), s2(0x3FF0, d)});
    const QByteArray dspCode = motFile({sRecord(1, 0x0000, d), sRecord(1, 0x7FF0, d)}, "S9030000FC");
    const QByteArray dspData = motFile({sRecord(1, 0x8000, d), sRecord(3, 0x8100, d), sRecord(1, 0xFFF0, {1})});
    const QByteArray h8 = motFile({s2(0x30040, d), s2(0x1BFFF0, d)}, "S804030040B8");
    const QByteArray constant = motFile({s2(0x1C0000, d), s2(0x1FFFF0, d)});
    const QByteArray bootFromZero = motFile({s2(0x0000, d), s2(0x3FF0, d)});
    const QByteArray romDefaults = motFile({s2(0x6000, d), s2(0x7FFF0, d)});
    // Files are told apart by place alone, so one that is left out must stay as an empty item:
    // {{}, dspCode, dspData} becomes "~", code, "~", data. The separator is free to use because
    // '~' does not occur in S-record text.
    auto compile = [](uint8_t checks, uint8_t answers, const QByteArrayList& files) {
        return QByteArray("\x01") + char(checks) + char(answers) + files.join('~');
    };
    // Answers 0x3F: no cancel, no missing file.
    put("rom_parts", "compile_flash_parts", compile(0x2F, 0x3F, {boot, dspCode, dspData, h8, constant}));
    put("rom_parts", "compile_rom_defaults", compile(0x11, 0x3F, {bootFromZero, {}, {}, {}, romDefaults}));
    put("rom_parts", "compile_cancel_second_prompt", compile(0x23, 0x39, {boot, dspCode, dspData}));
    put("rom_parts", "compile_missing_data_file", compile(0x02, 0x0F, {{}, dspCode, dspData}));
    // The boot file stands in the fourth place, where the H8 file goes above; its addresses start
    // at 0x2000, far below that file's 0x30040.
    put("rom_parts", "compile_address_refused", compile(0x24, 0x3F, {{}, {}, {}, boot}));
}

void flashToolSeeds()
{
    // Eight bytes, so that the last records end exactly at a boundary: 0x1BFFF8 reaches 0x1BFFFF,
    // just under the location table at 0x1C0000.
    const std::vector<uint8_t> d{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // Single-file: bits 1-3 the type, bits 4-5 the generation.
    put("flash_tool", "application_gen2",
        QByteArray("\x20") + motFile({s2(0x30000, d), s2(0x40000, d), s2(0x1BFFF8, d)}));
    // 0x14 is binary 010100: bit 0 clear for a single file, type 2 in bits 1-3, generation 1 in
    // bits 4-5. In the same way 0x06 is type 3, generation 0, and 0x28 is type 4, generation 2.
    put("flash_tool", "location_table_gen1", QByteArray("\x14") + motFile({s2(0x1C0010, d), s2(0x1EFFF8, d)}));
    put("flash_tool", "dsp_gen0", QByteArray("\x06") + motFile({s2(0x0000, d), s2(0x7FF0, d)}));
    put("flash_tool", "boot_loader_gen2", QByteArray("\x28") + motFile({s2(0x2000, d), s2(0xFFF8, d)}));
    // DSP package: bits 1-2 the generation; code, '~', data.
    const QByteArray code = motFile({sRecord(1, 0x0000, d), sRecord(1, 0x4000, d)}, "S9030000FC");
    const QByteArray data = motFile({sRecord(1, 0x8000, d), sRecord(1, 0x8010, d)});
    // 0x05 has bit 0 set for a package and 2 in bits 1-2; the 0x03 of the next seed is a package
    // for generation 1.
    put("flash_tool", "dsp_package_gen2", QByteArray("\x05") + code + "~" + data);
    put("flash_tool", "dsp_package_data_without_header",
        QByteArray("\x03") + code + "~" + sRecord(1, 0x8000, d) + "\n" + sRecord(1, 0x8010, d) + "\n" +
            sRecord(1, 0x8020, d) + "\nS9030000FC\n");
}

// ---- boot_reply ------------------------------------------------------------
void bootReplySeeds()
{
    using namespace firmware;
    put("boot_reply", "ack", QByteArray(1, char(boot::kAck)));
    put("boot_reply", "nak", QByteArray(1, char(boot::kNak)));
    put("boot_reply", "erase_echo_ack", EraseSectorFrame(0x30000) + char(boot::kAck));
    // The refusal comes before the acknowledgement, so the outcome depends on which of the two the
    // reader goes by.
    put("boot_reply", "program_echo_nak_then_ack", TextFrame("AUR+|PROGRAM|") + char(boot::kNak) + char(boot::kAck));
    put("boot_reply", "record_echo_no_answer", s2(0x30020, {1, 2, 3}) + "\r\n");
}

// ---- packet_dump -----------------------------------------------------------
// Packet form (bit 0), the chunk length less one (2 bytes), then the payload
// of a reply as the link returns it.
void packetDumpSeed(const char* name, bool packetForm, uint32_t chunk, const std::vector<uint8_t>& payload)
{
    using namespace tempesta::link;
    QByteArray answer;
    if (packetForm) {
        // The parser must wait for the sequence the packet is built with, 0x4321 in both places,
        // or no reply comes out and the seed falls back to the single byte 0x06.
        ReplyParser parser(0x4321);
        const auto reply = ParseReply(parser, BuildReplyPacket(0x4321, 1, payload));
        const std::vector<uint8_t> p = reply ? reply->Payload() : std::vector<uint8_t>{};
        // An empty payload is handed on as the one byte 0x06, so an acknowledgement without data
        // looks just like a chunk holding that value; "legacy_byte_06" seeds the other side of
        // this.
        answer = p.empty() ? QByteArray(1, '\x06') : qb(p);
    } else {
        answer = qb(payload);
    }
    // Storing the length less one lets 1-65536 fit two bytes: 64 is stored as 3F 00. A chunk of 0
    // would wrap round to 65536.
    const uint16_t n = uint16_t(chunk - 1);
    put("packet_dump", name, QByteArray(1, char(packetForm)) + char(n & 0xFF) + char(n >> 8) + answer);
}

void packetDumpSeeds()
{
    std::vector<uint8_t> bytes(64);
    // Seven is odd, so the 64 values are all different and a byte lost or out of place changes the
    // result.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    packetDumpSeed("whole_chunk", true, 64, bytes);
    packetDumpSeed("padded_chunk_of_3", true, 3, {0x11, 0x22, 0x33});
    packetDumpSeed("empty_reply_ack", true, 1, {});
    packetDumpSeed("short_reply", true, 64, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
    packetDumpSeed("legacy_byte_06", false, 1, {0x06});
}

// ---- eas_header, cap_message -----------------------------------------------
// Hours + 1, minutes + 2, the item just checked + 1, then the lines.
QByteArray easSeed(int hours, int minutes, int just, const QByteArrayList& lines)
{
    // The offsets keep the bytes from going negative: a "just checked" of -1, meaning none, is
    // stored as 0. The weekly test's 0 hours, 15 minutes and item 1 become 01 11 02.
    return QByteArray(1, char(hours + 1)) + char(minutes + 2) + char(just + 1) + lines.join('\n');
}

void easHeaderSeeds()
{
    using namespace tempesta::alerts;
    const std::vector<uint32_t> configured{1003, 18097, 18000, 6037, 48201};
    QByteArrayList two{"RWT - Required Weekly Test"};
    // A leading "+" marks a line as checked; the first line is the event and has none.
    for (const std::string& item : EncoderLocationItems(configured))
        two << "+" + QByteArray::fromStdString(item);
    two.last().remove(0, 1);  // the last one stays unchecked
    put("eas_header", "weekly_test_checked", easSeed(0, 15, 1, two));
    put("eas_header", "bad_duration", easSeed(2, 15, -1, two));
    // One more than an alert carries, the latest check the 33rd.
    QByteArrayList many{"TOR - Tornado Warning"};
    // Stops at 34 lines, the event and 33 locations, which is why the latest check is passed as
    // 32, counted from 0. Numbers divisible by 1000, such as 18000, stand for a whole state and
    // are skipped.
    for (size_t row = 1; row < kLocationTable.size() && many.size() < 34; ++row)
        if (kLocationTable[row].number % 1000 != 0)
            many << "+" + QByteArray::fromStdString(LocationItemText(kLocationTable[row]));
    put("eas_header", "over_the_limit", easSeed(1, 30, 32, many));
    put("eas_header", "numbers_for_cli", easSeed(6, 0, -1, {"svr", "18097", "1003", "99999"}));
}

QByteArray capSeed(uint8_t flags, uint32_t stamp, uint32_t english, uint32_t spanish, const QByteArrayList& texts)
{
    // The head is 1 + 4 + 3 + 3 = 11 bytes, low bytes first, so 96000 (0x017700) is 00 77 01. The
    // texts are split by a zero byte and so must not contain one.
    Bytes b;
    b.u8(flags);
    for (int i = 0; i < 4; ++i)
        b.u8(uint8_t(stamp >> (8 * i)));
    for (uint32_t v : {english, spanish})
        for (int i = 0; i < 3; ++i)
            b.u8(uint8_t(v >> (8 * i)));
    return b.d + texts.join('\0');
}

void capMessageSeeds()
{
    const QByteArray header = "ZCZC-EAS-RWT-018097+0015-0181200-KXYZ/FM -";
    put("cap_message", "texts_and_audio",
        capSeed(0x0E, 1700000000, 96000, 64000,
                {"KXYZ", header, "This is a test of the emergency alert system.", "Esta es una prueba."}));
    put("cap_message", "ean_mode", capSeed(0x07, 1700000000, 96000, 64000, {"K", header, "Go", "x"}));
    // The last text has characters of two, three and four UTF-8 bytes; the final one lies above
    // U+FFFF and takes two units in a QString.
    put("cap_message", "long_english_non_latin1",
        capSeed(0x00, 0, 0, 0,
                {"KXYZFM-TV1", header, QByteArray(1900, 'e'), "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\x80"}));
}

// ---- com_ports, workspace_ini ---------------------------------------------
void comPortsSeeds()
{
    link::ComPortMap map;
    // Written before the first setPath, so it shows the map as it is constructed.
    put("com_ports", "defaults", map.text());
    map.setPath(1, "/dev/ttyUSB0");
    map.setPath(7, "/dev/pts/3");
    map.setPath(8, "/dev/ttyS7");  // its default: not written
    map.setPath(32, "/tmp/unit port");
    put("com_ports", "assigned", map.text());
    // As an operator may edit it: case, padding, CR LF, numbers outside 1-32.
    put("com_ports", "hand_edited",
        "# ports\r\n  com07=/dev/ttyACM0  \r\nCOM99 = /dev/x\nCOM0=/dev/y\nCOM3 =\nCOM01 = a\n");
}

void workspaceIniSeeds()
{
    put("workspace_ini", "audio_converter", "[audio]\nconverter = /opt/sox/bin/sox\n");
    // "ftp.pw" is the file fuzz_workspace_ini.cpp puts into the workspace, so this seed reaches
    // its check of the password read from there.
    put("workspace_ini", "ftp_account", "[ftp]\nuser = engineer\nport = 2121\npassword-file = ftp.pw\n");
    // Takes the fallbacks: 70000 is above 65535, so the port is 21, the empty converter becomes
    // "sox", and the empty password file leaves the factory's password.
    put("workspace_ini", "out_of_range",
        "[ftp]\nport=70000\npassword-file=\n[audio]\nconverter=\n; comment\n[General]\nx=1\n");
    put("workspace_ini", "quoted_values",
        "[audio]\r\nconverter = \"/opt/my tools/sox\"\r\n[ftp]\r\nuser = \"a,b\"\r\nport = \" 21 \"\r\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds OUTDIR\n");
        return 2;
    }
    // Has to be set before the first seed function, as does the tick source below; encoders run
    // before it would read the real counter and their files would differ from run to run.
    g_out = QString::fromLocal8Bit(argv[1]);
    clock::setTickSource([] { return 0x5A17u; });
    replyParserSeeds();
    legacyAnswerSeeds();
    siteDatabaseSeeds();
    configFileSeeds();
    sectionDecodeSeeds();
    logMarkerSeeds();
    romPartsSeeds();
    flashToolSeeds();
    bootReplySeeds();
    packetDumpSeeds();
    easHeaderSeeds();
    capMessageSeeds();
    comPortsSeeds();
    workspaceIniSeeds();
    return 0;
}
