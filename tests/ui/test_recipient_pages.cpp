// The EAC/Evertz/DCM, SCTE-18 and IP switch lists over hand-written record
// bytes: the cells of each grid, Delete (button and key) with its compaction
// and changed mark, the SCTE-18 delete's wait window, the edit gesture, the
// test hook with the target it is handed, and the pages' fit.
#include "app/core/tool.h"
#include "config/sections.h"
#include "config/user_config.h"
#include "link/operator_host.h"
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/eac_devices_page.h"
#include "ui/pages/ip_switches_page.h"
#include "ui/pages/scte18_page.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "ui/page_layout_checks.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tempesta;
using config::Section;

namespace {

using Record = std::span<uint8_t>;
using Bytes = std::vector<uint8_t>;
using Cells = std::vector<QStringList>;

// Dvs168Config: head 8, 16 entries of 536 bytes: kind 0, address 4, port 8,
// list count 20, list 24, device name 376 (short string).
constexpr size_t dvs(size_t i) { return 8 + 536 * i; }
// Scte18Config: head 8, 64 entries of 1572 bytes: address 4, port u16 8,
// PID u16 10, transport 14, repeat 15, details source u16 16, major u16 18,
// minor u16 20, audio source u16 22, discontinuity 24, twice 25, no start
// time 26, no crawl text 27, audio timing 28, group 30, list count u8 31,
// list 32, exception count u16 160, name 1540.
constexpr size_t sc(size_t i) { return 8 + 1572 * i; }
// IpSwitchConfig: head 8, entries of 176 bytes: address 4, port 8, name 12,
// list count 44, list 48.
constexpr size_t sw(size_t i) { return 8 + 176 * i; }

// Stores the low byte first, the byte order that every number in these records has. 0x1234 becomes
// 34 12. Going byte by byte also makes odd offsets harmless, and no host byte order leaks into the
// fixture.
void put16(Record r, size_t off, uint16_t v)
{
    r[off] = uint8_t(v);
    r[off + 1] = uint8_t(v >> 8);
}
void put32(Record r, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// Writes a length byte and then the characters, with no terminator. Bytes after the text keep what
// they held. The caller must pass a name that fits its field, since neither the length byte nor
// the copy is checked.
void putShort(Record r, size_t off, const std::string& s)
{
    r[off] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), r.begin() + long(off) + 1);
}
// Writes the count and then all 32 slots, filling the unused ones with 0xFFFFFFFF, so a second
// call on the same entry leaves nothing of a longer list behind. Callers pass at most 32 values:
// more would be counted but not stored. The list {0} is one stored value, which the pages show as
// all locations and all users.
void putList(Record r, size_t countOff, size_t listOff, std::vector<uint32_t> values, bool countIsByte = false)
{
    // The SCTE-18 entry has a single byte for its count, at 31, directly before the list at 32;
    // the other two records use four bytes.
    if (countIsByte)
        r[countOff] = uint8_t(values.size());
    else
        put32(r, countOff, uint32_t(values.size()));
    for (size_t i = 0; i < 32; ++i)
        put32(r, listOff + 4 * i, i < values.size() ? values[i] : 0xFFFFFFFF);
}

// Locations 1001 and 1003 are Autauga and Baldwin; user 612 is the account
// the fixture adds.
constexpr uint32_t kAutauga = 1001, kBaldwin = 1003, kNightShift = 612;
// Differs from every location in the fixture lists, so a test that is handed this number can only
// have taken it from the county table.
constexpr uint32_t kLicense = 13121;  // the county of license of the fixture

// Holds one tool with its configuration image and the three pages built on it. A test fills the
// image through load(), acts on a page's widgets, then compares the grid cells, the record bytes
// and the change marks. The pages are built once per test, so a test may call load() repeatedly
// and keep its pointers to grids and buttons.
class RecipientPagesTest : public ::testing::Test {
protected:
    // The member order matters: the tool needs the directory's path and the binder needs the
    // tool's image. Destruction runs in reverse, so the pages go before the binder, tool and host
    // they were given.
    QTemporaryDir dir;
    link::ScriptedHost host;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    std::unique_ptr<ui::EacDevicesPage> eac;
    std::unique_ptr<ui::Scte18Page> scte;
    std::unique_ptr<ui::IpSwitchesPage> switches;
    // Counts the reports of all three pages together; load() sets it back to zero.
    int changedCalls = 0;

