// The simulated unit's configuration store over TCP: sections programmed and
// read back, the network board's byte ranges, the audio marks, the scrambled
// user accounts, the older firmware's county queries and the state file.
#include "sim_peers.h"
#include "sim_unit.h"

#include "common/factory.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;
using namespace simtest;
using sim::SimUnit;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLogon = 0x00030001;

// Distinct bytes, so a shifted or truncated copy cannot pass.
Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    // The step of 7 takes 256 bytes to come round again, and i / 251 shifts each later stretch, so
    // byte 256 is seed + 1 and not seed once more. For example, pattern(4, 33) gives 33, 40, 47,
    // 54.
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7 + i / 251);
    return b;
}

Bytes be32(uint32_t v) { return be32Bytes(v); }

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Range requests open with these 8 bytes, length first and offset second, both big-endian:
// rangeHead(24, 4) is 00 00 00 18 00 00 00 04.
Bytes rangeHead(uint32_t length, uint32_t offset) { return cat({be32(length), be32(offset)}); }

struct Answer {
    int32_t status = -999;
    Bytes payload;  // unscrambled, padding kept
    Bytes wire;     // the payload as it travelled
};

// One simulated unit with one TCP client on it. Building the rig listens, connects and, on a
// current unit, logs on, so a test can go straight to ask().
struct Rig {
    explicit Rig(sim::Options o = {}) : unit(std::move(o))
    {
        EXPECT_TRUE(unit.listenTcp());
        peer = std::make_unique<TcpPeer>(unit.tcpPort());
        // The logon's status doubles as the session number. Parameter 0 is passed outright because
        // there is no session yet; an older unit is not logged on and keeps session 0.
        if (unit.options().generation == sim::Generation::Current)
            session = uint32_t(ask(kLogon, passwordBlock("1234", 1), true, 0).status);
    }
    // Sends one request and waits for its reply. Without a parameter the session number goes in
    // its place, so a test that wants to act without a session has to pass 0 itself.
    Answer ask(uint32_t command, Bytes payload = {}, bool scrambled = false, std::optional<uint32_t> parameter = {})
    {
        // The sequence is raised for each request, so a reply can be matched to its own question.
        // packet() sets bit 0x8000 on scrambled requests, and exchange() reads the sequence back
        // from the finished bytes, so the reply is looked up with that bit included.
        const auto r = peer->exchange(packet(command, ++sequence, parameter.value_or(session), payload, scrambled));
        Answer a;
        if (!r)
            return a;
        a.status = r->Status();
        a.payload = r->Payload();
        // The header is 32 bytes: 8 marker bytes and six 32-bit words. What follows is kept as it
        // came, so tests can tell whether the reply was scrambled on the line.
        a.wire.assign(r->Bytes().begin() + 32, r->Bytes().end());
        return a;
    }
    // Declared before the peer, so the client socket is destroyed first and the unit outlives its
    // connection.
    SimUnit unit;
    std::unique_ptr<TcpPeer> peer;
    uint32_t session = 0;
    uint32_t sequence = 0x0100;
};

// packet() fills payloads up to whole 32-bit words, so an expected value needs the same zeros: 5
// bytes become 8, while a multiple of 4 is left alone.
Bytes padded(Bytes b)
{
    while (b.size() % 4)
        b.push_back(0);
    return b;
}

}  // namespace

