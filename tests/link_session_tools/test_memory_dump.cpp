// Memory Dump against the simulated unit: each of the four routes read byte
// for byte against the unit's memory, the chunk sizes and limits each route
// keeps, a unit fault or ABORT between chunks (the file keeps exactly what was
// read), the link kind the serial route needs, and the boot loader notice.
#include "link_session/link_rig.h"
#include "sim_boot_loader.h"
#include "sim_memory.h"
#include "tools/memory_dump.h"

#include <QFile>

#include <cstdio>

using namespace linkrig;
namespace tools = tempesta::tools;
using tools::DumpInterface;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kBootRead = 0x000C0002;  // MR over TCP and the serial dump text

// Distinct, recognisable bytes: a marker, then a sequence that never repeats
// within 256 bytes of the same offset.
Bytes Seeded(size_t n, uint8_t salt)
{
    Bytes b(n);
    const char marker[] = "DUMPSEED";
    for (size_t i = 0; i < n; ++i)
        b[i] = i < 8 ? uint8_t(marker[i] ^ salt) : uint8_t(i * 7 + (i >> 8) * 13 + salt);
    return b;
}

uint32_t Command(DumpInterface i)
{
    switch (i) {
    case DumpInterface::Application:
        return link::cmd::kMemoryDump.value;
    case DumpInterface::NetworkBoard:
        return link::cmd::kNetworkBoardMemoryDump.value;
    default:
        return kBootRead;
    }
}

class MemoryDump : public Rig {
protected:
    QString path() const { return dir.filePath("dump.bin"); }

    tools::DumpResult dump(DumpInterface interface, uint32_t address, uint32_t length)
    {
        tools::DumpRequest rq;
        rq.interface = interface;
        rq.address = address;
        rq.length = length;
        rq.path = path();
        rq.bootTcpAddress = QStringLiteral("127.0.0.1");
        rq.bootTcpPort = unit->tcpPort();
        return tools::DumpMemory(*dev, rq);
    }

    Bytes fileBytes() const
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray b = f.readAll();
        return Bytes(b.begin(), b.end());
    }

    // What the unit holds where the route reads.
    Bytes model(DumpInterface interface, uint32_t address, uint32_t length)
    {
        if (interface == DumpInterface::NetworkBoard)
            return unit->boardMemory().read(address, length);
        return unit->bootLoader().flash().read(address, length);
    }

    void seed(DumpInterface interface, uint32_t address, const Bytes& bytes)
    {
        if (interface == DumpInterface::NetworkBoard)
            unit->boardMemory().place(address, bytes);
        else
            unit->bootLoader().flash().place(address, bytes);
    }

    // The rig a route talks over; the TCP boot loader route finds the unit
    // already waiting in its boot loader.
    void startFor(DumpInterface interface)
    {
        dev.reset();
        unit.reset();
        if (interface == DumpInterface::BootLoaderSerial) {
            startSerial();
        } else {
            startTcp();
            if (interface == DumpInterface::BootLoaderTcp)
                unit->bootLoader().start(true);
        }
    }

    std::vector<sim::ReceivedRequest> requestsOf(uint32_t command) const
    {
        std::vector<sim::ReceivedRequest> out;
        // The boot loader files its version query under the same command.
        auto isRead = [](const sim::ReceivedRequest& r) {
            return r.legacy ? r.text.rfind(tools::memory_dump::kSerialDumpName, 0) == 0
                            : r.payload.size() >= 2 && r.payload[0] == 'M' && r.payload[1] == 'R';
        };
        for (const auto& r : unit->requestLog())
            if (r.command == command && (command != kBootRead || isRead(r)))
                out.push_back(r);
        return out;
    }

    void expectWindowGivenBack()
    {
        EXPECT_TRUE(host.pagesAreEnabled);
        ASSERT_FALSE(host.pagesHistory.empty());
        EXPECT_FALSE(host.pagesHistory.front()) << "the pages are disabled while the dump runs";
        EXPECT_FALSE(host.progress.visible);
        EXPECT_FALSE(host.waitIsVisible);
    }

    void writeJunk(size_t n)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(qsizetype(n), 'J'));
    }
};