    void SetUp() override
    {
        const ui::ConfigPageContext c{tool, binder, host};
        eac = std::make_unique<ui::EacDevicesPage>(c, nullptr);
        scte = std::make_unique<ui::Scte18Page>(c, nullptr);
        switches = std::make_unique<ui::IpSwitchesPage>(c, nullptr);
        // Every page reports into the same counter, so a test also notices a report from a page it
        // did not touch. A test may put its own hook in place of this one afterwards.
        for (auto* hook : {&eac->changed, &scte->changed, &switches->changed})
            *hook = [this] { ++changedCalls; };
    }

    // A view into the live image: writes through it change the record directly, and no change mark
    // is set by the write itself.
    Record rec(Section s) { return tool.image().record(s); }
    // A copy, needed for before and after comparisons, because a span taken before an action would
    // show the bytes as they are after it.
    Bytes bytes(Section s) { return Bytes(rec(s).begin(), rec(s).end()); }

    // Defaults, an account for user 612, the county of license, then `prep`;
    // the lists re-read as the window's refresh of all views does (the
    // records as they are, so that cells of unsanitized bytes show too).
    void load(const std::function<void(config::ConfigImage&)>& prep)
    {
        config::ConfigImage& image = tool.image();
        // Starting from the defaults wipes what an earlier load() in the same test wrote, so
        // fixtures do not add up.
        image.setAllDefaults();
        config::user_accounts::Account a;
        a.userNumber = kNightShift;
        a.pin = "4321";
        a.password = "shift99";
        a.name = "Night Shift";
        // With this account in place the list value 612 can be shown as "Night Shift" in the user
        // cells.
        config::user_accounts::setAccount(image.record(Section::UserAccounts), 1, a);
        put16(image.record(Section::UserAccounts), 0, 2);
        put32(image.record(Section::CountyTable), 0, kLicense);
        // The thousands of the county number go into a field of their own: 13121 / 1000 = 13.
        put16(image.record(Section::CountyTable), 4, uint16_t(kLicense / 1000));
        if (prep)
            prep(image);
        eac->refresh();
        scte->refresh();
        switches->refresh();
        // Marks are cleared last, after the fixture and the refreshes, so that any mark or report
        // a test finds comes from the action it tries.
        for (int s = 0; s < config::kSectionCount; ++s)
            image.clearChanged(Section(s));
        image.setUnsavedChanges(false);
        changedCalls = 0;
    }

    // Leaves out column 0, as headers() does, so the two line up. A cell at index 0 of a line is
    // therefore column 1 of the model, which is why the tests read a name with text(row, 1).
    static Cells cells(const ui::GridModel* m)
    {
        Cells out;
        for (int row = 0; row < m->rowCount(); ++row) {
            QStringList line;
            for (int c = 1; c < m->columnCount(); ++c)
                line << m->text(row, c);
            out.push_back(line);
        }
        return out;
    }
    static QStringList headers(const ui::GridModel* m)
    {
        QStringList out;
        for (int c = 1; c < m->columnCount(); ++c)
            out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }

    // Fixtures of three entries each at places 0-2.
    static void threeServers(config::ConfigImage& image)
    {
        Record r = image.record(Section::Dvs168Config);
        // One entry for each of three protocol types: a kind without the type bits, bit 29 for the
        // DCM splicer and bit 30 for the text protocol.
        const uint32_t kinds[] = {0x00000002, 1u << 29, 1u << 30};
        const char* names[] = {"Headend EAC", "Splicer 1", "Middleware"};
        const uint32_t addresses[] = {0x0B00000A, 0x0C00000A, 0x0D00000A};  // 10.0.0.11-13
        const uint32_t ports[] = {4098, 80, 4670};
        for (size_t i = 0; i < 3; ++i) {
            put32(r, dvs(i) + 0, kinds[i]);
            put32(r, dvs(i) + 4, addresses[i]);
            put32(r, dvs(i) + 8, ports[i]);
            putShort(r, dvs(i) + 376, names[i]);
        }
        putList(r, dvs(0) + 20, dvs(0) + 24, {0});
        // A mixed list: one location and one user share the same slots, and the page has to sort
        // them into two columns.
        putList(r, dvs(1) + 20, dvs(1) + 24, {kBaldwin, kNightShift});
        putList(r, dvs(2) + 20, dvs(2) + 24, {kNightShift});
        // The head's second number is the count of entries in use; the delete test expects it to
        // go from 3 to 2 while the first stays 1.
        put32(r, 0, 1);
        put32(r, 4, 3);
    }
    static void threeScte18(config::ConfigImage& image)
    {
        Record r = image.record(Section::Scte18Config);
        const char* names[] = {"Hub North", "Hub South", "DSG"};
        for (size_t i = 0; i < 3; ++i) {
            // The index goes into the top byte, the last octet: for i = 2 the value is 0x1600A8C0,
            // stored as C0 A8 00 16, or 192.168.0.22.
            put32(r, sc(i) + 4, 0x1400A8C0 + uint32_t(i << 24));  // 192.168.0.20-22
            put16(r, sc(i) + 8, uint16_t(5050 + i));
            put16(r, sc(i) + 10, 0x1FFC);
            put16(r, sc(i) + 12, 1500);
            // Each entry gets another transport: 0 is UDP, 1 is the raw table over TCP and 2 is
            // the DOCSIS gateway.
            r[sc(i) + 14] = uint8_t(i);
            r[sc(i) + 29] = 1;
            putShort(r, sc(i) + 1540, names[i]);
            putList(r, sc(i) + 31, sc(i) + 32, {0}, true);
        }
        put32(r, 0, 1);
        put32(r, 4, 3);
    }
    static void threeSwitches(config::ConfigImage& image)
    {
        Record r = image.record(Section::IpSwitchConfig);
        const char* names[] = {"Siren Relay", "Studio Light", "Lobby Sign"};
        for (size_t i = 0; i < 3; ++i) {
            // Adds i + 1 to a last octet of 1, so place 0 holds 0x0201A8C0, which is 192.168.1.2.
            put32(r, sw(i) + 4, 0x0101A8C0 + uint32_t((i + 1) << 24));  // 192.168.1.2-4
            put32(r, sw(i) + 8, uint32_t(9100 + i));
            putShort(r, sw(i) + 12, names[i]);
            putList(r, sw(i) + 44, sw(i) + 48, {0});
        }
        // Replaces the {0} from the loop for places 1 and 2; place 0 keeps it and stays open to
        // all.
        putList(r, sw(1) + 44, sw(1) + 48, {kAutauga, kBaldwin});
        putList(r, sw(2) + 44, sw(2) + 48, {kNightShift});
        put32(r, 0, 1);
        put32(r, 4, 3);
    }
};

TEST_F(RecipientPagesTest, EacListShowsEveryProtocolType)
{
    EXPECT_EQ(eac->grid()->objectName(), "list_dvs168");
    EXPECT_EQ(headers(eac->model()),
              (QStringList{"Friendly Name", "Protocol Type", "IP Address", "TCP Port", "Locations", "User Accounts"}));
    // The kind 0x1A among the cases has bits 1, 3 and 4 set and still counts as EAC / Evertz: bit
    // 3 without bit 2 does not make the FTP variant, whose kind here is 0x0C.
    struct Case {
        uint32_t kind;
        // The two columns treat a missing half differently. A list with users alone shows "All
        // Locations", while a list with locations alone leaves the user cell empty, not "All
        // Users".
        std::vector<uint32_t> list;
        QStringList cells;  // protocol type, locations, users
    };
    // The FTP variant's bits 2 and 3 win over DCM, the text protocol wins
    // over both, and bit 31 names the adapter whatever else is set.
    const Case cases[] = {
        {0x00000000, {0}, {"EAC / Evertz", "All Locations", "All Users"}},
        {0x0000001A, {kAutauga, kBaldwin}, {"EAC / Evertz", "Autauga, Baldwin", ""}},
        {0x0000000C, {kNightShift}, {"FTP Alert Files", "All Locations", "Night Shift"}},
        {0x2000000C, {kBaldwin}, {"FTP Alert Files", "Baldwin", ""}},
        {1u << 29, {kBaldwin, kNightShift}, {"DCM Splicer", "Baldwin", "Night Shift"}},
        {1u << 30, {0}, {"EAS Text Protocol", "All Locations", "All Users"}},
        {(1u << 30) | (1u << 29), {0}, {"EAS Text Protocol", "All Locations", "All Users"}},
        {1u << 31, {0}, {"Mediaroom Protocol Adapter", "All Locations", "All Users"}},
        {(1u << 31) | (1u << 30), {0}, {"Mediaroom Protocol Adapter", "All Locations", "All Users"}},
    };
    load([&](config::ConfigImage& image) {
        Record r = image.record(Section::Dvs168Config);
        for (size_t i = 0; i < std::size(cases); ++i) {
            put32(r, dvs(i), cases[i].kind);
            put32(r, dvs(i) + 4, 0x0100000A + uint32_t(i << 24));  // 10.0.0.1 ...
            put32(r, dvs(i) + 8, uint32_t(4000 + i));
            putShort(r, dvs(i) + 376, "Server " + std::to_string(i));
            putList(r, dvs(i) + 20, dvs(i) + 24, cases[i].list);
        }
        // A place without an address is no row, whatever else it holds.
        put32(r, dvs(12) + 8, 4098);
        putShort(r, dvs(12) + 376, "Ghost");
    });
    const Cells got = cells(eac->model());
    // Stops the test on a wrong row count, since the loop below indexes the rows by case.
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QStringList& c = cases[i].cells;
        const QStringList expected = {QStringLiteral("Server %1").arg(i), c[0], QStringLiteral("10.0.0.%1").arg(i + 1),
                                      QString::number(4000 + i),          c[1], c[2]};
        EXPECT_EQ(got[i], expected) << i;
        // The key of a row is the entry's place in the record. It equals the row number here
        // because the used places have no gap between them.
        EXPECT_EQ(eac->model()->keyOfRow(int(i)), long(i));
    }
}

