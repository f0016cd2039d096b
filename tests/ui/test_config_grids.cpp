// The grids of the Events, Counties and Users pages over hand-written records:
// their cell texts and row order, County of License, Delete of a county and
// of an account, the administrator account that cannot be deleted, and a
// refresh that changes nothing.
#include "app/core/tool.h"
#include "config/sections.h"
#include "link/operator_host.h"
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/counties_page.h"
#include "ui/pages/events_page.h"
#include "ui/pages/users_page.h"
#include "ui/pages/view_binding.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

using namespace tempesta;
using config::Section;

namespace {

// Record bytes written by hand: little-endian integers and short strings
// (a length byte, then the characters).
void Le16(std::span<uint8_t> r, size_t at, uint16_t v)
{
    // The low byte goes first: 18097 is 0x46B1, so it is stored as B1 and then 46. The cast drops
    // the high byte here and the shift below brings it back.
    r[at] = uint8_t(v);
    r[at + 1] = uint8_t(v >> 8);
}
void Le32(std::span<uint8_t> r, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Short(std::span<uint8_t> r, size_t at, std::string_view s)
{
    // The length is kept in one byte and nothing here checks the field's size, so the caller must
    // pass text that fits: a 9-byte PIN field holds 8 characters after its length byte. Bytes
    // behind the text keep their old values, which is why the tables are cleared first.
    r[at] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), r.begin() + long(at) + 1);
}

// EventTable: 64 entries of 24 bytes; code at 0, flags 4, delay 6, SCTE-18
// priority 11, custom code flag 12.
constexpr size_t kEventEntry = 24;
// CountyTable: 64 entries of 24 bytes; location u32 at 0, state u16 at 4,
// parts u16 at 6.
constexpr size_t kCountyEntry = 24;
// UserAccounts: 4-byte head (valid count u16), then 32 entries of 128 bytes:
// user number 0, interfaces 2, permissions 4, priority 6, PIN 8 (9),
// password 18 (31), name 50 (31), four county u32 at 82.
constexpr size_t kUserHead = 4, kUserEntry = 128;

// Fills the first 8 bytes of one entry and leaves the other 16 alone. The entry is addressed by
// its place in the table, so tests can leave gaps between counties.
void PutCounty(std::span<uint8_t> t, size_t index, uint32_t location, uint16_t parts)
{
    const size_t e = index * kCountyEntry;
    Le32(t, e + 0, location);
    // The state is the thousands part of the location: 18097 gives 18, 1003 gives 1 and 98000
    // gives 98.
    Le16(t, e + 4, uint16_t(location / 1000));
    Le16(t, e + 6, parts);
}

// The readable form of one account, which PutUser turns into record bytes. At most four counties
// fit in an entry, and shorter lists leave the remaining slots untouched.
struct UserBytes {
    uint16_t number, interfaces, permissions;
    const char *pin, *password, *name;
    std::vector<uint32_t> counties;
};
// Writes one account but not the valid count in the record's head, so the caller has to keep that
// count in step. Entry 2, for example, starts at 4 + 2 * 128 = 260.
void PutUser(std::span<uint8_t> r, size_t index, const UserBytes& u)
{
    const size_t e = kUserHead + index * kUserEntry;
    Le16(r, e + 0, u.number);
    Le16(r, e + 2, u.interfaces);
    Le16(r, e + 4, u.permissions);
    Le16(r, e + 6, 15);
    Short(r, e + 8, u.pin);
    Short(r, e + 18, u.password);
    Short(r, e + 50, u.name);
    // The four slots start at 82, 86, 90 and 94 within the entry; a fifth county would run past
    // the field.
    for (size_t c = 0; c < u.counties.size(); ++c)
        Le32(r, e + 82 + 4 * c, u.counties[c]);
}

// A record span looks into the live image and would follow any edit, so before-and-after
// comparisons need a copy of the bytes.
std::vector<uint8_t> Copy(std::span<const uint8_t> r) { return {r.begin(), r.end()}; }

