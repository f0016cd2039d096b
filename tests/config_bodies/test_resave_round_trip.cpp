// A configuration file with the seven core sections, written byte by byte,
// goes through `tempesta-cli config resave` and comes out with the same bytes:
// every record here is already within its ranges, so nothing may move.
#include "body_bytes.h"
#include "common/factory.h"
#include "config/config_file.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;
using bodytest::Image;

namespace {

Image mainInfo()
{
    Image r(256);
    r.at(0, "05 00 08 00")  // format mark 0x00080005
        .at(4, "01 00")     // remember the password
        .at(6, "07 00")     // direct cable on COM7
        .at(8, "03 00")     // MODEM on COM3
        .at(10, "EA 07")    // TCP port 59911
        .at(12, "C0 A8 01 0A")
        .shortString(24, "s3cret!")
        .shortString(64, "5551234")
        .shortString(96, "Direct to COM7")
        .shortString(224, "Studio A");
    return r;
}

Image boardInfo()
{
    Image r(60);
    r.at(0, "05 00 02 00")      // boot loader 2.05
        .at(4, "10 00 01 00")   // DSP 1.16
        .at(8, "05 00 08 00")   // application 8.05
        .at(12, "01 00 08 00")  // location table 8.01
        .at(16, "78 56 34 12")  // unique identifier
        .at(20, "D4 C3 B2 A1")
        .at(24, "04 01 02 05")  // encoder/decoder, manual, network board, zone 5
        .at(28, "2A 00 00 01")
        .at(32, "43 00 01 00")  // network board 1.67
        .at(36, "C0 A8 01 0B")
        .at(48, "07 EA 00 00")  // network board port 59911
        .at(58, "43 42");       // model code
    return r;
}

Image systemConfig()
{
    Image r(176);
    r.at(0, "02 00")
        .at(2, "02 06 08 11")
        .at(6, "05 00")
        .at(8, "D4 FE")
        .at(12, "03 00")
        .at(14, "3C")
        .at(15, "78 08 00 00")
        .at(19, "01 02 06 09 0F")
        .at(24, "AB 0A 01 00 03 01 02 03")
        .at(32, "01 00")
        .at(34, "03 01")
        .shortString(59, "1234")
        .shortString(68, "WXR")
        .shortString(72, "KABC TV1")
        .shortString(81, "Lake County")
        .shortString(144, "Studio A");
    return r;
}

Image audioConfig()
{
    Image r(64);
    r.at(0, "0F 02 0A 0B 1C 1C 30 30 0D 09 18")
        .at(32, "02 01 05 04 00 00 00 00")  // receiver 1: radio board, FM, station 5
        .at(40, "02 00 0A 04 00 00 00 00")  // receiver 2: same board, AM, station 10
        .at(48, "00 00 00 04 00 00 00 00")
        .at(56, "00 00 00 04 00 00 00 00");
    return r;
}

Image deviceConfig()
{
    Image r(176);
    r.at(4, "02 03 01 00 00 00 00 00 00 00 02 03 01 00")
        .at(64, "01 00 03 02 01 01 01 02")
        .at(88, "01 00 78 05 01")
        .at(112, "06 00 05 07")  // log text protocol at 38400 baud
        .shortString(116, "<S>")
        .shortString(140, "<E>");
    return r;
}

Image stationMessages()
{
    Image r(256);
    r.at(0, "02 01 05 01 3C").shortString(12, "WELCOME TO THE STATION");
    return r;
}

Image eventTable()
{
    // Codes in the unit's order and the kind of each: A emergency action,
    // T test, S statement, W watch, R warning, E emergency, O telephone
    // outage, L local access.
    const char* codes[62] = {"EAN", "EAT", "RMT", "RWT", "ADR", "AVA", "AVW", "BZW", "CAE", "CDW", "CEM", "CFA", "CFW",
                             "DMO", "DSW", "EQW", "EVI", "FFS", "FFA", "FFW", "FLS", "FLA", "FLW", "FRW", "HMW", "HLS",
                             "HUA", "HUW", "HWA", "HWW", "LAE", "LEW", "NIC", "NMN", "NPT", "NUW", "RHW", "SMW", "SPS",
                             "SPW", "SVA", "SVR", "SVS", "TOE", "TOA", "TOR", "TRA", "TRW", "TSA", "TSW", "VOW", "WSA",
                             "WSW", "LA1", "LA2", "LA3", "LA4", "LA5", "LA6", "LA7", "LA8", "LA9"};
    const char kinds[] = "AATTSWRREREWRTRRESWRSWRRRSWRWRERSSTRRRSRWRSOWRWRWRRWRLLLLLLLLL";
    auto bytesOf = [](char k) -> const char* {
        switch (k) {
        case 'A':
            return "3F 00 03 0F";
        case 'T':
            return "0F 00 02 0C";
        case 'S':
            return "19 00 02 0D";
        case 'W':
            return "0D 00 00 0D";
        case 'E':
            return "37 00 03 0E";
        case 'O':
            return "2D 00 03 0E";
        default:
            return "2D 00 01 0E";  // warnings and local access events
        }
    };
    Image r(1536);
    for (size_t i = 0; i < 62; ++i) {
        const QByteArray d = QByteArray::fromHex(bytesOf(kinds[i]));
        const size_t e = 24 * i;
        r.shortString(e, codes[i])
            .byte(e + 4, i < 4 ? 3 : 2)
            .byte(e + 5, uint8_t(d[0]))
            .byte(e + 6, i < 2 ? 1 : 15)
            .byte(e + 7, uint8_t(d[2]))
            .byte(e + 11, uint8_t(d[3]));
    }
    // A few operator choices that stay within range.
    r.byte(24 * 45 + 4, 1).byte(24 * 45 + 6, 0).byte(24 * 45 + 9, 0x0A).byte(24 * 45 + 11, 3);  // TOR
    r.shortString(24 * 60, "ABC").byte(24 * 60 + 12, 1);                                        // LA8 custom
    return r;
}

QByteArray le32(uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char(v >> (8 * i)));
    return b;
}