TEST_F(RecipientPagesTest, Scte18ListShowsTransportOptionsAndWhatHasNoMeaning)
{
    EXPECT_EQ(scte->grid()->objectName(), "list_scte18");
    EXPECT_EQ(headers(scte->model()),
              (QStringList{"Friendly Name", "Group", "Transport", "IP Address", "Port", "PID", "Details Source",
                           "Audio Source", "Major Channel", "Minor Channel", "Options", "Locations", "User Accounts"}));
    struct Case {
        const char* what;
        // Runs after the common values are written, so a case states only what differs from a
        // plain UDP entry and may overwrite any of them.
        std::function<void(Record, size_t)> prep;  // the entry's offset
        QStringList cells;                         // after the name, address and port
    };
    // The inner lambda copies the offset and value, because it is called from load(), long after
    // set8 has returned.
    const auto set8 = [](size_t off, uint8_t v) { return [=](Record r, size_t e) { r[e + off] = v; }; };
    const Case cases[] = {
        {"UDP, nothing optional",
         [](Record, size_t) {},
         {"N/A", "UDP MPEG Packets", "1FFC", "N/A", "N/A", "N/A", "N/A", "No Repeats", "All Locations", "All Users"}},
        {"raw MPEG table over TCP has no PID",
         [](Record r, size_t e) {
             r[e + 14] = 1;
             r[e + 30] = 5;
             // Details and audio source are shown in decimal, unlike the PID: 0x1234 appears as
             // 4660.
             put16(r, e + 16, 0x1234);
             put16(r, e + 22, 77);
             r[e + 15] = 10;
             // A count of one takes the singular, "1 exception"; the cases with 3 and 48 cover the
             // plural.
             put16(r, e + 160, 1);
             r[e + 25] = 1;
         },
         {"5", "TCP, RAW MPEG Table", "N/A", "4660", "77", "N/A", "N/A",
          "Repeat every 10 seconds, 1 exception, send twice", "All Locations", "All Users"}},
        {"DOCSIS gateway, channels, every option",
         [](Record r, size_t e) {
             r[e + 14] = 2;
             r[e + 30] = 31;
             // 1023 is the largest value ten bits can hold and must come through unchanged,
             // whereas the 1025 of the next line keeps only its low ten bits, 1025 - 1024 = 1.
             put16(r, e + 18, 1023);
             put16(r, e + 20, 1025);  // 10 bits: channel 1
             r[e + 15] = 60;
             put16(r, e + 160, 3);
             // Sets the five option flags in one go. The text lists them in an order of its own,
             // with "send twice" (byte 25) first and the discontinuity indicator (byte 24) after
             // the start time.
             for (size_t b = 24; b <= 28; ++b)
                 r[e + b] = 1;
             putList(r, e + 31, e + 32, {kAutauga, kNightShift}, true);
         },
         {"31", "Docsis Set-top Gateway", "N/A", "N/A", "N/A", "1023", "1",
          "Repeat every 60 seconds, 3 exceptions, send twice, do not include text, use start time of 0, include "
          "discontinuity indicator, timing based on audio",
          "Autauga", "Night Shift"}},
        {"a transport the unit does not know",
         set8(14, 7),
         {"N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "No Repeats", "All Locations", "All Users"}},
        {"UDP PID in hexadecimal, exclusions alone",
         [](Record r, size_t e) {
             // Shown as "31", in hexadecimal without a prefix; a decimal cell would read 49.
             put16(r, e + 10, 0x31);
             r[e + 27] = 1;
             r[e + 26] = 1;
             // The repeat interval is still 0 here, so exceptions must be listed even next to "No
             // Repeats".
             put16(r, e + 160, 48);
             putList(r, e + 31, e + 32, {kBaldwin}, true);
         },
         {"N/A", "UDP MPEG Packets", "31", "N/A", "N/A", "N/A", "N/A",
          "No Repeats, 48 exceptions, do not include text, use start time of 0", "Baldwin", ""}},
    };
    load([&](config::ConfigImage& image) {
        Record r = image.record(Section::Scte18Config);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const size_t e = sc(i);
            put32(r, e + 4, 0x0200000A + uint32_t(i << 24));  // 10.0.0.2 ...
            put16(r, e + 8, uint16_t(5050 + i));
            // Every entry stores this PID, also those whose expected cell is "N/A". The page thus
            // has to go by the transport and not by whether a PID is present.
            put16(r, e + 10, 0x1FFC);
            put16(r, e + 12, 1500);
            r[e + 29] = 1;
            putShort(r, e + 1540, "Device " + std::to_string(i));
            putList(r, e + 31, e + 32, {0}, true);
            cases[i].prep(r, e);
        }
    });
    const Cells got = cells(scte->model());
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A copy of the case's cells, completed from left to right. Inserting in rising order
        // means each index is already the final column: name at 0, address at 3, port at 4.
        QStringList expected = cases[i].cells;
        // Name, group, transport, then the address and port.
        expected.insert(0, QStringLiteral("Device %1").arg(i));
        expected.insert(3, QStringLiteral("10.0.0.%1").arg(i + 2));
        expected.insert(4, QString::number(5050 + i));
        EXPECT_EQ(got[i], expected) << cases[i].what;
    }
}