// GoogleTest builds a fresh fixture for each test, so flags, messages and counters do not carry
// over between tests, though they do between passes of a loop inside one test. The members depend
// on each other in declaration order: the tool needs the directory, the binder needs the tool's
// image, and the context needs the tool, the binder and the host.
class ConfigGridsTest : public ::testing::Test {
protected:
    // Declared before the tool so that the directory exists when the workspace is opened and is
    // removed only after the tool is destroyed.
    QTemporaryDir dir;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    link::ScriptedHost host;
    ui::ConfigPageContext context{tool, binder, host};
    // Counts calls of a page's changed callback, but only in tests that install a lambda for it.
    int changedCalls = 0;

    config::ConfigImage& image() { return tool.image(); }
    // Gives writable bytes of the image itself. Writing through it does not mark the section as
    // changed, so a test can prepare records and still expect that nothing is marked.
    std::span<uint8_t> record(Section s) { return tool.image().record(s); }
    void clear(Section s)
    {
        auto r = record(s);
        std::fill(r.begin(), r.end(), uint8_t(0));
    }
    void expectNothingMarked()
    {
        for (int s = 0; s < config::kSectionCount; ++s)
            EXPECT_FALSE(image().changed(Section(s))) << "section " << s;
        EXPECT_FALSE(image().unsavedChanges());
    }

    // Counties in table order Marion IN (the county of license), Autauga AL,
    // a number below the location range, St Lawrence River (no state) and
    // Baldwin AL; shown sorted by name.
    void writeCounties()
    {
        // Clearing first makes the entries between the written ones zero, and those must not
        // appear as rows.
        clear(Section::CountyTable);
        auto t = record(Section::CountyTable);
        // The parts are a bit mask: 0x1FF has all nine bits set and reads "All subdivisions",
        // 0x011 has bits 0 and 4 and reads "Northwest, Central", and 0x100 has bit 8 alone and
        // reads "Southeast".
        PutCounty(t, 0, 18097, 0x1FF);
        PutCounty(t, 3, 1001, 0x011);
        PutCounty(t, 5, 999, 0x1FF);
        PutCounty(t, 7, 98000, 0);
        PutCounty(t, 10, 1003, 0x100);
    }

    void writeUsers()
    {
        clear(Section::UserAccounts);
        auto r = record(Section::UserAccounts);
        // The head counts valid accounts only: five entries are written below, but the last one
        // has an invalid PIN, so the count is 4.
        Le16(r, 0, 4);
        r[2] = 4;
        r[3] = 4;
        // Interfaces and permissions are bit masks that the grid turns into words. Interfaces 0x1F
        // sets all five bits, while 0x11 in the next entry sets bits 0 and 4 and reads "Onboard
        // Menu, Ethernet". The entries are deliberately not in name order, so a missing sort would
        // show.
        PutUser(r, 0, {500, 0x1F, 0xFF, "1234", "adminpass1", "Administrator", {18097}});
        PutUser(r, 1, {501, 0x11, 0x90, "5678", "zetasecret", "zeta user", {}});
        PutUser(r, 2, {502, 0x06, 0x22, "2468", "bobsecret", "Bob Smith", {1001, 1003}});
        // Covers two cases in the county list: 12999 has no name and is shown as its number, and
        // the two empty slots must not end the list before 98000.
        PutUser(r, 3, {503, 0x08, 0x40, "1357", "carolsecret", "Carol", {12999, 0, 0, 98000}});
        // A letter in the PIN makes the account invalid: no row.
        PutUser(r, 4, {504, 0x1F, 0xFF, "12a4", "davesecret", "Dave", {}});
    }

