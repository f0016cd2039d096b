// The SCTE-18 recipient editor over hand-written entries: entry bytes to
// controls and back, what read() leaves alone, the transport rules, the
// validation refusals, settings-group editing, the exceptions over-panel and
// the private descriptors over-panel with its refusals, channel lists, slot
// layouts and the 512-byte budget.
#include "config/scte18_config.h"
#include "ui/dialogs/scte18_descriptors_panel.h"
#include "ui/dialogs/scte18_exceptions_panel.h"
#include "ui/dialogs/scte18_recipient_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

using namespace tempesta;
using Bytes = std::vector<uint8_t>;
using ui::Scte18DescriptorsPanel;

namespace {

// One Scte18Config entry, 1572 bytes, as laid out by hand: options u32 0,
// address 4, port 8, PID 10, MTU 12, transport 14, repeat rate 15, details
// source 16, major 18, minor 20, audio source 22, discontinuity 24, send
// twice 25, exclude start 26, exclude crawl 27, duration from audio 28,
// start-up repeat 29, group 30, list count 31, list 32, exception count 160,
// exceptions 162 (6 each), descriptor count 450, slots 452 (272 each), name 1540.
constexpr size_t kEntry = 1572;
// The regions follow each other without gaps: 48 exceptions of 6 bytes run from 162 to 450, and 4
// slots of 272 bytes run from 452 to 1540, where the name begins. A slot starts with a 16-bit type
// and a 16-bit payload length, which leaves 268 bytes for the payload. The first name byte is its
// length.
constexpr size_t kExCount = 160, kEx = 162, kDescCount = 450, kSlot0 = 452, kSlotSize = 272, kName = 1540;
// A whole record is an 8-byte head followed by 64 entries: 8 + 64 * 1572 = 100616.
constexpr size_t kRecord = 100616, kRecordHead = 8;

// There is no bounds check, so at + 1 must lie inside the buffer. The bytes are put together by
// hand, which keeps the result independent of the byte order and alignment rules of the machine
// running the test.
uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t Le32(const Bytes& b, size_t at) { return uint32_t(Le16(b, at)) | uint32_t(Le16(b, at + 2)) << 16; }
void SetLe16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void SetLe32(Bytes& b, size_t at, uint32_t v)
{
    SetLe16(b, at, uint16_t(v));
    SetLe16(b, at + 2, uint16_t(v >> 16));
}
// Slots count from 0. Slot(4) is one past the last slot and equals kName, so loops may use it as
// their end.
size_t Slot(size_t i) { return kSlot0 + i * kSlotSize; }

// The values a new entry is expected to carry: port 5050, PID 1FFC, MTU 1500 and a start-up repeat
// of 1. The list count is 1 and the first list element stays 0, which is why the fill with
// 0xFFFFFFFF starts at element 1. The 32 elements end at byte 160, right where the exception count
// begins.
Bytes DefaultEntry()
{
    Bytes e(kEntry, 0);
    SetLe16(e, 8, 5050);
    SetLe16(e, 10, 0x1FFC);
    SetLe16(e, 12, 1500);
    e[29] = 1;
    e[31] = 1;
    for (size_t i = 1; i < 32; ++i)
        SetLe32(e, 32 + 4 * i, 0xFFFFFFFF);
    return e;
}

// Writes one 6-byte exception and leaves the count at kExCount alone, so the caller has to set
// that too. Type 1 is in-band with major and minor channel in v1 and v2; type 2 is out-of-band
// with the source ID in v1.
void PutException(Bytes& e, size_t i, uint16_t type, uint16_t v1, uint16_t v2)
{
    SetLe16(e, kEx + 6 * i, type);
    SetLe16(e, kEx + 6 * i + 2, v1);
    SetLe16(e, kEx + 6 * i + 4, v2);
}

// A custom descriptor of `n` bytes 1, 2, 3, ... in slot i.
void PutCustom(Bytes& e, size_t i, size_t n)
{
    // The type word 0x4355 marks a custom descriptor. kDescCount is not touched here; a test that
    // forgets to set it stores a descriptor the count does not cover.
    SetLe16(e, Slot(i), 0x4355);
    SetLe16(e, Slot(i) + 2, uint16_t(n));
    for (size_t k = 0; k < n; ++k)
        e[Slot(i) + 4 + k] = uint8_t(k + 1);
}
// Fills slot 0, the one place where a Vecima descriptor may stand. The 20 payload bytes are two
// addresses (8), the mode word (4) and four 16-bit values (8): PID 100, UDP port 5000, GigE port 1
// and program 1. Addresses and mode word stay as the caller left them, and so does the descriptor
// count.
void PutVecima(Bytes& e)
{
    SetLe16(e, Slot(0), 0xE1E2);
    SetLe16(e, Slot(0) + 2, 20);
    SetLe16(e, Slot(0) + 16, 100);
    SetLe16(e, Slot(0) + 18, 5000);
    SetLe16(e, Slot(0) + 20, 1);
    SetLe16(e, Slot(0) + 22, 1);
}

QStringList Items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}
QStringList Items(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// What the operator's pick in a list does: the current item and the
// "activated" notice.
void Choose(QComboBox* c, int index)
{
    // Setting the index from code does not emit activated(), and does nothing at all when the item
    // is already current, as "Add Descriptor" is in a new entry. The signal is therefore emitted
    // by hand, after the index, so that a handler sees the new item as current.
    c->setCurrentIndex(index);
    emit c->activated(index);
}

// The message texts are compared in full, so a change of wording in the panels has to be made here
// as well.
const QString kVecimaAlone =
    "Cannot add SCTE-18 descriptor\nIf using a Vecima descriptor, no other descriptors are allowed";
const QString kMaxDescriptors = "Cannot add SCTE-18 descriptor\nMaximum number of Descriptors has been reached";
const QString kMaxExceptions = "Cannot add any more Exceptions\nMaximum number of Exceptions has been reached";

// GoogleTest builds a new fixture for each test, so no panel state passes from one test to the
// next. Members are initialised in the order they are declared: panel must stay above ex and desc,
// which are fetched from it.
class Scte18PanelTest : public ::testing::Test {
protected:
    ui::Scte18RecipientPanel panel;
    QStringList messages;
    ui::Scte18ExceptionsPanel* ex = panel.exceptionsPanel();
    Scte18DescriptorsPanel* desc = panel.descriptorsPanel();

    void SetUp() override
    {
        // Messages are appended to a list, which lets a test check the exact text and also that
        // nothing was reported. The list is not emptied between steps, so a test with several
        // steps clears it before the next one.
        panel.setMessageHandler([this](const QString& text) { messages << text; });
    }

    // Passes an empty title, and group 0 for a single device. Tests of titles or settings groups
    // call panel.show() themselves.
    void Show(const Bytes& e, int group = 0) { panel.show(e, QString(), group); }
    Bytes Read() const
    {
        // The buffer starts out as 0xEE, a value no test entry relies on, so a byte that read()
        // fails to write shows up as a difference instead of passing for a zero.
        Bytes out(kEntry, 0xEE);
        panel.read(out);
        return out;
    }
    // Opens the descriptor panel for a new descriptor through the list.
    void AddDescriptor()
    {
        // An ASSERT in a helper leaves the helper and not the calling test. If the page did not
        // open, the test goes on and its later checks fail too, so look at the first failure.
        Choose(panel.descriptorList(), 0);
        ASSERT_EQ(panel.currentPage(), desc);
    }
    void EditDescriptor(int item)
    {
        // Item 0 is "Add Descriptor", so item n stands for slot n - 1. With item 0 the edit button
        // starts a new descriptor, which the Vecima refusal test makes use of.
        panel.descriptorList()->setCurrentIndex(item);
        panel.editDescriptorButton()->click();
        ASSERT_EQ(panel.currentPage(), desc);
    }
};

// ---- entry <-> controls ------------------------------------------------------------

TEST_F(Scte18PanelTest, ShowFillsEveryControlFromItsOffset)
{
    Bytes e = DefaultEntry();
    SetLe32(e, 0, 0x40);  // disable abort messages
    e[4] = 10, e[5] = 1, e[6] = 2, e[7] = 3;
    SetLe16(e, 8, 6000);
    SetLe16(e, 10, 0x0123);
    SetLe16(e, 12, 1400);
    e[14] = 0;
    e[15] = 15;
    SetLe16(e, 16, 300);
    SetLe16(e, 18, 5);
    SetLe16(e, 20, 6);
    SetLe16(e, 22, 400);
    // The seven bytes from 24 to 30 sit side by side. Exclude crawl at 27 is left 0 between set
    // neighbours, so a control reading the byte next to its own would be noticed.
    e[24] = 1, e[25] = 1, e[26] = 1, e[27] = 0, e[28] = 1, e[29] = 3, e[30] = 4;
    SetLe16(e, kExCount, 1);
    // 0x1234 is 4660 in decimal, the form in which the list shows the source ID.
    PutException(e, 0, 2, 0x1234, 0);
    SetLe16(e, kDescCount, 1);
    // Two bytes are fewer than the editor accepts on OK, but showing a stored descriptor does not
    // apply that minimum.
    PutCustom(e, 0, 2);
    e[kName] = 5;
    std::copy_n("Hub 7", 5, e.begin() + kName + 1);
    Show(e);

    EXPECT_EQ(panel.address()->text(), "10.1.2.3");
    EXPECT_EQ(panel.port()->value(), 6000);
    // The PID is shown in hexadecimal without leading zeros: 0x0123 becomes "123".
    EXPECT_EQ(panel.pid()->text(), "123");
    EXPECT_EQ(panel.mtu()->value(), 1400);
    EXPECT_EQ(panel.transport()->currentIndex(), 0);
    EXPECT_EQ(panel.repeatRate()->value(), 15);
    EXPECT_EQ(panel.detailsSource()->value(), 300);
    EXPECT_EQ(panel.majorChannel()->value(), 5);
    EXPECT_EQ(panel.minorChannel()->value(), 6);
    EXPECT_EQ(panel.audioSource()->value(), 400);
    EXPECT_TRUE(panel.discontinuity()->isChecked());
    EXPECT_TRUE(panel.sendTwice()->isChecked());
    EXPECT_TRUE(panel.excludeStartTime()->isChecked());
    EXPECT_FALSE(panel.excludeCrawlText()->isChecked());
    EXPECT_TRUE(panel.durationFromAudio()->isChecked());
    EXPECT_TRUE(panel.disableAbort()->isChecked());
    EXPECT_EQ(panel.startupRepeat()->value(), 3);
    EXPECT_EQ(panel.settingsGroup()->value(), 4);
    EXPECT_EQ(panel.name()->text(), "Hub 7");
    EXPECT_EQ(Items(ex->list()), QStringList{"Out-of-band, Source ID 4660"});
    EXPECT_EQ(Items(panel.descriptorList()), (QStringList{"Add Descriptor", "Custom"}));
    // When the entry holds a descriptor, the first one is selected rather than "Add Descriptor".
    EXPECT_EQ(panel.descriptorList()->currentIndex(), 1);
    EXPECT_EQ(panel.currentPage()->objectName(), "page_scte18_editor");

    // A new entry: the default PID text, "Add Descriptor" selected.
    Show(DefaultEntry());
    EXPECT_EQ(panel.pid()->text(), "1FFC");
    EXPECT_EQ(panel.address()->text(), "");
    EXPECT_EQ(Items(panel.descriptorList()), QStringList{"Add Descriptor"});
    EXPECT_EQ(panel.descriptorList()->currentIndex(), 0);
}

TEST_F(Scte18PanelTest, ReadWritesEveryControlAtItsOffset)
{
    Show(DefaultEntry());
    // The blanks around the address are left out when it is read: the four bytes become 192, 168,
    // 7, 9.
    panel.address()->setText(" 192.168.7.9 ");
    panel.port()->setValue(7000);
    // Lower-case digits are accepted. The PID is set before transport 2 hides its box, and is
    // still written at offset 10: a hidden control keeps its say in the entry.
    panel.pid()->setText("1abc");
    panel.transport()->setCurrentIndex(2);
    panel.mtu()->setValue(1300);
    panel.repeatRate()->setValue(30);
    // 0xBEEF is above 32767, so the value would come back wrong if it were handled as a signed
    // 16-bit number anywhere on the way.
    panel.detailsSource()->setValue(0xBEEF);
    panel.audioSource()->setValue(17);
    panel.majorChannel()->setValue(1023);
    panel.minorChannel()->setValue(2);
    panel.excludeCrawlText()->setChecked(true);
    panel.excludeStartTime()->setChecked(false);
    panel.sendTwice()->setChecked(true);
    panel.durationFromAudio()->setChecked(true);
    panel.disableAbort()->setChecked(true);
    panel.startupRepeat()->setValue(7);
    panel.settingsGroup()->setValue(31);
    panel.name()->setText("Headend\tNorth");

    const Bytes e = Read();
    EXPECT_EQ(Le32(e, 0), 0x40u);
    EXPECT_EQ((Bytes{e[4], e[5], e[6], e[7]}), (Bytes{192, 168, 7, 9}));
    EXPECT_EQ(Le16(e, 8), 7000);
    EXPECT_EQ(Le16(e, 10), 0x1ABC);
    EXPECT_EQ(Le16(e, 12), 1300);
    EXPECT_EQ(e[14], 2);
    EXPECT_EQ(e[15], 30);
    EXPECT_EQ(Le16(e, 16), 0xBEEF);
    EXPECT_EQ(Le16(e, 18), 1023);
    EXPECT_EQ(Le16(e, 20), 2);
    EXPECT_EQ(Le16(e, 22), 17);
    // In order: discontinuity, send twice, exclude start, exclude crawl, duration from audio.
    // Discontinuity is 0 because transport 2 does not allow it.
    EXPECT_EQ((Bytes{e[24], e[25], e[26], e[27], e[28]}), (Bytes{0, 1, 0, 1, 1}));
    EXPECT_EQ(e[29], 7);
    EXPECT_EQ(e[30], 31);
    // The tab would end the name on the unit; it is left out.
    EXPECT_EQ(e[kName], 12);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(&e[kName + 1]), 12), "HeadendNorth");
    // The byte after the name is 0 and not the 0xEE of the buffer, so the old contents of the
    // target do not leak in behind a shorter name.
    EXPECT_EQ(e[kName + 13], 0);
    // The location list stays as shown: the host writes it.
    EXPECT_EQ(e[31], 1);
    EXPECT_EQ(Le32(e, 32), 0u);
}

