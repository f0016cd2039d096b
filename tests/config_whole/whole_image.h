/*
 * Two sides of one configuration meet here. In memory, buildWholeImage fills every section of a
 * ConfigImage, partly through the section editors and partly by copying hand-written Image records
 * with place. On the file side, recordOffset walks kBlocks to find a record, and unscrambled uses
 * those offsets with keystream to recover the plain bytes. The entry builders return the raw bytes
 * of single list entries; some are fed to the editors by buildWholeImage, others spell out a
 * finished record or entry. withoutKeys blanks the bytes that differ between saves, so records can
 * be compared.
 */
#pragma once
// A configuration image with operator choices in all fifteen sections, the
// secrets it carries, and the file-level helpers the whole-file tests share:
// the scrambler's keystream taken straight from the factory table, and block
// offsets worked out from hand-written tags and lengths.
#include "config_recipients/recipient_bytes.h"

#include "common/factory.h"
#include "config/county_config.h"
#include "config/dvs168_config.h"
#include "config/ipdev_config.h"
#include "config/main_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "config/sections.h"
#include "config/snmp_config.h"
#include "config/user_config.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wholetest {

using reciptest::Image;
using reciptest::ip;
using tempesta::config::ConfigImage;
using tempesta::config::Section;

// Secrets of the image: a dump never shows any of them. The remembered
// password and the accounts' PINs and passwords are in the file only
// scrambled.
inline constexpr char kRememberedPassword[] = "Rm#Pass-7731";
inline constexpr char kAdminPin[] = "86420931";
inline constexpr char kAdminPassword[] = "Adm1n!Whole";
inline constexpr char kUserPin[] = "70531";
inline constexpr char kUserPassword[] = "Usr%Pass-5521";
// Stored in the first Dvs168Config entry, at byte 280 of what ftpServer builds.
inline constexpr char kServerPassword[] = "Dvs$Secret-4417";
// Default for both access texts of overlayDevice, so one search string covers the two fields.
inline constexpr char kOverlayAccessTry[] = "Ovl*Access-3391";

// Tags as the file stores them (word 1, word 2), in storage order, with the
// record length and the version written.
struct BlockLayout {
    // The row's key: recordOffset looks a block up by this value alone, so a section may appear
    // only once in kBlocks.
    Section section;
    uint32_t tag1, tag2, length, version;
};
// Row order matters, because recordOffset adds up the lengths of the rows before the wanted one.
// Lengths count the record only, without the 16-byte block head. Both tag words are needed to tell
// blocks apart: MainInfo and SnmpConfig share the same first word and differ only in the second.
inline const std::array<BlockLayout, 15> kBlocks = {{
    {Section::MainInfo, 0x436F6E46, 0x4D61694E, 256, 1},
    {Section::BoardInfo, 0x64496E46, 0x624F6152, 60, 1},
    {Section::SystemConfig, 0x456D2B49, 0x53597374, 176, 2},
    {Section::AudioConfig, 0x6F634647, 0x41754449, 64, 1},
    {Section::DeviceConfig, 0x56496365, 0x412B6465, 176, 2},
    {Section::StationMessages, 0x74744964, 0x4D736753, 256, 1},
    {Section::EventTable, 0x56656E54, 0x65417345, 1536, 1},
    {Section::CountyTable, 0x54694573, 0x436F556E, 1536, 1},
    {Section::UserAccounts, 0x61635453, 0x70704C45, 4100, 1},
    {Section::NetworkBoardConfig, 0x434F6E66, 0x4C426159, 436, 2},
    {Section::Dvs168Config, 0x73313638, 0x53614476, 8584, 1},
    {Section::OverlayConfig, 0x52694367, 0x50614E6F, 13832, 1},
    {Section::Scte18Config, 0x652D3138, 0x69534374, 100616, 2},
    {Section::SnmpConfig, 0x436F6E46, 0x734E4D70, 112, 1},
    {Section::IpSwitchConfig, 0x4F644576, 0x49704770, 8808, 1},
}};

