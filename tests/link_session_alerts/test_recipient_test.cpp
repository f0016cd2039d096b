// The recipient lists' Test against the simulated unit over TCP: the bytes
// of both test commands built from hand-written record entries, the session
// around them, no selection, a refusal and a unit that does not answer, and
// the log off and release on every path.
#include "link_session/link_rig.h"

#include "alerts/ops/recipient_test.h"

using namespace tempesta;
using alerts::RecipientList;

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low byte first, the opposite of the test payloads, which carry their numbers high
// byte first. There is no range check, so the buffer must already reach off + 1.
void put16(Bytes& b, size_t off, uint16_t v)
{
    b[off] = uint8_t(v);
    b[off + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// A recipient list: count (u32, or u8 for SCTE-18) and 32 values.
void putList(Bytes& b, size_t countOff, size_t listOff, std::vector<uint32_t> values, bool countIsByte = false)
{
    // The width matters where the list follows at once: in the SCTE-18 entry the count is at 31
    // and the list at 32, so a four-byte count would run into the first value.
    if (countIsByte)
        b[countOff] = uint8_t(values.size());
    else
        put32(b, countOff, uint32_t(values.size()));
    // All 32 slots are written, the ones past the count with 0xFFFFFFFF, so an unused slot never
    // reads as location 0. A list of more than 32 values would lose the rest while its count still
    // named them.
    for (size_t i = 0; i < 32; ++i)
        put32(b, listOff + 4 * i, i < values.size() ? values[i] : 0xFFFFFFFF);
}

// CountyTable: 64 entries of 24 bytes, the location number at 0; entry 0 is
// the county of license (13121 = 0x3341).
Bytes countyTable()
{
    Bytes t(1536, 0);
    // 13121 is what the payloads below expect wherever a list does not name a usable location of
    // its own; there it appears high byte first, as 0x33, 0x41.
    put32(t, 0, 13121);
    put16(t, 4, 13);
    put32(t, 24, 18097);
    return t;
}

// OverlayConfig device block (864 bytes): address 4, port 8, list count 56, list 60.
Bytes overlayDevice(uint32_t address, uint32_t port, std::vector<uint32_t> list)
{
    Bytes d(864, 0);
    put32(d, 4, address);
    put32(d, 8, port);
    // The list is taken by value and moved on; the bytes not set here stay zero from the
    // constructor.
    putList(d, 56, 60, std::move(list));
    return d;
}
// Dvs168Config entry (536 bytes): kind 0, address 4, port 8, list count 20, list 24.
Bytes dvsEntry(uint32_t kind, uint32_t address, uint32_t port, std::vector<uint32_t> list)
{
    Bytes e(536, 0);
    // The kind is a set of bits, not a number: the cases below set bit 29, 30 or 31, two of them
    // at once, or low bits alone.
    put32(e, 0, kind);
    put32(e, 4, address);
    put32(e, 8, port);
    put32(e, 16, 8000);
    putList(e, 20, 24, std::move(list));
    return e;
}
// Scte18Config entry (1572 bytes): address 4, port u16 8, list count u8 31, list 32.
Bytes scteEntry(uint32_t address, uint16_t port, std::vector<uint32_t> list)
{
    Bytes e(1572, 0);
    put32(e, 4, address);
    put16(e, 8, port);
    put16(e, 10, 0x1FFC);
    put16(e, 12, 1500);
    // The last argument asks for the one-byte count; without it the count would overwrite the
    // start of the list.
    putList(e, 31, 32, std::move(list), true);
    return e;
}
// IpSwitchConfig (8808 bytes): devices at 8 + 176 * i, address 4, port 8, list count 44, list 48.
Bytes switchRecord(size_t place, uint32_t address, uint32_t port)
{
    // 8 bytes of head and 50 devices of 176 bytes make 8808, so place must stay below 50. Place 2
    // starts at 8 + 352 = 360, with its address at 364 and its port at 368.
    Bytes r(8808, 0);
    put32(r, 0, 1);
    put32(r, 4, uint32_t(place + 1));
    put32(r, 8 + 176 * place + 4, address);
    put32(r, 8 + 176 * place + 8, port);
    putList(r, 8 + 176 * place + 44, 8 + 176 * place + 48, {0});
    return r;
}

class RecipientTest : public linkrig::Rig {
protected:
    // Checks the state left behind by one run. The caller must clear host.pagesHistory before each
    // run in a loop, or a false left by an earlier run would satisfy the last check here.
    void expectReleased(const char* what)
    {
        EXPECT_EQ(unit->openSessions(), 0) << what;
        EXPECT_FALSE(dev->connected()) << what << ": the TCP link is dropped";
        EXPECT_FALSE(host.waitIsVisible) << what;
        EXPECT_TRUE(host.pagesAreEnabled) << what;
        ASSERT_FALSE(host.pagesHistory.empty()) << what;
        // The pages being enabled at the end would also hold if they had never been disabled, so
        // the history has to contain a false as well.
        EXPECT_TRUE(std::find(host.pagesHistory.begin(), host.pagesHistory.end(), false) != host.pagesHistory.end())
            << what << ": the pages were disabled while it ran";
    }
};

TEST_F(RecipientTest, SendsTheTestBytesUnderASession)
{
    const Bytes counties = countyTable();
    // Addresses as stored: the lowest byte is the first octet.
    struct Case {
        const char* what;
        RecipientList list;
        alerts::RecipientTarget target;
        // Written out by hand instead of computed, so that a wrong byte order in the code under
        // test cannot cancel itself out here.
        Bytes payload;
    };
    // An IP switch gets its four address octets and a 32-bit outputs word, 255 or 0. The other
    // lists get four words, high byte first: kind, address, port, location. Port 59901 goes out as
    // 0xE9, 0xFD. The list's first value decides the location: {612, 1003} gives the county of
    // license although 1003 follows, and so do 0 and 999, while 1003, 18097 and 99999 are sent as
    // they are. Bit 30 gives kind 6 and wins over bit 29, which gives 8; an entry with neither is
    // kind 2.
    const Case cases[] = {
        {"IP switch, outputs on",
         RecipientList::IpSwitch,
         alerts::IpSwitchTarget(switchRecord(2, 0x0302010A, 9100), 2, true),
         {10, 1, 2, 3, 0, 0, 0, 255}},
        {"IP switch, outputs off",
         RecipientList::IpSwitch,
         alerts::IpSwitchTarget(switchRecord(0, 0x6401A8C0, 9100), 0, false),
         {192, 168, 1, 100, 0, 0, 0, 0}},
        {"overlay device, its own first location",
         RecipientList::Overlay,
         alerts::OverlayTarget(overlayDevice(0x1401A8C0, 59901, {18097, 1001}), counties),
         {0, 0, 0, 3, 192, 168, 1, 20, 0, 0, 0xE9, 0xFD, 0, 0, 0x46, 0xB1}},
        {"SCTE-18 device for all locations: the county of license",
         RecipientList::Scte18,
         alerts::Scte18Target(scteEntry(0x0900000A, 5050, {0}), counties),
         {0, 0, 0, 5, 10, 0, 0, 9, 0, 0, 0x13, 0xBA, 0, 0, 0x33, 0x41}},
        {"DCM splicer whose list starts with a user",
         RecipientList::EacDcm,
         alerts::EacDcmTarget(dvsEntry(1u << 29, 0x0B00000A, 80, {612, 1003}), counties),
         {0, 0, 0, 8, 10, 0, 0, 11, 0, 0, 0, 80, 0, 0, 0x33, 0x41}},
        {"middleware server",
         RecipientList::EacDcm,
         alerts::EacDcmTarget(dvsEntry(1u << 30, 0x0C00000A, 4670, {1003}), counties),
         {0, 0, 0, 6, 10, 0, 0, 12, 0, 0, 0x12, 0x3E, 0, 0, 0x03, 0xEB}},
        {"EAC/Evertz device with the FTP variant's bits",
         RecipientList::EacDcm,
         alerts::EacDcmTarget(dvsEntry(0x0000001E, 0x0D00000A, 21, {99999}), counties),
         {0, 0, 0, 2, 10, 0, 0, 13, 0, 0, 0, 21, 0, 0x01, 0x86, 0x9F}},
        {"an entry marked both middleware and DCM is middleware",
         RecipientList::EacDcm,
         alerts::EacDcmTarget(dvsEntry((1u << 30) | (1u << 29), 0x0E00000A, 4670, {999}), counties),
         {0, 0, 0, 6, 10, 0, 0, 14, 0, 0, 0x12, 0x3E, 0, 0, 0x33, 0x41}},
        {"bit 31 alone is an EAC/Evertz device",
         RecipientList::EacDcm,
         alerts::EacDcmTarget(dvsEntry(1u << 31, 0x0F00000A, 4098, {0}), counties),
         {0, 0, 0, 2, 10, 0, 0, 15, 0, 0, 0x10, 0x02, 0, 0, 0x33, 0x41}},
    };
    startTcp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The payload is checked on its own before anything is sent, so a failure here points at
        // the building of the bytes and one at the received request points at the sending.
        EXPECT_EQ(alerts::TestPayload(c.list, c.target), c.payload);
        // The counts of exactly one below hold for a single case, so the log has to start empty
        // each time round.
        unit->clearRequestLog();
        host.shown.clear();
        host.pagesHistory.clear();
        ASSERT_TRUE(alerts::TestRecipient(*dev, "1234", c.list, c.target));
        const link::CommandId command =
            c.list == RecipientList::IpSwitch ? link::cmd::kIpSwitchTest : link::cmd::kRecipientTest;
        // The command that must not appear: an IP switch has its own test command, and the other
        // three lists share the second one.
        const link::CommandId other =
            c.list == RecipientList::IpSwitch ? link::cmd::kRecipientTest : link::cmd::kIpSwitchTest;
        const sim::ReceivedRequest* sent = lastOf(command);
        // Stops the test here if nothing arrived, because the next lines read through the pointer.
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->payload, c.payload);
        EXPECT_GE(sent->parameter, uint32_t(link::limits::kFirstSession)) << "under the session";
        EXPECT_EQ(sent->status, std::optional<int32_t>(1));
        EXPECT_EQ(countOf(command), 1);
        EXPECT_EQ(countOf(other), 0);
        EXPECT_EQ(countOf(link::cmd::kLogon), 1);
        EXPECT_EQ(countOf(link::cmd::kLogoff), 1);
        EXPECT_TRUE(host.shown.empty());
        expectReleased(c.what);
    }
    // What the unit made of the last one.
    ASSERT_EQ(unit->recipientTests().taken.size(), std::size(cases));
    // The unit's list of tests taken is not emptied between cases, so it holds one entry per case
    // in table order. The size check above makes back() and the indexes 0 and 1 valid.
    const sim::RecipientTest& last = unit->recipientTests().taken.back();
    EXPECT_EQ(last.kind, 2u);
    EXPECT_EQ(Bytes(last.address, last.address + 4), (Bytes{10, 0, 0, 15}));
    EXPECT_EQ(last.port, 4098u);
    EXPECT_EQ(last.location, 13121u);
    EXPECT_EQ(unit->recipientTests().taken[0].outputs, 255u);
    EXPECT_EQ(unit->recipientTests().taken[1].outputs, 0u);
}