TEST(SimConfig, SectionsProgrammedReadBackByteForByte)
{
    Rig rig;
    ASSERT_GE(rig.session, 1000u);
    struct Case {
        const char* what;
        uint32_t program, query;
        size_t bytes;
        bool boardCopy;  // written behind a range head
    };
    const Case cases[] = {
        {"system", 0x0004000A, 0x0005000D, 176, false},  {"audio", 0x00040009, 0x0005000C, 64, false},
        {"devices", 0x0004000B, 0x0005000E, 176, false}, {"station messages", 0x00040013, 0x00050009, 256, false},
        {"events", 0x0004000C, 0x0005000F, 1536, false}, {"counties", 0x0004000D, 0x00050010, 1540, false},
        {"network", 0x000D0009, 0x000E0008, 156, true},  {"communications", 0x000D000D, 0x000E0009, 244, true},
        {"sntp", 0x000D0008, 0x000E000A, 24, true},      {"digital audio", 0x000D0006, 0x000E0007, 12, true},
        {"snmp", 0x000D0007, 0x000E0004, 112, true},
    };
    uint8_t seed = 1;
    for (const Case& c : cases) {
        // Nothing stored yet: the query has nothing to report.
        EXPECT_EQ(rig.ask(c.query).status, -1) << c.what;
        const Bytes body = pattern(c.bytes, seed++);
        const Bytes sent = c.boardCopy ? cat({rangeHead(uint32_t(c.bytes), 0), body}) : body;
        EXPECT_EQ(rig.ask(c.program, sent).status, 1) << c.what;
        const Answer back = rig.ask(c.query);
        EXPECT_EQ(back.status, 1) << c.what;
        EXPECT_EQ(back.payload, padded(body)) << c.what;
    }
    // A section longer than the unit's is refused and leaves the stored one.
    EXPECT_EQ(rig.ask(0x0004000A, pattern(180, 99)).status, -2);
    EXPECT_EQ(rig.ask(0x0005000D).payload, pattern(176, 1));
    // A board range that does not fit the copy is refused.
    EXPECT_EQ(rig.ask(0x000D0008, cat({rangeHead(24, 4), pattern(24, 5)})).status, -2);
    // Without a session nothing is written.
    EXPECT_EQ(rig.ask(0x0004000A, pattern(176, 42), false, 0).status, -7);
    EXPECT_EQ(rig.ask(0x0005000D).payload, pattern(176, 1));
}

TEST(SimConfig, ListPagesWrittenByOffsetReadAsRanges)
{
    Rig rig;
    constexpr uint32_t kEntry = 972;  // one SCTE-18 device
    const Bytes head{0, 0, 0, 1, 0, 0, 0, 3};
    const Bytes d0 = pattern(kEntry, 10), d1 = pattern(kEntry, 20), d2 = pattern(kEntry, 30);
    // Pages of two devices; the first carries the list head.
    EXPECT_EQ(rig.ask(0x000D000F, cat({rangeHead(8 + 2 * kEntry, 0), head, d0, d1})).status, 1);
    EXPECT_EQ(rig.ask(0x000D000F, cat({rangeHead(kEntry, 8 + 2 * kEntry), d2})).status, 1);
    EXPECT_EQ(rig.ask(0x000D0010, Bytes(8, 0)).status, 1);

    struct Case {
        const char* what;
        uint32_t length, offset;
        Bytes expected;
    };
    const Case cases[] = {
        {"entries 0-1 with the head", 8 + 2 * kEntry, 0, cat({head, d0, d1})},
        {"entries 2-3 without the head", 2 * kEntry, 8 + 2 * kEntry, cat({d2, Bytes(kEntry, 0)})},
        {"all three as one range", 8 + 3 * kEntry, 0, cat({head, d0, d1, d2})},
        {"the head alone", 8, 0, head},
    };
    for (const Case& c : cases) {
        const Answer a = rig.ask(0x000E000D, rangeHead(c.length, c.offset));
        EXPECT_EQ(a.status, 1) << c.what;
        EXPECT_EQ(a.payload, padded(c.expected)) << c.what;
    }
    // Beyond the 64 devices the board keeps, and a read of nothing.
    EXPECT_EQ(rig.ask(0x000E000D, rangeHead(kEntry, 8 + 64 * kEntry)).status, -1);
    EXPECT_EQ(rig.ask(0x000E000D, rangeHead(0, 8)).status, -1);

    // A new first page starts the list afresh: device 2 is gone.
    const Bytes oneHead{0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(rig.ask(0x000D000F, cat({rangeHead(8 + kEntry, 0), oneHead, d1})).status, 1);
    EXPECT_EQ(rig.ask(0x000E000D, rangeHead(8 + 3 * kEntry, 0)).payload, cat({oneHead, d1, Bytes(2 * kEntry, 0)}));
    EXPECT_EQ(rig.unit.configStore().counters().scte18Close, 1);
}

TEST(SimConfig, ScrambledListsTravelScrambledBothWays)
{
    Rig rig;
    constexpr uint32_t kEntry = 568;  // one EAC/Evertz server
    const Bytes page = cat({rangeHead(8 + kEntry, 0), Bytes{0, 0, 0, 1, 0, 0, 0, 1}, pattern(kEntry, 3)});
    // The board reads a plain page of servers as noise.
    EXPECT_EQ(rig.ask(0x000D0004, page, false).status, -2);
    EXPECT_EQ(rig.ask(0x000D0004, page, true).status, 1);
    const Answer a = rig.ask(0x000E0002, rangeHead(8 + kEntry, 0), true);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.payload, Bytes(page.begin() + 8, page.end()));
    EXPECT_NE(a.wire, a.payload);
}