    // Collects the visible texts row by row, so one comparison checks both contents and row order.
    // Column 0 is left out because it holds the hidden key; tests check that through keyOfRow.
    static std::vector<QStringList> cells(const ui::GridModel& m)
    {
        std::vector<QStringList> out;
        for (int row = 0; row < m.rowCount(); ++row) {
            QStringList line;
            for (int c = 1; c < m.columnCount(); ++c)
                line << m.text(row, c);
            out.push_back(line);
        }
        return out;
    }
    // Selects by key rather than row number, so tests do not depend on the sort order. The
    // assertion catches a key with no row, but it returns only from this helper and the calling
    // test carries on.
    static void select(QTableView* grid, long long key)
    {
        ui::selectKey(grid, key);
        ASSERT_EQ(ui::selectedKey(grid), key);
    }
    static void expectColumns(const QTableView* grid, const QStringList& headers, const std::vector<int>& widths)
    {
        const QAbstractItemModel* m = grid->model();
        // Must come first and stop on a mismatch, because the loop indexes the model by the header
        // list. The widths list has to be as long as the headers.
        ASSERT_EQ(m->columnCount(), headers.size());
        for (int c = 0; c < headers.size(); ++c) {
            EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), headers[c]) << c;
            // A hidden column reports no width; the model keeps the key's.
            const auto* grid_model = qobject_cast<const ui::GridModel*>(m);
            ASSERT_NE(grid_model, nullptr);
            EXPECT_EQ(grid_model->columnWidth(c), widths[size_t(c)]) << c;
            if (c > 0) {
                EXPECT_EQ(grid->columnWidth(c), widths[size_t(c)]) << c;
            }
        }
        EXPECT_TRUE(grid->isColumnHidden(0)) << "the key column is hidden";
    }
};