// Passing no target stands for an empty selection. The expected order is link first, then the
// check of the selection, then the logon, so the unit sees some requests but no logon and no test.
TEST_F(RecipientTest, WithoutASelectionSaysSoAndSendsNoTest)
{
    // The texts are compared whole, down to the full stop that only the last two end with.
    const std::pair<RecipientList, const char*> cases[] = {
        {RecipientList::Overlay,
         "Error, a valid Panorific must be selected.\nSelect a valid Panorific from the list above and try again"},
        {RecipientList::EacDcm,
         "Error, a valid EAC/Evertz/DCM server must be selected.\nSelect a valid EAC/Evertz/DCM Server from the list "
         "above and try again"},
        {RecipientList::Scte18,
         "Error, a valid SCTE-18 device must be selected.\nSelect a valid SCTE-18 device from the list above and try "
         "again."},
        {RecipientList::IpSwitch,
         "Error, a valid IP Switch device must be selected.\nSelect a valid IP Switch device from the list above and "
         "try again."},
    };
    startTcp();
    for (const auto& [list, text] : cases) {
        SCOPED_TRACE(text);
        unit->clearRequestLog();
        host.shown.clear();
        host.pagesHistory.clear();
        EXPECT_FALSE(alerts::TestRecipient(*dev, "1234", list, std::nullopt));
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].text, text);
        EXPECT_EQ(host.shown[0].title, "");
        EXPECT_FALSE(unit->requestLog().empty()) << "the link came up first";
        EXPECT_EQ(countOf(link::cmd::kLogon), 0);
        EXPECT_EQ(countOf(link::cmd::kRecipientTest), 0);
        EXPECT_EQ(countOf(link::cmd::kIpSwitchTest), 0);
        expectReleased(text);
    }
    EXPECT_TRUE(unit->recipientTests().taken.empty());
}