uint8_t keystream(uint32_t j)
{
    const auto& t = factory::kSimpleCryptoTable;
    j &= 0x3FF;
    return uint8_t(t[j] ^ t[j + 1024]);
}

}  // namespace

TEST(ResaveRoundTrip, SevenCoreSectionsKeepEveryByte)
{
    struct Block {
        uint32_t tag1, tag2, version;
        Image record;
    };
    const std::vector<Block> blocks{
        {0x436F6E46, 0x4D61694E, 1, mainInfo()},     {0x64496E46, 0x624F6152, 1, boardInfo()},
        {0x456D2B49, 0x53597374, 2, systemConfig()}, {0x6F634647, 0x41754449, 1, audioConfig()},
        {0x56496365, 0x412B6465, 2, deviceConfig()}, {0x74744964, 0x4D736753, 1, stationMessages()},
        {0x56656E54, 0x65417345, 1, eventTable()}};
    QByteArray in;
    in.append(char(23)).append("GaleEncDecConfiguration").append(le32(0x00060060)).append(le32(17));
    for (const Block& b : blocks) {
        QByteArray rec = b.record.qbytes();
        if (b.tag2 == 0x4D61694E) {  // MainInfo's password region, under key 0x0123
            rec[16] = 0x23;
            rec[17] = 0x01;
            for (int i = 18; i < 64; ++i)
                rec[i] = char(uint8_t(rec[i]) ^ keystream(0x123 + uint32_t(i - 18)));
        }
        in.append(le32(b.tag1)).append(le32(b.tag2)).append(le32(b.version)).append(le32(uint32_t(rec.size())));
        in.append(rec);
    }
    QTemporaryDir dir;
    QFile f(dir.filePath("in.cfg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(in);
    f.close();

    QProcess p;
    p.start(QStringLiteral(TEMPESTA_CLI_PATH), {"config", "resave", dir.filePath("in.cfg"), dir.filePath("out.cfg")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    QFile o(dir.filePath("out.cfg"));
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    QByteArray out = o.readAll();
    const config::ContainerBytes container(out);
    ASSERT_TRUE(container.headerOk());
    for (const Block& b : blocks) {
        const auto pos = container.findBlock(b.tag1, b.tag2);
        ASSERT_TRUE(pos) << std::hex << b.tag2;
        EXPECT_EQ(pos->version, b.version);
        QByteArray rec = out.mid(pos->header + 16, pos->length);
        if (b.tag2 == 0x4D61694E) {  // compare after unscrambling with the new key
            const uint32_t key = uint8_t(rec[16]) | uint32_t(uint8_t(rec[17])) << 8;
            for (int i = 18; i < 64; ++i)
                rec[i] = char(uint8_t(rec[i]) ^ keystream(key + uint32_t(i - 18)));
            rec[16] = rec[17] = 0;
        }
        const auto got = bodytest::vec(rec);
        const auto& want = b.record.bytes();
        ASSERT_EQ(got.size(), want.size());
        const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
        EXPECT_TRUE(diff.first == got.end()) << "section with tag word 2 " << std::hex << b.tag2 << std::dec
                                             << ": first difference at byte " << (diff.first - got.begin());
    }
}