TEST_F(RecipientPagesTest, SwitchListShowsTheDevicesInUse)
{
    EXPECT_EQ(switches->grid()->objectName(), "list_ipgpo");
    EXPECT_EQ(headers(switches->model()),
              (QStringList{"Device Name", "IP Address", "Port", "Locations", "User Accounts"}));
    load(threeSwitches);
    const Cells expected = {
        {"Siren Relay", "192.168.1.2", "9100", "All Locations", "All Users"},
        {"Studio Light", "192.168.1.3", "9101", "Autauga, Baldwin", ""},
        {"Lobby Sign", "192.168.1.4", "9102", "All Locations", "Night Shift"},
    };
    EXPECT_EQ(cells(switches->model()), expected);
    // Places 8-49 are carried but never shown.
    load([](config::ConfigImage& image) {
        // load() has gone back to the defaults, so the three devices must be written again before
        // the extra one is added.
        threeSwitches(image);
        Record r = image.record(Section::IpSwitchConfig);
        put32(r, sw(9) + 4, 0x0909090A);
        put32(r, sw(9) + 8, 9100);
    });
    EXPECT_EQ(switches->model()->rowCount(), 3);
}

// What the three lists share: one table over their pages.
struct ListPage {
    const char* name;
    Section section;
    std::function<void(config::ConfigImage&)> fixture;
    // Offset of place 0 and the size of one entry. Place n covers entry0 + n * entryBytes up to
    // the start of place n + 1; for the switches, place 1 is bytes 184 to 359.
    size_t entry0, entryBytes;
    QTableView* grid;
    ui::GridModel* model;
    QPushButton* deleteButton;
};