TEST_F(RecipientTest, AFailedTestShowsWhyInItsListsBox)
{
    const Bytes counties = countyTable();
    // This one target serves the SCTE-18, Overlay and EacDcm cases: the unit fails the command
    // whatever it carries, and the list argument alone picks the box title.
    const alerts::RecipientTarget device = alerts::Scte18Target(scteEntry(0x0900000A, 5050, {0}), counties);
    const alerts::RecipientTarget relay = alerts::IpSwitchTarget(switchRecord(0, 0x0302010A, 9100), 0, true);
    const QString busy = "Encoder/Decoder Busy Error\n\nThe Encoder/Decoder is busy processing an alert";
    const QString noPermission =
        "User Permissions Error\n\nThe user does not have permission to perform the requested action";
    // Taken from the library's own status text for a TCP link, so this expectation follows its
    // wording, unlike the two texts above.
    const QString noReply = QString::fromStdString(link::StatusText(link::kStatusNoReply, link::LinkKind::Tcp));
    struct Case {
        RecipientList list;
        alerts::RecipientTarget target;
        sim::Faults fault;
        QString title, text;
    };
    // The fault is tied to one command so that the logon and logoff still go through; a fault on
    // every command would fail the logon and the test would never be sent.
    auto forced = [](link::CommandId id, int32_t status) {
        sim::Faults f;
        f.onlyCommand = id.value;
        f.forcedStatus = status;
        return f;
    };
    sim::Faults silent;
    silent.onlyCommand = link::cmd::kRecipientTest.value;
    silent.noReply = true;
    // Titles are compared exactly, including the space at the end. Status -3 must give the busy
    // text for each list it is tried on, and -7 the permission text.
    const Case cases[] = {
        {RecipientList::Scte18, device, forced(link::cmd::kRecipientTest, -3), "Test SCTE-18 Device Failed ", busy},
        {RecipientList::Overlay, device, forced(link::cmd::kRecipientTest, -7), "Test Panorific Failed ", noPermission},
        {RecipientList::EacDcm, device, forced(link::cmd::kRecipientTest, -3), "Test EAC/Evertz/DCM Server Failed ",
         busy},
        {RecipientList::IpSwitch, relay, forced(link::cmd::kIpSwitchTest, -3), "Test IP Swich Failed ", busy},
        // No answer within the 5 s, and no second attempt.
        {RecipientList::Scte18, device, silent, "Test SCTE-18 Device Failed ", noReply},
    };
    startTcp();
    for (const Case& c : cases) {
        // The first and last cases share a title, so the start of the text is added to tell them
        // apart in a failure report.
        SCOPED_TRACE(c.title.toStdString() + " / " + c.text.left(30).toStdString());
        unit->clearRequestLog();
        // Replaces the whole fault set, so nothing is left over from the case before.
        unit->faults() = c.fault;
        host.shown.clear();
        host.pagesHistory.clear();
        EXPECT_FALSE(alerts::TestRecipient(*dev, "1234", c.list, c.target));
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].title, c.title);
        EXPECT_EQ(host.shown[0].text, c.text);
        EXPECT_EQ(countOf(alerts::TestCommand(c.list)), 1) << "no extra attempt";
        EXPECT_EQ(countOf(link::cmd::kLogoff), 1) << "logged off after the failure";
        expectReleased("failure");
    }
    EXPECT_TRUE(unit->recipientTests().taken.empty()) << "a refused test is not carried out";
}