TEST_F(ConfigGridsTest, EventRowsShowFlagsPriorityAndEveryDelayBucket)
{
    clear(Section::EventTable);
    auto t = record(Section::EventTable);
    struct Case {
        size_t entry;
        uint8_t flags, delay, priority;
        const char *enabled, *automatic, *manual;
    };
    // Flag bit 0 gives Enabled and bit 1 gives the automatic mode, so flags 2 is a disabled event
    // that is still set to send. The delays probe both edges of the buckets: 0 never, 1
    // immediately, 2 to 7 five minutes, 8 to 12 ten, 13 to 17 fifteen, 18 to 24 twenty, 25 to 34
    // thirty, 35 to 52 forty-five, 53 to 65 sixty, and 66 never again.
    const Case cases[] = {
        {2, 0, 0, 0, "Disabled", "Off, Don't Send Event", "Never Auto-Send"},
        {3, 1, 1, 12, "Enabled", "Off, Don't Send Event", "Send Immediately"},
        {4, 2, 2, 13, "Disabled", "Send Event Immediately", "Send in 5 minutes"},
        {5, 3, 7, 15, "Enabled", "Send Event Immediately", "Send in 5 minutes"},
        {6, 1, 8, 0, "Enabled", "Off, Don't Send Event", "Send in 10 minutes"},
        {7, 1, 12, 0, "Enabled", "Off, Don't Send Event", "Send in 10 minutes"},
        {8, 1, 13, 0, "Enabled", "Off, Don't Send Event", "Send in 15 minutes"},
        {9, 1, 17, 0, "Enabled", "Off, Don't Send Event", "Send in 15 minutes"},
        {10, 1, 18, 0, "Enabled", "Off, Don't Send Event", "Send in 20 minutes"},
        {11, 1, 24, 0, "Enabled", "Off, Don't Send Event", "Send in 20 minutes"},
        {12, 1, 25, 0, "Enabled", "Off, Don't Send Event", "Send in 30 minutes"},
        {13, 1, 34, 0, "Enabled", "Off, Don't Send Event", "Send in 30 minutes"},
        {14, 1, 35, 0, "Enabled", "Off, Don't Send Event", "Send in 45 minutes"},
        {15, 1, 52, 0, "Enabled", "Off, Don't Send Event", "Send in 45 minutes"},
        {16, 1, 53, 0, "Enabled", "Off, Don't Send Event", "Send in 60 minutes"},
        {17, 1, 65, 0, "Enabled", "Off, Don't Send Event", "Send in 60 minutes"},
        {18, 1, 66, 0, "Enabled", "Off, Don't Send Event", "Never Auto-Send"},
    };
    for (const Case& c : cases) {
        // Offsets are the entry's start plus the field: entry 2 has its flags at 2 * 24 + 4 = 52.
        t[c.entry * kEventEntry + 4] = c.flags;
        t[c.entry * kEventEntry + 6] = c.delay;
        t[c.entry * kEventEntry + 11] = c.priority;
    }
    // LA8 carries a custom code that names no standard event; LA9 has a code
    // but no custom flag; AVA (entry 5) has both, but only LA8 and LA9 may
    // carry a custom code.
    Short(t, 60 * kEventEntry, "XYZ");
    t[60 * kEventEntry + 12] = 1;
    Short(t, 61 * kEventEntry, "TOR");
    // The length byte and three letters fill bytes 0 to 3 only, so the flags, delay and priority
    // the loop gave entry 5 stay as they were.
    Short(t, 5 * kEventEntry, "ABC");
    t[5 * kEventEntry + 12] = 1;

    ui::EventsPage page(context, nullptr);
    const auto& m = *page.model();
    expectColumns(page.grid(), {"", "Code", "Event Name", "Enabled", "Priority", "Automatic Mode", "Manual Mode"},
                  {2, 47, 195, 60, 45, 145, 144});
    // The table has 64 entries but the grid shows 62 of them, entries 0 to 61, with LA9 as the
    // last row.
    ASSERT_EQ(m.rowCount(), 62);
    for (const Case& c : cases) {
        const int row = int(c.entry);
        // Rows follow the table here without sorting, so the key, the row and the entry number are
        // the same.
        EXPECT_EQ(m.keyOfRow(row), (long long)c.entry);
        EXPECT_EQ(m.text(row, ui::EventTableModel::Enabled), c.enabled) << c.entry;
        EXPECT_EQ(m.text(row, ui::EventTableModel::Priority), QString::number(c.priority)) << c.entry;
        EXPECT_EQ(m.text(row, ui::EventTableModel::AutomaticMode), c.automatic) << c.entry;
        EXPECT_EQ(m.text(row, ui::EventTableModel::ManualMode), c.manual) << "delay " << int(c.delay);
    }
    // Entry 0 was cleared and still shows EAN with its name, so standard codes do not come from
    // the record. For LA8 the custom code replaces the code, and the name is empty because no
    // standard event matches XYZ.
    const std::vector<std::pair<int, QStringList>> names = {
        {0, {"EAN", "Emergency Action Notification"}},
        {5, {"AVA", "Avalanche Watch"}},
        {45, {"TOR", "Tornado Warning"}},
        {59, {"LA7", "Local Access Event 7"}},
        {60, {"XYZ", ""}},
        {61, {"LA9", "Local Access Event 9"}},
    };
    for (const auto& [row, texts] : names) {
        EXPECT_EQ(m.text(row, ui::EventTableModel::Code), texts[0]) << row;
        EXPECT_EQ(m.text(row, ui::EventTableModel::Name), texts[1]) << row;
    }

    // A custom code that is a standard event's shows that event's name.
    Short(t, 61 * kEventEntry, "TOR");
    t[61 * kEventEntry + 12] = 1;
    // The bytes were changed behind the page's back, so the grid shows them only after a refresh.
    // The model reference taken above stays in use across it.
    page.refresh();
    EXPECT_EQ(m.text(61, ui::EventTableModel::Code), "TOR");
    EXPECT_EQ(m.text(61, ui::EventTableModel::Name), "Tornado Warning");

    EXPECT_TRUE(page.editEventButton()->isEnabled());
    EXPECT_TRUE(page.editEventButton()->toolTip().isEmpty());
}

TEST_F(ConfigGridsTest, CountyRowsAreSortedByNameWithFipsAndSubdivisions)
{
    writeCounties();
    ui::CountiesPage page(context, nullptr);
    expectColumns(page.grid(), {"", "Selected County", "State", "FIPS", "County Subdivisions"}, {2, 220, 40, 50, 295});
    // The FIPS text is padded to five digits, so 1001 reads "01001". Location 999 has an entry but
    // no row, and 98000 shows an empty state and, with parts 0, no subdivisions.
    const std::vector<QStringList> expected = {
        {"Autauga", "AL", "01001", "Northwest, Central"},
        {"Baldwin", "AL", "01003", "Southeast"},
        {"Marion", "IN", "18097", "All subdivisions"},
        {"St Lawrence River above St Regis", "", "98000", ""},
    };
    EXPECT_EQ(cells(*page.model()), expected);
    EXPECT_EQ(page.model()->keyOfRow(0), 1001);
    EXPECT_EQ(page.model()->keyOfRow(3), 98000);
    // The label follows entry 0 of the table, not the first row, which is Autauga.
    EXPECT_EQ(page.licensedCountyLabel()->text(), "Marion, IN");
}