// The entry is filled with values that differ from the defaults in places the controls cannot
// show. They survive only if read() starts from the entry given to show() and lays the control
// values over it.
TEST_F(Scte18PanelTest, ReadKeepsEveryByteTheEditorHasNoControlFor)
{
    Bytes e = DefaultEntry();
    SetLe32(e, 0, 0x3F);  // option bits 0-5: no control, only bit 6 has one
    e[4] = 10, e[7] = 9;
    e[31] = 2;
    SetLe32(e, 32, 1001);
    SetLe32(e, 36, 501);
    e[14] = 1;  // TCP: neither PID nor MTU shown
    SetLe16(e, 10, 0x0042);
    SetLe16(e, 12, 900);
    SetLe16(e, kExCount, 2);
    PutException(e, 0, 1, 7, 8);
    PutException(e, 1, 2, 99, 0);
    SetLe16(e, kDescCount, 1);
    PutVecima(e);
    SetLe32(e, Slot(0) + 12, 0xFFFFFFFF);  // the mode word as read back from the unit
    e[kName] = 3;
    std::copy_n("abc", 3, e.begin() + kName + 1);
    Show(e);
    // This compares all 1572 bytes. As the target began as 0xEE, it also proves that read() writes
    // the complete entry and not just the bytes behind its controls.
    EXPECT_EQ(Read(), e);

    // Changing one control changes its bytes and nothing else.
    panel.repeatRate()->setValue(12);
    Bytes expected = e;
    expected[15] = 12;
    EXPECT_EQ(Read(), expected);
}