TEST(SimConfig, AudioHalvesMarkedWith255AreLeftAsStored)
{
    Rig rig;
    const Bytes first = pattern(64, 1);
    ASSERT_EQ(rig.ask(0x00040009, first).status, 1);
    Bytes general = pattern(64, 100);
    general[32] = 255;  // receivers left unchanged
    Bytes receivers = pattern(64, 200);
    receivers[0] = 255;  // general settings left unchanged

    ASSERT_EQ(rig.ask(0x00040009, general).status, 1);
    Bytes expected = cat({Bytes(general.begin(), general.begin() + 32), Bytes(first.begin() + 32, first.end())});
    EXPECT_EQ(rig.ask(0x0005000C).payload, expected);

    ASSERT_EQ(rig.ask(0x00040009, receivers).status, 1);
    expected = cat({Bytes(general.begin(), general.begin() + 32), Bytes(receivers.begin() + 32, receivers.end())});
    EXPECT_EQ(rig.ask(0x0005000C).payload, expected);
}

TEST(SimConfig, UserAccountHalvesRoundTripScrambled)
{
    Rig rig;
    const Bytes head{0, 5, 6, 8};
    const Bytes low = pattern(16 * 128, 7), high = pattern(16 * 128, 77);
    // The first four bytes name the first account and how many follow, at 128 bytes each. The half
    // starting at account 0 also carries the 4-byte head; the upper half goes without it.
    EXPECT_EQ(rig.ask(0x0004000F, cat({Bytes{0, 0, 0, 16}, head, low}), true).status, 1);
    EXPECT_EQ(rig.ask(0x0004000F, cat({Bytes{0, 16, 0, 16}, high}), true).status, 1);
    // Accounts sent plain, or a half that runs past account 31, are refused.
    EXPECT_EQ(rig.ask(0x0004000F, cat({Bytes{0, 16, 0, 16}, low}), false).status, -2);
    // Accounts 20 to 35 would be needed, but the table ends at 31.
    EXPECT_EQ(rig.ask(0x0004000F, cat({Bytes{0, 20, 0, 16}, low}), true).status, -2);

    const Answer first = rig.ask(0x00050011, Bytes{0, 0, 0, 16}, true);
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.payload, cat({head, low}));
    EXPECT_NE(first.wire, first.payload);
    const Answer second = rig.ask(0x00050011, Bytes{0, 16, 0, 16}, true);
    EXPECT_EQ(second.payload, high);
    EXPECT_EQ(rig.ask(0x00050011, Bytes{0, 0, 0, 16}, false).status, -2);
    // A read past the table, here 30 + 4 = 34 accounts, answers -1, while the same mistake in a
    // write answers -2.
    EXPECT_EQ(rig.ask(0x00050011, Bytes{0, 30, 0, 4}, true).status, -1);

    // The reset leaves the administrator alone.
    EXPECT_EQ(rig.ask(0x00040002, be32(25)).status, 1);
    const Answer reset = rig.ask(0x00050011, Bytes{0, 0, 0, 2}, true);
    // The size is asserted before the iterators below reach into the payload, so a short reply
    // ends the test and is not read past its end.
    ASSERT_EQ(reset.payload.size(), 4u + 256u);
    EXPECT_EQ(Bytes(reset.payload.begin(), reset.payload.begin() + 12),
              (Bytes{0, 1, 4, 4, 0x01, 0xF4, 0x00, 0x1F, 0x00, 0xFF, 0x00, 0x1F}));
    const std::string pin = factory::value("admin.pin");
    // Account 0 starts at byte 4, after the head, and its PIN lies 8 bytes in, hence 12. Account 1
    // starts at 4 + 128 = 132 and must be blank.
    EXPECT_EQ(std::string(reset.payload.begin() + 12, reset.payload.begin() + 12 + long(pin.size())), pin);
    EXPECT_EQ(Bytes(reset.payload.begin() + 132, reset.payload.end()), Bytes(128, 0));
    EXPECT_EQ(rig.unit.configStore().counters().userDefaults, 1);
}