TEST_F(ConfigGridsTest, CountyOfLicenseSwapsTheSelectedEntryWithEntryZero)
{
    writeCounties();
    ui::CountiesPage page(context, nullptr);
    page.changed = [this] { ++changedCalls; };

    // Marion is already the county of license: nothing moves, nothing is marked.
    const std::vector<uint8_t> before = Copy(record(Section::CountyTable));
    select(page.grid(), 18097);
    page.countyOfLicenseButton()->click();
    EXPECT_EQ(Copy(record(Section::CountyTable)), before);
    EXPECT_EQ(changedCalls, 0);
    expectNothingMarked();

    select(page.grid(), 1003);
    page.countyOfLicenseButton()->click();
    auto t = record(Section::CountyTable);
    std::vector<uint8_t> swapped = before;
    // Builds the expected table from the copy by exchanging bytes 0 to 23 with bytes 240 to 263.
    // Comparing the whole table also proves that no other entry moved.
    std::swap_ranges(swapped.begin(), swapped.begin() + kCountyEntry, swapped.begin() + 10 * kCountyEntry);
    EXPECT_EQ(Copy(t), swapped) << "Baldwin and its parts move to entry 0, Marion to entry 10";
    EXPECT_EQ(page.licensedCountyLabel()->text(), "Baldwin, AL");
    EXPECT_TRUE(image().changed(Section::CountyTable));
    EXPECT_TRUE(image().unsavedChanges());
    EXPECT_EQ(changedCalls, 1);
    EXPECT_EQ(page.model()->rowCount(), 4);
    // Marion and Baldwin keep their places in the sorted grid, but the selection is checked by
    // key, which holds even if rows are rebuilt.
    EXPECT_EQ(ui::selectedKey(page.grid()), 1003) << "the row stays selected";
}

TEST_F(ConfigGridsTest, DeleteRemovesTheSelectedCountyByButtonOrKey)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Delete key" : "Delete button");
        writeCounties();
        // Both passes share one image, so the marks and the counter left by the first pass are
        // reset; otherwise the second could pass without the key doing anything.
        image().clearChanged(Section::CountyTable);
        image().setUnsavedChanges(false);
        changedCalls = 0;
        ui::CountiesPage page(context, nullptr);
        page.changed = [this] { ++changedCalls; };

        select(page.grid(), 1001);
        if (byKey)
            QTest::keyClick(page.grid(), Qt::Key_Delete);
        else
            page.deleteButton()->click();
        auto t = record(Section::CountyTable);
        // The deleted entry 3, bytes 72 to 95, must be zero throughout, not just in its location
        // field.
        EXPECT_TRUE(
            std::all_of(t.begin() + 3 * kCountyEntry, t.begin() + 4 * kCountyEntry, [](uint8_t b) { return b == 0; }));
        // Deleting leaves a gap instead of closing up the table: entry 10 still begins with the
        // low byte of 1003, which is 235.
        EXPECT_EQ(t[10 * kCountyEntry + 0], uint8_t(1003 & 0xFF)) << "the other entries stay where they are";
        EXPECT_EQ(page.model()->rowCount(), 3);
        EXPECT_EQ(page.model()->rowOfKey(1001), -1);
        EXPECT_TRUE(image().changed(Section::CountyTable));
        EXPECT_TRUE(image().unsavedChanges());
        EXPECT_EQ(changedCalls, 1);
    }
}

