// The Management page over hand-written SnmpConfig bytes: the five boxes
// shown from and written to the head (permissions that stand for two bits
// included), the trap server grid's cells, Delete by button and key, a
// refresh and apply that leaves every byte alone, and the page's fit.
#include "app/core/tool.h"
#include "config/sections.h"
#include "link/operator_host.h"
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/management_page.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace tempesta;
using config::Section;

namespace {

using Record = std::span<uint8_t>;
using Bytes = std::vector<uint8_t>;

// SnmpConfig, 112 bytes: enabled u32 at 0, permissions u32 at 8, servers in
// use u32 at 12, then 8 servers of 12 bytes from 16: trap kinds u32, address
// u32 (first octet in the lowest byte), UDP port u16, 2 zero bytes.
constexpr size_t kEnabled = 0, kPermissions = 8, kCount = 12, kServers = 16, kServerBytes = 12;

// Stores v with its lowest byte first, whatever the machine's own byte order, so 0x2700 becomes
// the bytes 00 27 00 00. Bounds are not checked; off + 3 must lie inside the record.
void put32(Record r, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// Fills one 12-byte server entry. dotted must hold exactly four octets, first octet first, since
// its length is not checked. The entry's last two bytes and the count in the head are left as they
// were, so a caller that adds servers sets the count itself.
void putServer(Record r, size_t place, uint32_t kinds, Bytes dotted, uint16_t port)
{
    // Place 3, for example, starts at 16 + 3 * 12 = 52: kinds at 52, address at 56, port at 60.
    const size_t e = kServers + place * kServerBytes;
    put32(r, e, kinds);
    std::copy(dotted.begin(), dotted.end(), r.begin() + long(e + 4));
    // Low byte first again: port 10162 is 0x27B2 and is stored as B2 27.
    r[e + 8] = uint8_t(port);
    r[e + 9] = uint8_t(port >> 8);
}

// Object names used to look the boxes up in the page. The checked lists in TheHeadShowsInTheBoxes
// follow this order, so a change here must be made there too.
const char* const kBoxes[] = {"cb_enable_snmp", "cb_snmp_config", "cb_snmp_encode", "cb_snmp_aborts", "cb_snmp_tests"};

// Gives each test a fresh tool, binder and page. Tests put raw bytes into the image through load,
// act on the widgets, then compare the record's bytes, the change flags and the two call counters.
class ManagementPageTest : public ::testing::Test {
protected:
    // The order of these members matters: tool is built from dir's path and binder from tool's
    // image. The page is handed tool, binder and host, so it is declared after them and destroyed
    // before them.
    QTemporaryDir dir;
    link::ScriptedHost host;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    std::unique_ptr<ui::ManagementPage> page;
    // earlierAfter counts runs of the hook installed before the page existed; changedCalls counts
    // calls of the page's own changed callback.
    int earlierAfter = 0, changedCalls = 0;

    void SetUp() override
    {
        // A hook another page installed first; this page must keep calling it.
        binder.afterUpdate = [this](Section) { ++earlierAfter; };
        page = std::make_unique<ui::ManagementPage>(ui::ConfigPageContext{tool, binder, host}, nullptr);
        page->changed = [this] { ++changedCalls; };
    }

    Record rec() { return tool.image().record(Section::SnmpConfig); }
    // A copy, unlike rec(), which is a view into the image. Snapshots taken with this keep their
    // values while the page edits the record.
    Bytes bytes() { return Bytes(rec().begin(), rec().end()); }
    QCheckBox* box(const char* name)
    {
        auto* b = page->findChild<QCheckBox*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // Starts from the defaults each time, so nothing leaks from one loop case into the next, then
    // lets prep overwrite bytes and refreshes the page. The flags are cleared last, so a flag seen
    // afterwards comes from what the test did and not from the setup.
    void load(const std::function<void(Record)>& prep)
    {
        tool.image().setAllDefaults();
        if (prep)
            prep(rec());
        binder.refresh(Section::SnmpConfig);
        tool.image().clearChanged(Section::SnmpConfig);
        tool.image().setUnsavedChanges(false);
    }
    // Servers at places 0-3 with every trap kind combination the cells tell apart.
    static void fourServers(Record r)
    {
        putServer(r, 0, 0x2700, {192, 168, 1, 20}, 162);
        putServer(r, 1, 0x4000, {10, 0, 0, 5}, 10162);
        putServer(r, 2, 0x1800, {172, 16, 3, 4}, 1620);
        putServer(r, 3, 0x0100, {10, 9, 8, 7}, 162);
        // putServer does not touch the count, so it is set here to match the four entries.
        put32(r, kCount, 4);
    }
    std::vector<QStringList> cells()
    {
        std::vector<QStringList> out;
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            QStringList line;
            // Column 0 is skipped because the grid hides it, which leaves four cells in each row.
            for (int c = 1; c < page->model()->columnCount(); ++c)
                line << page->model()->text(row, c);
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(ManagementPageTest, TheHeadShowsInTheBoxes)
{
    struct Case {
        const char* what;
        uint32_t enabled, permissions;
        std::vector<bool> checked;  // in the order of kBoxes
    };
    // A box that stands for two bits must be checked when either of them is set, so those bits are
    // tried one at a time. 0xF3 is 0x03 + 0x10 + 0x20 + 0x40 + 0x80, every bit that belongs to a
    // box.
    const Case cases[] = {
        {"nothing", 0, 0x00, {false, false, false, false, false}},
        {"enabled", 1, 0x00, {true, false, false, false, false}},
        {"configuration, bit 0 alone", 0, 0x01, {false, true, false, false, false}},
        {"configuration, bit 1 alone", 0, 0x02, {false, true, false, false, false}},
        {"encode", 0, 0x40, {false, false, true, false, false}},
        {"abort", 0, 0x20, {false, false, false, true, false}},
        {"system control, bit 4 alone", 0, 0x10, {false, false, false, false, true}},
        {"system control, bit 7 alone", 0, 0x80, {false, false, false, false, true}},
        {"bits 2-3 are cleared", 0, 0x0C, {false, false, false, false, false}},
        {"everything", 1, 0xF3, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        load([&](Record r) {
            put32(r, kEnabled, c.enabled);
            put32(r, kPermissions, c.permissions);
        });
        for (size_t i = 0; i < std::size(kBoxes); ++i)
            EXPECT_EQ(box(kBoxes[i])->isChecked(), c.checked[i]) << c.what << ": " << kBoxes[i];
        EXPECT_FALSE(tool.image().changed(Section::SnmpConfig)) << c.what;
    }
}

TEST_F(ManagementPageTest, EachBoxWritesItsBits)
{
    struct Case {
        const char* what;
        uint32_t permissionsBefore;
        const char* box;
        bool on;
        Bytes enabledAfter, permissionsAfter;
    };
    // Each case starts with its box in the opposite state, because setChecked emits no toggle when
    // the state stays the same. In the last case 0xB0 loses 0x90 and keeps 0x20, the abort bit. No
    // case sets the enabled word, so all of them rely on its default being 0.
    const Case cases[] = {
        {"enable SNMP", 0x00, "cb_enable_snmp", true, {1, 0, 0, 0}, {0, 0, 0, 0}},
        {"configuration sets both bits", 0x00, "cb_snmp_config", true, {0, 0, 0, 0}, {0x03, 0, 0, 0}},
        {"configuration off clears both bits only", 0xF3, "cb_snmp_config", false, {0, 0, 0, 0}, {0xF0, 0, 0, 0}},
        {"configuration off from one bit", 0x02, "cb_snmp_config", false, {0, 0, 0, 0}, {0x00, 0, 0, 0}},
        {"encode", 0x00, "cb_snmp_encode", true, {0, 0, 0, 0}, {0x40, 0, 0, 0}},
        {"abort", 0x01, "cb_snmp_aborts", true, {0, 0, 0, 0}, {0x21, 0, 0, 0}},
        {"system control sets bits 4 and 7", 0x00, "cb_snmp_tests", true, {0, 0, 0, 0}, {0x90, 0, 0, 0}},
        {"system control off keeps the others", 0xB0, "cb_snmp_tests", false, {0, 0, 0, 0}, {0x20, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        load([&](Record r) {
            fourServers(r);
            put32(r, kPermissions, c.permissionsBefore);
        });
        // The expectation is the loaded record with only bytes 0-3 and 8-11 replaced, so the
        // comparison also proves that the count and the four servers survive the edit.
        Bytes expected = bytes();
        std::copy(c.enabledAfter.begin(), c.enabledAfter.end(), expected.begin() + kEnabled);
        std::copy(c.permissionsAfter.begin(), c.permissionsAfter.end(), expected.begin() + kPermissions);
        // Taken after load, as is the spy, so that the refresh during setup is not counted and one
        // edit must give exactly one signal and one hook call.
        const int before = earlierAfter;
        QSignalSpy spy(&binder, &ui::ViewBinder::sectionChanged);
        box(c.box)->setChecked(c.on);
        EXPECT_EQ(bytes(), expected) << c.what;
        EXPECT_TRUE(tool.image().changed(Section::SnmpConfig)) << c.what;
        EXPECT_TRUE(tool.image().unsavedChanges()) << c.what;
        EXPECT_EQ(spy.count(), 1) << c.what;
        EXPECT_EQ(earlierAfter, before + 1) << c.what << ": the earlier page's hook still runs";
    }
}

TEST_F(ManagementPageTest, RefreshAndApplyWithoutAnEditChangeNothing)
{
    // The values with half of a two-bit pair are the telling ones. Rebuilding the word from the
    // boxes would turn 0x01 into 0x03, 0x52 into 0xD3 and 0xA0 into 0xB0, so apply must leave the
    // stored bits alone when no box was edited.
    for (const uint32_t permissions : {0x00u, 0x01u, 0x02u | 0x10u | 0x40u, 0x80u | 0x20u, 0xF3u}) {
        load([&](Record r) {
            fourServers(r);
            put32(r, kEnabled, 1);
            put32(r, kPermissions, permissions);
        });
        const Bytes before = bytes();
        binder.refreshAll();
        binder.apply(Section::SnmpConfig);
        EXPECT_EQ(bytes(), before) << permissions;
        EXPECT_FALSE(tool.image().changed(Section::SnmpConfig)) << permissions;
        EXPECT_FALSE(tool.image().unsavedChanges()) << permissions;
    }
}

TEST_F(ManagementPageTest, TheGridShowsTheServersInUse)
{
    const QTableView* grid = page->grid();
    ASSERT_EQ(grid->objectName(), "grid_snmp");
    const QStringList headers = {"", "IP Address", "Port", "Enabled Traps", "Heartbeat"};
    ASSERT_EQ(page->model()->columnCount(), headers.size());
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(page->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_TRUE(grid->isColumnHidden(0));

    // The binder's refresh alone brings the grid up to date.
    load(fourServers);
    // Kinds 0x4000 are enough for Status, and 0x0100 alone fills only the Heartbeat column,
    // leaving the trap cell empty.
    const std::vector<QStringList> expected = {
        {"192.168.1.20", "162", "Status, EAS", "Enabled"},
        {"10.0.0.5", "10162", "Status", "Disabled"},
        {"172.16.3.4", "1620", "Alert Ready, Logs", "Disabled"},
        {"10.9.8.7", "162", "", "Enabled"},
    };
    EXPECT_EQ(cells(), expected);
    EXPECT_EQ(page->model()->keyOfRow(2), 2);

    // A server with port 0 becomes the default entry and has no row.
    load([](Record r) {
        fourServers(r);
        putServer(r, 1, 0x2700, {10, 0, 0, 5}, 0);
    });
    // The head still says four servers when the record is loaded, yet three rows appear, and row 1
    // now shows the server from place 2.
    EXPECT_EQ(page->model()->rowCount(), 3);
    EXPECT_EQ(page->model()->text(1, 1), "172.16.3.4");

    EXPECT_TRUE(page->addButton()->isEnabled());
    EXPECT_TRUE(page->editButton()->isEnabled());
    EXPECT_TRUE(page->deleteButton()->isEnabled());
}

TEST_F(ManagementPageTest, DeleteRemovesTheSelectedServerAndCompacts)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Delete key" : "Delete button");
        load(fourServers);
        // Reset after load, so that only the deletion is counted, and again for the second pass.
        changedCalls = 0;
        const Bytes before = bytes();
        // Servers 2 and 3 move up one place; the freed place is the default
        // server (trap kinds 0x2700, address 0, port 162); three in use.
        Bytes expected = before;
        // Bytes 40-63 land at 28-51. Reading from before rather than from expected keeps the
        // overlapping ranges from mattering.
        std::copy(before.begin() + long(kServers + 2 * kServerBytes),
                  before.begin() + long(kServers + 4 * kServerBytes),
                  expected.begin() + long(kServers + 1 * kServerBytes));
        const Bytes freed = {0x00, 0x27, 0, 0, 0, 0, 0, 0, 162, 0, 0, 0};
        std::copy(freed.begin(), freed.end(), expected.begin() + long(kServers + 3 * kServerBytes));
        expected[kCount] = 3;

        ui::selectKey(page->grid(), 1);
        // Stops here if the selection did not take, since the deletion checks below would then
        // mean nothing.
        ASSERT_EQ(ui::selectedKey(page->grid()), 1);
        if (byKey)
            QTest::keyClick(page->grid(), Qt::Key_Delete);
        else
            page->deleteButton()->click();
        EXPECT_EQ(bytes(), expected);
        EXPECT_TRUE(tool.image().changed(Section::SnmpConfig));
        EXPECT_TRUE(tool.image().unsavedChanges());
        EXPECT_EQ(changedCalls, 1);
        ASSERT_EQ(page->model()->rowCount(), 3);
        EXPECT_EQ(page->model()->text(1, 1), "172.16.3.4");
    }

    // Without a selected row nothing happens.
    load(fourServers);
    changedCalls = 0;
    const Bytes before = bytes();
    // clearSelection leaves the view's current index as it is, so Delete has to go by the
    // selection.
    page->grid()->clearSelection();
    page->deleteButton()->click();
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(tool.image().changed(Section::SnmpConfig));
    EXPECT_EQ(changedCalls, 0);
}

TEST_F(ManagementPageTest, FitsTheWindowWithoutClippingOrOverlap)
{
    load(fourServers);
    page->resize(727, 470);
    page->show();
    // Runs the layout at once instead of waiting for the event loop, so the geometry read below is
    // final.
    page->layout()->activate();
    // The page has no parent, and a layout can hold a top-level widget above the size asked for.
    // The hints are therefore compared with the figures themselves.
    EXPECT_LE(page->minimumSizeHint().width(), 727);
    EXPECT_LE(page->minimumSizeHint().height(), 470);
    const auto groups = page->findChildren<QGroupBox*>();
    for (QGroupBox* g : groups) {
        // mapTo gives the group's corner in page coordinates, which stays right even if the group
        // sits inside another widget.
        EXPECT_TRUE(page->rect().contains(QRect(g->mapTo(page.get(), QPoint(0, 0)), g->size())))
            << g->objectName().toStdString();
        QList<QWidget*> shown;
        // Direct children only, because geometry() is relative to the parent and can then be
        // compared with the group's contentsRect and with its siblings.
        for (QWidget* w : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden() && w->isWidgetType() && (qobject_cast<QCheckBox*>(w) || qobject_cast<QPushButton*>(w)))
                shown << w;
        for (QWidget* w : shown) {
            const std::string name = w->objectName().toStdString();
            EXPECT_TRUE(g->contentsRect().contains(w->geometry())) << name;
            // A box or button narrower than its minimum hint would have its text cut off.
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
            for (QWidget* o : shown) {
                if (o != w) {
                    EXPECT_FALSE(w->geometry().intersects(o->geometry()))
                        << name << " / " << o->objectName().toStdString();
                }
            }
        }
    }
    // The grid's columns fit its width: no horizontal scrolling.
    int columns = 0;
    for (int c = 1; c < page->model()->columnCount(); ++c)
        columns += page->grid()->columnWidth(c);
    EXPECT_LE(columns, page->grid()->viewport()->width());
    // For looking at the page: TEMPESTA_PAGE_SHOTS names a folder.
    if (const QString shots = qEnvironmentVariable("TEMPESTA_PAGE_SHOTS"); !shots.isEmpty()) {
        // Runs only when the variable is set and not empty. The folder must already exist, as save
        // does not create it and a failed save fails the test.
        EXPECT_TRUE(page->grab().save(QDir(shots).filePath("page_management.png")));
    }
}

}  // namespace