TEST_F(RecipientPagesTest, DeleteRemovesTheSelectedEntryAndCompacts)
{
    // The grids, models and buttons belong to the pages, which load() refreshes but does not
    // rebuild, so the pointers hold for all rounds.
    const ListPage pages[] = {
        {"EAC/Evertz/DCM", Section::Dvs168Config, threeServers, dvs(0), 536, eac->grid(), eac->model(),
         eac->deleteButton()},
        {"SCTE-18", Section::Scte18Config, threeScte18, sc(0), 1572, scte->grid(), scte->model(), scte->deleteButton()},
        {"IP switches", Section::IpSwitchConfig, threeSwitches, sw(0), 176, switches->grid(), switches->model(),
         switches->deleteButton()},
    };
    for (const ListPage& p : pages) {
        // Both ways must give the same result. Each round loads the three entries anew, because
        // the one before has deleted an entry.
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (byKey ? ", Delete key" : ", Delete button"));
            // Records in memory are always sanitized; the compaction keeps them so.
            load([&](config::ConfigImage& image) {
                p.fixture(image);
                image.sanitize(p.section);
            });
            const Bytes before = bytes(p.section);
            // Taken before the delete, as the entry in row 2 is expected in row 1 afterwards.
            const QString lastName = p.model->text(2, 1);
            // The middle entry is the telling choice: the one before it must stay put and the one
            // after it must move.
            ui::selectKey(p.grid, 1);
            ASSERT_EQ(ui::selectedKey(p.grid), 1);
            if (byKey)
                QTest::keyClick(p.grid, Qt::Key_Delete);
            else
                p.deleteButton->click();
            const Bytes after = bytes(p.section);
            auto at = [&](const Bytes& b, size_t place) {
                return Bytes(b.begin() + long(p.entry0 + place * p.entryBytes),
                             b.begin() + long(p.entry0 + (place + 1) * p.entryBytes));
            };
            EXPECT_EQ(at(after, 0), at(before, 0));
            EXPECT_EQ(at(after, 1), at(before, 2)) << "the last entry moves up";
            // Place 5 is not used by any of the fixtures, so it serves as the pattern of a free
            // entry. Comparing the whole entry shows that no name, list or address of the moved
            // one remains at place 2.
            EXPECT_EQ(at(after, 2), at(before, 5)) << "the freed place is a free entry";
            // The first number of the head stays 1 and the count drops from 3 to 2, both low byte
            // first.
            EXPECT_EQ(Bytes(after.begin(), after.begin() + 8), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
            EXPECT_TRUE(tool.image().changed(p.section));
            EXPECT_TRUE(tool.image().unsavedChanges());
            // One delete gives one report, however many entries were moved.
            EXPECT_EQ(changedCalls, 1);
            ASSERT_EQ(p.model->rowCount(), 2);
            EXPECT_EQ(p.model->text(1, 1), lastName);
        }
        SCOPED_TRACE(std::string(p.name) + ", nothing selected");
        load(p.fixture);
        const Bytes before = bytes(p.section);
        // The refresh keeps a selection where it can, so it is cleared explicitly. Button and key
        // must then both do nothing: no byte, mark or report.
        p.grid->clearSelection();
        p.deleteButton->click();
        QTest::keyClick(p.grid, Qt::Key_Delete);
        EXPECT_EQ(bytes(p.section), before);
        EXPECT_FALSE(tool.image().changed(p.section));
        EXPECT_FALSE(tool.image().unsavedChanges());
        EXPECT_EQ(changedCalls, 0);
    }
    // Checked once after all rounds: neither a delete nor an attempt without a selection puts up a
    // message.
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(RecipientPagesTest, Scte18DeleteShowsTheUpdateTextWhileItRewrites)
{
    load(threeScte18);
    scte->grid()->clearSelection();
    scte->deleteButton()->click();
    EXPECT_TRUE(host.waitShown.empty()) << "nothing to delete, nothing to wait for";

    // When the page reports the change the table is rewritten and the wait
    // window is gone again.
    bool waitUpWhenChanged = true;
    scte->changed = [&] { waitUpWhenChanged = host.waitIsVisible; };
    ui::selectKey(scte->grid(), 0);
    scte->deleteButton()->click();
    // An assertion, because the next lines read the first wait window.
    ASSERT_EQ(host.waitShown.size(), 1u);
    EXPECT_EQ(host.waitShown[0].text, "Please Wait A Moment\nUpdating the Configuration");
    EXPECT_FALSE(host.waitShown[0].withCancel);
    EXPECT_EQ(host.waitHidden, 1);
    EXPECT_FALSE(waitUpWhenChanged);
    EXPECT_EQ(scte->model()->rowCount(), 2);
    // The entry of place 0 was deleted, so "Hub South" from place 1 is now the first row.
    EXPECT_EQ(scte->model()->text(0, 1), "Hub South");
}