TEST(SimConfig, DefaultConfigurationHoldsTheDemoUnit)
{
    Rig rig;
    ASSERT_TRUE(rig.unit.loadDefaultConfiguration());
    // Counties: three entries, 18097 first.
    const Answer counties = rig.ask(0x00050010);
    ASSERT_EQ(counties.payload.size(), 1540u);
    // Entries are 24 bytes long and follow a 4-byte head, so they start at 4, 28 and 52. The
    // location number is big-endian: 0x46B1 is 18097, and the next two are 18057 and 18000.
    EXPECT_EQ(Bytes(counties.payload.begin(), counties.payload.begin() + 8), (Bytes{0, 3, 0, 0, 0, 0, 0x46, 0xB1}));
    EXPECT_EQ(Bytes(counties.payload.begin() + 28, counties.payload.begin() + 32), (Bytes{0, 0, 0x46, 0x89}));
    EXPECT_EQ(Bytes(counties.payload.begin() + 52, counties.payload.begin() + 56), (Bytes{0, 0, 0x46, 0x50}));
    // Network settings 127.0.0.1/255.0.0.0; SNTP on with 192.168.10.5.
    const Answer network = rig.ask(0x000E0008);
    ASSERT_EQ(network.payload.size(), 156u);
    EXPECT_EQ(Bytes(network.payload.begin(), network.payload.begin() + 8), (Bytes{127, 0, 0, 1, 255, 0, 0, 0}));
    const Answer sntp = rig.ask(0x000E000A);
    ASSERT_EQ(sntp.payload.size(), 24u);
    EXPECT_EQ(Bytes(sntp.payload.begin(), sntp.payload.begin() + 12), (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 192, 168, 10, 5}));
    // The lists' heads give the number of entries the board holds.
    struct Head {
        uint32_t query;
        uint8_t count;
        bool scrambled;
    };
    for (const Head& h : {Head{0x000E000B, 2, false}, Head{0x000E0002, 2, true}, Head{0x000E0010, 1, true},
                          Head{0x000E000D, 3, false}}) {
        // Asking for 8 bytes at offset 0 fetches just the list head, whose second word is the
        // entry count. The flag follows the list, since some of them are exchanged scrambled.
        const Answer a = rig.ask(h.query, rangeHead(8, 0), h.scrambled);
        EXPECT_EQ(a.payload, (Bytes{0, 0, 0, 1, 0, 0, 0, h.count})) << std::hex << h.query;
    }
    // Users: three valid accounts.
    const Answer users = rig.ask(0x00050011, Bytes{0, 0, 0, 16}, true);
    ASSERT_EQ(users.payload.size(), 4u + 16u * 128u);
    EXPECT_EQ(users.payload[1], 3);
    // Account 2 starts after the head and two accounts of 128 bytes, at 4 + 256.
    EXPECT_EQ(Bytes(users.payload.begin() + 4 + 256, users.payload.begin() + 4 + 258), (Bytes{0x01, 0xF6}));
}