// One scrambler byte is the XOR of two table bytes 1024 apart, so the table must have at least
// 2048 entries. The stream repeats every 1024 positions: position 1030 is masked to 6 and gives
// t[6] ^ t[1030]. Callers can therefore add an offset to any key without a range check, even when
// the 32-bit sum wraps.
inline uint8_t keystream(uint32_t position)
{
    const auto& t = tempesta::factory::kSimpleCryptoTable;
    position &= 0x3FF;
    return uint8_t(t[position] ^ t[position + 1024]);
}

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. All four must lie inside the
// array.
inline uint32_t fileLe32(const QByteArray& f, qsizetype at)
{
    // Each char goes through uint8_t first. Where char is signed, a byte of 0x80 or more would
    // otherwise be sign-extended and fill the higher bytes with ones.
    return uint32_t(uint8_t(f[at])) | uint32_t(uint8_t(f[at + 1])) << 8 | uint32_t(uint8_t(f[at + 2])) << 16 |
           uint32_t(uint8_t(f[at + 3])) << 24;
}

// Offset of a block's record bytes in a file written in storage order, from
// the hand-written lengths above (the header is 32 bytes, each block head 16).
inline qsizetype recordOffset(Section s)
{
    // Starts just past the file header. MainInfo's record is thus at 32 + 16 = 48, and BoardInfo's
    // at 32 + 272 + 16 = 320.
    qsizetype at = 32;
    for (const auto& b : kBlocks) {
        if (b.section == s)
            return at + 16;
        // Skips the head and record of a block that did not match; the matching block's own length
        // is never added.
        at += 16 + qsizetype(b.length);
    }
    // A section missing from kBlocks gives -1, which callers here use without checking, so the
    // table has to stay complete.
    return -1;
}

// The file with MainInfo bytes 18-63 and the first 124 bytes of each user
// entry unscrambled under their stored keys, and those keys set to zero.
inline QByteArray unscrambled(QByteArray f)
{
    // The array was passed by value, so the caller's file bytes stay as they were. The file must
    // be long enough to hold the whole UserAccounts record.
    const qsizetype main = recordOffset(Section::MainInfo);
    // MainInfo's key is 16 bits, low byte first, and sits directly before the bytes it covers. It
    // has to be read before it is zeroed below.
    const uint32_t mainKey = uint8_t(f[main + 16]) | uint32_t(uint8_t(f[main + 17])) << 8;
    // XOR undoes itself, so the same stream scrambles and unscrambles. Byte 18 uses the stream at
    // the key itself. With key 1020, bytes 18 to 21 use positions 1020 to 1023 and byte 22 wraps
    // round to position 0.
    for (qsizetype i = 18; i < 64; ++i)
        f[main + i] = char(uint8_t(f[main + i]) ^ keystream(mainKey + uint32_t(i - 18)));
    f[main + 16] = f[main + 17] = 0;
    const qsizetype users = recordOffset(Section::UserAccounts);
    for (qsizetype e = 0; e < 32; ++e) {
        // The record is a 4-byte head followed by 32 entries of 128 bytes, 4100 in all. Entry 0
        // starts at byte 4 and entry 31 at byte 3972.
        const qsizetype at = users + 4 + 128 * e;
        // Here the key is 32 bits and follows the bytes it covers. Each entry has its own, so the
        // stream starts afresh for every entry.
        const uint32_t key = fileLe32(f, at + 124);
        for (qsizetype i = 0; i < 124; ++i)
            f[at + i] = char(uint8_t(f[at + i]) ^ keystream(key + uint32_t(i)));
        // Zeroing the keys makes results from different saves comparable. It also means a second
        // pass would not be harmless: with key 0 it would XOR the plain bytes with the stream from
        // position 0.
        for (qsizetype i = 124; i < 128; ++i)
            f[at + i] = 0;
    }
    return f;
}

// A record with its file scramble keys zeroed (they change with every save).
inline std::vector<uint8_t> withoutKeys(Section s, std::span<const uint8_t> record)
{
    // Works on a copy and only blanks keys; scrambled bytes are not decoded. Use it on records
    // whose contents are already plain, since scrambled contents change along with the key. Other
    // sections come back unchanged.
    std::vector<uint8_t> r(record.begin(), record.end());
    if (s == Section::MainInfo) {
        r[16] = r[17] = 0;
    } else if (s == Section::UserAccounts) {
        for (size_t e = 0; e < 32; ++e)
            for (size_t i = 124; i < 128; ++i)
                r[4 + 128 * e + i] = 0;
    }
    return r;
}