TEST_F(Scte18PanelTest, TransportRules)
{
    // One row for each transport item, with the state expected after switching to it. PID and MTU
    // share one label, so its text is checked only in rows where it is shown.
    struct Case {
        int item;
        bool discontinuityEnabled, pidShown, mtuShown, labelShown;
        const char* label;
    };
    const Case cases[] = {
        {0, true, true, false, true, "PID"},
        {1, false, false, false, false, nullptr},
        {2, false, false, true, true, "MTU"},
    };
    Show(DefaultEntry());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each case starts again from transport 0 with the flag ticked. Going to transport 1 or 2
        // clears the tick, and without this reset the next case would find it already cleared and
        // prove nothing.
        panel.transport()->setCurrentIndex(0);
        panel.discontinuity()->setChecked(true);
        panel.transport()->setCurrentIndex(c.item);
        EXPECT_EQ(panel.discontinuity()->isEnabled(), c.discontinuityEnabled);
        EXPECT_EQ(panel.discontinuity()->isChecked(), c.discontinuityEnabled);
        // isHidden() reports the state of the widget itself. isVisible() would also be false
        // whenever a parent is not on the screen, which would hide the difference under test.
        EXPECT_EQ(!panel.pid()->isHidden(), c.pidShown);
        EXPECT_EQ(!panel.mtu()->isHidden(), c.mtuShown);
        EXPECT_EQ(!panel.pidLabel()->isHidden(), c.labelShown);
        if (c.label) {
            EXPECT_EQ(panel.pidLabel()->text(), c.label);
        }
        EXPECT_EQ(Read()[14], c.item);
        // The flag is cleared in the stored byte as well, not just greyed out: after a switch to
        // transport 1 or 2, offset 24 reads 0.
        EXPECT_EQ(Read()[24], c.discontinuityEnabled ? 1 : 0);
    }

    // From the entry: a transport above 2 shows as the first item; a stored
    // discontinuity flag shows only where the transport allows it.
    Bytes e = DefaultEntry();
    e[14] = 7;
    e[24] = 1;
    Show(e);
    EXPECT_EQ(panel.transport()->currentIndex(), 0);
    EXPECT_TRUE(panel.discontinuity()->isChecked());
    // The flag at offset 24 is still 1 here. Only the transport changes, so the cleared tick box
    // comes from the transport rule and not from the entry.
    e[14] = 2;
    Show(e);
    EXPECT_EQ(panel.transport()->currentIndex(), 2);
    EXPECT_FALSE(panel.discontinuity()->isChecked());
    EXPECT_EQ(panel.pidLabel()->text(), "MTU");
}

