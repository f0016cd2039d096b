// The IP Devices page's overlay part over hand-written OverlayConfig bytes:
// the display block shown in and written from the controls (fonts as item + 1,
// range clamps), the colour set selector that only re-reads the four colour
// controls, the device list's cells, Delete, a refresh and apply that leaves
// every byte alone, and the page's fit.
#include "app/core/tool.h"
#include "config/sections.h"
#include "link/operator_host.h"
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/ip_devices_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "ui/page_layout_checks.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tempesta;
using config::Section;

namespace {

using Record = std::span<uint8_t>;
using Bytes = std::vector<uint8_t>;

// OverlayConfig: head (in use u32, device count u32), then 16 blocks of 864
// bytes; blocks 0-7 devices, block 15 the display settings at 8 + 15 * 864.
constexpr size_t kDeviceCount = 4, kBlock = 864;
// The eight bytes before the first block are the two words of the head, so device(0) is 8 and
// device(1) is 872.
constexpr size_t device(size_t place) { return 8 + place * kBlock; }
// 8 + 15 * 864 = 12968. It is the last of the 16 blocks, so the comparisons below run from here to
// the record's end.
constexpr size_t kDisplay = 8 + 15 * kBlock;
// Display block: options 0 (bold 0x2, fade 0x4, images on top 0x8), show
// static text 604, static Y 744, crawl Y 748, crawl speed 752, crawl repeat
// 760, static font 764, static size 768, static colours 772 (text, edge,
// background), crawl font 784, crawl size 788, crawl colours 792 (four
// levels of text, edge, background).
constexpr size_t kOptions = kDisplay + 0, kShowText = kDisplay + 604, kStaticY = kDisplay + 744,
                 kCrawlY = kDisplay + 748, kSpeed = kDisplay + 752, kRepeat = kDisplay + 760,
                 kStaticFont = kDisplay + 764, kStaticSize = kDisplay + 768, kStaticColours = kDisplay + 772,
                 kCrawlFont = kDisplay + 784, kCrawlSize = kDisplay + 788, kCrawlColours = kDisplay + 792;
// Device block: address 4, port 8, name 12 (31), stream port 44, list count
// 56, list 60, input trigger 576, hold-off 580, resolution 592, alert image
// 840 (x 844, y 848), logo 852 (x 856, y 860).

void put32(Record r, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// The expected bytes for one 32-bit word. For a colour this puts the alpha first: 0x1010D0FF
// becomes FF D0 10 10.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// Writes the length byte and the characters but does not clear the rest of the field, so bytes
// behind a short name keep what they held. A device name may have at most 31 characters.
void putShort(Record r, size_t off, const std::string& s)
{
    r[off] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), r.begin() + long(off) + 1);
}

struct Patch {
    size_t offset;
    Bytes bytes;
};
using States = std::vector<std::pair<const char*, QVariant>>;

class IpDevicesPageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    link::ScriptedHost host;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    std::unique_ptr<ui::IpDevicesPage> page;
    int earlierAfter = 0, changedCalls = 0;

    void SetUp() override
    {
        binder.afterUpdate = [this](Section) { ++earlierAfter; };
        page = std::make_unique<ui::IpDevicesPage>(ui::ConfigPageContext{tool, binder, host}, nullptr);
        // Set after construction because it is a member of the page. The delete test reads the
        // counter to see that one deletion reports exactly once.
        page->changed = [this] { ++changedCalls; };
    }

    Record rec() { return tool.image().record(Section::OverlayConfig); }
    Bytes bytes() { return Bytes(rec().begin(), rec().end()); }
    template <class T = QWidget>
    T* control(const char* name)
    {
        T* w = page->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // For a combo box a suffix such as ".text" asks for the visible text instead of the index. The
    // colour cases use it, since their expectations name colours and not positions.
    QVariant state(const QString& key)
    {
        const QStringList parts = key.split('.');
        QWidget* w = control(parts[0].toLatin1().constData());
        if (!w)
            return {};
        if (auto* b = qobject_cast<QSpinBox*>(w))
            return b->value();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return parts.size() > 1 ? QVariant(c->currentText()) : QVariant(c->currentIndex());
        if (auto* x = qobject_cast<QCheckBox*>(w))
            return x->isChecked();
        return {};
    }
    void expectStates(const States& expected, const char* what)
    {
        for (const auto& [key, value] : expected)
            EXPECT_EQ(state(key), value) << what << ": " << key;
    }
    void load(const std::function<void(Record)>& prep)
    {
        tool.image().setAllDefaults();
        if (prep)
            prep(rec());
        // The four colour controls serve five colour sets, and a previous case may have left the
        // selector elsewhere. Item 0, the static text, is chosen before the refresh so that the
        // controls are filled from that set.
        control<QComboBox>("cboPanorificColorType")->setCurrentIndex(0);
        binder.refresh(Section::OverlayConfig);
        tool.image().clearChanged(Section::OverlayConfig);
        tool.image().setUnsavedChanges(false);
    }
    void spin(const char* n, int v) { control<QSpinBox>(n)->setValue(v); }
    void item(const char* n, int i) { control<QComboBox>(n)->setCurrentIndex(i); }
    void itemText(const char* n, const char* text)
    {
        // Chooses by text, exact and case-sensitive as findText does by default. ASSERT stops just
        // this helper: after a failed lookup the caller goes on without the selection.
        QComboBox* c = control<QComboBox>(n);
        const int i = c->findText(QString::fromLatin1(text));
        ASSERT_GE(i, 0) << text;
        c->setCurrentIndex(i);
    }
    void tick(const char* n, bool on) { control<QCheckBox>(n)->setChecked(on); }

    // Three devices at places 0-2.
    static void threeDevices(Record r)
    {
        // Between them the three devices give the list a case with several locations, one with the
        // all-locations entry, an unknown resolution, and image positions both stored and left at
        // their defaults.
        const size_t a = device(0), b = device(1), c = device(2);
        // Low byte first in memory, this is 0A 00 00 05, so the octets lie in dotted order
        // although the constant reads backwards.
        put32(r, a + 4, 0x0500000A);  // 10.0.0.5
        put32(r, a + 8, 59901);
        putShort(r, a + 12, "Lobby Monitor");
        put32(r, a + 44, 59902);
        // The count says how many entries of the list at offset 60 are used. 1001 and 1003 appear
        // in the list view as Autauga and Baldwin.
        put32(r, a + 56, 2);
        put32(r, a + 60, 1001);
        put32(r, a + 64, 1003);
        put32(r, a + 576, 1);
        // Code 2 is shown as 720 and 3, for the next device, as 1080.
        put32(r, a + 592, 2);
        put32(r, a + 852, 1);
        put32(r, a + 856, 20);
        put32(r, a + 860, 300);

        put32(r, b + 4, 0x0600000A);  // 10.0.0.6
        put32(r, b + 8, 5000);
        putShort(r, b + 12, "Studio B");
        put32(r, b + 44, 6000);
        put32(r, b + 56, 1);
        // A single entry of 0 stands for all locations.
        put32(r, b + 60, 0);
        put32(r, b + 592, 3);
        put32(r, b + 840, 1);
        put32(r, b + 844, 10);
        put32(r, b + 848, 10);

        put32(r, c + 4, 0x0710A8C0);  // 192.168.16.7
        put32(r, c + 8, 7000);
        putShort(r, c + 12, "Control");
        put32(r, c + 56, 1);
        put32(r, c + 60, 1003);
        put32(r, c + 576, 1);
        put32(r, c + 580, 1);
        // Both images are switched on without a position, so the list shows the defaults: (10, 10)
        // for the alert image and (10, 400) for the logo.
        put32(r, c + 840, 1);
        put32(r, c + 852, 1);
        put32(r, c + 592, 7);  // outside 1-3: 525 lines
        // The head must agree with the blocks: 1 for in use, and a count of 3 for the places
        // filled from 0 without a gap.
        put32(r, 0, 1);
        put32(r, kDeviceCount, 3);
    }
    std::vector<QStringList> cells()
    {
        std::vector<QStringList> out;
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            QStringList line;
            // Column 0 is left out: its header is empty and the expected rows start at the
            // friendly name.
            for (int c = 1; c < page->model()->columnCount(); ++c)
                line << page->model()->text(row, c);
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(IpDevicesPageTest, TheDisplayBlockShowsInTheControls)
{
    struct Case {
        const char* what;
        std::function<void(Record)> prep;
        States expect;
    };
    const Case cases[] = {
        {"every field at an edge of its range",
         [](Record r) {
             put32(r, kShowText, 1);
             put32(r, kStaticY, 479);
             put32(r, kStaticSize, 40);
             put32(r, kStaticFont, 3);
             put32(r, kCrawlY, 478);
             put32(r, kCrawlSize, 80);
             put32(r, kCrawlFont, 1);
             put32(r, kRepeat, 99);
             put32(r, kSpeed, 10);
             put32(r, kOptions, 0x0E);
         },
         {{"cbShowEventText", true},
          {"spinStaticTextPosition", 479},
          {"spinStaticTextSize", 40},
          {"cboStaticTextFont", 2},
          {"spinCrawlPosition", 478},
          {"spinCrawlSize", 80},
          {"cboCrawlFont", 0},
          {"spinCrawlRepeat", 99},
          {"spinCrawlSpeed", 10},
          {"cbBoldText", true},
          {"cbFadeVideo", true},
          {"cbImageOnTop", true}}},
        {"out of range values take the record's defaults",
         [](Record r) {
             // One above the limit of 40. The box shows the default of 30, not the nearest limit:
             // a bad stored value is replaced, not clamped. In the same way crawl position 479
             // gives 440 and speed 11 gives 2.
             put32(r, kStaticSize, 41);
             put32(r, kRepeat, 0);
             put32(r, kStaticFont, 0);
             put32(r, kCrawlY, 479);
             put32(r, kSpeed, 11);
             put32(r, kOptions, 0x02);
         },
         {{"spinStaticTextSize", 30},
          {"spinCrawlRepeat", 1},
          {"cboStaticTextFont", 1},
          {"spinCrawlPosition", 440},
          {"spinCrawlSpeed", 2},
          {"cbBoldText", true},
          {"cbFadeVideo", false},
          {"cbImageOnTop", false},
          {"cbShowEventText", false}}},
        {"static text colours",
         [](Record r) {
             // A colour word reads RRGGBBAA, so the name comes from the upper three bytes:
             // 0xDDDDDD is Light Grey.
             put32(r, kStaticColours + 0, 0xDDDDDDFF);
             put32(r, kStaticColours + 4, 0xD01010FF);
             // 0x80 is 128 of 255, or 50.2 percent, shown as 50.
             put32(r, kStaticColours + 8, 0x10101080);
         },
         {{"cboTextColor.text", "Light Grey"},
          {"cboEdgeColor.text", "Red"},
          {"cboBgColor.text", "Black"},
          {"spinBgAlpha", 50}}},
        {"a colour without a name is kept as its own item",
         [](Record r) {
             // Matches no named colour, so the combo box must offer an extra item made from the
             // hex digits; showing the nearest name would lose the value.
             put32(r, kStaticColours + 0, 0x123456FF);
             put32(r, kStaticColours + 8, 0xEBEBEB00);
         },
         {{"cboTextColor.text", "Other (#123456)"}, {"cboBgColor.text", "White"}, {"spinBgAlpha", 0}}},
    };
    for (const Case& c : cases) {
        load(c.prep);
        expectStates(c.expect, c.what);
        EXPECT_FALSE(tool.image().changed(Section::OverlayConfig)) << c.what;
    }
}

TEST_F(IpDevicesPageTest, EditsWriteTheDisplayBlock)
{
    struct Case {
        const char* what;
        std::function<void(Record)> prep;
        std::function<void()> edit;
        std::vector<Patch> bytes;  // the record after the edit: as before, these bytes changed
        States after = {};
    };
    // Where a result may equal the default, the prep first stores something else, or the write
    // would not show. The crawl position starts at 100: the box lets 479 through, the record
    // allows 478, and the value falls back to 440. Option edits change one bit: clearing 0x08 in
    // 0x0E leaves 0x06.
    const Case cases[] = {
        {"show event text", {}, [&] { tick("cbShowEventText", true); }, {{kShowText, le32(1)}}},
        {"static text position", {}, [&] { spin("spinStaticTextPosition", 200); }, {{kStaticY, le32(200)}}},
        {"static text size at most 40",
         {},
         [&] { spin("spinStaticTextSize", 55); },
         {{kStaticSize, le32(40)}},
         {{"spinStaticTextSize", 40}}},
        {"static font item 2 is font 3", {}, [&] { item("cboStaticTextFont", 2); }, {{kStaticFont, le32(3)}}},
        {"crawl font item 0 is font 1", {}, [&] { item("cboCrawlFont", 0); }, {{kCrawlFont, le32(1)}}},
        {"crawl size 80", {}, [&] { spin("spinCrawlSize", 80); }, {{kCrawlSize, le32(80)}}},
        {"crawl position 479 is beyond the record's 478",
         [](Record r) { put32(r, kCrawlY, 100); },
         [&] { spin("spinCrawlPosition", 479); },
         {{kCrawlY, le32(440)}},
         {{"spinCrawlPosition", 440}}},
        {"crawl repeat at most 99", {}, [&] { spin("spinCrawlRepeat", 150); }, {{kRepeat, le32(99)}}},
        {"crawl speed", {}, [&] { spin("spinCrawlSpeed", 7); }, {{kSpeed, le32(7)}}},
        {"bold text", {}, [&] { tick("cbBoldText", true); }, {{kOptions, le32(0x02)}}},
        {"fade video beside bold",
         [](Record r) { put32(r, kOptions, 0x02); },
         [&] { tick("cbFadeVideo", true); },
         {{kOptions, le32(0x06)}}},
        {"images on top off",
         [](Record r) { put32(r, kOptions, 0x0E); },
         [&] { tick("cbImageOnTop", false); },
         {{kOptions, le32(0x06)}}},
        {"static edge colour", {}, [&] { itemText("cboEdgeColor", "Blue"); }, {{kStaticColours + 4, le32(0x1010D0FF)}}},
        {"a colour keeps its alpha byte",
         [](Record r) { put32(r, kStaticColours + 4, 0xD0101033); },
         [&] { itemText("cboEdgeColor", "Green"); },
         {{kStaticColours + 4, le32(0x10C01033)}}},
        {"the selector alone writes nothing",
         [](Record r) {
             // Selector item 2 is the second crawl level, since item 0 is the static text; each
             // level takes three words, so its colours start at 12. 0xCC is 204 of 255, exactly 80
             // percent.
             put32(r, kCrawlColours + 12 + 0, 0xE08010FF);  // warnings: text
             put32(r, kCrawlColours + 12 + 8, 0x101010CC);  // warnings: background
         },
         [&] { item("cboPanorificColorType", 2); },
         {},
         {{"cboTextColor.text", "Orange"}, {"cboBgColor.text", "Black"}, {"spinBgAlpha", 80}}},
        {"text colour of the tests' crawl",
         {},
         [&] {
             // Item 3 is level index 2, which begins at 2 * 12 = 24, and the text colour is its
             // first word. The selection must come before the colour, which is written to
             // whichever set is selected.
             item("cboPanorificColorType", 3);
             itemText("cboTextColor", "Yellow");
         },
         {{kCrawlColours + 24, le32(0xE0E010FF)}}},
        {"background alpha of the emergencies' crawl",
         {},
         [&] {
             // Item 4 is level index 3: 3 * 12 = 36, plus 8 for the background gives 44. 25
             // percent of 255 is 63.75, stored as 64 (0x40), and the colour's other three bytes
             // stay.
             item("cboPanorificColorType", 4);
             spin("spinBgAlpha", 25);
         },
         {{kCrawlColours + 44, le32(0x10101040)}}},
        {"back to the static text after an edit shows its own colours",
         [](Record r) { put32(r, kStaticColours + 0, 0x808080FF); },
         [&] {
             // Edits the first crawl level, then returns. The text control must show the static
             // set's Grey again, not the Cyan just chosen, and the return must not write the Cyan
             // into the static set.
             item("cboPanorificColorType", 1);
             itemText("cboTextColor", "Cyan");
             item("cboPanorificColorType", 0);
         },
         {{kCrawlColours + 0, le32(0x10D0D0FF)}},
         {{"cboTextColor.text", "Grey"}}},
    };
    for (const Case& c : cases) {
        load(c.prep);
        Bytes expected = bytes();
        for (const Patch& p : c.bytes)
            std::copy(p.bytes.begin(), p.bytes.end(), expected.begin() + long(p.offset));
        c.edit();
        // The whole record is compared, the device blocks included, so a write at a wrong offset
        // fails wherever in the record it lands.
        EXPECT_EQ(bytes(), expected) << c.what;
        EXPECT_EQ(tool.image().changed(Section::OverlayConfig), !c.bytes.empty()) << c.what;
        expectStates(c.after, c.what);
    }
}

TEST_F(IpDevicesPageTest, RefreshAndApplyWithoutAnEditChangeNothing)
{
    const std::function<void(Record)> preps[] = {
        [](Record r) {
            threeDevices(r);
            put32(r, kShowText, 1);
            put32(r, kStaticY, 12);
            put32(r, kCrawlY, 478);
            put32(r, kStaticFont, 1);
            put32(r, kCrawlFont, 3);
            put32(r, kOptions, 0x0A);
            // Alphas no percentage gives back, a colour without a name, odd
            // alpha bytes on the text and edge colours.
            put32(r, kStaticColours + 0, 0x12345601);
            put32(r, kStaticColours + 4, 0xD0101077);
            // 0x81 is 129 of 255. 50 percent is 127.5 and 51 percent 130.05, so neither yields 129
            // again.
            put32(r, kStaticColours + 8, 0x10101081);
            // Twelve words are the four levels of three colours. i * 21 reaches 231 at most, so it
            // stays within the alpha byte and leaves the colour digits alone.
            for (size_t i = 0; i < 12; ++i)
                put32(r, kCrawlColours + 4 * i, 0x01020300 | uint32_t(i * 21));
        },
        {},
    };
    for (const auto& prep : preps) {
        // The colour controls stand for the selected set alone, so each of the five has to go
        // through an apply of its own.
        for (int set = 0; set < 5; ++set) {
            load(prep);
            item("cboPanorificColorType", set);
            const Bytes before = bytes();
            binder.refreshAll();
            binder.apply(Section::OverlayConfig);
            EXPECT_EQ(bytes(), before) << set;
            EXPECT_FALSE(tool.image().changed(Section::OverlayConfig)) << set;
            EXPECT_FALSE(tool.image().unsavedChanges()) << set;
        }
    }
}

TEST_F(IpDevicesPageTest, TheListShowsTheDevicesInUse)
{
    ASSERT_EQ(page->grid()->objectName(), "list_panorific_devices");
    const QStringList headers = {"",           "Friendly Name", "IP Address",     "TCP Port",
                                 "Resolution", "Stream Port",   "Input Triggers", "Images",
                                 "Locations",  "User Accounts"};
    ASSERT_EQ(page->model()->columnCount(), headers.size());
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(page->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);

    load(threeDevices);
    // The trigger column gathers several fields: the input trigger gives GPI-2, the hold-off
    // GPI-4, a switched-on alert image Alert and a logo Station ID. Control has no stream port set
    // and shows the default 59902; its resolution code 7 falls back to 525.
    const std::vector<QStringList> expected = {
        {"Lobby Monitor", "10.0.0.5", "59901", "720", "59902", "GPI-2, Station ID", "Logo (20, 300)",
         "Autauga, Baldwin", ""},
        {"Studio B", "10.0.0.6", "5000", "1080", "6000", "Alert", "Alert (10, 10)", "All Locations", "All Users"},
        {"Control", "192.168.16.7", "7000", "525", "59902", "GPI-2, GPI-4, Alert, Station ID",
         "Alert (10, 10), Logo (10, 400)", "Baldwin", ""},
    };
    EXPECT_EQ(cells(), expected);
    EXPECT_EQ(page->model()->keyOfRow(2), 2);

    EXPECT_TRUE(page->addButton()->isEnabled());
    EXPECT_TRUE(page->editButton()->isEnabled());
    EXPECT_FALSE(page->testButton()->isEnabled());
    EXPECT_EQ(page->testButton()->toolTip(), "The recipient test is not available in this version");
    EXPECT_TRUE(page->deleteButton()->isEnabled());
}

TEST_F(IpDevicesPageTest, DeleteRemovesTheSelectedDeviceAndCompacts)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Delete key" : "Delete button");
        load(threeDevices);
        changedCalls = 0;
        const Bytes before = bytes();
        // Place 1 lies between two used places, so its removal has to move a block and not just
        // drop the last one.
        ui::selectKey(page->grid(), 1);
        ASSERT_EQ(ui::selectedKey(page->grid()), 1);
        if (byKey)
            QTest::keyClick(page->grid(), Qt::Key_Delete);
        else
            page->deleteButton()->click();
        const Bytes after = bytes();
        // Device 2 moves up to place 1; place 2 becomes a free block like the
        // untouched place 5; two devices counted.
        EXPECT_TRUE(std::equal(after.begin() + long(device(0)), after.begin() + long(device(1)),
                               before.begin() + long(device(0))));
        EXPECT_TRUE(std::equal(after.begin() + long(device(1)), after.begin() + long(device(2)),
                               before.begin() + long(device(2))));
        EXPECT_TRUE(std::equal(after.begin() + long(device(2)), after.begin() + long(device(3)),
                               before.begin() + long(device(5))));
        // In use stays 1 and the count drops from 3 to 2, both as low-byte-first words.
        EXPECT_EQ(Bytes(after.begin(), after.begin() + 8), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
        // The device blocks move, the display block must not; comparing up to the end covers it
        // whole.
        EXPECT_TRUE(std::equal(after.begin() + long(kDisplay), after.end(), before.begin() + long(kDisplay)));
        EXPECT_TRUE(tool.image().changed(Section::OverlayConfig));
        EXPECT_TRUE(tool.image().unsavedChanges());
        EXPECT_EQ(changedCalls, 1);
        ASSERT_EQ(page->model()->rowCount(), 2);
        EXPECT_EQ(page->model()->text(1, 1), "Control");
    }

    load(threeDevices);
    changedCalls = 0;
    const Bytes before = bytes();
    // With no row selected a click must do nothing: no byte changes, no mark and no report.
    page->grid()->clearSelection();
    page->deleteButton()->click();
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(tool.image().changed(Section::OverlayConfig));
    EXPECT_EQ(changedCalls, 0);
}

TEST_F(IpDevicesPageTest, FitsTheWindowWithoutClippingOrOverlap)
{
    load([](Record r) {
        threeDevices(r);
        put32(r, kStaticColours, 0x123456FF);  // the widest colour item
    });
    item("cboPanorificColorType", 4);  // the widest set name
    page->resize(727, 470);
    page->show();
    page->layout()->activate();
    EXPECT_LE(page->minimumSizeHint().width(), 727);
    EXPECT_LE(page->minimumSizeHint().height(), 470);
    pagechecks::expectNoClippingOrOverlap(page.get());
    // Room for at least the eight devices' rows.
    EXPECT_GE(page->grid()->viewport()->height(), 8 * page->grid()->verticalHeader()->defaultSectionSize());
    // Setting the variable saves a picture for looking at the page; without it nothing is written.
    // The folder must exist, as save() does not create it and would return false, failing the
    // test.
    if (const QString shots = qEnvironmentVariable("TEMPESTA_PAGE_SHOTS"); !shots.isEmpty()) {
        EXPECT_TRUE(page->grab().save(QDir(shots).filePath("page_ip_devices.png")));
    }
}

}  // namespace