// Overwrites a whole record with a hand-written one. The sizes must match exactly, so a mistyped
// Image length is reported instead of leaving a tail of old bytes. ASSERT_EQ needs a void function
// and on failure returns from this helper only; the caller carries on.
inline void place(std::span<uint8_t> record, const Image& image)
{
    ASSERT_EQ(record.size(), image.bytes().size());
    std::copy(image.bytes().begin(), image.bytes().end(), record.begin());
}

// Builds the fixed 128-byte number list, 32 slots of four bytes, with unused slots at 0xFFFFFFFF.
// {18097, 501} fills the first 8 bytes and leaves 120 bytes of FF. No more than 32 numbers fit.
// The count is not part of the list, so the entry builders write it separately.
inline Image listOf(std::vector<uint32_t> numbers)
{
    Image l(128, 0xFF);
    // An empty list still has one entry, the value 0, so the count stored with it must be 1, as
    // textServer does.
    if (numbers.empty())
        numbers = {0};
    for (size_t i = 0; i < numbers.size(); ++i)
        l.le32(4 * i, numbers[i]);
    return l;
}

// Hand-written entries that the list sections' editors store.
inline Image ftpServer()
{
    // The count at 20 must match the list at 24: two numbers here. The list ends at 24 + 128 =
    // 152, where the next text begins.
    Image e(536);
    e.le32(0, 0x0000000E).le32(4, ip(10, 1, 1, 10)).le32(8, 21).le32(12, ip(10, 1, 1, 10)).le32(16, 8000);
    e.le32(20, 2).put(24, listOf({18097, 501})).shortString(152, "ftpdrop");
    e.shortString(280, kServerPassword).shortString(376, "Evertz Main");
    return e;
}
inline Image textServer()
{
    // Covers the empty list: count 1 with a single 0. It also leaves the fields at 12 bytes past
    // the port without an address and sets no texts at 152 and 280, unlike ftpServer.
    Image e(536);
    e.le32(0, 0x40000000).le32(4, ip(10, 1, 1, 11)).le32(8, 4670).le32(12, 4).le32(16, 8000);
    e.le32(20, 1).put(24, listOf({})).shortString(376, "Middleware");
    return e;
}
inline Image splicer()
{
    Image e(536);
    e.le32(0, 0x20000010).le32(4, ip(10, 1, 1, 12)).le32(8, 80).le32(12, ip(10, 1, 1, 12)).le32(16, 8000);
    e.le32(20, 1).put(24, listOf({6037})).shortString(376, "Splicer");
    return e;
}
// The access texts tried here are replaced by the device's factory values.
inline Image overlayDevice(const std::string& access1 = kOverlayAccessTry,
                           const std::string& access2 = kOverlayAccessTry)
{
    Image d(864);
    // The list placed at 60 runs up to 188, where the first access text starts; the second follows
    // 128 bytes later at 316.
    d.le32(0, 0x01).le32(4, ip(10, 2, 2, 20)).le32(8, 59901).shortString(12, "Lobby").le32(44, 59950);
    d.le32(48, ip(10, 2, 2, 20)).le32(52, 8000).le32(56, 1).put(60, listOf({6037}));
    d.shortString(188, access1).shortString(316, access2);
    d.le32(572, 1).le32(576, 1).le32(580, 0).le32(584, 1).le32(588, 0x203040FF).le32(592, 2);
    d.le32(736, 1).le32(840, 1).le32(844, 200).le32(848, 100).le32(852, 1).le32(856, 700).le32(860, 450);
    return d;
}
inline Image overlayDisplay()
{
    // Same 864-byte size as a device entry, but buildWholeImage copies it into the span from
    // cfg::overlay::display instead of passing it to put.
    Image d(864);
    d.le32(0, 0x06).le32(604, 1).le32(736, 0).le32(740, 1).le32(744, 350).le32(748, 460).le32(752, 5);
    d.le32(760, 3).le32(764, 3).le32(768, 36).le32(772, 0x11223344).le32(776, 0x55667788);
    d.le32(780, 0x99AABBCC).le32(784, 1).le32(788, 60);
    // Twelve different values, 0x10203000 to 0x1020300B, at bytes 792 to 839, so a swapped or
    // dropped one shows up in a comparison.
    for (size_t i = 0; i < 12; ++i)
        d.le32(792 + 4 * i, 0x10203000u + uint32_t(i));
    return d;
}
inline Image scteDevice()
{
    Image d(1572);
    d.le32(0, 0x4D).le32(4, ip(10, 3, 3, 30)).le16(8, 5050).le16(10, 0x0100).le16(12, 1400);
    d.byte(14, 2).byte(15, 10).le16(16, 0x11).le16(18, 0x33).le16(20, 0x44).le16(22, 0x22);
    d.at(24, "00 01 01 00 01 03 05 02").put(32, listOf({6037, 501}));
    d.le16(160, 2).at(162, "02 00 34 12 00 00 01 00 05 00 06 00");
    // Number of entries that follow from 452, each in a 272-byte slot; the second therefore starts
    // at 724. Bytes 2 and 3 of an entry give the length of its data, low byte first: 0A 00 covers
    // the ten bytes after it in the first, 03 00 the three in the second.
    d.le16(450, 2);
    d.at(452, "01 00 0A 00 01 01 07 00 03 00 09 00 04 00");  // in-band: details 7/3, one exception 9/4
    d.at(452 + 272, "55 43 03 00 80 01 FF");                 // custom, three raw bytes
    d.shortString(1540, "Headend East");
    return d;
}
inline Image snmpRecord()
{
    // The raw form of what buildWholeImage sets up through putServer, so the two must be changed
    // together. A 16-byte head, whose last word is the server count 2, is followed by eight
    // 12-byte servers: mask, address, port. Mask 0x2D00 is stored as 00 2D 00 00 and port 1162 as
    // 8A 04, while the address bytes stand in reading order.
    Image r(112);
    r.at(0, "01 00 00 00 78 56 34 12 93 00 00 00 02 00 00 00");
    r.at(16, "00 2D 00 00 0A 04 04 28 8A 04 00 00");  // heartbeat, EAS, logs to 10.4.4.40:1162
    r.at(28, "00 10 00 00 0A 04 04 29 A2 00 00 00");  // alert ready to 10.4.4.41:162
    // Unused servers are not all zero: they keep mask 0x2700 and port 162 with a zero address.
    for (size_t i = 2; i < 8; ++i)
        r.at(16 + 12 * i, "00 27 00 00 00 00 00 00 A2 00 00 00");
    return r;
}
// The editor leaves the list's unused values zero (an empty list is the
// "all" list: count 1, first value 0).
inline Image ipSwitchEntry(uint32_t address, uint32_t port, std::string_view name, std::vector<uint32_t> list)
{
    // Values start at 48 and the entry ends at 176, leaving room for 32. For {18097, 501} the
    // count at 44 is 2 and the values go to 48 and 52. listOf is not used because it would fill
    // the unused slots with FF.
    Image e(176);
    const uint32_t count = list.empty() ? 1 : uint32_t(list.size());
    e.le32(4, address).le32(8, port).shortString(12, name).le32(44, count);
    for (size_t i = 0; i < list.size(); ++i)
        e.le32(48 + 4 * i, list[i]);
    return e;
}

