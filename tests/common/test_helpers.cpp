/*
 * Checks the shared helpers against fixed results: number and text conversion, length-prefixed
 * strings, the millisecond clock, the XOR keystream and the password position table. Most cases
 * are rows of input and result run in a loop, with the input added to the failure message so that
 * a failing row can be told apart. The tests share no fixture. The clock's tick source is global,
 * so the test that replaces it also puts it back before the next one reads the clock.
 */
#include "common/clock.h"
#include "common/factory.h"
#include "common/simple_crypto.h"
#include "common/text.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace tempesta;

TEST(TextHelpers, NumberTextWidthsAndParsing)
{
    struct Hex {
        uint32_t v;
        int width;
        const char* want;
    };
    // A width pads with zeros or cuts the high digits. Width 0 asks for the shortest form, in
    // which zero still gives one digit, not an empty string.
    for (const Hex& c : std::vector<Hex>{{0xAB, 4, "00AB"},
                                         {0xAB, 0, "AB"},
                                         {0, 0, "0"},
                                         {0x12345678, 2, "78"},  // keeps the low digits
                                         {0xDEADBEEF, 8, "DEADBEEF"},
                                         {0xf, 1, "F"},
                                         {0x1F, 9, "1F"}})  // out of range -> shortest
        EXPECT_EQ(text::hex(c.v, c.width), c.want) << c.v << " width " << c.width;

    EXPECT_EQ(text::dec(7, 3), "007");
    EXPECT_EQ(text::dec(4294967295u, 10), "4294967295");
    EXPECT_EQ(text::dec(12345, 2), "45");
    EXPECT_EQ(text::dec(0, 0), "0");

    struct Parse {
        const char* s;
        uint32_t hex, dec;
    };
    // One character that is not a digit turns the whole result into 0: "12G" does not give 0x12. A
    // caller therefore can't tell bad text from a real zero.
    for (const Parse& c : std::vector<Parse>{{"1f", 0x1F, 0},
                                             {"1F", 0x1F, 0},
                                             {"123", 0x123, 123},
                                             {"", 0, 0},
                                             {"12G", 0, 0},
                                             {"-5", 0, 0},
                                             {"123456789", 0x12345678, 123456789},     // hex reads 8 characters
                                             {"12345678901", 0x12345678, 1234567890},  // dec reads 10
                                             {" 12", 0, 0}}) {
        EXPECT_EQ(text::parseHex(c.s), c.hex) << c.s;
        EXPECT_EQ(text::parseDec(c.s), c.dec) << c.s;
    }
}

TEST(TextHelpers, TrimUpperIpv4AndVersion)
{
    // Control characters are trimmed like blanks at both ends, while the space inside "ab c"
    // stays.
    EXPECT_EQ(text::trim(std::string("\x01 \tab c\r\n ", 10)), "ab c");
    EXPECT_EQ(text::trim("   "), "");
    // The byte 0xE9 passes through unchanged; only the ASCII letters are raised.
    EXPECT_EQ(text::upper("abz-\xe9Q"), "ABZ-\xe9Q");

    // The first part of the address lies in the lowest byte, so 0x04030201 reads 1.2.3.4.
    EXPECT_EQ(text::ipv4ToText(0x04030201), "1.2.3.4");
    EXPECT_EQ(text::ipv4ToText(0), "0.0.0.0");
    EXPECT_EQ(text::ipv4ToText(0xFFFFFFFF), "255.255.255.255");
    struct Ip {
        const char* s;
        uint32_t v;
    };
    // Exactly four parts from 0 to 255 are needed, and a trailing blank is refused. Failure gives
    // 0, the same value as 0.0.0.0.
    for (const Ip& c : std::vector<Ip>{{"1.2.3.4", 0x04030201},
                                       {"192.168.0.10", 0x0A00A8C0},
                                       {"255.255.255.255", 0xFFFFFFFF},
                                       {"1.2.3", 0},
                                       {"1.2.3.4.5", 0},
                                       {"1.2.3.256", 0},
                                       {"1..3.4", 0},
                                       {"a.b.c.d", 0},
                                       {"1.2.3.4 ", 0}})
        EXPECT_EQ(text::ipv4FromText(c.s), c.v) << c.s;

    // The major number is the high 16 bits and the minor the low 16, shown with at least two
    // digits: 0x5F is 95, and 5 becomes "05".
    EXPECT_EQ(text::versionText(0x00080005), "8.05");
    EXPECT_EQ(text::versionText(0x0006005F), "6.95");
    EXPECT_EQ(text::versionText(text::makeVersion(10, 100)), "10.100");
}