// ---- validation ---------------------------------------------------------------------

TEST_F(Scte18PanelTest, ValidateRefusesBadAddressesAndOtherDevicesAddressAndPort)
{
    // validate() takes the whole record because it compares the address and port in the controls
    // with those of the other devices. The record is set to its defaults first, and one device is
    // then placed in it by hand.
    Bytes record(kRecord, 0);
    config::scte18::defaults(record);
    // A device 10.0.0.5:5050 at place 3.
    const size_t at = kRecordHead + 3 * kEntry;
    // The offsets inside the record entry are the same as in a single entry; only the start moves,
    // to 8 + 3 * 1572 = 4724.
    record[at + 4] = 10, record[at + 7] = 5;
    SetLe16(record, at + 8, 5050);

    struct Case {
        const char* address;
        int port, position;
        bool ok;
    };
    // The last two rows show that address and port count as a pair: port 5051 on the same address
    // is free, and so is port 5050 on 10.0.0.6.
    const Case cases[] = {
        {"0.0.0.0", 5050, -1, false}, {"255.255.255.255", 5050, -1, false}, {"10.0.0", 5050, -1, false},
        {"", 5050, -1, false},        {"10.0.0.5", 5050, -1, false},        {"10.0.0.5", 5050, 2, false},
        {"10.0.0.5", 5050, 3, true},  {"10.0.0.5", 5051, -1, true},         {"10.0.0.6", 5050, -1, true},
    };
    Show(DefaultEntry());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.port) + " @" + std::to_string(c.position));
        // validate() judges what the controls hold now, so the cases can follow one another on the
        // same panel without showing an entry again.
        panel.address()->setText(c.address);
        panel.port()->setValue(c.port);
        EXPECT_EQ(panel.validate(record, c.position), c.ok);
    }
    // Port 0 cannot be entered at all; an entry with port 0 shows the default.
    panel.port()->setValue(0);
    // The spin box clamps 0 to its minimum of 1. A stored 0 takes another path in show() and
    // becomes 5050, so the two results differ on purpose in this test.
    EXPECT_EQ(panel.port()->value(), 1);
    Bytes zeroPort = DefaultEntry();
    SetLe16(zeroPort, 8, 0);
    Show(zeroPort);
    EXPECT_EQ(panel.port()->value(), 5050);
}

TEST_F(Scte18PanelTest, GroupEditingLocksTheDeviceFieldsAndTitleNeedsThreeCharacters)
{
    // These fields describe one device and make no sense for a whole group; the ones in the second
    // array apply to both and must stay usable.
    QWidget* locked[] = {panel.name(), panel.address(), panel.port(), panel.settingsGroup(), panel.locationsButton()};
    QWidget* open[] = {panel.transport(), panel.repeatRate(), panel.exceptionsButton(), panel.acceptButton()};

    panel.show(DefaultEntry(), "Settings Group 5", 5);
    for (QWidget* w : locked)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : open)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(panel.title()->text(), "Settings Group 5");

    // Group 0 unlocks the fields again, which shows that the lock is set anew on each show(). The
    // two-character title is ignored and the earlier one stays.
    panel.show(DefaultEntry(), "AB", 0);
    for (QWidget* w : locked)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(panel.title()->text(), "Settings Group 5");
}

TEST_F(Scte18PanelTest, ButtonsSignal)
{
    int locations = 0, accept = 0, cancel = 0;
    QObject::connect(&panel, &ui::Scte18RecipientPanel::locationsRequested, [&] { ++locations; });
    QObject::connect(&panel, &ui::Scte18RecipientPanel::acceptClicked, [&] { ++accept; });
    QObject::connect(&panel, &ui::Scte18RecipientPanel::cancelClicked, [&] { ++cancel; });
    panel.locationsButton()->click();
    panel.acceptButton()->click();
    panel.cancelButton()->click();
    // The counts must be exactly 1: a second connection from a button to its signal would give 2.
    EXPECT_EQ((std::vector<int>{locations, accept, cancel}), (std::vector<int>{1, 1, 1}));
}

// ---- exceptions ---------------------------------------------------------------------

TEST_F(Scte18PanelTest, ExceptionsLoadTakesUsedEntriesUpToTheCount)
{
    Bytes e = DefaultEntry();
    // The count says 3, but the type 0 in the middle ends the list after one entry, even though
    // the third is valid. Its selection as row 0 also fills the value boxes.
    SetLe16(e, kExCount, 3);
    PutException(e, 0, 1, 3, 4);
    PutException(e, 1, 0, 5, 5);  // not a type: the list ends here
    PutException(e, 2, 2, 6, 0);
    Show(e);
    EXPECT_EQ(Items(ex->list()), QStringList{"In-band, Major Channel 3, Minor Channel 4"});
    EXPECT_EQ(ex->list()->currentRow(), 0);
    EXPECT_EQ(ex->firstValue()->value(), 3);
    EXPECT_EQ(ex->minorValue()->value(), 4);

    // A count above 48 is not cut down to 48; the whole list is dropped. The second entry is given
    // a valid type as well, so the empty list can come from nothing but the count, and read() then
    // writes 0 in place of 49.
    SetLe16(e, kExCount, 49);  // beyond the 48: none
    PutException(e, 1, 2, 5, 0);
    Show(e);
    EXPECT_EQ(ex->list()->count(), 0);
    EXPECT_EQ(Le16(Read(), kExCount), 0);
}

