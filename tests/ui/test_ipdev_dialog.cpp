// The alert recipient editor window over hand-written entry bytes: the
// location and user selection (item numbers, "all", the 32-item limit) and
// the EAC/Evertz/DCM, overlay, SNMP and IP switch editors - what each shows
// of an entry, what it writes back (bytes without a control keep theirs),
// the protocol rules, the refusals of validation, the answer and the
// over-panel.
#include "config/dvs168_config.h"
#include "config/ipdev_config.h"
#include "config/panorific_config.h"
#include "config/snmp_config.h"
#include "ui/dialogs/eac_server_panel.h"
#include "ui/dialogs/editor_panel_parts.h"
#include "ui/dialogs/ip_switch_panel.h"
#include "ui/dialogs/ipdev_cfg_dialog.h"
#include "ui/dialogs/overlay_device_panel.h"
#include "ui/dialogs/recipient_selection_panel.h"
#include "ui/dialogs/snmp_server_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tempesta;
using ui::Twnd_ipdev_cfg_gui;

namespace {

using Bytes = std::vector<uint8_t>;

// The word is stored with its lowest byte first. Each byte is widened to uint32_t before the
// shift, because a plain byte would promote to a signed int and a shift by 24 could reach the sign
// bit. Indexing is unchecked, so at + 3 must lie inside the buffer.
uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Counterpart of Get32: byte i takes bits 8 * i and up, and the cast drops the rest. Put32(b, 0,
// 0x2700) stores 00 27 00 00.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
// Texts are a length byte followed by the characters, with no terminator. PutText(e, 152, "op")
// writes 2, 'o', 'p' at 152 to 154 and leaves the rest of the field as it was. The caller keeps
// the text within the field, since a longer one would run into the next field.
void PutText(Bytes& b, size_t at, const std::string& s)
{
    b[at] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), b.begin() + std::ptrdiff_t(at + 1));
}
// Takes the length from the byte at `at`, so leftovers behind the text are not compared. A length
// of 0 gives an empty string.
std::string Text(const Bytes& b, size_t at)
{
    return std::string(b.begin() + std::ptrdiff_t(at + 1), b.begin() + std::ptrdiff_t(at + 1 + b[at]));
}
// The first octet goes into the lowest byte, so Ip(10, 0, 0, 1) is 0x0100000A and Put32 lays it
// out in memory as 10, 0, 0, 1, in reading order.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

// A recipient list of `numbers` at `at` (count) and `at + 4` (32 values).
void PutList(Bytes& b, size_t at, uint32_t count, const std::vector<uint32_t>& numbers)
{
    // The count is written as given and not derived from `numbers`, which lets a test store a
    // count that disagrees with the values. Count and values take 4 + 128 = 132 bytes, so a list
    // at 20 ends just before the user name at 152, and one at 56 just before the access text at
    // 188.
    Put32(b, at, count);
    for (size_t i = 0; i < 32; ++i)
        Put32(b, at + 4 + 4 * i, i < numbers.size() ? numbers[i] : 0xFFFFFFFF);
}

// The number in brackets is what links a row to a stored value. Counties fill rows 0 to 2 and
// users follow in rows 3 and 4 with "User: " put in front, so read-backs give county numbers
// before user numbers whatever order was stored.
const QStringList kCounties = {"Albany, WY (56001)", "Big Horn, WY (56003)", "Campbell, WY (56005)"};
const QStringList kUsers = {"Alice, (00600)", "Bob, (00601)"};

// Dvs168Config server, 536 bytes: kind 0, address 4, port 8, token or
// address copy 12, fixed 16, list count 20, list 24, user name 152 (127),
// password 280 (63), extra text 1 344 (31), name 376 (31), extra text 2 408.
constexpr size_t kEacBytes = 536;
// Bits of the kind word as the tests below use them: 1 is the EAS duration box, 3 the EAN text box
// and 4 the EOM abort box. Bit 2 selects the FTP variant, 29 the DCM splicer and 30 the text
// protocol; with none of these three the entry is Evertz / EAC. Bit 31 has no control and must
// survive a read-back.
constexpr uint32_t kBit1 = 1u << 1, kBit2 = 1u << 2, kBit3 = 1u << 3, kBit4 = 1u << 4, kBit29 = 1u << 29,
                   kBit30 = 1u << 30, kBit31 = 1u << 31;
// A minimal entry that serves everyone: the list holds the single value 0, which stands for all
// locations and users. Word 12 gets the address copy, so a test that wants a token there
// overwrites it afterwards. Texts stay empty because their length bytes are 0.
Bytes EacEntry(uint32_t kind, uint32_t address, uint32_t port)
{
    Bytes e(kEacBytes, 0);
    Put32(e, 0, kind);
    Put32(e, 4, address);
    Put32(e, 8, port);
    Put32(e, 12, address);
    Put32(e, 16, 8000);
    PutList(e, 20, 1, {0});
    return e;
}

// Overlay device block, 864 bytes: options 0, address 4, port 8, name 12,
// stream port 44, address copy 48, list count 56, list 60, access texts 188
// and 316, GPI-2 576, GPI-4 580, full screen 584, background 588, resolution
// 592, reserved 600, alert image 840/844/848, logo 852/856/860.
constexpr size_t kBlockBytes = 864;
// Options 6 sets bits 1 and 2 and leaves bit 0, the streaming audio box, off. The background word
// carries the colour in its upper three bytes and the full screen mark in the lowest, so
// 0x10101000 is colour 0x101010 without full screen. The list value 0 again means all.
Bytes OverlayBlock(uint32_t address, uint32_t port)
{
    Bytes d(kBlockBytes, 0);
    Put32(d, 0, 6);
    Put32(d, 4, address);
    Put32(d, 8, port);
    Put32(d, 44, 59902);
    Put32(d, 48, address);
    PutList(d, 56, 1, {0});
    Put32(d, 588, 0x10101000);
    Put32(d, 592, 1);
    return d;
}

// Collects the texts the window would report, so that a test can count and compare them. The
// callback holds `this`, so the object has to stay where it was built.
struct Window {
    Twnd_ipdev_cfg_gui dialog;
    QStringList messages;
    Window()
    {
        dialog.message = [this](const QString&, const QString& text) { messages << text; };
    }
    // Members are destroyed in reverse order, `messages` before `dialog`. Hiding here takes the
    // window down while the callback's target still exists.
    ~Window() { dialog.hide(); }
};