TEST(DumpHex, ReadsAtMostEightHexDigitsOfEitherCase)
{
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"30000", 0x30000},
        {"10000", 0x10000},
        {"3G000", 0},
        {"ffFF", 0xFFFF},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"123456789", 0x12345678},
        {"1234567G", 0},
        {"12345678G", 0x12345678},
        {"", 0},
        {" 30000", 0},
        {"-1", 0},
        {"0x10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools::ParseDumpHex(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Each route reads its memory byte for byte, writes exactly the bytes asked
// for (the last chunk's reply is padded to whole words) and cuts a longer
// file left from before. Only the boot loader routes say anything at the end.
TEST_F(MemoryDump, EveryRouteReadsTheUnitsMemoryByteForByte)
{
    const struct {
        DumpInterface interface;
        uint32_t address, length;
        const char* notice;  // nullptr: a complete dump says nothing
    } cases[] = {
        {DumpInterface::Application, 0x30001, 4064 * 2 + 63, nullptr},
        {DumpInterface::NetworkBoard, 0x123457, 5001, nullptr},
        {DumpInterface::BootLoaderTcp, 0x40002, 4064 + 35, tools::kDumpLeftInBootLoaderTcpText},
        {DumpInterface::BootLoaderSerial, 0x50003, 2048 * 2 + 905, tools::kDumpLeftInBootLoaderSerialText},
    };
    uint8_t salt = 0x11;
    for (const auto& c : cases) {
        SCOPED_TRACE(tools::kDumpInterfaceItems[size_t(c.interface)]);
        startFor(c.interface);
        host = {};
        host.debugPage = c.interface == DumpInterface::NetworkBoard;
        seed(c.interface, c.address, Seeded(c.length, salt += 0x22));
        writeJunk(c.length + 5000);

        const tools::DumpResult r = dump(c.interface, c.address, c.length);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.bytesSaved, c.length);
        EXPECT_EQ(fileBytes(), model(c.interface, c.address, c.length));
        EXPECT_EQ(r.unitInBootLoader, c.notice != nullptr);
        EXPECT_EQ(r.message, c.notice ? QString::fromLatin1(c.notice) : QString());
        EXPECT_EQ(host.shown.size(), c.notice ? 1u : 0u);
        EXPECT_EQ(unit->bootLoader().running(), c.notice != nullptr)
            << "the dump leaves the link and the unit as they are";
        expectWindowGivenBack();
        ASSERT_FALSE(host.progressHistory.empty());
        EXPECT_EQ(host.progressHistory.front().maximum, int(c.length));
        EXPECT_EQ(host.progressHistory.front().position, 0);
        EXPECT_EQ(host.progressHistory.front().withEnableTerminal, host.debugPage);
        EXPECT_EQ(host.progressHistory.back().position, int(c.length));
        EXPECT_EQ(host.terminalCleared, 1);
    }
}

// The network board's default-sized dump goes in chunks of 4064 and one of
// 512, each request naming the address that follows the last.
TEST_F(MemoryDump, NetworkBoardChunksAre4064BytesAndTheRest)
{
    startTcp();
    const uint32_t address = tools::ParseDumpHex(tools::memory_dump::kDefaultAddress);
    const uint32_t size = tools::ParseDumpHex(tools::memory_dump::kDefaultSize);
    unit->boardMemory().place(address, Seeded(size, 0x5C));
    const tools::DumpResult r = dump(DumpInterface::NetworkBoard, address, size);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(fileBytes(), unit->boardMemory().read(address, size));

    const auto requests = requestsOf(link::cmd::kNetworkBoardMemoryDump.value);
    ASSERT_EQ(requests.size(), 17u);
    for (size_t i = 0; i < requests.size(); ++i) {
        const Bytes& p = requests[i].payload;
        ASSERT_EQ(p.size(), 8u);
        const uint32_t at = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        EXPECT_EQ(at, address + 4064 * uint32_t(i)) << i;
        EXPECT_EQ(p[4], 0);
        EXPECT_EQ(p[5], 0);
        EXPECT_EQ(uint32_t(p[6]) << 8 | p[7], i < 16 ? 4064u : 512u) << i;
    }
}