TEST_F(Scte18PanelTest, ExceptionsAddModifyDeleteAndReadBack)
{
    Bytes e = DefaultEntry();
    // The middle entry, source ID 77, is the one the following steps first match, then delete. The
    // outer two show that their neighbours are left alone.
    SetLe16(e, kExCount, 3);
    PutException(e, 0, 1, 3, 4);
    PutException(e, 1, 2, 77, 0);
    PutException(e, 2, 1, 9, 9);
    Show(e);
    panel.exceptionsButton()->click();
    ASSERT_EQ(panel.currentPage(), ex);

    // The out-of-band reference: "Source ID", no minor channel.
    ex->inBandCheck()->setChecked(false);
    EXPECT_EQ(ex->firstLabel()->text(), "Source ID");
    EXPECT_FALSE(ex->minorValue()->isEnabled());
    ex->inBandCheck()->setChecked(true);
    EXPECT_EQ(ex->firstLabel()->text(), "Major Channel");
    EXPECT_TRUE(ex->minorValue()->isEnabled());

    // ADD of an equal entry rewrites it in place; the hidden minor value of
    // an out-of-band reference does not make it a different one.
    ex->inBandCheck()->setChecked(false);
    ex->firstValue()->setValue(77);
    // This value goes into a box that is disabled for out-of-band. Were it compared, 77 with minor
    // 5 would differ from the stored 77 with minor 0 and the list would grow to 4.
    ex->minorValue()->setValue(5);
    ex->addButton()->click();
    EXPECT_EQ(ex->list()->count(), 3);
    EXPECT_EQ(ex->list()->currentRow(), 1);
    // 88 matches no entry, so this ADD appends at row 3.
    ex->firstValue()->setValue(88);
    ex->addButton()->click();
    EXPECT_EQ(ex->list()->count(), 4);
    EXPECT_EQ(ex->list()->item(3)->text(), "Out-of-band, Source ID 88");

    // MODIFY replaces the selected entry.
    ex->list()->setCurrentRow(0);
    EXPECT_TRUE(ex->inBandCheck()->isChecked());
    ex->minorValue()->setValue(40);
    ex->modifyButton()->click();
    EXPECT_EQ(ex->list()->item(0)->text(), "In-band, Major Channel 3, Minor Channel 40");

    // DELETE closes the gap.
    ex->list()->setCurrentRow(1);
    ex->deleteButton()->click();
    EXPECT_EQ(Items(ex->list()),
              (QStringList{"In-band, Major Channel 3, Minor Channel 40", "In-band, Major Channel 9, Minor Channel 9",
                           "Out-of-band, Source ID 88"}));
    ex->okButton()->click();
    EXPECT_EQ(panel.currentPage()->objectName(), "page_scte18_editor");

    // Read back: the three in order, the rest of the 48 places zero.
    Bytes out(kEntry, 0xEE);
    panel.read(out);
    EXPECT_EQ(Le16(out, kExCount), 3);
    // The triples are type, first value, second value. The last one ends in 0 although the minor
    // box held 5 when source ID 88 was added, so an out-of-band entry stores no minor channel.
    const uint16_t expected[] = {1, 3, 40, 1, 9, 9, 2, 88, 0};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Le16(out, kEx + 2 * i), expected[i]) << i;
    // Three entries take 18 bytes, so bytes 180 to 449 must be cleared. Without that, the deleted
    // entry or the 0xEE of the buffer would remain behind the count.
    for (size_t at = kEx + 18; at < kEx + 48 * 6; ++at)
        ASSERT_EQ(out[at], 0) << at;
}

TEST_F(Scte18PanelTest, ExceptionsHoldAtMost48AndModifyNeedsASelection)
{
    Bytes e = DefaultEntry();
    SetLe16(e, kExCount, 48);
    for (size_t i = 0; i < 48; ++i)
        PutException(e, i, 2, uint16_t(100 + i), 0);
    Show(e);
    // In-band channel 1 equals none of the 48 stored entries, which are all out-of-band. The ADD
    // can therefore not end as a match, and the unchanged count shows the limit at work.
    ex->inBandCheck()->setChecked(true);
    ex->firstValue()->setValue(1);
    ex->addButton()->click();
    EXPECT_EQ(ex->list()->count(), 48);
    // Source IDs run from 100 to 147, so 147 in place 47 means the last entry was not overwritten
    // by the refused one.
    EXPECT_EQ(Le16(Read(), kEx + 47 * 6 + 2), 147);

    // Row -1 clears the selection. Neither MODIFY nor DELETE may then fall back to the first or
    // last row.
    ex->list()->setCurrentRow(-1);
    ex->modifyButton()->click();
    ex->deleteButton()->click();
    EXPECT_EQ(ex->list()->count(), 48);
    EXPECT_EQ(Le16(Read(), kEx), 2);
}

// ---- descriptors: custom ----------------------------------------------------------

TEST_F(Scte18PanelTest, CustomTextWithAnInvalidDigitIsMarkedAndStaysOpen)
{
    Show(DefaultEntry());
    AddDescriptor();
    desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeCustom);
    // Besides the bad digit, this text is just two bytes long. The single expected message shows
    // that the characters are checked before the length.
    desc->customText()->setText("0A1G");
    desc->okButton()->click();
    EXPECT_EQ(messages, QStringList{"The custom private descriptor contains errors\n\n"
                                    "Invalid characters have been replaced with \"*\""});
    EXPECT_EQ(desc->customText()->text(), "0A1*");
    EXPECT_EQ(panel.currentPage(), desc);
    EXPECT_EQ(desc->inUse(), 0u);

    // An odd last digit is dropped: three bytes 0x0A 0x1B 0x2C in slot 0.
    messages.clear();
    // Seven digits give three whole bytes, exactly the minimum, and lower case is accepted.
    desc->customText()->setText("0a1b2c3");
    desc->okButton()->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(panel.currentPage()->objectName(), "page_scte18_editor");
    EXPECT_EQ(Items(panel.descriptorList()), (QStringList{"Add Descriptor", "Custom"}));
    EXPECT_EQ(panel.descriptorList()->currentIndex(), 1);
    const Bytes e = Read();
    EXPECT_EQ(Le16(e, kDescCount), 1);
    EXPECT_EQ(Le16(e, 452), 0x4355);
    EXPECT_EQ(Le16(e, 454), 3);
    EXPECT_EQ(e[456], 0x0A);
    EXPECT_EQ(e[457], 0x1B);
    EXPECT_EQ(e[458], 0x2C);
    EXPECT_EQ(e[459], 0);

    // Editing it again shows upper-case digits.
    EditDescriptor(1);
    EXPECT_EQ(desc->typeList()->currentIndex(), Scte18DescriptorsPanel::kTypeCustom);
    // The text is built anew from the stored bytes, so the dropped seventh digit does not come
    // back.
    EXPECT_EQ(desc->customText()->text(), "0A1B2C");
}