TEST(SimConfig, OlderUnitCountyRunEndsWithAnEmptyEntryPastTheLastCounty)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    o.olderAnswersPackets = true;
    Rig rig(o);
    ASSERT_TRUE(rig.unit.loadDefaultConfiguration());
    struct Case {
        uint16_t index;
        int32_t status;
        size_t at;       // where the entry data starts in the reply
        Bytes location;  // location number then parts, big-endian
    };
    const Case cases[] = {
        {0, 1, 7, {0, 0, 0x46, 0xB1, 0, 0, 0, 0, 0x01, 0xFF}},
        {1, 1, 0, {0, 0, 0x46, 0x89, 0, 0, 0, 0, 0x00, 0x07}},
        {2, 1, 0, {0, 0, 0x46, 0x50, 0, 0, 0, 0, 0x01, 0xFF}},
        {3, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // the unit's empty entry ends the list
        {64, -1, 0, {}},                            // past the table: refused
    };
    for (const Case& c : cases) {
        const Answer a = rig.ask(0x00050009, Bytes{uint8_t(c.index >> 8), uint8_t(c.index)}, false, 0);
        EXPECT_EQ(a.status, c.status) << c.index;
        if (c.status != 1)
            continue;
        ASSERT_EQ(a.payload.size(), 96u) << c.index;
        EXPECT_EQ(Bytes(a.payload.begin() + long(c.at), a.payload.begin() + long(c.at) + 10), c.location) << c.index;
    }
    // On this generation 0x00050008 is the event table entry: entry 0 is EAN.
    const Answer event = rig.ask(0x00050008, Bytes{0, 0}, false, 0);
    ASSERT_EQ(event.payload.size(), 84u);
    EXPECT_EQ(Bytes(event.payload.begin(), event.payload.begin() + 3), (Bytes{'E', 'A', 'N'}));
    // The older network settings: a payload of 4 zero bytes.
    const Answer net = rig.ask(0x000E0004, Bytes(4, 0), false, 0);
    ASSERT_GE(net.payload.size(), 26u);
    EXPECT_EQ(Bytes(net.payload.begin(), net.payload.begin() + 4), (Bytes{127, 0, 0, 1}));
}

TEST(SimConfig, StateFileFollowsChangesAndStartsANewUnit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("state.json");
    const Bytes system = pattern(176, 33);
    {
        Rig rig;
        rig.unit.setAutoSaveState(path);
        EXPECT_EQ(rig.ask(0x0004000A, system).status, 1);
        EXPECT_EQ(rig.ask(0x00040011, Bytes{'s', 'Y', 'n', 'C'}).status, 1);
        EXPECT_EQ(rig.ask(0x000D000E).status, 1);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(root.value("generation").toString(), "current");
    // Stores are filed under the command that reads them, 0x0005000D, not the one that wrote them.
    // Eight hex digits are the first four bytes of pattern(176, 33): 33, 40, 47, 54.
    EXPECT_EQ(root.value("stores").toObject().value("0x0005000D").toString().left(8), "21282F36");
    EXPECT_EQ(root.value("counters").toObject().value("endMarker").toInt(), 1);
    EXPECT_EQ(root.value("counters").toObject().value("flashStore").toInt(), 1);

    Rig next;
    ASSERT_TRUE(next.unit.loadState(path));
    EXPECT_EQ(next.ask(0x0005000D).payload, system);
    EXPECT_EQ(next.unit.configStore().endMarkerPayload(), (Bytes{'s', 'Y', 'n', 'C'}));
    // This unit was not sent an end marker itself, so the 1 can come only from the file.
    EXPECT_EQ(next.unit.configStore().counters().endMarker, 1);

    // A file for the other generation is not taken, and the store stays.
    sim::Options o;
    o.generation = sim::Generation::Older;
    SimUnit older(o);
    ASSERT_TRUE(older.loadDefaultConfiguration());
    QString why;
    EXPECT_FALSE(older.loadState(path, &why));
    EXPECT_FALSE(why.isEmpty());
    // The county replies came from the default configuration, and finding them still there shows
    // that the refused load did not clear the store.
    EXPECT_EQ(older.configStore().olderReplies().count(0x00050009), 1u);
}