// The unit answers an ordinary test with 1, and the forced refusals are negative. Zero lies
// between them and must count as success, with no box shown.
TEST_F(RecipientTest, AnAnswerWithStatusZeroIsASuccess)
{
    startTcp();
    unit->faults().onlyCommand = link::cmd::kRecipientTest.value;
    unit->faults().forcedStatus = 0;
    const alerts::RecipientTarget device = alerts::OverlayTarget(overlayDevice(0x1401A8C0, 59901, {0}), countyTable());
    EXPECT_TRUE(alerts::TestRecipient(*dev, "1234", RecipientList::Overlay, device));
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(countOf(link::cmd::kRecipientTest), 1);
    EXPECT_EQ(countOf(link::cmd::kLogoff), 1);
    expectReleased("status 0");
}

TEST_F(RecipientTest, ALogonRefusedSendsNoTest)
{
    startTcp();
    const alerts::RecipientTarget relay = alerts::IpSwitchTarget(switchRecord(0, 0x0302010A, 9100), 0, false);
    // The other tests log on with "1234"; here the unit turns the logon down, so neither the test
    // nor a logoff may follow, yet the link and pages must still be released.
    EXPECT_FALSE(alerts::TestRecipient(*dev, "9999", RecipientList::IpSwitch, relay));
    EXPECT_EQ(countOf(link::cmd::kLogon), 1);
    EXPECT_EQ(countOf(link::cmd::kIpSwitchTest), 0);
    EXPECT_EQ(countOf(link::cmd::kLogoff), 0) << "no session to end";
    ASSERT_FALSE(host.shown.empty());
    EXPECT_NE(host.shown.back().title, "Test IP Swich Failed ") << "the logon reports its own failure";
    expectReleased("logon refused");
}

}  // namespace