// Over the serial boot loader: the application is asked into its boot loader,
// then 32 texts of 2048 bytes, the first carrying 030000 and 0800.
TEST_F(MemoryDump, SerialBootLoaderReadsInTextsOf2048Bytes)
{
    startSerial();
    const uint32_t address = tools::ParseDumpHex(tools::memory_dump::kDefaultAddress);
    const uint32_t size = tools::ParseDumpHex(tools::memory_dump::kDefaultSize);
    unit->bootLoader().flash().place(address, Seeded(size, 0x3A));
    const tools::DumpResult r = dump(DumpInterface::BootLoaderSerial, address, size);
    ASSERT_TRUE(r.complete) << r.message.toStdString();
    EXPECT_EQ(fileBytes(), unit->bootLoader().flash().read(address, size));
    EXPECT_EQ(unit->bootLoader().counts().entries, 1);
    EXPECT_EQ(countOf(link::cmd::kEnterBootLoader), 1);

    const auto texts = requestsOf(kBootRead);
    ASSERT_EQ(texts.size(), 32u);
    EXPECT_EQ(texts.front().text, "AUR+|DUMPMEM|0300000800");
    for (size_t i = 0; i < texts.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "AUR+|DUMPMEM|%06X0800", unsigned(address + 2048 * i));
        EXPECT_EQ(texts[i].text, expected) << i;
    }
}

// A chunk the route may not ask for is never sent: the dump ends there, the
// file holds what came before it (cut, whatever it held) and the operator is
// told how much that is.
TEST_F(MemoryDump, ARefusedChunkIsNotSentAndEndsTheDump)
{
    const struct {
        DumpInterface interface;
        uint32_t address, length;
        size_t sent;
        uint32_t saved;
        bool notice;  // a boot loader answered before the refusal
    } cases[] = {
        // The 1-byte rest is below what the boot loader reads.
        {DumpInterface::BootLoaderTcp, 0x30000, 4065, 1, 4064, true},
        // Below 0x2000 the boot loader reads nothing at all.
        {DumpInterface::BootLoaderTcp, 0x1000, 0x100, 0, 0, false},
        // The second chunk would end above 0x3FFFFFF.
        {DumpInterface::NetworkBoard, 0x3FFF000, 0x2000, 1, 4064, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        startFor(c.interface);
        host = {};
        writeJunk(20000);
        seed(c.interface, c.address, Seeded(c.length, 0x77));
        const tools::DumpResult r = dump(c.interface, c.address, c.length);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(requestsOf(Command(c.interface)).size(), c.sent);
        EXPECT_EQ(r.bytesSaved, c.saved);
        EXPECT_EQ(fileBytes(), model(c.interface, c.address, c.saved));
        EXPECT_TRUE(QFile::exists(path()));
        QString expected = tools::DumpStoppedText(c.saved, c.length, path());
        if (c.notice)
            expected += QStringLiteral("\n\n") + QString::fromLatin1(tools::kDumpLeftInBootLoaderTcpText);
        EXPECT_EQ(r.message, expected);
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown.front().text, expected);
        expectWindowGivenBack();
    }
}