const QString kCustomTooShort =
    "The custom private descriptor is too short\n\n"
    "A custom descriptor must be at least 3 bytes (6 hexadecimal digits).\n"
    "The Encoder/Decoder hands back only descriptors of 3 bytes or more,\n"
    "a shorter one would be lost on the next retrieve.";

TEST_F(Scte18PanelTest, CustomDescriptorOfFewerThanThreeBytesIsRefusedAndStaysOpen)
{
    // An odd last digit does not count towards the length.
    for (const char* text : {"", "0", "0A", "0A1", "0A1B", "0A1B2"}) {
        SCOPED_TRACE(text);
        messages.clear();
        // A refused descriptor leaves its page open, so each text starts from a new entry and
        // cannot profit from what the one before it left behind.
        Show(DefaultEntry());
        AddDescriptor();
        desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeCustom);
        desc->customText()->setText(text);
        desc->okButton()->click();
        EXPECT_EQ(messages, QStringList{kCustomTooShort});
        EXPECT_EQ(panel.currentPage(), desc);
        EXPECT_EQ(desc->customText()->text(), text);
        EXPECT_EQ(desc->inUse(), 0u);
        // The OR of the two type bytes is 0 only if both are 0, that is, if no type was written to
        // the slot.
        EXPECT_EQ(desc->slotBytes(0)[0] | desc->slotBytes(0)[1], 0) << "the slot stays empty";
    }

    // A stored two-byte descriptor cannot be accepted again unchanged; the
    // refusal leaves the slot as it was.
    Bytes e = DefaultEntry();
    SetLe16(e, kDescCount, 1);
    PutCustom(e, 0, 2);
    Show(e);
    messages.clear();
    EditDescriptor(1);
    EXPECT_EQ(desc->customText()->text(), "0102");
    desc->okButton()->click();
    EXPECT_EQ(messages, QStringList{kCustomTooShort});
    EXPECT_EQ(panel.currentPage(), desc);
    EXPECT_EQ(desc->inUse(), 1u);
    // Bytes 2 and 3 of a slot are the payload length, low byte first; for 2 the low byte is
    // enough.
    EXPECT_EQ(desc->slotBytes(0)[2], 2) << "still two bytes long";
}

TEST_F(Scte18PanelTest, ThreeByteCustomDescriptorIsAcceptedAndComesBackFromTheUnit)
{
    Show(DefaultEntry());
    panel.address()->setText("10.1.2.3");
    AddDescriptor();
    desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeCustom);
    desc->customText()->setText("C00155");
    desc->okButton()->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(panel.currentPage()->objectName(), "page_scte18_editor");
    EXPECT_EQ(Items(panel.descriptorList()), (QStringList{"Add Descriptor", "Custom"}));

    const Bytes e = Read();
    ASSERT_EQ(Le16(e, kDescCount), 1);
    const QByteArray unit = config::scte18::encodeDevice(e);
    // The target starts as zeros rather than as a copy of the entry, so the type, length and bytes
    // checked below can only have come through the encoded device data.
    Bytes back(kEntry, 0);
    ASSERT_TRUE(config::scte18::decodeDevice(
        back, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(unit.constData()), size_t(unit.size()))));
    EXPECT_EQ(Le16(back, kDescCount), 1);
    EXPECT_EQ(Le16(back, 452), 0x4355);
    EXPECT_EQ(Le16(back, 454), 3);
    EXPECT_EQ((Bytes(back.begin() + 456, back.begin() + 459)), (Bytes{0xC0, 0x01, 0x55}));
}

// ---- descriptors: refusals ------------------------------------------------------------

TEST_F(Scte18PanelTest, NothingBesideAVecimaDescriptorAndAtMostFour)
{
    Bytes e = DefaultEntry();
    SetLe16(e, kDescCount, 1);
    PutVecima(e);
    Show(e);
    EXPECT_EQ(Items(panel.descriptorList()), (QStringList{"Add Descriptor", "Vecima"}));
    // The refusal comes when the item is picked, before the descriptor page opens. For that reason
    // the checks use Choose() and not AddDescriptor(), which expects the page.
    Choose(panel.descriptorList(), 0);
    EXPECT_EQ(messages, QStringList{kVecimaAlone});
    EXPECT_EQ(panel.currentPage()->objectName(), "page_scte18_editor");

    // Editing the Vecima descriptor itself is allowed.
    messages.clear();
    EditDescriptor(1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(desc->typeList()->currentIndex(), Scte18DescriptorsPanel::kTypeVecima);
    EXPECT_EQ(desc->vecimaPid()->value(), 100);

    e = DefaultEntry();
    // All four slots are taken and none is a Vecima descriptor, so this time the limit is the
    // reason and its message is the one expected.
    SetLe16(e, kDescCount, 4);
    for (size_t i = 0; i < 4; ++i)
        PutCustom(e, i, 2);
    Show(e);
    Choose(panel.descriptorList(), 0);
    EXPECT_EQ(messages, QStringList{kMaxDescriptors});
    EXPECT_EQ(panel.currentPage()->objectName(), "page_scte18_editor");
}

TEST_F(Scte18PanelTest, VecimaTypeOnlyAloneInSlot0)
{
    const QString refusal =
        "Cannot select a Vecima descriptor\n\nIf using a Vecima descriptor, no other descriptors "
        "are allowed\nYou must remove all other descriptors before selcting Vecima";
    Bytes e = DefaultEntry();
    SetLe16(e, kDescCount, 2);
    PutCustom(e, 0, 2);
    PutCustom(e, 1, 3);
    Show(e);

    // Slot 0 while two are in use, and a new descriptor (slot 2).
    for (int item : {1, 0}) {
        SCOPED_TRACE(item);
        messages.clear();
        EditDescriptor(item);
        desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeVecima);
        EXPECT_EQ(messages, QStringList{refusal});
        EXPECT_EQ(desc->typeList()->currentIndex(), Scte18DescriptorsPanel::kTypeNone);
        EXPECT_EQ(desc->groups()->currentIndex(), Scte18DescriptorsPanel::kTypeNone);
        desc->okButton()->click();
    }
    // None on slot 0 dropped the first; the second moved to the front.
    EXPECT_EQ(Items(panel.descriptorList()), (QStringList{"Add Descriptor", "Custom"}));
    // The first descriptor had two bytes and the second three, so a length of 3 in slot 0 tells
    // which one stayed.
    EXPECT_EQ(Le16(Read(), 454), 3);

    // Alone in slot 0 it may become a Vecima descriptor.
    messages.clear();
    EditDescriptor(1);
    desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeVecima);
    EXPECT_TRUE(messages.isEmpty());
    desc->vecimaGroup()->setText("239.1.2.3");
    desc->vecimaSource()->setText("10.0.0.1");
    desc->vecimaPid()->setValue(300);
    desc->vecimaUdpPort()->setValue(5000);
    desc->vecimaGigePort()->setValue(2);
    desc->vecimaProgram()->setValue(7);
    desc->okButton()->click();
    const Bytes out = Read();
    EXPECT_EQ(Le16(out, 452), 0xE1E2);
    EXPECT_EQ(Le16(out, 454), 20);
    EXPECT_EQ((Bytes{out[456], out[457], out[458], out[459]}), (Bytes{239, 1, 2, 3}));
    EXPECT_EQ((Bytes{out[460], out[461], out[462], out[463]}), (Bytes{10, 0, 0, 1}));
    // The mode word, between the two addresses and the PID, is 0 for a descriptor that has just
    // become a Vecima one.
    EXPECT_EQ(Le32(out, 464), 0u);
    EXPECT_EQ(Le16(out, 468), 300);
    EXPECT_EQ(Le16(out, 470), 5000);
    EXPECT_EQ(Le16(out, 472), 2);
    EXPECT_EQ(Le16(out, 474), 7);
    EXPECT_EQ(Items(panel.descriptorList()), (QStringList{"Add Descriptor", "Vecima"}));
}

