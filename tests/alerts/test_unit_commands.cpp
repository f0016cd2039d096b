// Payload bytes of the unit commands behind the audio, test, GPI and debug
// controls, and of the CAP alert record, against hand-written vectors.
#include "alerts/cap_message.h"
#include "alerts/ops/alert_ops.h"
#include "alerts/ops/unit_commands.h"
#include "common/factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tempesta;
using namespace tempesta::alerts;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(std::string_view s) { return {s.begin(), s.end()}; }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The factory text split as the unit reads it: four letters, 0x1C, three.
// Taken from the factory values the build carries, so a real table passes too.
Bytes InitConfirmFromFactory()
{
    // Padding to seven keeps both substr calls valid for a shorter value and cuts a longer one, so
    // the result has eight bytes: four letters, the separator, three letters.
    std::string letters = tempesta::factory::value("config.init.confirm");
    letters.resize(7, ' ');
    return Cat({Text(std::string_view(letters).substr(0, 4)), {0x1C}, Text(std::string_view(letters).substr(4))});
}

// A row may have no payload function; that counts as an empty payload, as the 853 Hz case expects.
Bytes RowPayload(const AlertOperation& row, const ControlValues& v) { return row.payload ? row.payload(v) : Bytes{}; }

}  // namespace

// The payloads don't share one byte order. The audio test mask 0x2001 goes low byte first as 01
// 20, whereas the CG value 0x0102, the clock value 0x1234 and the file wrap value 300 (01 2C) go
// high byte first.
TEST(UnitCommandPayloads, AreTheBytesTheUnitExpects)
{
    ControlValues v;
    // Builds a fresh ControlValues and changes it, so no case sees what another one set.
    auto with = [](auto change) {
        ControlValues c;
        change(c);
        return c;
    };
    // Longer than the caption limit: of the 40 characters the first 26, up to "P", must remain,
    // followed by the closing zero.
    const std::string forty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    struct Case {
        const char* name;
        Bytes got, expected;
    };
    // Section numbers count EAS as 1, so User 2 is 3 and User 3 is 4. Items out of range fall back
    // instead of being passed on: GPI items 7 and 65 become 60, Audio File Info 4 becomes 0. GPI
    // texts are padded with spaces to four characters. File wrap carries the 300 with start code 1
    // and drops it with 2.
    const Case cases[] = {
        {"853 Hz has no payload", RowPayload(ToneStartRow(Tone::Att853), v), {}},
        {"FSK 1562.5", TonePayload(Tone::Fsk1562), {0}},
        {"FSK 2083.3", TonePayload(Tone::Fsk2083), {255}},
        {"FSK preamble", TonePayload(Tone::FskPreamble), {171}},
        {"playback of User 2", RowPayload(ops::kPlaybackStart, with([](auto& c) { c.sectionNumber = 3; })), {0, 3}},
        {"record start, EAS from the mic", RecordStartPayload(1, kRecordSourceMic), {0, 1, 0, 12, 0, 232}},
        {"record start, User 3 from Ch 4", RecordStartPayload(4, 4), {0, 4, 0, 4, 0, 120}},
        {"audio test, EAS audio, TTL 01 and C.C. 04", AudioTestPayload(2, 0x2001), {3, 0x01, 0x20, 0}},
        {"audio test stop", RowPayload(ops::kAudioTestStop, v), {0, 0, 0, 0}},
        {"CG alignment page, internal, tone",
         CgTestPayload(CgMode::AlignmentPage, CgSelection::InternalOnly, true, 0x0102, "ignored"),
         {1, 1, 1, 0, 0x01, 0x02, 0, 0, 0}},
        {"CG caption keeps 26 characters",
         CgTestPayload(CgMode::Caption, CgSelection::ExternalOnly, false, 0, QString::fromStdString(forty)),
         Cat({{2, 0, 0, 0, 0, 0}, Text(forty.substr(0, 26)), {0}})},
        {"CG crawl keeps a short text whole",
         CgTestPayload(CgMode::Crawl, CgSelection::AllCgs, false, 0x3FFF, "CG Test"),
         Cat({{3, 0, 0, 0, 0x3F, 0xFF}, Text("CG Test"), {0}})},
        {"CG test stop", CgTestStopPayload(), Bytes(8, 0)},
        {"GPI version question", GpiTextCommand(kGpiVersionCode), Text("62  ")},
        {"Query GPI Board at 63", GpiQueryItemPayload(63), Text("63  ")},
        {"Query GPI Board at 7", GpiQueryItemPayload(7), Text("60  ")},
        {"Query GPI Board at 65", GpiQueryItemPayload(65), Text("60  ")},
        {"Audio File Info at 3", AudioFileInfoPayload(3), {0, 3}},
        {"Audio File Info at 4", AudioFileInfoPayload(4), {0, 0}},
        {"INIT CFG FILE", InitConfigConfirmation(), InitConfirmFromFactory()},
        {"clock correction",
         RowPayload(*DebugTestItems()[3].row, with([](auto& c) { c.numeric = 0x1234; })),
         {0, 0, 0x12, 0x34}},
        {"GPI boot loader, code 8 carries the text", GpiBootLoaderPayload(8, "AB"), {0, 8, 'A', 'B'}},
        {"GPI boot loader, code 7 does not", GpiBootLoaderPayload(7, "AB"), {0, 7}},
        {"file wrap, start code 1", FileWrapPayload(1, 4, 300, "xy"), {1, 4, 0x01, 0x2C, 'x', 'y'}},
        {"file wrap, start code 2", FileWrapPayload(2, 4, 300, "xy"), {2, 4, 'x', 'y'}},
        {"send", RowPayload(ops::kSendAlert, with([](auto& c) { c.header = "RWT-018097+0015-"; })),
         Cat({Text("RWT-018097+0015-"), {0}})},
        {"EOM, whatever the header",
         RowPayload(ops::kSendEom, with([](auto& c) { c.header = "junk"; })),
         {'N', 'N', 'N', 'N', 0}},
        {"trigger", RowPayload(ops::kTriggerAlert, v), {0, 0, 0, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

// Item i sets bit i, so items 0 and 13 give 1 + 0x2000 = 0x2001, the mask used in the audio test
// vector. Item 31 must reach the top bit.
TEST(UnitCommandPayloads, CheckListMasks)
{
    bool fourteen[14] = {};
    fourteen[0] = fourteen[13] = true;
    EXPECT_EQ(CheckListMask(fourteen), 0x2001u);
    // Only the first element is true. The result 0 therefore comes from the length of 33 and not
    // from a list with nothing checked.
    bool many[33] = {true};
    EXPECT_EQ(CheckListMask(many), 0u) << "more than 32 items give 0";
    bool thirtyTwo[32] = {};
    thirtyTwo[31] = true;
    EXPECT_EQ(CheckListMask(thirtyTwo), 0x80000000u);
}

// The version is what follows the word VERSION and one more character, up to the line end. The
// states come from the first usable character, lowest bit first: the A of "AES" is 10, binary
// 1010, and reads 0, 1, 0, 1. The values 9, 6 and F look the same in both directions, so only that
// case and ":" show the order; ":" counts as 3, its code 0x3A less the 0x37 that turns A into 10.
TEST(GpiReplies, VersionAndStatesFollowTheTextRules)
{
    struct Case {
        const char* name;
        std::string reply;
        const char* version;
        const char* states;
    };
    const Case cases[] = {
        {"version after one character", "\r\nAES GPI VERSION 2.10\r\n", "2.10", "0, 1, 0, 1"},
        {"no VERSION word", "\x01\x02", "ERROR", "ERROR"},
        {"state 9", "9\r\n", "ERROR", "1, 0, 0, 1"},
        {"state F", "\x7f F", "ERROR", "1, 1, 1, 1"},
        {"letters below A are skipped", "xyz 6", "ERROR", "0, 1, 1, 0"},
        {"punctuation after 9 reads as a nibble", ":", "ERROR", "1, 1, 0, 0"},
        {"empty", "", "ERROR", "ERROR"},
    };
    for (const Case& c : cases) {
        const Bytes b = Text(c.reply);
        EXPECT_EQ(GpiVersionFromReply(b), QString::fromLatin1(c.version)) << c.name;
        EXPECT_EQ(GpiStatesFromReply(b), QString::fromLatin1(c.states)) << c.name;
    }
}

// The order matters beyond display, because tests pick items by position: index 3 is the clock
// correction in the payload vectors, 2 is INIT CFG FILE and 7 is Test File Wrap.
TEST(DebugLists, CaptionsInOrder)
{
    QStringList queries, tests;
    for (const DebugItem& i : DebugQueryItems())
        queries << QString::fromLatin1(i.caption);
    for (const DebugItem& i : DebugTestItems())
        tests << QString::fromLatin1(i.caption);
    EXPECT_EQ(queries, QStringList({"Tempesta Version", "CG Version", "AFLASH Bad Blocks", "AFLASH Read Map",
                                    "Audio File Info", "Query GPI Board"}));
    EXPECT_EQ(tests,
              QStringList({"Force Bad Blocks", "Restore Bad Blocks", "INIT CFG FILE", "Force Clock Correction",
                           "Force Auto-RWT", "Exp GPI AES Command", "AES Bootloader Command", "Test File Wrap"}));
    EXPECT_EQ(DebugTestItems()[2].row->command.value, 0x40011u);
    EXPECT_FALSE(DebugTestItems()[2].row->logon);
    EXPECT_TRUE(DebugTestItems()[7].row->logon);
}

// Fixes the layout: four leading bytes, the time stamp, the English and Spanish audio sizes in
// four bytes each, the must-carry flag, one byte for the call letters' length and two each for
// header, English and Spanish text. After these 24 bytes come the four texts in the same order,
// without separators. Numbers go high byte first: 40000 is 00 00 9C 40.
TEST(CapMessage, HeadAndBodyBytes)
{
    CapAlertInput in;
    in.timeStamp = 0x5F5E1000;
    in.englishAudioBytes = 40000;
    in.spanishAudioBytes = 36000;
    in.mustCarry = true;
    in.callLetters = "WXYZ";
    in.header = "H";
    in.english = "Hi";
    in.spanish = "Ola";
    const Bytes expected = Cat(
        {{0x0A, 0x01, 0x41, 0x41, 0x5F, 0x5E, 0x10, 0x00, 0, 0, 0x9C, 0x40, 0, 0, 0x8C, 0xA0, 1, 4, 0, 1, 0, 2, 0, 3},
         Text("WXYZ"),
         Text("H"),
         Text("Hi"),
         Text("Ola")});
    EXPECT_EQ(BuildCapAlertMessage(in), expected);
}

TEST(CapMessage, LengthRules)
{
    struct Case {
        const char* name;
        QString callLetters, english;
        bool ean;
        uint32_t englishAudio, spanishAudio;
        // Expected values as read back from the head: c is the length of the call letters, e that
        // of the English text, ea and sa are the English and Spanish audio sizes.
        uint8_t c;
        uint16_t e;
        uint32_t ea, sa;
    };
    const QString long2000(2000, QLatin1Char('e'));
    const Case cases[] = {
        {"call letters of one character are left out", "W", "", false, 0, 0, 0, 0, 0, 0},
        {"call letters of nine characters are left out", "WXYZABCDE", "", false, 0, 0, 0, 0, 0, 0},
        {"two call letters are kept", "WX", "", false, 0, 0, 2, 0, 0, 0},
        {"a 2000-character text keeps 1800", "", long2000, false, 0, 0, 0, 1800, 0, 0},
        {"a one-character text is left out", "", "e", false, 0, 0, 0, 0, 0, 0},
        {"EAN announces 86400 and no Spanish", "", "", true, 40000, 36000, 0, 0, 86400, 0},
        {"EAN without English audio announces none", "", "", true, 0, 36000, 0, 0, 0, 0},
        {"plain audio lengths", "", "", false, 40000, 36000, 0, 0, 40000, 36000},
    };
    for (const Case& k : cases) {
        CapAlertInput in;
        in.callLetters = k.callLetters;
        in.header = QString(42, QLatin1Char('Z'));
        in.english = k.english;
        in.eanMode = k.ean;
        in.englishAudioBytes = k.englishAudio;
        in.spanishAudioBytes = k.spanishAudio;
        const Bytes m = BuildCapAlertMessage(in);
        // Stops the test if the message is shorter than its head, because the checks below index
        // into it.
        ASSERT_GE(m.size(), cap::kHeadBytes) << k.name;
        EXPECT_EQ(m[17], k.c) << k.name;
        EXPECT_EQ((m[18] << 8) | m[19], 42) << k.name;
        EXPECT_EQ(uint16_t((m[20] << 8) | m[21]), k.e) << k.name;
        EXPECT_EQ(uint32_t((m[8] << 24) | (m[9] << 16) | (m[10] << 8) | m[11]), k.ea) << k.name;
        EXPECT_EQ(uint32_t((m[12] << 24) | (m[13] << 16) | (m[14] << 8) | m[15]), k.sa) << k.name;
        // With no separators in the body, the announced lengths must match the bytes present. The
        // header has 42 characters in each case and there is no Spanish text.
        EXPECT_EQ(m.size(), cap::kHeadBytes + k.c + 42 + k.e) << k.name;
    }
}

// Lengths count the converted bytes, one per character: the text gives 9 where UTF-8 would give
// 12. With no Spanish text behind it, the English text is the last nine bytes.
TEST(CapMessage, TextLengthsCountTheUnitsBytes)
{
    CapAlertInput in;
    in.header = QString(42, QLatin1Char('Z'));
    in.english = QStringLiteral("caf\u00e9 \u2014 ok");  // é is one byte; the dash becomes "?"
    const Bytes m = BuildCapAlertMessage(in);
    EXPECT_EQ((m[20] << 8) | m[21], 9);
    EXPECT_EQ(Bytes(m.end() - 9, m.end()), Cat({Text("caf"), {0xE9}, Text(" ? ok")}));
}

// 946684800 is the Unix time of the start of 2000. Both limits are still accepted: the lower is 29
// July 2004, 05:00 UTC, the upper 1 January 2050, 05:00 UTC. The upper stamp, 2524626000, is more
// than a signed 32-bit number holds, so it has to stay unsigned.
TEST(CapMessage, TimeStampIsZeroForAPlainlyWrongClock)
{
    const QDateTime y2000(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(CapTimeStamp(y2000.addSecs(144392399)), 0u);
    EXPECT_EQ(CapTimeStamp(y2000.addSecs(144392400)), uint32_t(946684800 + 144392400));
    EXPECT_EQ(CapTimeStamp(y2000.addSecs(1577941200)), uint32_t(946684800 + 1577941200u));
    EXPECT_EQ(CapTimeStamp(y2000.addSecs(1577941201)), 0u);
}