// A fault on one chunk stops the dump with the bytes of the chunks before it,
// exactly: a failed status, a dropped connection, an accepted reply without
// data. (A reply shorter than asked does not stop it: see below.)
TEST_F(MemoryDump, AUnitFaultMidDumpKeepsExactlyTheBytesBeforeIt)
{
    auto status = [](int32_t s) {
        sim::Faults f;
        f.forcedStatus = s;
        return f;
    };
    sim::Faults drop;
    drop.dropAfterBytes = 40;
    const struct {
        const char* name;
        DumpInterface interface;
        uint32_t address, length;
        int goodChunks;  // chunks answered before the fault
        std::optional<sim::Faults> fault;
    } cases[] = {
        {"failed status", DumpInterface::Application, 0x30000, 0x10000, 2, status(-1)},
        {"dropped connection", DumpInterface::NetworkBoard, 0x200, 0x10000, 3, drop},
        {"reply without data", DumpInterface::Application, 0x40000, 0x10000, 1, status(1)},
        {"boot loader refuses", DumpInterface::BootLoaderTcp, 0x60000, 0x8000, 1, status(-2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFor(c.interface);
        host = {};
        seed(c.interface, c.address, Seeded(c.length, 0x42));
        int seen = 0;
        const auto hook =
            QObject::connect(unit.get(), &sim::SimUnit::requestHandled, unit.get(), [&](quint32 command, int exchange) {
                if (c.fault && command == Command(c.interface) && ++seen == c.goodChunks) {
                    sim::Faults f = *c.fault;
                    f.onlyExchange = exchange + 1;
                    unit->faultRules().push_back(f);
                }
            });
        const tools::DumpResult r = dump(c.interface, c.address, c.length);
        const uint32_t saved = 4064u * uint32_t(c.goodChunks);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.bytesSaved, saved);
        EXPECT_EQ(fileBytes(), model(c.interface, c.address, saved));
        EXPECT_EQ(requestsOf(Command(c.interface)).size(), size_t(c.goodChunks) + 1) << "nothing after the fault";
        EXPECT_TRUE(r.message.startsWith(tools::DumpStoppedText(saved, c.length, path()))) << r.message.toStdString();
        expectWindowGivenBack();
        QObject::disconnect(hook);
    }
}

// An answer that carries fewer bytes than its chunk has those bytes written
// after the ones before, and the dump goes on with the chunk that follows
// the short one's range; the operator is told where the first short answer
// was. The main board's flash ends at 0x200000: a read that runs past its
// end answers only what lies in it, the next one is refused.
TEST_F(MemoryDump, AShortAnswerIsWrittenAsFarAsItGoesAndTheDumpGoesOn)
{
    constexpr size_t kShort = 1000;  // whole words: no padding to tell apart
    const struct {
        const char* name;
        DumpInterface interface;
        uint32_t address, length;
        bool cutSecond;  // the second chunk's answer carries kShort bytes
        // The file, as ranges of the unit's memory, in order.
        std::vector<std::pair<uint32_t, uint32_t>> pieces;
        size_t reads;
        bool stopped;  // a later chunk ended the dump
        uint32_t firstShort;
    } cases[] = {
        {"application",
         DumpInterface::Application,
         0x30001,
         4064 * 2 + 63,
         true,
         {{0x30001, 4064}, {0x30001 + 4064, kShort}, {0x30001 + 8128, 63}},
         3,
         false,
         0x30001 + 4064},
        {"network board",
         DumpInterface::NetworkBoard,
         0x123457,
         4064 * 3,
         true,
         {{0x123457, 4064}, {0x123457 + 4064, kShort}, {0x123457 + 8128, 4064}},
         3,
         false,
         0x123457 + 4064},
        {"boot loader over TCP",
         DumpInterface::BootLoaderTcp,
         0x40002,
         4064 * 2 + 36,
         true,
         {{0x40002, 4064}, {0x40002 + 4064, kShort}, {0x40002 + 8128, 36}},
         3,
         false,
         0x40002 + 4064},
        {"the flash's end",
         DumpInterface::Application,
         0x1FF000,
         0x2000,
         false,
         {{0x1FF000, 4064}, {0x1FFFE0, 32}},
         3,
         true,
         0x1FFFE0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFor(c.interface);
        host = {};
        seed(c.interface, c.address, Seeded(c.length, 0x2B));
        writeJunk(c.length + 100);
        int seen = 0;
        const auto hook =
            QObject::connect(unit.get(), &sim::SimUnit::requestHandled, unit.get(), [&](quint32 command, int exchange) {
                if (c.cutSecond && command == Command(c.interface) && ++seen == 1) {
                    sim::Faults f;
                    f.payloadBytes = kShort;
                    f.onlyExchange = exchange + 1;
                    unit->faultRules().push_back(f);
                }
            });
        const tools::DumpResult r = dump(c.interface, c.address, c.length);
        QObject::disconnect(hook);

        Bytes expected;
        for (const auto& [at, n] : c.pieces) {
            const Bytes part = model(c.interface, at, n);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        EXPECT_EQ(fileBytes(), expected);
        EXPECT_EQ(r.bytesSaved, expected.size());
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.shortAnswers, 1);

        // Each read asks where the one before should have ended.
        const auto reads = requestsOf(Command(c.interface));
        ASSERT_EQ(reads.size(), c.reads);
        for (size_t i = 0; i < reads.size(); ++i) {
            const Bytes& p = reads[i].payload;
            // Board: u32 address first; application: after u16 length and
            // 0x00; boot loader: after "MR", u16 length and 0x00.
            const size_t a = c.interface == DumpInterface::BootLoaderTcp ? 5 : 3;
            const uint32_t at = c.interface == DumpInterface::NetworkBoard
                                    ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                                    : uint32_t(p[a]) << 16 | uint32_t(p[a + 1]) << 8 | p[a + 2];
            EXPECT_EQ(at, c.address + 4064 * uint32_t(i)) << i;
        }

        char first[16];
        std::snprintf(first, sizeof first, "%X", unsigned(c.firstShort));
        EXPECT_TRUE(r.message.contains(QStringLiteral("the first at address %1").arg(first)))
            << r.message.toStdString();
        EXPECT_EQ(r.message.startsWith(tools::DumpStoppedText(r.bytesSaved, c.length, path())), c.stopped)
            << r.message.toStdString();
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown.front().text, r.message);
        expectWindowGivenBack();
    }
}

// The main board's application and both boot loader routes name 24-bit
// addresses: a range whose last byte lies above FFFFFF is refused before
// anything goes to the unit (it would wrap to the bottom of its memory).
// The network board's requests carry 32 bits and go.
TEST_F(MemoryDump, ARangeAboveFFFFFFIsRefusedBeforeAnythingIsSent)
{
    const struct {
        DumpInterface interface;
        uint32_t address, length;
        bool refused;
    } cases[] = {
        {DumpInterface::Application, 0xFFFF00, 0x100, false},
        {DumpInterface::Application, 0xFFFF01, 0x100, true},
        {DumpInterface::Application, 0x1000000, 1, true},
        {DumpInterface::Application, 0xFFFFFFFF, 0xFFFFFFFF, true},
        {DumpInterface::BootLoaderTcp, 0xFFFFF0, 0x20, true},
        {DumpInterface::BootLoaderSerial, 0xFFFFFF, 2, true},
        {DumpInterface::NetworkBoard, 0x1000000, 0x10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << tools::kDumpInterfaceItems[size_t(c.interface)] << " " << std::hex
                                        << c.address << "+" << c.length);
        startFor(c.interface);
        host = {};
        QFile::remove(path());
        const tools::DumpResult r = dump(c.interface, c.address, c.length);
        if (!c.refused) {
            EXPECT_EQ(requestsOf(Command(c.interface)).size(), 1u) << "the read went";
            continue;
        }
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(unit->requestsReceived(), 0) << "something went to the unit";
        EXPECT_FALSE(QFile::exists(path()));
        EXPECT_EQ(r.bytesSaved, 0u);
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown.front().text, r.message);
        EXPECT_TRUE(r.message.contains("above FFFFFF")) << r.message.toStdString();
        EXPECT_TRUE(host.pagesAreEnabled);
        EXPECT_FALSE(host.waitIsVisible);
    }
}