TEST_F(ConfigGridsTest, DeletingTheCountyOfLicenseSaysWhichCountyTakesItsPlace)
{
    // Reads a location back in the byte order Le32 writes. It fetches the record on each call, so
    // it sees the state after the click.
    auto entryLocation = [this](size_t i) {
        const auto t = record(Section::CountyTable);
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= uint32_t(t[i * kCountyEntry + size_t(k)]) << (8 * k);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, uint32_t>> counties;  // entry, location
        uint32_t deleted;
        uint32_t licensedAfter;  // entry 0 afterwards, 0 for none
        const char* label;
        const char* message;  // empty: nothing is said
    } cases[] = {
        {"the first county in use takes entry 0",
         {{0, 18097}, {3, 1001}, {10, 1003}},
         18097,
         1001,
         "Autauga, AL",
         "The County of License was deleted.\n\nAutauga, AL is now the County of License."},
        {"the last county",
         {{0, 18097}},
         18097,
         0,
         "",
         "The County of License was deleted and no county is left.\n\n"
         "There is no County of License now; programming the Encoder/Decoder\n"
         "will be refused until a county is added as the County of License."},
        {"another county", {{0, 18097}, {3, 1001}, {10, 1003}}, 1003, 18097, "Marion, IN", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear(Section::CountyTable);
        for (const auto& [index, location] : k.counties)
            PutCounty(record(Section::CountyTable), index, location, 0x1FF);
        // The host keeps messages from earlier passes, so they are dropped before each case to
        // make the count below belong to this deletion alone.
        host.shown.clear();
        ui::CountiesPage page(context, nullptr);
        select(page.grid(), k.deleted);
        page.deleteButton()->click();

        EXPECT_EQ(page.model()->rowOfKey(k.deleted), -1);
        // One row fewer in each case: when another entry moves up to entry 0 it must not also
        // remain as a second row.
        EXPECT_EQ(page.model()->rowCount(), int(k.counties.size()) - 1);
        EXPECT_EQ(entryLocation(0), k.licensedAfter);
        EXPECT_EQ(page.licensedCountyLabel()->text(), k.label);
        if (*k.message == 0) {
            EXPECT_TRUE(host.shown.empty());
            continue;
        }
        // Stops the test when no message came, because the next lines read the first element.
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].title, "County of License");
        EXPECT_EQ(host.shown[0].text, k.message);
    }
    // The county that moved up left its own entry free.
    clear(Section::CountyTable);
    PutCounty(record(Section::CountyTable), 0, 18097, 0x1FF);
    // Autauga gets a different parts mask from Marion here, so the check on byte 6 can tell a
    // moved entry from one where only the location was replaced.
    PutCounty(record(Section::CountyTable), 3, 1001, 0x011);
    ui::CountiesPage page(context, nullptr);
    select(page.grid(), 18097);
    page.deleteButton()->click();
    EXPECT_EQ(entryLocation(3), 0u);
    const auto t = record(Section::CountyTable);
    EXPECT_EQ(t[6], 0x11) << "its subdivisions came with it";
    EXPECT_TRUE(image().changed(Section::CountyTable));
}

TEST_F(ConfigGridsTest, UserRowsShowWordsNeverSecretsSortedByName)
{
    writeUsers();
    ui::UsersPage page(context, nullptr);
    expectColumns(page.grid(), {"", "User Name", "Permissions", "Interfaces", "Counties"}, {2, 160, 270, 275, 275});
    // Counties are listed in slot order, and an account with no county reads "All Locations".
    // Dave's account, with a letter in its PIN, has no row.
    const std::vector<QStringList> expected = {
        {"Administrator", "Configuration, System Tests, EAS Alerts, Messaging",
         "Onboard Menu, Serial, MODEM, Telephone, Ethernet", "Marion"},
        {"Bob Smith", "Configuration, EAS Alerts", "Serial, MODEM", "Autauga, Baldwin"},
        {"Carol", "EAS Alerts", "Telephone", "12999, St Lawrence River above St Regis"},
        {"zeta user", "System Tests, Messaging", "Onboard Menu, Ethernet", "All Locations"},
    };
    EXPECT_EQ(cells(*page.model()), expected);
    EXPECT_EQ(page.model()->keyOfRow(1), 502);

    // Goes over each column including the hidden key, since a secret kept there would still be in
    // the model.
    for (int row = 0; row < page.model()->rowCount(); ++row)
        for (int c = 0; c < page.model()->columnCount(); ++c)
            for (const char* secret :
                 {"1234", "5678", "2468", "1357", "adminpass1", "zetasecret", "bobsecret", "carolsecret"})
                EXPECT_FALSE(page.model()->text(row, c).contains(secret)) << row << "," << c;
}