// ---- descriptors: in-band and NDS ---------------------------------------------------

TEST_F(Scte18PanelTest, InBandDetailsFlagAndChannelsAtTheirSlotOffsets)
{
    Show(DefaultEntry());
    for (bool details : {false, true}) {
        SCOPED_TRACE(details);
        Show(DefaultEntry());
        AddDescriptor();
        desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeInBand);
        desc->inBandDetails()->setChecked(details);
        desc->inBandRf()->setValue(200);
        desc->inBandProgram()->setValue(0x1234);
        desc->inBandExceptionRf()->setValue(7);
        desc->inBandExceptionProgram()->setValue(8);
        desc->inBandAdd()->click();
        // Only the RF channel changes and the program number stays 8. The pair as a whole must be
        // unique, so this is a second channel and not a match.
        desc->inBandExceptionRf()->setValue(9);
        desc->inBandAdd()->click();
        EXPECT_EQ(Items(desc->inBandList()),
                  (QStringList{"RF Channel 7, Program Number 8", "RF Channel 9, Program Number 8"}));
        desc->okButton()->click();
        const Bytes e = Read();
        EXPECT_EQ(Le16(e, 452), 1);
        // The fixed part is 6 bytes: flag, count, 16-bit RF channel and 16-bit program. Each
        // listed channel adds 4, so two of them give 14.
        EXPECT_EQ(Le16(e, 454), 6 + 4 * 2);
        EXPECT_EQ(e[456], details ? 1 : 0);
        EXPECT_EQ(e[457], 2);
        EXPECT_EQ(Le16(e, 458), 200);
        EXPECT_EQ(Le16(e, 460), 0x1234);
        EXPECT_EQ((std::vector<uint16_t>{Le16(e, 462), Le16(e, 464), Le16(e, 466), Le16(e, 468)}),
                  (std::vector<uint16_t>{7, 8, 9, 8}));
        EXPECT_EQ(Items(panel.descriptorList()), (QStringList{"Add Descriptor", "In-Band"}));
    }
}

TEST_F(Scte18PanelTest, NdsIdsAtTheirSlotOffsets)
{
    Show(DefaultEntry());
    AddDescriptor();
    desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeNds);
    // Each group of three is network, transport, service. The tens digit tells the groups apart
    // and the last digit the position, so a swapped field shows in the list of nine IDs below.
    for (int i = 0; i < 3; ++i) {
        desc->ndsDetails(i)->setValue(10 + i);
        desc->ndsAudio(i)->setValue(20 + i);
        desc->ndsException(i)->setValue(30 + i);
    }
    desc->ndsAdd()->click();
    EXPECT_EQ(Items(desc->ndsList()), QStringList{"Network 30, Transport 31, Service 32"});
    desc->okButton()->click();
    const Bytes e = Read();
    EXPECT_EQ(Le16(e, 452), 0xE8E8);
    // The fixed part is 14 bytes: a 16-bit count and six 16-bit IDs for details and audio. One
    // exception adds three more IDs, 6 bytes, for a total of 20.
    EXPECT_EQ(Le16(e, 454), 14 + 6);
    EXPECT_EQ(Le16(e, 456), 1);
    std::vector<uint16_t> ids;
    for (size_t at = 458; at < 476; at += 2)
        ids.push_back(Le16(e, at));
    EXPECT_EQ(ids, (std::vector<uint16_t>{10, 11, 12, 20, 21, 22, 30, 31, 32}));
}