// Every section away from its defaults, each value within its range so that
// saving changes nothing. Records without editor operations are written by
// hand; list sections go through their editors.
inline void buildWholeImage(ConfigImage& image)
{
    namespace cfg = tempesta::config;

    {
        auto m = image.record(Section::MainInfo);
        cfg::main_info::setComPort(m, 7);
        cfg::main_info::setModemComPort(m, 3);
        cfg::main_info::setTcpPort(m, 60123);
        cfg::main_info::setIpAddress(m, ip(192, 168, 7, 20));
        cfg::main_info::setRememberPassword(m, true);
        cfg::main_info::setPassword(m, kRememberedPassword);
        cfg::main_info::setTelephone(m, "5551234");
        cfg::main_info::setDeviceText(m, "Ethernet TCP Port");
        cfg::main_info::setSiteName(m, "Whole Site");
    }

    place(image.record(Section::BoardInfo), Image(60)
                                                .at(0, "05 00 02 00 10 00 01 00 05 00 08 00 01 00 08 00")
                                                .at(16, "78 56 34 12 D4 C3 B2 A1 04 01 02 05 2A 00 00 01")
                                                .at(32, "43 00 01 00 C0 A8 01 0B 11 22 33 44 55 66 77 88")
                                                .at(48, "07 EA 00 00")
                                                .at(58, "43 42"));

    // Byte 6 holds the time zone 7, which NetworkBoardConfig repeats at byte 420; change both
    // together. The site name at 144 likewise repeats the one set in MainInfo.
    place(image.record(Section::SystemConfig), Image(176)
                                                   .at(0, "03 00 02 06 08 11 07 00 2C 01 00 00 01 00 50 78 08 00 00")
                                                   .at(19, "02 01 05 03 14 AB 0A 01 00 02 01 01 04 01 00")
                                                   .at(34, "03 01 00 09")
                                                   .shortString(59, "907")
                                                   .shortString(68, "CIV")
                                                   .shortString(72, "WHOL FM ")
                                                   .shortString(81, "Harbor District")
                                                   .shortString(144, "Whole Site"));

    place(image.record(Section::AudioConfig), Image(64)
                                                  .at(0, "07 06 14 1E 28 29 32 33 0D 11 20")
                                                  .at(32, "02 02 03 04 00 00 00 00 02 01 6E 04 00 00 00 00")
                                                  .at(48, "01 00 00 04 00 00 00 00 01 00 00 04 00 00 00 00"));

    place(image.record(Section::DeviceConfig), Image(176)
                                                   .at(4, "01 02 03 00 01 02 03 00 01 02 03 00 01 02")
                                                   .at(23, "01")
                                                   .at(30, "01 02")
                                                   .at(64, "03 01 02 09 04 01 01 07")
                                                   .at(88, "01 01 5A 0C 04")
                                                   .at(112, "07 00 05 06")
                                                   .shortString(116, "<NEWS>")
                                                   .shortString(140, "</NEWS>"));

    place(image.record(Section::StationMessages),
          Image(256).at(0, "01 04 0B 02 5A").shortString(12, "WHOLE FM STATION ID"));

    {
        // The unit's event defaults, then a few operator choices.
        auto e = image.record(Section::EventTable);
        // Entries are 24 bytes, so these are the starts of entries 45, 3 and 61: bytes 1080, 72
        // and 1464. Only single bytes are changed, which keeps the rest of each entry at the
        // values already in the image.
        const size_t tor = 24 * 45, rwt = 24 * 3, la9 = 24 * 61;
        e[tor + 4] = 0x01;
        e[tor + 6] = 0;
        e[tor + 9] = 0x0A;
        e[tor + 11] = 3;
        e[rwt + 4] = 0x00;
        e[rwt + 6] = 45;
        // The 3 is the number of letters written after it, so it has to change with them.
        e[la9 + 0] = 3;
        e[la9 + 1] = 'Q';
        e[la9 + 2] = 'R';
        e[la9 + 3] = 'S';
        e[la9 + 12] = 1;
    }

    {
        auto c = image.record(Section::CountyTable);
        // put returns the row it used, and the checks pin the rows to 0, 1 and 2. The direct write
        // below depends on this, as it addresses row 2 by its offset. A failed check leaves
        // buildWholeImage at once, with the later sections not filled in.
        ASSERT_EQ(cfg::county_table::put(c, 18097, 0x1FF), 0);
        ASSERT_EQ(cfg::county_table::put(c, 6037, 0x010), 1);
        ASSERT_EQ(cfg::county_table::put(c, 48201, 0x0C3), 2);
        c[24 * 2 + 18] = 0x5E;  // carried bytes
    }

    {
        auto u = image.record(Section::UserAccounts);
        u[2] = 6;   // PIN length setting
        u[3] = 12;  // password length setting
        cfg::user_accounts::Account admin;
        admin.interfaces = 0x1F;
        admin.permissions = 0xFF;
        admin.priority = 31;
        admin.pin = kAdminPin;
        admin.password = kAdminPassword;
        admin.name = "Chief Operator";
        admin.counties = {18097, 0, 0, 0};
        // The administrator is put at index 0 explicitly, while the second account passes -1 and
        // is expected to land in the next entry, 1.
        ASSERT_EQ(cfg::user_accounts::put(u, admin, 0), 0);
        cfg::user_accounts::Account night;
        night.interfaces = 0x1C;
        night.permissions = 0xE0;
        night.priority = 12;
        night.pin = kUserPin;
        night.password = kUserPassword;
        night.name = "Night Desk";
        night.counties = {18097, 6037, 0, 0};
        // Sixteen different nonzero values, so lost or reordered reserved bytes can be noticed.
        night.reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        ASSERT_EQ(cfg::user_accounts::put(u, night, -1), 1);
    }

    place(image.record(Section::NetworkBoardConfig), Image(436)
                                                         .le32(0, 9600)
                                                         .le32(4, 1)
                                                         .le32(8, 60001)
                                                         .le32(12, 60002)
                                                         .le32(16, 60003)
                                                         .le32(20, 1)
                                                         .le32(24, 45)
                                                         .le32(28, 64)
                                                         .le32(32, 16)
                                                         .le32(104, 1)
                                                         .le32(108, 59999)
                                                         .le32(112, ip(192, 168, 1, 77))
                                                         .shortString(116, "o")
                                                         .le32(240, 1)
                                                         .le32(244, ip(192, 168, 1, 50))
                                                         .le32(248, ip(255, 255, 255, 0))
                                                         .le32(252, ip(192, 168, 1, 1))
                                                         .le32(256, 1)
                                                         .le32(388, ip(8, 8, 8, 8))
                                                         .le32(392, ip(1, 1, 1, 1))
                                                         .le32(400, 1)
                                                         .le32(408, ip(10, 0, 0, 123))
                                                         .le32(412, ip(10, 0, 0, 124))
                                                         .le32(416, 7200)
                                                         .le32(420, 7)  // SystemConfig's time zone
                                                         .le32(424, 5500)
                                                         .le32(428, 1)
                                                         .le32(432, 300));

    {
        // The entries are added in this order with -1, and the expected results 0, 1 and 2 fix
        // their positions in the list.
        auto d = image.record(Section::Dvs168Config);
        ASSERT_EQ(cfg::dvs168::put(d, ftpServer().bytes(), -1), 0);
        ASSERT_EQ(cfg::dvs168::put(d, textServer().bytes(), -1), 1);
        ASSERT_EQ(cfg::dvs168::put(d, splicer().bytes(), -1), 2);
    }

    {
        auto o = image.record(Section::OverlayConfig);
        ASSERT_EQ(cfg::overlay::put(o, overlayDevice().bytes(), -1), 0);
        // Kept in a named variable because begin and end must come from the same living Image.
        const Image shown = overlayDisplay();
        std::copy(shown.bytes().begin(), shown.bytes().end(), cfg::overlay::display(o).begin());
    }

    ASSERT_EQ(cfg::scte18::put(image.record(Section::Scte18Config), scteDevice().bytes(), -1), 0);

    {
        auto n = image.record(Section::SnmpConfig);
        // Only the first 12 bytes are written by hand. The server count at byte 12 is left to
        // putServer, which would otherwise be working from a hand-set count.
        const Image head = Image(12).le32(0, 1).le32(4, 0x12345678).le32(8, 0x93);  // enabled, carried, permissions
        std::copy(head.bytes().begin(), head.bytes().end(), n.begin());
        ASSERT_EQ(cfg::snmp::putServer(n, ip(10, 4, 4, 40), 1162, 0x2D00), 0);
        ASSERT_EQ(cfg::snmp::putServer(n, ip(10, 4, 4, 41), 162, 0x1000), 1);
    }

    {
        auto w = image.record(Section::IpSwitchConfig);
        ASSERT_EQ(cfg::ip_switch::putDevice(w, {ip(10, 5, 5, 50), 9100, "Relay A", {18097, 501}}), 0);
        // The empty list exercises the "all" case, whose stored form ipSwitchEntry spells out as
        // count 1 and value 0.
        ASSERT_EQ(cfg::ip_switch::putDevice(w, {ip(10, 5, 5, 51), 9200, "Relay B", {}}), 1);
    }
}

}  // namespace wholetest