TEST_F(ConfigGridsTest, DeleteRemovesAnAccountButNeverTheAdministrator)
{
    writeUsers();
    ui::UsersPage page(context, nullptr);
    page.changed = [this] { ++changedCalls; };

    const std::vector<uint8_t> before = Copy(record(Section::UserAccounts));
    // The administrator is account number 500. One selection serves both attempts, so it must
    // survive the first refusal.
    select(page.grid(), 500);
    QTest::keyClick(page.grid(), Qt::Key_Delete);
    page.deleteButton()->click();
    ASSERT_EQ(host.shown.size(), 2u) << "both ways of deleting are refused";
    EXPECT_EQ(host.shown[0].title, "Delete User Account Error");
    EXPECT_EQ(host.shown[0].text, ui::kDeleteAdministratorText);
    EXPECT_EQ(Copy(record(Section::UserAccounts)), before);
    EXPECT_EQ(page.model()->rowCount(), 4);
    EXPECT_EQ(changedCalls, 0);
    expectNothingMarked();

    select(page.grid(), 502);
    page.deleteButton()->click();
    auto r = record(Section::UserAccounts);
    // This is the low byte of the valid count in the head, which was 4 before Bob's account went.
    EXPECT_EQ(r[0], 3) << "three valid accounts are left";
    // The accounts after Bob's move up one entry.
    EXPECT_EQ(r[kUserHead + 2 * kUserEntry], uint8_t(503 & 0xFF));
    EXPECT_EQ(r[kUserHead + 2 * kUserEntry + 1], uint8_t(503 >> 8));
    EXPECT_EQ(page.model()->rowCount(), 3);
    EXPECT_EQ(page.model()->rowOfKey(502), -1);
    EXPECT_TRUE(image().changed(Section::UserAccounts));
    EXPECT_TRUE(image().unsavedChanges());
    EXPECT_EQ(changedCalls, 1);
    // Still the two refusals from before: deleting an ordinary account shows no message.
    EXPECT_EQ(host.shown.size(), 2u);
}

// The records include entries that get no row, such as location 999 and Dave's account. The byte
// comparisons make sure that a refresh only hides them and does not tidy them out of the tables.
TEST_F(ConfigGridsTest, RefreshAloneMarksNothingAndKeepsTheRecords)
{
    writeCounties();
    writeUsers();
    const auto events = Copy(record(Section::EventTable));
    const auto counties = Copy(record(Section::CountyTable));
    const auto users = Copy(record(Section::UserAccounts));

    ui::EventsPage eventsPage(context, nullptr);
    ui::CountiesPage countiesPage(context, nullptr);
    ui::UsersPage usersPage(context, nullptr);
    // The callbacks are installed after construction, so the counter covers the refreshes only;
    // the check for marks covers construction as well.
    eventsPage.changed = countiesPage.changed = usersPage.changed = [this] { ++changedCalls; };
    eventsPage.refresh();
    countiesPage.refresh();
    usersPage.refresh();

    expectNothingMarked();
    EXPECT_EQ(changedCalls, 0);
    EXPECT_EQ(Copy(record(Section::EventTable)), events);
    EXPECT_EQ(Copy(record(Section::CountyTable)), counties);
    EXPECT_EQ(Copy(record(Section::UserAccounts)), users);
    EXPECT_EQ(eventsPage.objectName(), "tab_eas_cfg");
    EXPECT_EQ(countiesPage.objectName(), "tab_county_cfg");
    EXPECT_EQ(usersPage.objectName(), "tab_user_cfg");
}

}  // namespace