TEST(TextHelpers, ShortStringsAndPlainText)
{
    std::array<uint8_t, 5> field{9, 9, 9, 9, 9};
    text::writeShortString(field, "abcdef");  // N = 4
    EXPECT_EQ(field, (std::array<uint8_t, 5>{4, 'a', 'b', 'c', 'd'}));
    // The shorter text must also clear the b, c and d left by the write before it.
    text::writeShortString(field, "x");
    EXPECT_EQ(field, (std::array<uint8_t, 5>{1, 'x', 0, 0, 0}));
    // A stored length larger than the field is held to the field.
    const std::array<uint8_t, 3> bad{200, 'o', 'k'};
    EXPECT_EQ(text::readShortString(bad), "ok");

    std::array<uint8_t, 4> plain{};
    text::writePlainText(plain, "AB");
    EXPECT_EQ(plain, (std::array<uint8_t, 4>{'A', 'B', 0, 0}));
    // Plain text has no length byte; reading ends at 0x7F, so the X behind it is not returned.
    const std::array<uint8_t, 5> reply{'E', 'A', 'S', 0x7F, 'X'};
    EXPECT_EQ(text::readPlainText(reply), "EAS");
}

TEST(Clock, StampsAreNeverZeroAndElapsedWraps)
{
    uint32_t fake = 0;
    clock::setTickSource([&] { return fake; });
    // A tick of 0 is stamped as 1.
    EXPECT_EQ(clock::stamp(), 1u);
    fake = 0xFFFFFFF0u;
    const uint32_t s = clock::stamp();
    fake = 0x10;  // wrapped
    // Unsigned subtraction carries over the wrap: 16 ticks up to it and 16 after it make 0x20.
    EXPECT_EQ(clock::elapsedMs(s), 0x20u);
    // The lambda refers to the local variable fake, so it must not stay installed after this test
    // ends.
    clock::setTickSource({});
    EXPECT_NE(clock::stamp(), 0u);
}

// The counter is the system's, not the process's: /proc/uptime counts from the
// same start, so the two readings agree to within the file's 10 ms steps
// (and however long the read takes).
TEST(Clock, TickCountsFromSystemStartNotProcessStart)
{
    QFile f(QStringLiteral("/proc/uptime"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const uint32_t before = clock::tickMs();
    const double uptimeSeconds = f.readLine().split(' ').value(0).toDouble();
    const uint32_t after = clock::tickMs();
    ASSERT_GT(uptimeSeconds, 0.0);
    // The step through 64 bits matters: converting a double beyond the 32-bit range straight to
    // uint32_t is undefined, and uptime passes that after about 49.7 days.
    const uint32_t uptimeMs = uint32_t(uint64_t(uptimeSeconds * 1000.0));
    // uptimeMs lies in [before - 20, after + 20], modulo 2^32 as elapsed times are taken.
    EXPECT_LE(uint32_t(uptimeMs + 20u - before), uint32_t(after - before) + 40u)
        << "tick " << before << ".." << after << ", uptime " << uptimeMs;
}

TEST(SimpleCrypto, XorsTheKeystreamFromTheKeyAndWrapsAt1024)
{
    const auto& t = factory::kSimpleCryptoTable;
    auto ks = [&](uint32_t j) { return uint8_t(t[j] ^ t[j + 1024]); };
    std::vector<uint8_t> data{0x00, 0x11, 0x22, 0x33};
    // Key 0x7FE: only the low 10 bits (0x3FE) count, and the stream wraps.
    crypto::simpleCrypto(data, 0x7FE);
    EXPECT_EQ(data[0], uint8_t(0x00 ^ ks(0x3FE)));
    EXPECT_EQ(data[1], uint8_t(0x11 ^ ks(0x3FF)));
    EXPECT_EQ(data[2], uint8_t(0x22 ^ ks(0)));
    EXPECT_EQ(data[3], uint8_t(0x33 ^ ks(1)));
    // Key 0x3FE starts at the same place as 0x7FE, so the second XOR undoes the first.
    crypto::simpleCrypto(data, 0x3FE);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33}));
}

TEST(FactoryTables, PlacementRowsHoldDistinctPositions)
{
    for (const auto& row : factory::kPasswordPlacement) {
        // The flags start afresh for each row, so a position may recur in another row. The range
        // assertions come first because p indexes this array.
        std::array<bool, 64> seen{};
        for (uint8_t p : row) {
            ASSERT_GE(p, 1);
            ASSERT_LE(p, 63);
            EXPECT_FALSE(seen[p]);
            seen[p] = true;
        }
    }
}