// Needs the complete row text, including "User: " for a user; a part of it finds nothing and gives
// null. Callers use the result directly, so a misspelt text ends the test run instead of failing
// one check.
QListWidgetItem* Item(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Walks the rows from the top, so the result is in list order, not in the order of checking or
// storing. Expected vectors must be written in that order too.
std::vector<QString> Checked(QListWidget* list)
{
    std::vector<QString> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out.push_back(list->item(i)->text());
    return out;
}

// ---- location and user selection --------------------------------------------

TEST(RecipientSelection, ItemNumberIsTheFiveCharactersBeforeTheLast)
{
    // The last character is skipped without looking at it and the five before it must be digits.
    // "12345)" is just long enough, while "12345" has only four characters before its last and
    // gives 0. The number is decimal despite leading zeros: "(00601)" is 601.
    const struct {
        const char* item;
        uint32_t number;
    } cases[] = {
        {"Albany, WY (56001)", 56001},
        {"User: Bob, (00601)", 601},
        {"(12345)", 12345},
        {"12345)", 12345},
        {"12345", 0},
        {"", 0},
        {"Lake (5600a)", 0},
        {"x1234)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::RecipientItemNumber(c.item), c.number) << c.item;
}

TEST(RecipientSelection, FillChecksTheListAndReadGivesTheStoredForm)
{
    // Each case fills a panel from a stored count and values, checks what is shown, then reads the
    // untouched panel back. The stored and returned counts are separate fields because they can
    // differ, as in the case that goes in with count 0 and comes out with 1.
    struct Case {
        const char* what;
        uint32_t count;
        std::vector<uint32_t> values;
        bool all;
        std::vector<QString> checked;
        uint32_t readCount;
        std::vector<uint32_t> readValues;  // the rest must be 0xFFFFFFFF
    };
    // "All" needs both a count above 0 and a first value of 0, which the first and last cases tell
    // apart. 499 and 100000 lie just outside the accepted range, while 56007 is inside it but has
    // no row. With nothing checked the panel itself returns count 0 with a 0 in the first slot;
    // turning that into "all" is left to the editors that want it.
    const Case cases[] = {
        {"first value 0: all", 1, {0, 56001}, true, {}, 1, {0}},
        {"numbers checked, read back in list order",
         2,
         {601, 56003},
         false,
         {"Big Horn, WY (56003)", "User: Bob, (00601)"},
         2,
         {56003, 601}},
        {"a count of 0 still checks the stored values", 0, {56001}, false, {"Albany, WY (56001)"}, 1, {56001}},
        {"values outside 500-99999 and unknown numbers check nothing", 3, {499, 100000, 56007}, false, {}, 0, {0}},
        {"count 0 with first value 0 is not all", 0, {0}, false, {}, 0, {0}},
    };
    for (const Case& c : cases) {
        ui::RecipientSelectionPanel panel;
        // 32 slots of 0xFFFFFFFF, the mark of an unused slot, so the slots a case does not name
        // are empty.
        Bytes values(128, 0xFF);
        for (size_t i = 0; i < c.values.size(); ++i)
            Put32(values, 4 * i, c.values[i]);
        panel.fill(kCounties, kUsers, c.count, values);
        ASSERT_EQ(panel.list()->count(), 5) << c.what;
        EXPECT_EQ(panel.list()->item(3)->text(), "User: Alice, (00600)") << c.what;
        EXPECT_EQ(panel.allBox()->isChecked(), c.all) << c.what;
        EXPECT_EQ(panel.list()->isEnabled(), !c.all) << c.what;
        EXPECT_EQ(Checked(panel.list()), c.checked) << c.what;

        // The 0x55 filling makes a slot that read() skipped show up as 0x55555555; the loop below
        // thus proves that the 32 slots are written in full, unused ones included.
        Bytes out(128, 0x55);
        EXPECT_EQ(panel.read(out), c.readCount) << c.what;
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(Get32(out, 4 * i), i < c.readValues.size() ? c.readValues[i] : 0xFFFFFFFF) << c.what << " " << i;
    }
}

TEST(RecipientSelection, EnableAllLocationsLocksTheList)
{
    ui::RecipientSelectionPanel panel;
    EXPECT_EQ(panel.objectName(), "panel_fips_selection");
    EXPECT_EQ(panel.caption()->text(), "Select all serviced locations & users");
    EXPECT_EQ(panel.list()->objectName(), "list_selected_fips");
    EXPECT_EQ(panel.allBox()->objectName(), "cb_all_fips");
    EXPECT_EQ(panel.okButton()->objectName(), "btn_accept_fips");

    Bytes values(128, 0xFF);
    Put32(values, 0, 56005);
    panel.fill(kCounties, kUsers, 1, values);
    EXPECT_TRUE(panel.list()->isEnabled());
    // Clicking the box locks the list but leaves the check on Campbell in place. That is why the
    // first read gives 0 for "all" and the read after the second click gives 56005 again without
    // anything being rechecked.
    panel.allBox()->click();
    EXPECT_FALSE(panel.list()->isEnabled());
    Bytes out(128, 0);
    EXPECT_EQ(panel.read(out), 1u);
    EXPECT_EQ(Get32(out, 0), 0u) << "all wins over the checked item";
    panel.allBox()->click();
    EXPECT_TRUE(panel.list()->isEnabled());
    EXPECT_EQ(panel.read(out), 1u);
    EXPECT_EQ(Get32(out, 0), 56005u);
}

// Both lists of the window refuse a 33rd item through the window's message.
TEST(RecipientSelection, TheThirtyThirdItemIsUncheckedAgain)
{
    QStringList counties;
    std::vector<uint32_t> first32;
    for (int i = 0; i < 40; ++i) {
        // Gives 1001, 1003 and so on up to 1079 for 40 rows. The numbers are within the accepted
        // range and padded to five digits, as the row text is parsed by position: "(01001)" reads
        // as 1001, an unpadded "(1001)" would not.
        const uint32_t number = 1001 + uint32_t(2 * i);
        counties << QStringLiteral("County %1, XX (%2)").arg(i).arg(number, 5, 10, QChar('0'));
        if (i < 32)
            first32.push_back(number);
    }
    Window w;
    enum Which { Selection, IpSwitch };
    // The same steps run on the shared selection panel and on the IP switch's own list, which are
    // separate objects. Both start with rows 0 to 31 checked, exactly at the limit.
    for (Which which : {Selection, IpSwitch}) {
        QListWidget* list = nullptr;
        if (which == Selection) {
            Bytes e = EacEntry(0, Ip(10, 0, 0, 1), 4098);
            PutList(e, 20, 32, first32);
            w.dialog.ShowEacServer(e, counties, {});
            list = w.dialog.selection()->list();
        } else {
            w.dialog.ShowIpSwitch({Ip(10, 0, 0, 1), 9100, "sw", first32}, counties, {});
            list = w.dialog.ipSwitchPanel()->recipients()->list();
        }
        // Drops whatever opening the editor may have reported, so the count below belongs to the
        // 33rd item alone.
        w.messages.clear();
        ASSERT_EQ(Checked(list).size(), 32u) << which;
        // The refusal has to happen inside this call, as no event loop runs before the next line
        // looks at the row. Exactly one message is expected, so taking the check back must not
        // report a second time.
        list->item(35)->setCheckState(Qt::Checked);
        EXPECT_EQ(list->item(35)->checkState(), Qt::Unchecked) << which;
        EXPECT_EQ(Checked(list).size(), 32u) << which;
        ASSERT_EQ(w.messages.size(), 1) << which;
        EXPECT_EQ(w.messages[0], "Cannot add Location/User\nThe maximum number of locations/users has been reached");

        // Below the limit an item checks without a word.
        list->item(0)->setCheckState(Qt::Unchecked);
        // Unchecking row 0 left 31 items, so row 35 becomes the 32nd and is accepted. The message
        // count staying at 1 shows that reaching the limit is allowed and only passing it is
        // reported.
        list->item(35)->setCheckState(Qt::Checked);
        EXPECT_EQ(list->item(35)->checkState(), Qt::Checked) << which;
        EXPECT_EQ(w.messages.size(), 1) << which;
    }
}

// EAC/Evertz/DCM and overlay entries with nothing checked serve everyone;
// the IP switch refuses.
TEST(RecipientSelection, NothingCheckedReadsBackAsAllButTheIpSwitchRefuses)
{
    Window w;
    Bytes e = EacEntry(0, Ip(10, 0, 0, 1), 4098);
    PutList(e, 20, 1, {56001});
    w.dialog.ShowEacServer(e, kCounties, kUsers);
    // Removes the only checked row without ticking the "all" box, so the read-back meets an empty
    // selection. It must write count 1, value 0 and an unused second slot, the same form as a
    // deliberate "all".
    Item(w.dialog.selection()->list(), "Albany, WY (56001)")->setCheckState(Qt::Unchecked);
    Bytes eacOut(kEacBytes, 0x55);
    w.dialog.ReadEacServer(eacOut);
    EXPECT_EQ(Get32(eacOut, 20), 1u);
    EXPECT_EQ(Get32(eacOut, 24), 0u);
    EXPECT_EQ(Get32(eacOut, 28), 0xFFFFFFFFu);

    Bytes d = OverlayBlock(Ip(10, 0, 0, 2), 59901);
    PutList(d, 56, 1, {601});
    // The overlay editor shares the selection panel with the EAC editor, so this show also has to
    // replace the rows and checks left from above. Its list starts at 56 instead of 20.
    w.dialog.ShowOverlayDevice(d, kCounties, "Modify a Panorific Overlay Device", kUsers);
    Item(w.dialog.selection()->list(), "User: Bob, (00601)")->setCheckState(Qt::Unchecked);
    Bytes ovOut(kBlockBytes, 0x55);
    w.dialog.ReadOverlayDevice(ovOut);
    EXPECT_EQ(Get32(ovOut, 56), 1u);
    EXPECT_EQ(Get32(ovOut, 60), 0u);
    EXPECT_EQ(Get32(ovOut, 64), 0xFFFFFFFFu);

    Bytes switches(config::ip_switch::kLength, 0);
    w.dialog.ShowIpSwitch({Ip(10, 0, 0, 3), 9100, "sw", {56003}}, kCounties, kUsers);
    EXPECT_TRUE(w.dialog.ValidateIpSwitch(switches, -1));
    Item(w.dialog.ipSwitchPanel()->recipients()->list(), "Big Horn, WY (56003)")->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(w.dialog.ValidateIpSwitch(switches, -1));
    w.dialog.ipSwitchPanel()->recipients()->allBox()->setChecked(true);
    EXPECT_TRUE(w.dialog.ValidateIpSwitch(switches, -1));
}

// ---- EAC/Evertz/DCM server ------------------------------------------------------

TEST(EacEditor, ProtocolRules)
{
    // What the panel must look like right after the protocol is switched to `item`. An enabled and
    // a checked state are listed for each box because a protocol that does not offer an option
    // must clear it too, not just grey it out.
    struct Case {
        int item;
        const char* userLabel;
        const char* passwordLabel;
        bool credentialsEnabled;
        bool credentialsKept;
        bool eomEnabled, eomChecked;
        bool durationEnabled, durationChecked;
        int port;
        bool portEnabled;
        bool eanEnabled, eanChecked;
        bool tokenEnabled;
    };
    // Every case starts from a server of another protocol with all three
    // boxes checked and an account filled in.
    const Case cases[] = {
        {0, "FTP Username", "FTP Password", true, true, true, true, true, true, 4098, true, true, true, false},
        {1, "Username", "Password", true, true, false, false, true, true, 80, true, false, false, false},
        {2, "FTP Username", "FTP Password", true, true, false, false, false, false, 21, false, false, true, false},
        {3, "FTP Username", "FTP Password", false, false, false, false, false, false, 4670, true, false, false, true},
    };
    Window w;
    ui::EacServerPanel* p = w.dialog.eacPanel();
    ASSERT_EQ(p->protocol()->count(), 4);
    EXPECT_EQ(p->protocol()->itemText(2), "FTP Alert Audio & Text");
    for (const Case& c : cases) {
        // Evertz / EAC for every case but its own; there DCM with bit 4 on.
        const uint32_t kind = kBit1 | kBit3 | kBit4 | (c.item == 0 ? kBit29 : 0);
        Bytes e = EacEntry(kind, Ip(10, 0, 0, 1), 5000);
        PutText(e, 152, "op");
        PutText(e, 280, "pw");
        w.dialog.ShowEacServer(e, kCounties, kUsers);
        // A combo box sends no change signal when its index stays the same, so starting on the
        // target protocol would leave the rules unexercised.
        ASSERT_NE(p->protocol()->currentIndex(), c.item);
        // Guards the starting point: without all three boxes checked, a later "unchecked" would
        // prove nothing. For case 0 it also shows that opening a DCM entry keeps the EAN and EOM
        // checks, whereas switching to DCM clears them in case 1.
        ASSERT_TRUE(p->useEasDuration()->isChecked() && p->includeEanText()->isChecked() &&
                    p->disableEomAbort()->isChecked());
        p->protocol()->setCurrentIndex(c.item);

        EXPECT_EQ(p->userNameLabel()->text(), c.userLabel) << c.item;
        EXPECT_EQ(p->passwordLabel()->text(), c.passwordLabel) << c.item;
        EXPECT_EQ(p->userName()->isEnabled(), c.credentialsEnabled) << c.item;
        EXPECT_EQ(p->password()->isEnabled(), c.credentialsEnabled) << c.item;
        EXPECT_EQ(p->userName()->text(), c.credentialsKept ? "op" : "") << c.item;
        EXPECT_EQ(p->password()->text(), c.credentialsKept ? "pw" : "") << c.item;
        EXPECT_EQ(p->disableEomAbort()->isEnabled(), c.eomEnabled) << c.item;
        EXPECT_EQ(p->disableEomAbort()->isChecked(), c.eomChecked) << c.item;
        EXPECT_EQ(p->useEasDuration()->isEnabled(), c.durationEnabled) << c.item;
        EXPECT_EQ(p->useEasDuration()->isChecked(), c.durationChecked) << c.item;
        EXPECT_EQ(p->port()->value(), c.port) << c.item;
        EXPECT_EQ(p->port()->isEnabled(), c.portEnabled) << c.item;
        EXPECT_EQ(p->includeEanText()->isEnabled(), c.eanEnabled) << c.item;
        EXPECT_EQ(p->includeEanText()->isChecked(), c.eanChecked) << c.item;
        EXPECT_EQ(p->token()->isEnabled(), c.tokenEnabled) << c.item;
    }
}

TEST(EacEditor, ShowsTheProtocolPortAndTokenOfAnEntry)
{
    struct Case {
        const char* what;
        uint32_t kind;
        uint32_t port;
        uint32_t token;
        const char* item;
        int shownPort;
        int shownToken;
    };
    // Bits 2 and 30 each win over bit 29 when both are set. Ports 0 and 70000 are not usable and
    // give way to the protocol's default. A token of 9 is shown, but 0 and 10 fall back to 1. In
    // the last case word 12 holds 9 for an Evertz / EAC entry, where it is not a token, so the
    // field stays at 1.
    const Case cases[] = {
        {"bits 2 and 29: the FTP variant, its port", kBit2 | kBit29, 0, 0, "FTP Alert Audio & Text", 21, 1},
        {"bits 30 and 29: text protocol, token 9", kBit30 | kBit29, 4671, 9, "EAS Text Protocol", 4671, 9},
        {"text protocol, token 0 shows 1", kBit30, 4670, 0, "EAS Text Protocol", 4670, 1},
        {"text protocol, token 10 shows 1", kBit30, 70000, 10, "EAS Text Protocol", 4670, 1},
        {"DCM splicer, port 0", kBit29, 0, 0, "DCM Splicer", 80, 1},
        {"a token of another kind is not shown", 0, 4098, 9, "Evertz / EAC", 4098, 1},
    };
    Window w;
    ui::EacServerPanel* p = w.dialog.eacPanel();
    for (const Case& c : cases) {
        Bytes e = EacEntry(c.kind, Ip(10, 0, 0, 1), c.port);
        // Replaces the address copy that EacEntry put into word 12, as address copy and token
        // share that place.
        Put32(e, 12, c.token);
        w.dialog.ShowEacServer(e, kCounties, kUsers);
        EXPECT_EQ(p->protocol()->currentText(), c.item) << c.what;
        EXPECT_EQ(p->port()->value(), c.shownPort) << c.what;
        EXPECT_EQ(p->token()->value(), c.shownToken) << c.what;
    }
}

TEST(EacEditor, ShowsAnEntry)
{
    // Bit 29 makes it a DCM splicer and bit 1 checks the duration box. Port 8080 differs from that
    // protocol's default of 80, which shows that opening an entry keeps a usable stored port,
    // while switching the protocol resets it.
    Bytes e = EacEntry(kBit29 | kBit1, Ip(192, 168, 1, 10), 8080);
    PutText(e, 152, "operator");
    PutText(e, 280, "s3cret");
    PutText(e, 376, "Splicer A");
    PutList(e, 20, 2, {56005, 600});
    Window w;
    w.dialog.ShowEacServer(e, kCounties, kUsers);
    ui::EacServerPanel* p = w.dialog.eacPanel();
    EXPECT_EQ(p->objectName(), "panel_sa_config");
    EXPECT_EQ(p->protocol()->objectName(), "combo_protocol_type");
    EXPECT_EQ(p->title()->text(), "EAC / Evertz / DCM Device Settings");
    EXPECT_EQ(p->address()->text(), "192.168.1.10");
    EXPECT_EQ(p->port()->value(), 8080);
    EXPECT_EQ(p->name()->text(), "Splicer A");
    EXPECT_EQ(p->protocol()->currentText(), "DCM Splicer");
    EXPECT_EQ(p->userNameLabel()->text(), "Username");
    EXPECT_EQ(p->userName()->text(), "operator");
    EXPECT_EQ(p->password()->text(), "s3cret");
    EXPECT_EQ(p->password()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(p->useEasDuration()->isChecked());
    EXPECT_FALSE(p->includeEanText()->isChecked());
    EXPECT_FALSE(p->disableEomAbort()->isChecked());
    EXPECT_EQ(Checked(w.dialog.selection()->list()),
              (std::vector<QString>{"Campbell, WY (56005)", "User: Alice, (00600)"}));

    // Shows the changed entry in the same window, so the old address must also be cleared from the
    // field.
    Put32(e, 4, 0xFFFFFFFF);
    w.dialog.ShowEacServer(e, kCounties, kUsers);
    EXPECT_EQ(p->address()->text(), "") << "255.255.255.255 shows as no address";
}

// The read-back starts from the shown entry: bit 31, the extra texts and
// the fixed word keep their bytes; the controls replace the rest.
TEST(EacEditor, ReadBackWritesTheControlsOverTheShownEntry)
{
    // Box values are applied only where the protocol enables the box. `user` is also the key for
    // the password check: an empty one means both texts must be stored empty.
    struct Case {
        int item;
        bool duration, ean, eom;
        int token;
        uint32_t kind;   // expected, bit 31 carried from the shown entry
        bool tokenAt12;  // else the address copy
        const char* user;
    };
    // The shown entry has bits 1, 3, 4 and 31. Case 0 unchecks the EAN text and so must lose bit
    // 3, giving 0x80000012. In case 3 the three box bits vanish with their boxes and bit 30 comes
    // in, giving 0xC0000000. Old protocol and box bits must therefore be cleared before new ones
    // are set.
    const Case cases[] = {
        {0, true, false, true, 1, kBit31 | kBit1 | kBit4, false, "u1"},
        {1, true, false, false, 1, kBit31 | kBit29 | kBit1, false, "u1"},
        {2, false, true, false, 1, kBit31 | kBit2 | kBit3, false, "u1"},
        {3, false, false, false, 7, kBit31 | kBit30, true, ""},
    };
    Window w;
    ui::EacServerPanel* p = w.dialog.eacPanel();
    for (const Case& c : cases) {
        Bytes shown = EacEntry(kBit31 | kBit1 | kBit3 | kBit4, Ip(10, 9, 9, 9), 4098);
        Put32(shown, 16, 7777);
        PutText(shown, 344, "extra one");
        PutText(shown, 408, "extra two");
        PutText(shown, 152, "old user");
        PutText(shown, 280, "old password");
        PutList(shown, 20, 1, {600});
        w.dialog.ShowEacServer(shown, kCounties, kUsers);

        // The protocol comes first because switching it resets the port, the boxes and perhaps the
        // account. Done last, it would undo the values set below.
        p->protocol()->setCurrentIndex(c.item);
        p->address()->setText("10.0.0.5");
        // A disabled spin box still takes a value from code, so 8081 is expected back for the FTP
        // variant too, although its port field is locked for the user.
        p->port()->setValue(8081);
        p->name()->setText("Dev");
        // The text protocol has disabled and emptied both fields. Leaving them alone lets the
        // checks below show that the old account is removed from the entry and not carried over.
        if (p->userName()->isEnabled()) {
            p->userName()->setText("u1");
            p->password()->setText("p1");
        }
        p->token()->setValue(c.token);
        if (p->useEasDuration()->isEnabled())
            p->useEasDuration()->setChecked(c.duration);
        if (p->includeEanText()->isEnabled())
            p->includeEanText()->setChecked(c.ean);
        if (p->disableEomAbort()->isEnabled())
            p->disableEomAbort()->setChecked(c.eom);
        // Joins user 600, which is checked from the shown entry. The result is 56005 and then 600,
        // since county rows stand above user rows.
        Item(w.dialog.selection()->list(), "Campbell, WY (56005)")->setCheckState(Qt::Checked);

        // 0xEE occurs nowhere in the expected bytes, so a place the read-back fails to write
        // cannot pass for one carried over from the shown entry.
        Bytes out(kEacBytes, 0xEE);
        w.dialog.ReadEacServer(out);
        EXPECT_EQ(Get32(out, 0), c.kind) << c.item;
        EXPECT_EQ(Get32(out, 4), Ip(10, 0, 0, 5)) << c.item;
        EXPECT_EQ(Get32(out, 8), 8081u) << c.item;
        EXPECT_EQ(Get32(out, 12), c.tokenAt12 ? uint32_t(c.token) : Ip(10, 0, 0, 5)) << c.item;
        EXPECT_EQ(Get32(out, 16), 7777u) << c.item;
        EXPECT_EQ(Text(out, 152), c.user) << c.item;
        EXPECT_EQ(Text(out, 280), *c.user ? "p1" : "") << c.item;
        EXPECT_EQ(Text(out, 344), "extra one") << c.item;
        EXPECT_EQ(Text(out, 376), "Dev") << c.item;
        EXPECT_EQ(Text(out, 408), "extra two") << c.item;
        EXPECT_EQ(Get32(out, 20), 2u) << c.item;
        EXPECT_EQ(Get32(out, 24), 56005u) << c.item;
        EXPECT_EQ(Get32(out, 28), 600u) << c.item;
        EXPECT_EQ(Get32(out, 32), 0xFFFFFFFFu) << c.item;
        EXPECT_EQ(out[535], 0) << c.item << ": the last byte comes from the shown entry";
    }
}

TEST(EacEditor, AStoredUserNameLongerThanTheBoxSurvivesUnlessEdited)
{
    // The field in the entry holds 127 characters but the box just 64, so the text on screen is a
    // cut version of the stored one. Writing the box back blindly would shorten the name to 64 on
    // a mere open and save.
    const std::string longName(100, 'n');
    Bytes shown = EacEntry(0, Ip(10, 0, 0, 1), 4098);
    PutText(shown, 152, longName);
    Window w;
    w.dialog.ShowEacServer(shown, kCounties, kUsers);
    EXPECT_EQ(w.dialog.eacPanel()->userName()->text().size(), 64);
    Bytes out(kEacBytes, 0);
    w.dialog.ReadEacServer(out);
    EXPECT_EQ(Text(out, 152), longName);

    // Once the box text is changed, it replaces the stored name completely, with a length of 5 and
    // nothing of the old 100 characters behind it as far as the length reaches.
    w.dialog.eacPanel()->userName()->setText("short");
    w.dialog.ReadEacServer(out);
    EXPECT_EQ(Text(out, 152), "short");
}

// ---- overlay device ---------------------------------------------------------------

TEST(OverlayEditor, ShowsADeviceBlock)
{
    Bytes d = OverlayBlock(Ip(10, 1, 2, 3), 0);
    // Bits 0 to 2 are on, and bit 0 is the one that checks the streaming audio box.
    Put32(d, 0, 0x7);
    PutText(d, 12, "Ovl");
    // Above 65535, the highest port, so the field falls back to its default just as it does for 0.
    Put32(d, 44, 70000);
    Put32(d, 592, 3);
    Put32(d, 840, 1);
    Put32(d, 844, 850);
    Put32(d, 848, 479);
    Put32(d, 852, 0);
    Put32(d, 856, 5);
    Put32(d, 860, 6);
    Put32(d, 584, 1);
    // Colour 0xD01010 in the upper three bytes, which the list knows as "Red", and 0xFF in the
    // lowest for full screen. The colour has to be shifted down by 8 before it is looked up, or
    // full screen blocks would match no name.
    Put32(d, 588, 0xD01010FF);
    Put32(d, 576, 1);
    Put32(d, 580, 0);
    PutList(d, 56, 1, {56003});

    Window w;
    w.dialog.ShowOverlayDevice(d, kCounties, "Add a Panorific Overlay Device", kUsers);
    ui::OverlayDevicePanel* p = w.dialog.overlayPanel();
    EXPECT_EQ(p->title()->text(), "Add a Panorific Overlay Device");
    EXPECT_EQ(p->address()->text(), "10.1.2.3");
    EXPECT_EQ(p->port()->value(), 59901) << "port 0 shows the default";
    EXPECT_EQ(p->streamingPort()->value(), 59902) << "streaming port 70000 shows the default";
    EXPECT_EQ(p->name()->text(), "Ovl");
    EXPECT_EQ(p->resolution()->currentText(), "1080");
    EXPECT_TRUE(p->streamingAudio()->isChecked());
    EXPECT_TRUE(p->showAlertImage()->isChecked());
    EXPECT_EQ(p->alertImageX()->value(), 850);
    EXPECT_EQ(p->alertImageY()->value(), 479);
    EXPECT_FALSE(p->showLogo()->isChecked());
    EXPECT_EQ(p->logoX()->value(), 5);
    EXPECT_EQ(p->logoY()->value(), 6);
    EXPECT_TRUE(p->fullScreen()->isChecked());
    EXPECT_EQ(p->background()->currentText(), "Red");
    EXPECT_TRUE(p->inputTrigger()->isChecked());
    EXPECT_FALSE(p->holdOffInput()->isChecked());
    EXPECT_EQ(Checked(w.dialog.selection()->list()), (std::vector<QString>{"Big Horn, WY (56003)"}));

    // A short title keeps the label; a colour of no name is kept as it is.
    Put32(d, 588, 0x12345600);
    w.dialog.ShowOverlayDevice(d, kCounties, "ab", kUsers);
    EXPECT_EQ(p->title()->text(), "Add a Panorific Overlay Device");
    EXPECT_EQ(p->background()->currentText(), "Other (#123456)");
}

TEST(OverlayEditor, ReadBackWritesTheControlsOverTheShownBlock)
{
    Bytes shown = OverlayBlock(Ip(10, 9, 9, 9), 59901);
    // Bit 0 is off here, so checking the streaming box must turn 0xE into 0xF, and unchecking it
    // at the end must give 0xE again.
    Put32(shown, 0, 0xE);  // bits 1-3 have no control
    PutText(shown, 188, "access1");
    PutText(shown, 316, "access2");
    shown[600] = 0x55;
    // Like byte 600 and the two access texts, this word has no control. The values are non-zero so
    // that carrying them over differs from writing zeros.
    Put32(shown, 572, 1);
    Window w;
    w.dialog.ShowOverlayDevice(shown, kCounties, "Modify a Panorific Overlay Device", kUsers);
    ui::OverlayDevicePanel* p = w.dialog.overlayPanel();
    p->address()->setText("192.168.5.6");
    p->port()->setValue(6000);
    p->streamingPort()->setValue(6001);
    p->name()->setText("Studio");
    // On a list that cannot be edited this selects the row with that text and does nothing if
    // there is none; the stored 2 checked below confirms that "720" was found.
    p->resolution()->setCurrentText("720");
    p->streamingAudio()->setChecked(true);
    p->inputTrigger()->setChecked(false);
    p->holdOffInput()->setChecked(true);
    p->showAlertImage()->setChecked(true);
    p->alertImageX()->setValue(100);
    p->alertImageY()->setValue(200);
    p->showLogo()->setChecked(true);
    p->logoX()->setValue(300);
    p->logoY()->setValue(400);
    p->background()->setCurrentText("Blue");
    // The colour is taken from the row's data, so the test does not repeat the palette. A row
    // without data would convert to 0, which the assertion rules out before the value is used.
    const uint32_t blue = p->background()->currentData().toUInt();
    ASSERT_NE(blue, 0u);

    struct Case {
        bool fullScreen;
        uint32_t colourWord;
    };
    // With full screen the colour moves up by 8 and the lowest byte becomes 0xFF; without it that
    // byte is 0. The setting is thus stored twice, in word 584 and here, and both must change
    // together. The second pass also shows that reading leaves the other controls untouched.
    for (const Case& c : {Case{true, blue << 8 | 0xFF}, Case{false, blue << 8}}) {
        p->fullScreen()->setChecked(c.fullScreen);
        Bytes out(kBlockBytes, 0xEE);
        w.dialog.ReadOverlayDevice(out);
        EXPECT_EQ(Get32(out, 0), 0xFu);
        EXPECT_EQ(Get32(out, 4), Ip(192, 168, 5, 6));
        EXPECT_EQ(Get32(out, 8), 6000u);
        EXPECT_EQ(Text(out, 12), "Studio");
        EXPECT_EQ(Get32(out, 44), 6001u);
        EXPECT_EQ(Get32(out, 48), Ip(192, 168, 5, 6));
        EXPECT_EQ(Get32(out, 56), 1u);
        EXPECT_EQ(Get32(out, 60), 0u);
        EXPECT_EQ(Text(out, 188), "access1");
        EXPECT_EQ(Text(out, 316), "access2");
        EXPECT_EQ(Get32(out, 572), 1u);
        EXPECT_EQ(Get32(out, 576), 0u);
        EXPECT_EQ(Get32(out, 580), 1u);
        EXPECT_EQ(Get32(out, 584), c.fullScreen ? 1u : 0u);
        EXPECT_EQ(Get32(out, 588), c.colourWord);
        EXPECT_EQ(Get32(out, 592), 2u);
        EXPECT_EQ(out[600], 0x55);
        EXPECT_EQ(Get32(out, 840), 1u);
        EXPECT_EQ(Get32(out, 844), 100u);
        EXPECT_EQ(Get32(out, 848), 200u);
        EXPECT_EQ(Get32(out, 852), 1u);
        EXPECT_EQ(Get32(out, 856), 300u);
        EXPECT_EQ(Get32(out, 860), 400u);
    }
    // Reads the same edited panel once more, now with the box off, so bits 1 to 3 must come from
    // the shown block both times.
    p->streamingAudio()->setChecked(false);
    Bytes out(kBlockBytes, 0);
    w.dialog.ReadOverlayDevice(out);
    EXPECT_EQ(Get32(out, 0), 0xEu) << "only bit 0 follows the box";
}

// ---- SNMP trap server ---------------------------------------------------------------

TEST(SnmpEditor, ShowsTheTrapKindsAndPort)
{
    struct Case {
        uint32_t kinds;
        uint16_t port;
        int shownPort;
        bool heartbeat, status, activation, logging, ready;
    };
    // Heartbeat and fault status each answer to two bits, 0x0100 or 0x2000 and 0x0200 or 0x4000,
    // and either one alone checks the box. The other three boxes have one bit each. Port 0 shows
    // 162, while 1162 is kept.
    const Case cases[] = {
        {0x0100, 0, 162, true, false, false, false, false},   {0x2000, 1162, 1162, true, false, false, false, false},
        {0x4000, 162, 162, false, true, false, false, false}, {0x0200, 162, 162, false, true, false, false, false},
        {0x0400, 162, 162, false, false, true, false, false}, {0x0800, 162, 162, false, false, false, true, false},
        {0x1000, 162, 162, false, false, false, false, true}, {0x0000, 162, 162, false, false, false, false, false},
    };
    Window w;
    ui::SnmpServerPanel* p = w.dialog.snmpPanel();
    // isHidden() tells whether the widget itself was hidden, regardless of its parents.
    // isVisible() would be false here anyway, as the window has not been shown yet.
    EXPECT_TRUE(p->alertReady()->isHidden()) << "offered once a server is shown";
    for (const Case& c : cases) {
        w.dialog.ShowSnmpServer({c.kinds, Ip(10, 0, 0, 7), c.port}, "");
        EXPECT_EQ(p->address()->text(), "10.0.0.7");
        EXPECT_EQ(p->port()->value(), c.shownPort) << c.kinds;
        EXPECT_EQ(p->heartbeat()->isChecked(), c.heartbeat) << c.kinds;
        EXPECT_EQ(p->faultStatus()->isChecked(), c.status) << c.kinds;
        EXPECT_EQ(p->easActivation()->isChecked(), c.activation) << c.kinds;
        EXPECT_EQ(p->easLogging()->isChecked(), c.logging) << c.kinds;
        EXPECT_FALSE(p->alertReady()->isHidden());
        EXPECT_EQ(p->alertReady()->isChecked(), c.ready) << c.kinds;
    }
    EXPECT_EQ(p->objectName(), "panel_snmp_server");
    EXPECT_EQ(p->title()->text(), "SNMP Server Settings");
    w.dialog.ShowSnmpServer({}, "Add a SNMP Server");
    EXPECT_EQ(p->title()->text(), "Add a SNMP Server");
}

TEST(SnmpEditor, ReadBackAddsTheKindsOfTheCheckedBoxes)
{
    struct Case {
        bool heartbeat, status, activation, logging, ready;
        uint32_t kinds;
    };
    // A box with two bits writes both, so heartbeat gives 0x0100 + 0x2000 = 0x2100 even if just
    // one of them was stored. All five together make 0x2100 + 0x4200 + 0x0400 + 0x0800 + 0x1000 =
    // 0x7F00.
    const Case cases[] = {
        {true, false, false, false, false, 0x2100}, {false, true, false, false, false, 0x4200},
        {false, false, true, false, false, 0x0400}, {false, false, false, true, false, 0x0800},
        {false, false, false, false, true, 0x1000}, {true, true, true, true, true, 0x7F00},
        {false, false, false, false, false, 0},
    };
    Window w;
    ui::SnmpServerPanel* p = w.dialog.snmpPanel();
    // The stored kinds 0x2700 must not leak into the results: the last case clears every box and
    // expects 0, so these bits are built from the boxes and not added to the old ones.
    w.dialog.ShowSnmpServer({0x2700, Ip(10, 0, 0, 7), 162}, "SNMP Server Settings");
    p->address()->setText("172.16.0.9");
    p->port()->setValue(1620);
    for (const Case& c : cases) {
        p->heartbeat()->setChecked(c.heartbeat);
        p->faultStatus()->setChecked(c.status);
        p->easActivation()->setChecked(c.activation);
        p->easLogging()->setChecked(c.logging);
        p->alertReady()->setChecked(c.ready);
        const config::snmp::TrapServer s = w.dialog.ReadSnmpServer();
        EXPECT_EQ(s.trapKinds, c.kinds);
        EXPECT_EQ(s.address, Ip(172, 16, 0, 9));
        EXPECT_EQ(s.port, 1620);
    }
}

// ---- IP switch -----------------------------------------------------------------------

TEST(IpSwitchEditor, ShowsAndReadsADevice)
{
    Window w;
    ui::IpSwitchPanel* p = w.dialog.ipSwitchPanel();
    // Port 0 stands for "not set", and the list {0} for all recipients, which ticks the box and
    // locks the list.
    w.dialog.ShowIpSwitch({Ip(10, 0, 0, 8), 0, "Relay 1", {0}}, kCounties, kUsers);
    EXPECT_EQ(p->objectName(), "panel_ipgpo_device");
    EXPECT_EQ(p->title()->text(), "IP Switch Settings");
    EXPECT_EQ(p->recipients()->list()->objectName(), "list_ipgpo_fips");
    EXPECT_EQ(p->recipients()->allBox()->objectName(), "cb_ipgpo_all_fips");
    EXPECT_EQ(p->address()->text(), "10.0.0.8");
    EXPECT_EQ(p->port()->value(), 9100) << "port 0 shows the default";
    EXPECT_EQ(p->name()->text(), "Relay 1");
    EXPECT_TRUE(p->recipients()->allBox()->isChecked());
    EXPECT_FALSE(p->recipients()->list()->isEnabled());
    EXPECT_EQ(p->recipients()->list()->count(), 5);

    // The list of this device is a plain vector, so "all" is the single value 0 without the
    // 0xFFFFFFFF padding that the byte entries need.
    config::ip_switch::Device d = w.dialog.ReadIpSwitch();
    EXPECT_EQ(d.list, (std::vector<uint32_t>{0}));

    // Opening a second device must undo the "all" state of the first. The numbers are stored user
    // first, yet the final read gives 56001, 56005, 601, because it follows the rows.
    w.dialog.ShowIpSwitch({Ip(10, 0, 0, 8), 9200, "Relay 1", {601, 56001}}, kCounties, kUsers);
    EXPECT_FALSE(p->recipients()->allBox()->isChecked());
    EXPECT_EQ(p->port()->value(), 9200);
    p->name()->setText("Relay 2");
    p->address()->setText("10.0.0.9");
    p->port()->setValue(9300);
    Item(p->recipients()->list(), "Campbell, WY (56005)")->setCheckState(Qt::Checked);
    d = w.dialog.ReadIpSwitch();
    EXPECT_EQ(d.name, "Relay 2");
    EXPECT_EQ(d.address, Ip(10, 0, 0, 9));
    EXPECT_EQ(d.port, 9300u);
    EXPECT_EQ(d.list, (std::vector<uint32_t>{56001, 56005, 601}));
}

// ---- validation --------------------------------------------------------------------

// Each list holds an entry at 192.168.1.20 at place 2; a new entry (-1) or
// another place may not repeat it, the entry itself at its own place may.
TEST(EditorValidation, RefusesBadAddressesAndDuplicates)
{
    // The same address is planted in four stores with different layouts, so that one table of
    // cases can be run against each editor's duplicate rule.
    const uint32_t taken = Ip(192, 168, 1, 20);
    constexpr int kPlace = 2;
    Bytes dvs(config::dvs168::kLength, 0);
    config::dvs168::defaults(dvs);
    {
        Bytes e = EacEntry(0, taken, 4098);
        // Entries start at byte 8, so place 2 is at 8 + 2 * 536 = 1080. It is copied in after
        // defaults() has run, so that it is what stands there during validation.
        std::copy(e.begin(), e.end(), dvs.begin() + 8 + kPlace * kEacBytes);
    }
    Bytes overlay(config::overlay::kLength, 0);
    config::overlay::defaults(overlay);
    {
        Bytes d = OverlayBlock(taken, 59901);
        // Same header of 8 bytes but 864 bytes per block: place 2 is at 8 + 2 * 864 = 1736.
        std::copy(d.begin(), d.end(), overlay.begin() + 8 + kPlace * kBlockBytes);
    }
    Bytes snmp(config::snmp::kLength, 0);
    config::snmp::defaults(snmp);
    // SNMP entries have 12 bytes and start at 16, so place 2 has its kinds at 40, its address at
    // 44 and its port at 48.
    Put32(snmp, 16 + kPlace * 12, 0x2700);
    Put32(snmp, 16 + kPlace * 12 + 4, taken);
    snmp[16 + kPlace * 12 + 8] = 162;
    Bytes switches(config::ip_switch::kLength, 0);
    // Devices have 176 bytes and start at 8, which puts place 2 at 360, its address at 364 and its
    // port at 368.
    Put32(switches, 8 + kPlace * 176 + 4, taken);
    Put32(switches, 8 + kPlace * 176 + 8, 9100);

    enum Editor { Eac, Overlay, Snmp, Switch };
    struct Case {
        const char* address;
        bool samePort;
        int position;
        bool eac, overlay, snmp, ipSwitch;
    };
    const Case cases[] = {
        {"", true, -1, false, false, false, false},
        {"0.0.0.0", true, -1, false, false, false, false},
        {"255.255.255.255", true, -1, false, false, false, false},
        {"192.168.1", true, -1, false, false, false, false},
        {"192.168.1.20", true, -1, false, false, false, false},
        {"192.168.1.20", true, 0, false, false, false, false},
        {"192.168.1.20", true, kPlace, true, true, true, true},
        {"192.168.1.20", false, -1, true, false, true, false},
        {"192.168.1.21", true, -1, true, true, true, true},
    };
    Window w;
    for (const Case& c : cases) {
        for (Editor editor : {Eac, Overlay, Snmp, Switch}) {
            bool valid = false, expected = false;
            switch (editor) {
            case Eac:
                // Each editor is opened afresh for each case with address 0 and its other fields
                // usable, so the outcome depends on the address, port and position of the case and
                // not on what an earlier case left behind.
                w.dialog.ShowEacServer(EacEntry(0, 0, 4098), kCounties, kUsers);
                w.dialog.eacPanel()->address()->setText(c.address);
                w.dialog.eacPanel()->port()->setValue(c.samePort ? 4098 : 4099);
                valid = w.dialog.ValidateEacServer(dvs, c.position);
                expected = c.eac;
                break;
            case Overlay:
                w.dialog.ShowOverlayDevice(OverlayBlock(0, 59901), kCounties, "", kUsers);
                w.dialog.overlayPanel()->address()->setText(c.address);
                w.dialog.overlayPanel()->port()->setValue(c.samePort ? 59901 : 59903);
                valid = w.dialog.ValidateOverlayDevice(overlay, c.position);
                expected = c.overlay;
                break;
            case Snmp:
                w.dialog.ShowSnmpServer({0x2700, 0, 162}, "");
                w.dialog.snmpPanel()->address()->setText(c.address);
                w.dialog.snmpPanel()->port()->setValue(c.samePort ? 162 : 163);
                valid = w.dialog.ValidateSnmpServer(snmp, c.position);
                expected = c.snmp;
                break;
            case Switch:
                // The list {0} is needed because this editor refuses an empty selection, which
                // would hide the result of the address check.
                w.dialog.ShowIpSwitch({0, 9100, "sw", {0}}, kCounties, kUsers);
                w.dialog.ipSwitchPanel()->address()->setText(c.address);
                w.dialog.ipSwitchPanel()->port()->setValue(c.samePort ? 9100 : 9101);
                valid = w.dialog.ValidateIpSwitch(switches, c.position);
                expected = c.ipSwitch;
                break;
            }
            EXPECT_EQ(valid, expected) << "editor " << editor << ", " << c.address << ", same port " << c.samePort
                                       << ", position " << c.position;
        }
    }
}

// ---- the window -------------------------------------------------------------------

TEST(IpdevWindow, AcceptStateAndSizes)
{
    Window w;
    Twnd_ipdev_cfg_gui& d = w.dialog;
    EXPECT_EQ(d.windowTitle(), "Encoder/Decoder Configuration");
    EXPECT_FALSE(d.isModal());
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // If both sizes were equal, the size check in the loop could not tell whether an editor picked
    // the right one.
    ASSERT_NE(Twnd_ipdev_cfg_gui::kDefaultSize, Twnd_ipdev_cfg_gui::kBigSize);

    struct Case {
        const char* what;
        std::function<void()> show;
        QWidget* panel;
        QSize size;
        QPushButton* accept;
        QPushButton* cancel;
    };
    const Case cases[] = {
        {"EAC", [&] { d.ShowEacServer(EacEntry(0, 0, 4098), kCounties, kUsers); }, d.eacPanel(),
         Twnd_ipdev_cfg_gui::kBigSize, d.eacPanel()->acceptButton(), d.eacPanel()->cancelButton()},
        {"overlay", [&] { d.ShowOverlayDevice(OverlayBlock(0, 59901), kCounties, "", kUsers); }, d.overlayPanel(),
         Twnd_ipdev_cfg_gui::kBigSize, d.overlayPanel()->acceptButton(), d.overlayPanel()->cancelButton()},
        {"SNMP", [&] { d.ShowSnmpServer({}, ""); }, d.snmpPanel(), Twnd_ipdev_cfg_gui::kDefaultSize,
         d.snmpPanel()->acceptButton(), d.snmpPanel()->cancelButton()},
        {"IP switch", [&] { d.ShowIpSwitch({}, kCounties, kUsers); }, d.ipSwitchPanel(), Twnd_ipdev_cfg_gui::kBigSize,
         d.ipSwitchPanel()->acceptButton(), d.ipSwitchPanel()->cancelButton()},
    };
    for (const Case& c : cases) {
        // Leaves an old answer behind on purpose. Showing an editor must reset it to Pending, or
        // the next wait would return the previous editor's result at once.
        d.setAnswer(ui::EditorAnswer::Cancel);
        c.show();
        EXPECT_EQ(d.answer(), ui::EditorAnswer::Pending) << c.what;
        EXPECT_TRUE(d.isVisible()) << c.what;
        EXPECT_EQ(d.currentPanel(), c.panel) << c.what;
        EXPECT_EQ(d.size(), c.size) << c.what;
        // Nothing is squeezed below its smallest usable size.
        EXPECT_LE(c.panel->minimumSizeHint().width(), c.size.width()) << c.what;
        EXPECT_LE(c.panel->minimumSizeHint().height(), c.size.height()) << c.what;
        // The click comes before the wait, so waitForAnswer() has to notice an answer that is
        // already there. If it waited for a new one, nothing would arrive and the test would hang.
        c.accept->click();
        EXPECT_EQ(d.waitForAnswer(), ui::EditorAnswer::Accept) << c.what;
        d.setAnswer(ui::EditorAnswer::Pending);  // a refused validation: the editor stays up
        c.cancel->click();
        EXPECT_EQ(d.waitForAnswer(), ui::EditorAnswer::Cancel) << c.what;
    }

    // Escape answers like CANCEL and takes the window away.
    d.ShowSnmpServer({}, "");
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.answer(), ui::EditorAnswer::Cancel);
    EXPECT_FALSE(d.isVisible());

    // A window hidden by someone else ends the wait without an answer.
    d.ShowSnmpServer({}, "");
    // A timer of 0 fires when the event loop next runs, which is inside waitForAnswer(), so the
    // window disappears in the middle of the wait. The caller then gets Pending and must treat it
    // as no decision, neither accept nor cancel.
    QTimer::singleShot(0, &d, [&d] { d.hide(); });
    EXPECT_EQ(d.waitForAnswer(), ui::EditorAnswer::Pending);
}

TEST(IpdevWindow, LocationsOverPanelReturnsToItsEditor)
{
    Window w;
    Twnd_ipdev_cfg_gui& d = w.dialog;
    // A plain widget plays an editor that is added from outside. The window has no button of its
    // own to connect there, so the test opens the locations for it through showLocations().
    auto* hosted = new QWidget;
    d.addEditorPanel(hosted);

    d.ShowEacServer(EacEntry(0, 0, 4098), kCounties, kUsers);
    d.eacPanel()->locationsButton()->click();
    EXPECT_EQ(d.currentPanel(), d.selection());
    d.selection()->okButton()->click();
    EXPECT_EQ(d.currentPanel(), d.eacPanel());

    // Opens the same selection panel from a second editor. OK must now lead to the overlay panel,
    // so the way back is remembered per opening and not fixed to the first editor.
    d.ShowOverlayDevice(OverlayBlock(0, 59901), kCounties, "", kUsers);
    d.overlayPanel()->locationsButton()->click();
    EXPECT_EQ(d.currentPanel(), d.selection());
    d.selection()->okButton()->click();
    EXPECT_EQ(d.currentPanel(), d.overlayPanel());

    // The argument names the panel to return to. The answer is still Pending from the last show,
    // because the OK of the selection panel closes just that panel and does not accept the editor.
    d.showLocations(hosted);
    EXPECT_EQ(d.currentPanel(), d.selection());
    d.selection()->okButton()->click();
    EXPECT_EQ(d.currentPanel(), hosted);
    EXPECT_EQ(d.answer(), ui::EditorAnswer::Pending) << "the over-panel answers nothing";
}

}  // namespace