// Over serial a NAK stops the dump; ABORT between chunks stops it on either
// route. Both keep exactly the chunks written before.
TEST_F(MemoryDump, NakOrAbortBetweenChunksKeepsWhatWasWritten)
{
    const struct {
        const char* name;
        DumpInterface interface;
        bool abort;  // else the third chunk's answer is a NAK
        int chunks;  // chunks written
        uint32_t chunkBytes;
    } cases[] = {
        {"abort over TCP", DumpInterface::Application, true, 3, 4064},
        {"NAK over serial", DumpInterface::BootLoaderSerial, false, 2, 2048},
        {"abort over serial", DumpInterface::BootLoaderSerial, true, 2, 2048},
    };
    const uint32_t address = 0x70000, size = 0x8000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFor(c.interface);
        host = {};
        seed(c.interface, address, Seeded(size, 0x19));
        const uint32_t command = Command(c.interface);
        int seen = 0;
        QMetaObject::Connection hook;
        if (c.abort) {
            host.abortWhen = [&] { return int(requestsOf(command).size()) >= c.chunks; };
        } else {
            hook =
                QObject::connect(unit.get(), &sim::SimUnit::requestHandled, unit.get(), [&](quint32 id, int exchange) {
                    // Only the dump texts count: the connect's own texts go first.
                    if (id == command &&
                        unit->requestLog().back().text.rfind(tools::memory_dump::kSerialDumpName, 0) == 0 &&
                        ++seen == c.chunks) {
                        sim::Faults f;
                        f.forcedStatus = -1;
                        f.onlyExchange = exchange + 1;
                        unit->faultRules().push_back(f);
                    }
                });
        }
        const tools::DumpResult r = dump(c.interface, address, size);
        const uint32_t saved = c.chunkBytes * uint32_t(c.chunks);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.bytesSaved, saved);
        EXPECT_EQ(fileBytes(), model(c.interface, address, saved));
        EXPECT_EQ(requestsOf(command).size(), size_t(c.chunks) + (c.abort ? 0 : 1));
        QString expected = tools::DumpStoppedText(saved, size, path());
        if (c.interface == DumpInterface::BootLoaderSerial)
            expected += QStringLiteral("\n\n") + QString::fromLatin1(tools::kDumpLeftInBootLoaderSerialText);
        EXPECT_EQ(r.message, expected);
        expectWindowGivenBack();
        QObject::disconnect(hook);
    }
}