TEST_F(RecipientPagesTest, EnterAndDoubleClickAskToEditOrAdd)
{
    load([](config::ConfigImage& image) {
        threeServers(image);
        threeScte18(image);
        threeSwitches(image);
    });
    struct Gesture {
        QWidget* page;
        QTableView* grid;
        // Gets the place of the entry to edit, or -1 when there is none and a new one is wanted.
        std::function<void(int)>* hook;
    };
    const Gesture pages[] = {{eac.get(), eac->grid(), &eac->editRequested},
                             {scte.get(), scte->grid(), &scte->editRequested},
                             {switches.get(), switches->grid(), &switches->editRequested}};
    for (const Gesture& g : pages) {
        SCOPED_TRACE(g.grid->objectName().toStdString());
        std::vector<int> asked;
        *g.hook = [&](int place) { asked.push_back(place); };
        g.page->resize(719, 440);
        // The page must be shown and laid out before the mouse steps, which take their points from
        // the row's rectangle and the viewport's height.
        g.page->show();
        g.page->layout()->activate();
        ui::selectKey(g.grid, 2);
        // Return and the keypad's Enter are different keys in Qt. One is tried with a selection
        // and the other without, giving 2 and then -1.
        QTest::keyClick(g.grid, Qt::Key_Return);
        g.grid->clearSelection();
        QTest::keyClick(g.grid, Qt::Key_Enter);
        const QRect row1 = g.grid->visualRect(g.grid->model()->index(1, 1));
        QTest::mouseDClick(g.grid->viewport(), Qt::LeftButton, {}, row1.center());
        // A point five pixels above the lower edge of the grid, below its three rows. It must ask
        // for a new entry although row 1 was double-clicked just before.
        QTest::mouseDClick(g.grid->viewport(), Qt::LeftButton, {}, QPoint(10, g.grid->viewport()->height() - 5));
        EXPECT_EQ(asked, (std::vector<int>{2, -1, 1, -1}));
        g.page->hide();
    }
}

TEST_F(RecipientPagesTest, TestHandsTheSelectedEntryToTheHook)
{
    load([](config::ConfigImage& image) {
        threeServers(image);
        threeScte18(image);
        threeSwitches(image);
    });
    // Until a hook is set the test buttons are disabled and their tooltip says why; setRunTest()
    // below is what enables them.
    for (QPushButton* b : {eac->testButton(), scte->testButton(), switches->testButton()}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_EQ(b->toolTip(), "The recipient test is not available in this version");
    }
    for (QPushButton* b :
         {eac->addButton(), eac->editButton(), scte->addButton(), scte->editButton(), scte->addToGroupButton(),
          scte->editGroupButton(), switches->addButton(), switches->editButton()})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(scte->addToGroupButton()->text(), "Add to Group");
    EXPECT_EQ(scte->editGroupButton()->text(), "Edit Group");

    std::vector<std::optional<alerts::RecipientTarget>> got;
    // One hook serves all three pages, so the targets are collected in the order of the clicks and
    // can be checked by index.
    const auto hook = [&](std::optional<alerts::RecipientTarget> t) { got.push_back(t); };
    eac->setRunTest(hook);
    scte->setRunTest(hook);
    switches->setRunTest(hook);
    for (QPushButton* b : {eac->testButton(), scte->testButton(), switches->testButton()})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    // The DCM splicer's list starts with a location; the middleware server's
    // with a user, so its test is for the county of license.
    ui::selectKey(eac->grid(), 1);
    eac->testButton()->click();
    ui::selectKey(eac->grid(), 2);
    eac->testButton()->click();
    ui::selectKey(scte->grid(), 2);
    scte->testButton()->click();
    // Found by object name, as a child of the switches page. Its choice is read at each click: the
    // same device is tested twice below, first with "Outputs ON", then with "Outputs OFF".
    QComboBox* type = switches->findChild<QComboBox*>("combo_ipgpo_test_type");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->count(), 2);
    EXPECT_EQ(type->itemText(0), "Outputs ON");
    EXPECT_EQ(type->itemText(1), "Outputs OFF");
    ui::selectKey(switches->grid(), 1);
    switches->testButton()->click();
    type->setCurrentIndex(1);
    switches->testButton()->click();
    switches->grid()->clearSelection();
    switches->testButton()->click();

    ASSERT_EQ(got.size(), 6u);
    // The assertion inside leaves only this lambda, so a missing target is reported for its index
    // and the remaining ones are still checked.
    auto expect = [&](size_t i, uint32_t kind, uint32_t address, uint32_t port, uint32_t location, bool on) {
        ASSERT_TRUE(got[i].has_value()) << i;
        EXPECT_EQ(got[i]->kind, kind) << i;
        EXPECT_EQ(got[i]->address, address) << i;
        EXPECT_EQ(got[i]->port, port) << i;
        EXPECT_EQ(got[i]->location, location) << i;
        EXPECT_EQ(got[i]->outputsOn, on) << i;
    };
    expect(0, 8, 0x0C00000A, 80, kBaldwin, false);
    expect(1, 6, 0x0D00000A, 4670, kLicense, false);
    expect(2, 5, 0x1600A8C0, 5052, kLicense, false);
    // A switch target carries location 0 even though this device's list names Autauga and Baldwin;
    // what varies is the output state taken from the combo box.
    expect(3, 0, 0x0301A8C0, 9101, 0, true);
    expect(4, 0, 0x0301A8C0, 9101, 0, false);
    // The hook is called without a selection as well, with an empty optional, so whoever sets it
    // must handle that.
    EXPECT_FALSE(got[5].has_value()) << "no selection: the test reports it";
}