// The channel lists of both kinds follow the same rules.
TEST_F(Scte18PanelTest, ChannelListAddUpdateDeleteRules)
{
    struct Kind {
        const char* name;
        int type;
        // Full lists need 6 + 4 * 64 = 262 bytes in-band and 14 + 6 * 39 = 248 bytes for NDS, both
        // within the 268 payload bytes of a slot.
        size_t max;
        QListWidget* list;
        QPushButton *add, *update, *remove;
        std::function<void(int)> set;  // puts a distinct channel into the boxes
    };
    const Kind kinds[] = {
        {"in-band", Scte18DescriptorsPanel::kTypeInBand, 64, desc->inBandList(), desc->inBandAdd(),
         desc->inBandUpdate(), desc->inBandDelete(),
         [this](int v) {
             // The remainder keeps the RF channel below 256, while the program number carries the
             // full value and keeps the channels distinct: 1000 becomes RF 232, program 1000.
             desc->inBandExceptionRf()->setValue(v % 256);
             desc->inBandExceptionProgram()->setValue(v);
         }},
        {"NDS", Scte18DescriptorsPanel::kTypeNds, 39, desc->ndsList(), desc->ndsAdd(), desc->ndsUpdate(),
         desc->ndsDelete(),
         [this](int v) {
             desc->ndsException(0)->setValue(v);
             desc->ndsException(1)->setValue(v + 1);
             desc->ndsException(2)->setValue(v + 2);
         }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Show(DefaultEntry());
        AddDescriptor();
        desc->typeList()->setCurrentIndex(k.type);
        messages.clear();

        k.update->click();  // nothing selected
        EXPECT_EQ(messages, QStringList{"Error encountered while updating the Exception"});
        messages.clear();

        for (int v : {1, 2, 3}) {
            k.set(v);
            k.add->click();
        }
        ASSERT_EQ(k.list->count(), 3);
        const QStringList three = Items(k.list);
        // An equal entry is only selected.
        k.set(1);
        k.add->click();
        EXPECT_EQ(k.list->count(), 3);
        EXPECT_EQ(k.list->currentRow(), 0);
        // Update to new values replaces the selected entry in place.
        k.list->setCurrentRow(1);
        k.set(5);
        k.update->click();
        EXPECT_EQ(k.list->count(), 3);
        EXPECT_EQ(k.list->item(0)->text(), three[0]);
        EXPECT_EQ(k.list->item(2)->text(), three[2]);
        EXPECT_NE(k.list->item(1)->text(), three[1]);
        const QString five = k.list->item(1)->text();
        // Update to another entry's values removes the selected one and
        // selects the equal one.
        k.list->setCurrentRow(0);
        // The list holds 1, 5, 3 and row 0 is selected. Since 3 exists already, the 1 is removed
        // and the equal entry moves from row 2 to row 1, where the selection must follow it.
        k.set(3);
        k.update->click();
        EXPECT_EQ(Items(k.list), (QStringList{five, three[2]}));
        EXPECT_EQ(k.list->currentRow(), 1);
        // Delete closes the gap.
        k.list->setCurrentRow(0);
        k.remove->click();
        EXPECT_EQ(Items(k.list), QStringList{three[2]});
        EXPECT_TRUE(messages.isEmpty());

        // Full: the limit message.
        for (int v = 10; k.list->count() < int(k.max); ++v) {
            k.set(v);
            k.add->click();
        }
        // 1000 was not used while filling, so the refusal is due to the full list and not to an
        // equal entry.
        k.set(1000);
        k.add->click();
        EXPECT_EQ(messages, QStringList{kMaxExceptions});
        EXPECT_EQ(k.list->count(), int(k.max));
        desc->okButton()->click();
        const Bytes e = Read();
        // The in-band count is a single byte after the flag, while the NDS count is 16 bits at the
        // start of the payload.
        EXPECT_EQ(k.type == Scte18DescriptorsPanel::kTypeInBand ? size_t(e[457]) : size_t(Le16(e, 456)), k.max);
    }
}

TEST_F(Scte18PanelTest, SwitchingAStoredInBandDescriptorToNdsStartsAnEmptyList)
{
    Bytes e = DefaultEntry();
    SetLe16(e, kDescCount, 1);
    SetLe16(e, Slot(0), 1);
    // Two channels of 4 bytes after the 6 fixed ones. The program number is left 0, and the values
    // 50 to 53 form the pairs 50/51 and 52/53.
    SetLe16(e, Slot(0) + 2, 6 + 8);
    e[Slot(0) + 4] = 1;
    e[Slot(0) + 5] = 2;
    SetLe16(e, Slot(0) + 6, 40);
    for (size_t i = 0; i < 4; ++i)
        SetLe16(e, Slot(0) + 10 + 2 * i, uint16_t(50 + i));
    Show(e);
    EditDescriptor(1);
    EXPECT_TRUE(desc->inBandDetails()->isChecked());
    EXPECT_EQ(desc->inBandRf()->value(), 40);
    EXPECT_EQ(desc->inBandList()->count(), 2);

    desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeNds);
    EXPECT_EQ(desc->ndsList()->count(), 0);
    desc->okButton()->click();
    const Bytes out = Read();
    EXPECT_EQ(Le16(out, 452), 0xE8E8);
    EXPECT_EQ(Le16(out, 454), 14);
    // The NDS layout puts its count and IDs where the in-band flag, channel and list were.
    // Anything left over would be taken for NDS values, so the rest of the slot has to be zero.
    for (size_t at = 456; at < 452 + 272; ++at)
        ASSERT_EQ(out[at], 0) << at;
}

// ---- descriptors: the 512-byte budget ---------------------------------------------------

TEST_F(Scte18PanelTest, ADescriptorBeyond512BytesDisappearsWithoutAMessage)
{
    Bytes e = DefaultEntry();
    SetLe16(e, kDescCount, 2);
    PutCustom(e, 0, 200);
    PutCustom(e, 1, 200);  // 2 x 204 = 408 bytes
    Show(e);
    EditDescriptor(2);
    // Two digits for each of the 200 bytes. The page is then left without OK, and picking "Add
    // Descriptor" starts a new one.
    EXPECT_EQ(desc->customText()->text().size(), 400);  // every byte of a long one is shown

    AddDescriptor();
    desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeCustom);
    desc->customText()->setText(QString("AB").repeated(120));  // 124 bytes: 532
    desc->okButton()->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Items(panel.descriptorList()), (QStringList{"Add Descriptor", "Custom", "Custom"}));
    Bytes out = Read();
    EXPECT_EQ(Le16(out, kDescCount), 2);
    // Slots 2 and 3 must be empty: the rejected descriptor may leave no type, length or payload
    // behind the count of 2.
    for (size_t at = Slot(2); at < Slot(4); ++at)
        ASSERT_EQ(out[at], 0) << at;

    AddDescriptor();
    desc->typeList()->setCurrentIndex(Scte18DescriptorsPanel::kTypeCustom);
    // Each descriptor costs its payload plus 4 bytes of header: 408 + 104 = 512. The limit itself
    // is still allowed.
    desc->customText()->setText(QString("CD").repeated(100));  // 104 bytes: 512, fits
    desc->okButton()->click();
    out = Read();
    EXPECT_EQ(Le16(out, kDescCount), 3);
    EXPECT_EQ(Le16(out, Slot(2) + 2), 100);
    EXPECT_EQ(out[Slot(2) + 4], 0xCD);
}

}  // namespace