// The serial route goes on only on a serial link: on an Ethernet site the
// serial cable may answer, but the unit is neither restarted nor read and no
// file is made.
TEST_F(MemoryDump, TheSerialRouteNeedsASerialLinkKind)
{
    startTcp();
    const QString pty = unit->openSerialPty();
    ASSERT_FALSE(pty.isEmpty());
    ports.setPath(dev->comNumber(), pty);
    const tools::DumpResult r = dump(DumpInterface::BootLoaderSerial, 0x30000, 0x1000);
    EXPECT_FALSE(r.complete);
    EXPECT_FALSE(r.unitInBootLoader);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_GT(countOf(link::cmd::kProbe), 0) << "the serial cable was tried";
    EXPECT_EQ(countOf(link::cmd::kEnterBootLoader), 0);
    EXPECT_EQ(unit->bootLoader().counts().entries, 0);
    EXPECT_TRUE(requestsOf(kBootRead).empty());
    EXPECT_FALSE(QFile::exists(path()));
    expectWindowGivenBack();
}

// The serial answer is read as the boot loader's text rules say: what
// follows SOH, trailing characters outside "0"-"f" dropped, cut after an ACK
// inside, too short, NAK or ESC stop.
TEST(SerialDumpAnswer, FollowsTheTextRules)
{
    auto b = [](const char* s) {
        const std::string t(s);
        return Bytes(t.begin(), t.end());
    };
    const struct {
        const char* name;
        Bytes answer;
        uint32_t chunk;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"framed",
         b("\x01"
           "0A1bFF\x06"),
         3, Bytes{0x0A, 0x1B, 0xFF}},
        {"noise before SOH",
         b("zz\x01"
           "0A1B\x04\x06"),
         2, Bytes{0x0A, 0x1B}},
        {"no SOH", b("0A1B\x06"), 2, Bytes{0x0A, 0x1B}},
        {"pair with a stranger",
         b("\x01"
           "0A1Z\x06"),
         2, Bytes{0x0A, 0x00}},
        {"longer than asked",
         b("\x01"
           "0A1B2C\x06"),
         2, Bytes{0x0A, 0x1B}},
        {"ACK inside cuts",
         b("\x01"
           "0A\x06"
           "1B2C3D"),
         2, std::nullopt},
        {"too short",
         b("\x01"
           "0A1\x06"),
         2, std::nullopt},
        {"short after SOH",
         b("0A1B\x01"
           "0A\x06"),
         2, std::nullopt},
        {"NAK",
         b("\x01"
           "0A1B\x15"),
         2, std::nullopt},
        {"ESC",
         b("\x01"
           "0A1B\x1B\x06"),
         2, std::nullopt},
        {"empty", Bytes{}, 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools::DecodeSerialDumpAnswer(c.answer, c.chunk), c.bytes) << c.name;
}

}  // namespace