TEST_F(RecipientPagesTest, RefreshKeepsTheSelectionAndMarksNothing)
{
    load([](config::ConfigImage& image) {
        threeServers(image);
        threeScte18(image);
        threeSwitches(image);
        // Sanitized first, as records in memory normally are, so that the byte comparison below
        // starts from their settled form.
        for (Section s : {Section::Dvs168Config, Section::Scte18Config, Section::IpSwitchConfig})
            image.sanitize(s);
    });
    ui::selectKey(eac->grid(), 2);
    ui::selectKey(scte->grid(), 1);
    ui::selectKey(switches->grid(), 2);
    const Bytes dvsBefore = bytes(Section::Dvs168Config), scteBefore = bytes(Section::Scte18Config);
    // A retrieve refreshes each section on its own; the account names follow.
    put32(rec(Section::IpSwitchConfig), sw(1) + 8, 9200);
    // Goes through the binder instead of the pages' own refresh(), so it also proves that the
    // pages are bound to these sections.
    for (Section s : {Section::Dvs168Config, Section::Scte18Config, Section::IpSwitchConfig, Section::UserAccounts})
        binder.refresh(s);
    EXPECT_EQ(ui::selectedKey(eac->grid()), 2);
    EXPECT_EQ(ui::selectedKey(scte->grid()), 1);
    EXPECT_EQ(ui::selectedKey(switches->grid()), 2);
    EXPECT_EQ(switches->model()->text(1, 3), "9200");
    // The switch record is left out of the comparison because the test itself changed it.
    EXPECT_EQ(bytes(Section::Dvs168Config), dvsBefore);
    EXPECT_EQ(bytes(Section::Scte18Config), scteBefore);
    // Covers every section, not only the three shown, since a refresh must not make the
    // configuration look edited.
    for (int s = 0; s < config::kSectionCount; ++s)
        EXPECT_FALSE(tool.image().changed(Section(s))) << s;
    EXPECT_FALSE(tool.image().unsavedChanges());
    EXPECT_EQ(changedCalls, 0);
}

TEST_F(RecipientPagesTest, PagesFitTheWindowWithoutClippingOrOverlap)
{
    load([](config::ConfigImage& image) {
        threeServers(image);
        threeScte18(image);
        threeSwitches(image);
    });
    // The element type is spelled out because the three pointers have different page types, from
    // which no common one could be deduced.
    for (QWidget* page : std::initializer_list<QWidget*>{eac.get(), scte.get(), switches.get()}) {
        SCOPED_TRACE(page->objectName().toStdString());
        page->resize(719, 440);
        page->show();
        page->layout()->activate();
        // The layout's smallest size must fit too: a widget resized below it would have to squeeze
        // or cut its contents.
        EXPECT_LE(page->minimumSizeHint().width(), 719);
        EXPECT_LE(page->minimumSizeHint().height(), 440);
        pagechecks::expectNoClippingOrOverlap(page);
        auto* grid = page->findChild<QTableView*>();
        ASSERT_NE(grid, nullptr);
        // Room for at least eight rows of the default height. The viewport does not include the
        // header, so these are rows of data; on the switches page that is every place shown, 0 to
        // 7.
        EXPECT_GE(grid->viewport()->height(), 8 * grid->verticalHeader()->defaultSectionSize());
        page->hide();
    }
    // The spaces around the captions are part of the expected text, so trimming them makes the
    // check fail.
    EXPECT_EQ(QString::fromLatin1(ui::EacDevicesPage::kTabCaption), " EAC/Evertz/DCM ");
    EXPECT_EQ(QString::fromLatin1(ui::Scte18Page::kTabCaption), "  SCTE-18    ");
    EXPECT_EQ(QString::fromLatin1(ui::IpSwitchesPage::kTabCaption), " Switches  ");
}

}  // namespace
