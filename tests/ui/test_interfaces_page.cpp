// The Interfaces page through the window's binder: record bytes shown in the
// controls, control edits written back byte for byte (conversions, range
// clamps, the COM 2 tags, the console box), a refresh and apply that leaves
// every byte alone, and an edit that marks its own section only.
#include "app/core/tool.h"
#include "config/device_config.h"
#include "config/nic_config.h"
#include "link/operator_host.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/interfaces_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include "ui/page_layout_checks.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tempesta;
using config::Section;
namespace dev = config::device_info;
namespace nic = config::network_board;

namespace {

using Record = std::span<uint8_t>;
using Bytes = std::vector<uint8_t>;

// Stores v with its low byte first, so 5000 (0x1388) becomes 88 13 00 00. Nothing checks the
// range: off must leave four bytes before the record's end.
void put32(Record r, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// The first octet goes to the lowest offset, so the list reads in dotted order, unlike the
// low-byte-first numbers of put32. The list's length decides how many bytes are written; callers
// pass four octets.
void putIp(Record r, size_t off, Bytes dotted) { std::copy(dotted.begin(), dotted.end(), r.begin() + off); }
// Takes up field + 1 bytes, one of them for the length. All are zeroed first so that no tail of an
// earlier text survives behind a shorter one. s must not be longer than field, or the copy runs
// past it.
void putText(Record r, size_t off, size_t field, const std::string& s)
{
    std::fill_n(r.begin() + off, field + 1, uint8_t(0));
    r[off] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), r.begin() + off + 1);
}

// A short string of `field` characters as stored: length byte, text, zeros.
Bytes text(const std::string& s, size_t field)
{
    // The buffer covers the whole field, so a comparison also fails when old characters stay
    // behind the new end. text("X", 23) is 01 58 followed by 22 zeros.
    Bytes b(field + 1, 0);
    b[0] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}

struct Patch {
    size_t offset;
    Bytes bytes;
};
// "name" is the control's value, "name.visible" / "name.enabled" its state.
using States = std::vector<std::pair<const char*, QVariant>>;

const std::string k23 = "ABCDEFGHIJKLMNOPQRSTUVW";
const std::string k19 = "ABCDEFGHIJKLMNOPQRS";

// The members depend on those declared above them: the binder works on the tool's image, and the
// page on the binder. Destruction runs in reverse, so the page is gone before the binder, and the
// binder before the tool.
class InterfacesPageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    link::ScriptedHost host;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    std::unique_ptr<ui::InterfacesPage> page;
    // Hooks another page installed first; this page must keep calling them.
    int earlierBefore = 0, earlierAfter = 0;

    void SetUp() override
    {
        // Both hooks must be in place before the page is built, since the page is expected to take
        // over what it finds and keep calling it. Set afterwards, they would replace the page's
        // hooks instead of being chained.
        binder.beforeApply = [this](QWidget*) { ++earlierBefore; };
        binder.afterUpdate = [this](Section) { ++earlierAfter; };
        page = std::make_unique<ui::InterfacesPage>(ui::ConfigPageContext{tool, binder, host}, nullptr);
    }

    // A view into the image, not a copy: a prep that writes through it changes the record
    // directly, and the controls do not follow until the binder refreshes the section.
    Record rec(Section s) { return tool.image().record(s); }
    Bytes bytesOf(Section s) { return Bytes(rec(s).begin(), rec(s).end()); }

    // A missing control records a failure, but the test goes on with a null pointer. state()
    // checks for it; the edit helpers below dereference it at once, so their names must match a
    // control of the right type.
    template <class T = QWidget>
    T* control(const QString& name)
    {
        T* w = page->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Splits a key such as "edit_console_ip.enabled" at the dot; without a suffix it returns the
    // widget's value. A widget that is missing or of none of the types below gives an invalid
    // QVariant, which equals no expected value.
    QVariant state(const QString& key)
    {
        const QStringList parts = key.split('.');
        QWidget* w = control(parts[0]);
        if (!w)
            return {};
        // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
        // every control here, because the page is not shown in the tests that ask for states. A
        // suffix other than "visible" is read as "enabled".
        if (parts.size() > 1)
            return parts[1] == "visible" ? !w->isHidden() : w->isEnabled();
        if (auto* b = qobject_cast<QSpinBox*>(w))
            return b->value();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentIndex();
        if (auto* x = qobject_cast<QCheckBox*>(w))
            return x->isChecked();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        return {};
    }

    void expectStates(const States& expected, const char* what)
    {
        for (const auto& [key, value] : expected)
            EXPECT_EQ(state(key), value) << what << ": " << key;
    }

    // The order matters: prep writes the raw bytes past the binder, refresh carries them into the
    // controls, and the change mark is cleared last so that a later mark comes from the test's
    // edit. An empty prep leaves the record as it is.
    void load(Section s, const std::function<void(Record)>& prep)
    {
        if (prep)
            prep(rec(s));
        binder.refresh(s);
        tool.image().clearChanged(s);
    }

    // These setters stand in for user edits. Qt emits the change signal when the value really
    // changes, so setting a control to what it already shows writes nothing; an edit has to pick a
    // different value.
    void spin(const char* n, int v) { control<QSpinBox>(n)->setValue(v); }
    void item(const char* n, int i) { control<QComboBox>(n)->setCurrentIndex(i); }
    void tick(const char* n, bool on) { control<QCheckBox>(n)->setChecked(on); }
    void type(const char* n, const QString& t) { control<QLineEdit>(n)->setText(t); }
};

TEST_F(InterfacesPageTest, RecordsShowInTheControls)
{
    struct Case {
        const char* what;
        Section section;
        std::function<void(Record)> prep;
        States expect;
    };
    const Case cases[] = {
        {"telephone board and news feed",
         Section::DeviceConfig,
         [](Record r) {
             r[dev::kDtmfAccess] = 1;
             r[dev::kTelephoneModem] = 1;
             r[dev::kTelephoneIdle] = 185;
             r[dev::kModemIdle] = 17;
             r[dev::kRings] = 7;
             r[dev::kProtocol] = 7;
             // Baud codes start at 2 for the first item: 2 shows as item 0, and 7 in the next case
             // as item 5.
             r[dev::kBaudRate] = 2;
             putText(r, dev::kStartTag, 23, "<A>");
             putText(r, dev::kEndTag, 23, "<B>");
         },
         {{"cb_enable_telephone", true},
          {"cb_enable_modem", true},
          {"spin_telephone_timeout", 185},
          {"spin_modem_timeout", 17},
          {"spin_num_rings", 7},
          {"combo_com2_protocol", 7},
          {"combo_baud2", 0},
          {"edit_com2_start_tag", "<A>"},
          {"edit_com2_end_tag", "<B>"},
          {"edit_com2_start_tag.visible", true},
          {"edit_com2_end_tag.visible", true}}},
        {"38400 baud, a protocol without tags",
         Section::DeviceConfig,
         [](Record r) {
             r[dev::kBaudRate] = 7;
             r[dev::kProtocol] = 3;
         },
         {{"combo_baud2", 5},
          {"combo_com2_protocol", 3},
          {"edit_com2_start_tag.visible", false},
          {"edit_com2_end_tag.visible", false}}},
        {"a 23-character tag shows its first 19",
         Section::DeviceConfig,
         [](Record r) {
             r[dev::kProtocol] = 6;
             putText(r, dev::kStartTag, 23, k23);
         },
         {{"edit_com2_start_tag", QString::fromStdString(k19)}, {"edit_com2_end_tag", ""}}},
        {"protocol 8 has no item",
         Section::DeviceConfig,
         [](Record r) { r[dev::kProtocol] = 8; },
         {{"combo_com2_protocol", 0}}},
        {"network settings in dotted order",
         Section::NetworkBoardConfig,
         [](Record r) {
             putIp(r, nic::kIpAddress, {192, 168, 1, 10});
             putIp(r, nic::kSubnetMask, {255, 255, 0, 0});
             putIp(r, nic::kGateway, {192, 168, 1, 1});
             putIp(r, nic::kDns1, {8, 8, 4, 4});
             putIp(r, nic::kDns2, {9, 9, 9, 9});
         },
         {{"edit_endec_ip", "192.168.1.10"},
          {"edit_endec_ip_mask", "255.255.0.0"},
          {"edit_endec_gateway", "192.168.1.1"},
          {"edit_endec_dns1", "8.8.4.4"},
          {"edit_endec_dns2", "9.9.9.9"}}},
        {"communications",
         Section::NetworkBoardConfig,
         [](Record r) {
             put32(r, nic::kTcpPort, 5000);
             put32(r, nic::kAudioTcpPort, 5001);
             put32(r, nic::kReceiverUdpPort, 5002);
             put32(r, nic::kTcpTimeout, 200);
             put32(r, nic::kTtl, 64);
             put32(r, nic::kMulticastTtl, 8);
             put32(r, nic::kFtpDisabled, 1);
             put32(r, nic::kFtpAlertFiles, 1);
             put32(r, nic::kOperatorPort, 6000);
         },
         {{"spin_endec_tcp_port", 5000},
          {"spin_audio_tcp_port", 5001},
          {"spin_nwrx_port", 5002},
          {"spin_tcp_timeout", 200},
          {"spin_ip_ttl", 64},
          {"spin_igmp_ttl", 8},
          {"cb_disable_ftp", true},
          {"cb_ftp_alert_files", true},
          {"spin_console_port", 6000}}},
        {"console disabled",
         Section::NetworkBoardConfig,
         [](Record r) {
             // An address is stored but the alerts word stays at its default, so the mode is item
             // 0. The address must still be shown, in a box that is disabled along with the port.
             putIp(r, nic::kOperatorIp, {10, 0, 0, 7});
         },
         {{"combo_console_mode", 0},
          {"edit_console_ip", "10.0.0.7"},
          {"edit_console_ip.enabled", false},
          {"spin_console_port.enabled", false},
          {"label_console_ip", "Operator Static IP Address"}}},
        {"console on a static address",
         Section::NetworkBoardConfig,
         [](Record r) {
             // The mode comes from two fields: this word at 1 with no machine name gives item 1,
             // and with a name, as in the next case, item 2.
             put32(r, nic::kAlertsToOperator, 1);
             putIp(r, nic::kOperatorIp, {10, 0, 0, 7});
         },
         {{"combo_console_mode", 1},
          {"edit_console_ip", "10.0.0.7"},
          {"edit_console_ip.enabled", true},
          {"spin_console_port.enabled", true},
          {"label_console_ip", "Operator Static IP Address"}}},
        {"console by machine name",
         Section::NetworkBoardConfig,
         [](Record r) {
             put32(r, nic::kAlertsToOperator, 1);
             putText(r, nic::kOperatorName, 123, "opsdesk");
         },
         {{"combo_console_mode", 2}, {"edit_console_ip", "opsdesk"}, {"label_console_ip", "Operator Machine Name"}}},
        {"NTP",
         Section::NetworkBoardConfig,
         [](Record r) {
             put32(r, nic::kSntpEnabled, 1);
             putIp(r, nic::kNtpPrimary, {10, 0, 0, 1});
             putIp(r, nic::kNtpSecondary, {10, 0, 0, 2});
             // Stored in seconds, shown in hours: 7200 / 3600 = 2.
             put32(r, nic::kSntpInterval, 7200);
             put32(r, nic::kTimeZone, 0);
         },
         {{"cb_enable_ntp", true}, {"edit_ntp_ip1", "10.0.0.1"}, {"edit_ntp_ip2", "10.0.0.2"}, {"spin_ntp_sync", 2}}},
        {"an interval of 1.5 h, time zone 1",
         Section::NetworkBoardConfig,
         [](Record r) {
             // 5400 s is 1.5 h; the box holds whole hours and shows 2.
             put32(r, nic::kSntpInterval, 5400);
             put32(r, nic::kTimeZone, 1);
         },
         {{"spin_ntp_sync", 2}}},
        {"a week, time zone 2",
         Section::NetworkBoardConfig,
         [](Record r) {
             // 604800 s is 168 h, far above the box's limit, so it shows 24.
             put32(r, nic::kSntpInterval, 604800);
             put32(r, nic::kTimeZone, 2);
         },
         {{"spin_ntp_sync", 24}}},
        {"an hour, time zone 16",
         Section::NetworkBoardConfig,
         [](Record r) {
             put32(r, nic::kSntpInterval, 3600);
             put32(r, nic::kTimeZone, 16);
         },
         {{"spin_ntp_sync", 1}}},
    };
    // Defaults are restored for each case so that bytes written by one cannot decide the next.
    // load() must follow, since the controls still show the previous case until a refresh.
    for (const Case& c : cases) {
        tool.image().setAllDefaults();
        load(c.section, c.prep);
        expectStates(c.expect, c.what);
        EXPECT_FALSE(tool.image().changed(c.section)) << c.what;
    }
}

TEST_F(InterfacesPageTest, EditsWriteTheRecord)
{
    // prep works on the bytes, edit on the controls. An empty bytes list means that the edit must
    // write nothing and leave the section unmarked.
    struct Case {
        const char* what;
        Section section;
        std::function<void(Record)> prep;
        std::function<void()> edit;
        std::vector<Patch> bytes;  // the record after the edit: as before, these bytes changed
        // For cases where the control's final value matters as well, for example a timeout of 33
        // that is lowered to 30 both in the record and in the box.
        States after = {};
    };
    const Bytes zeros4(4, 0);
    // Numbers wider than a byte are spelled out low byte first: port 60000 is 0xEA60, hence 60 EA
    // 00 00, and 24 h is 86400 s or 0x15180, hence 80 51 01 00. The patch covers all four bytes,
    // so a write that leaves an old high byte behind is noticed.
    const Case cases[] = {
        // Telephone / MODEM.
        {"telephone access",
         Section::DeviceConfig,
         {},
         [&] { tick("cb_enable_telephone", true); },
         {{dev::kDtmfAccess, {1}}}},
        {"data MODEM",
         Section::DeviceConfig,
         {},
         [&] { tick("cb_enable_modem", true); },
         {{dev::kTelephoneModem, {1}}}},
        {"telephone timeout lowered to a step of 5",
         Section::DeviceConfig,
         {},
         [&] { spin("spin_telephone_timeout", 33); },
         {{dev::kTelephoneIdle, {30}}},
         {{"spin_telephone_timeout", 30}}},
        {"MODEM timeout at most 30 min",
         Section::DeviceConfig,
         {},
         [&] { spin("spin_modem_timeout", 45); },
         {{dev::kModemIdle, {30}}}},
        {"rings at most 9", Section::DeviceConfig, {}, [&] { spin("spin_num_rings", 12); }, {{dev::kRings, {9}}}},
        // COM 2.
        {"1200 baud", Section::DeviceConfig, {}, [&] { item("combo_baud2", 0); }, {{dev::kBaudRate, {2}}}},
        {"2400 baud", Section::DeviceConfig, {}, [&] { item("combo_baud2", 1); }, {{dev::kBaudRate, {3}}}},
        {"38400 baud", Section::DeviceConfig, {}, [&] { item("combo_baud2", 5); }, {{dev::kBaudRate, {7}}}},
        {"News Feed fills the tags",
         Section::DeviceConfig,
         {},
         [&] { item("combo_com2_protocol", 7); },
         {{dev::kProtocol, {7, 0}}, {dev::kStartTag, text("<ENDECSTART>", 23)}, {dev::kEndTag, text("<ENDECEND>", 23)}},
         {{"edit_com2_start_tag", "<ENDECSTART>"},
          {"edit_com2_end_tag", "<ENDECEND>"},
          {"edit_com2_start_tag.visible", true}}},
        {"then Log Text clears them",
         Section::DeviceConfig,
         {},
         [&] {
             // Two selections in one edit: protocol 7 puts the ready-made tags into both fields,
             // and protocol 6 has to take them out again. The tags end as empty as they began, so
             // the patch names the protocol bytes alone.
             item("combo_com2_protocol", 7);
             item("combo_com2_protocol", 6);
         },
         {{dev::kProtocol, {6, 0}}},
         {{"edit_com2_start_tag", ""}, {"edit_com2_end_tag", ""}, {"edit_com2_start_tag.visible", true}}},
        {"another protocol clears and hides them",
         Section::DeviceConfig,
         [](Record r) {
             // Starts with both tags filled, so that the clearing shows in the bytes. The expected
             // 48 zeros from kStartTag on are two fields of 1 + 23 bytes, which covers the end tag
             // behind the start tag.
             r[dev::kProtocol] = 6;
             putText(r, dev::kStartTag, 23, "AB");
             putText(r, dev::kEndTag, 23, "CD");
         },
         [&] { item("combo_com2_protocol", 4); },
         {{dev::kProtocol, {4, 0}}, {dev::kStartTag, Bytes(48, 0)}},
         {{"edit_com2_start_tag.visible", false}, {"edit_com2_end_tag.visible", false}}},
        {"a typed tag is cut at 19 characters",
         Section::DeviceConfig,
         [](Record r) { r[dev::kProtocol] = 6; },
         [&] { type("edit_com2_start_tag", QString::fromStdString(k23 + "XY")); },
         {{dev::kStartTag, text(k19, 23)}}},
        {"a long stored tag edited",
         Section::DeviceConfig,
         [](Record r) {
             // 23 stored characters are more than the box shows. Typing one character must replace
             // the whole field, including the four characters beyond the visible 19; otherwise
             // they would remain behind the new text.
             r[dev::kProtocol] = 7;
             putText(r, dev::kEndTag, 23, k23);
         },
         [&] { type("edit_com2_end_tag", "X"); },
         {{dev::kEndTag, text("X", 23)}}},
        // Network settings.
        {"IP address",
         Section::NetworkBoardConfig,
         {},
         [&] { type("edit_endec_ip", "10.1.2.3"); },
         {{nic::kIpAddress, {10, 1, 2, 3}}}},
        {"a malformed address stores 0",
         Section::NetworkBoardConfig,
         [](Record r) {
             // A valid address to begin with makes the stored 0 a visible change. The box keeps
             // the unfinished text "10.1.2", so typing an address bit by bit is not disturbed by
             // the zero in the record.
             putIp(r, nic::kIpAddress, {10, 1, 2, 3});
         },
         [&] { type("edit_endec_ip", "10.1.2"); },
         {{nic::kIpAddress, zeros4}},
         {{"edit_endec_ip", "10.1.2"}}},
        {"an address above 223.0.0.0 stores 0",
         Section::NetworkBoardConfig,
         [](Record r) {
             putIp(r, nic::kIpAddress, {10, 1, 2, 3});
         },
         [&] { type("edit_endec_ip", "224.0.0.5"); },
         {{nic::kIpAddress, zeros4}}},
        {"subnet mask",
         Section::NetworkBoardConfig,
         {},
         [&] { type("edit_endec_ip_mask", "255.255.0.0"); },
         {{nic::kSubnetMask, {255, 255, 0, 0}}}},
        {"a malformed mask becomes the default mask",
         Section::NetworkBoardConfig,
         [](Record r) {
             putIp(r, nic::kSubnetMask, {255, 255, 0, 0});
         },
         [&] { type("edit_endec_ip_mask", "255.255.0.0.0"); },
         {{nic::kSubnetMask, {255, 255, 255, 0}}}},
        {"gateway",
         Section::NetworkBoardConfig,
         {},
         [&] { type("edit_endec_gateway", "192.168.1.1"); },
         {{nic::kGateway, {192, 168, 1, 1}}}},
        {"DNS 1",
         Section::NetworkBoardConfig,
         {},
         [&] { type("edit_endec_dns1", "8.8.4.4"); },
         {{nic::kDns1, {8, 8, 4, 4}}}},
        {"DNS 2",
         Section::NetworkBoardConfig,
         {},
         [&] { type("edit_endec_dns2", "9.9.9.9"); },
         {{nic::kDns2, {9, 9, 9, 9}}}},
        // Communications.
        {"TCP port",
         Section::NetworkBoardConfig,
         {},
         [&] { spin("spin_endec_tcp_port", 5000); },
         {{nic::kTcpPort, {0x88, 0x13, 0, 0}}}},
        {"audio TCP port 0",
         Section::NetworkBoardConfig,
         {},
         [&] { spin("spin_audio_tcp_port", 0); },
         {{nic::kAudioTcpPort, zeros4}}},
        {"network receiver port",
         Section::NetworkBoardConfig,
         {},
         [&] { spin("spin_nwrx_port", 60000); },
         {{nic::kReceiverUdpPort, {0x60, 0xEA, 0, 0}}}},
        {"TCP timeout at least 2 s",
         Section::NetworkBoardConfig,
         {},
         [&] { spin("spin_tcp_timeout", 1); },
         {{nic::kTcpTimeout, {2, 0, 0, 0}}}},
        {"TTL", Section::NetworkBoardConfig, {}, [&] { spin("spin_ip_ttl", 64); }, {{nic::kTtl, {64, 0, 0, 0}}}},
        {"IGMP TTL at most 255",
         Section::NetworkBoardConfig,
         {},
         [&] { spin("spin_igmp_ttl", 300); },
         {{nic::kMulticastTtl, {255, 0, 0, 0}}}},
        {"operator port",
         Section::NetworkBoardConfig,
         [](Record r) { put32(r, nic::kAlertsToOperator, 1); },
         [&] { spin("spin_console_port", 1234); },
         {{nic::kOperatorPort, {0xD2, 0x04, 0, 0}}}},
        {"FTP server disabled",
         Section::NetworkBoardConfig,
         {},
         [&] { tick("cb_disable_ftp", true); },
         {{nic::kFtpDisabled, {1, 0, 0, 0}}}},
        {"alert files via FTP",
         Section::NetworkBoardConfig,
         {},
         [&] { tick("cb_ftp_alert_files", true); },
         {{nic::kFtpAlertFiles, {1, 0, 0, 0}}}},
        // Operator console.
        {"console enabled on a static address",
         Section::NetworkBoardConfig,
         {},
         [&] { item("combo_console_mode", 1); },
         {{nic::kAlertsToOperator, {1, 0, 0, 0}}},
         {{"edit_console_ip.enabled", true},
          {"spin_console_port.enabled", true},
          {"label_console_ip", "Operator Static IP Address"}}},
        {"static address typed",
         Section::NetworkBoardConfig,
         [](Record r) { put32(r, nic::kAlertsToOperator, 1); },
         [&] { type("edit_console_ip", "10.0.0.7"); },
         {{nic::kOperatorIp, {10, 0, 0, 7}}}},
        {"machine name replaces the address",
         Section::NetworkBoardConfig,
         [](Record r) {
             put32(r, nic::kAlertsToOperator, 1);
             putIp(r, nic::kOperatorIp, {10, 0, 0, 7});
         },
         [&] {
             // The mode comes first because it decides what the shared box means; in mode 1 the
             // same text would be taken as an address.
             item("combo_console_mode", 2);
             type("edit_console_ip", "opsdesk");
         },
         {{nic::kOperatorIp, zeros4}, {nic::kOperatorName, text("opsdesk", 123)}},
         {{"combo_console_mode", 2}, {"label_console_ip", "Operator Machine Name"}}},
        {"machine name chosen, none typed yet",
         Section::NetworkBoardConfig,
         [](Record r) {
             // Choosing the mode empties the box but has nothing to store yet. The record keeps
             // the alerts word and the address until a name is typed, so until then mode 2 exists
             // in the controls alone.
             put32(r, nic::kAlertsToOperator, 1);
             putIp(r, nic::kOperatorIp, {10, 0, 0, 7});
         },
         [&] { item("combo_console_mode", 2); },
         {},
         {{"combo_console_mode", 2}, {"edit_console_ip", ""}, {"label_console_ip", "Operator Machine Name"}}},
        {"back to a static address clears the name",
         Section::NetworkBoardConfig,
         [](Record r) {
             // "opsdesk" takes a length byte and seven characters, hence the eight zeros in the
             // patch; the rest of the field is zero already. The box then shows the address field,
             // still 0.0.0.0.
             put32(r, nic::kAlertsToOperator, 1);
             putText(r, nic::kOperatorName, 123, "opsdesk");
         },
         [&] { item("combo_console_mode", 1); },
         {{nic::kOperatorName, Bytes(8, 0)}},
         {{"edit_console_ip", "0.0.0.0"}, {"label_console_ip", "Operator Static IP Address"}}},
        {"console disabled keeps the name",
         Section::NetworkBoardConfig,
         [](Record r) {
             // Switching off clears the alerts word alone. With the name left in the record, the
             // label stays on the machine name while the box is disabled.
             put32(r, nic::kAlertsToOperator, 1);
             putText(r, nic::kOperatorName, 123, "opsdesk");
         },
         [&] { item("combo_console_mode", 0); },
         {{nic::kAlertsToOperator, zeros4}},
         {{"edit_console_ip.enabled", false}, {"label_console_ip", "Operator Machine Name"}}},
        // NTP.
        {"NTP enabled",
         Section::NetworkBoardConfig,
         [](Record r) {
             // The server address is what permits the tick. The following case has none: there the
             // check box springs back and the section stays unmarked.
             putIp(r, nic::kNtpPrimary, {10, 0, 0, 1});
         },
         [&] { tick("cb_enable_ntp", true); },
         {{nic::kSntpEnabled, {1, 0, 0, 0}}}},
        {"NTP without a server stays off",
         Section::NetworkBoardConfig,
         {},
         [&] { tick("cb_enable_ntp", true); },
         {},
         {{"cb_enable_ntp", false}}},
        {"NTP server 1",
         Section::NetworkBoardConfig,
         {},
         [&] { type("edit_ntp_ip1", "10.0.0.1"); },
         {{nic::kNtpPrimary, {10, 0, 0, 1}}}},
        {"NTP server 2 on the loopback stores 0",
         Section::NetworkBoardConfig,
         [](Record r) {
             putIp(r, nic::kNtpSecondary, {10, 0, 0, 2});
         },
         [&] { type("edit_ntp_ip2", "127.0.0.1"); },
         {{nic::kNtpSecondary, zeros4}}},
        {"sync every 2 h",
         Section::NetworkBoardConfig,
         {},
         [&] { spin("spin_ntp_sync", 2); },
         {{nic::kSntpInterval, {0x20, 0x1C, 0, 0}}}},
        {"sync at most 24 h",
         Section::NetworkBoardConfig,
         [](Record r) { put32(r, nic::kSntpInterval, 3600); },
         [&] { spin("spin_ntp_sync", 30); },
         {{nic::kSntpInterval, {0x80, 0x51, 0x01, 0}}}},
    };
    for (const Case& c : cases) {
        tool.image().setAllDefaults();
        // Both sections are loaded although one is edited, because the other's controls would keep
        // values from an earlier case. prep goes to its own section; the other gets a null
        // function, which load() skips.
        load(Section::DeviceConfig, c.section == Section::DeviceConfig ? c.prep : nullptr);
        load(Section::NetworkBoardConfig, c.section == Section::NetworkBoardConfig ? c.prep : nullptr);
        // Taken after the prep and before the edit, so the prep's bytes belong to the starting
        // state that the patches change.
        Bytes expected = bytesOf(c.section);
        for (const Patch& p : c.bytes)
            std::copy(p.bytes.begin(), p.bytes.end(), expected.begin() + p.offset);
        c.edit();
        EXPECT_EQ(bytesOf(c.section), expected) << c.what;
        // Ties the mark to the patches: a real write sets it, and an edit that the page refuses or
        // merely shows must not.
        EXPECT_EQ(tool.image().changed(c.section), !c.bytes.empty()) << c.what;
        expectStates(c.after, c.what);
    }
}

// Applying a page must not rewrite data that its controls show inexactly. The byte comparison
// catches a shortened tag, a rounded interval or a replaced code, and the marks catch a write of
// identical bytes that counts as an edit.
TEST_F(InterfacesPageTest, RefreshAndApplyWithoutAnEditChangeNothing)
{
    // Every shown field away from its default, including values the
    // controls cannot give back exactly.
    const std::function<void(Record)> device[] = {
        [](Record r) {
            r[dev::kDtmfAccess] = 1;
            r[dev::kTelephoneModem] = 1;
            r[dev::kTelephoneIdle] = 235;
            r[dev::kModemIdle] = 29;
            r[dev::kRings] = 4;
            r[dev::kProtocol] = 7;
            r[dev::kBaudRate] = 6;
            // The box shows 19 of these 23 characters; writing its text back would lose the last
            // four.
            putText(r, dev::kStartTag, 23, k23);
            putText(r, dev::kEndTag, 23, "<END>");
        },
        [](Record r) {
            r[dev::kDtmfAccess] = 2;  // also "on"
            r[dev::kProtocol] = 8;    // no item of its own
            r[dev::kBaudRate] = 2;
        },
    };
    const std::function<void(Record)> board[] = {
        [](Record r) {
            putIp(r, nic::kIpAddress, {192, 168, 1, 10});
            putIp(r, nic::kSubnetMask, {255, 255, 0, 0});
            putIp(r, nic::kGateway, {192, 168, 1, 1});
            putIp(r, nic::kDns1, {8, 8, 4, 4});
            putIp(r, nic::kDns2, {9, 9, 9, 9});
            put32(r, nic::kTcpPort, 5000);
            put32(r, nic::kAudioTcpPort, 5001);
            put32(r, nic::kReceiverUdpPort, 5002);
            put32(r, nic::kTcpTimeout, 200);
            put32(r, nic::kTtl, 64);
            put32(r, nic::kMulticastTtl, 8);
            put32(r, nic::kFtpDisabled, 1);
            put32(r, nic::kFtpAlertFiles, 1);
            put32(r, nic::kAlertsToOperator, 1);
            put32(r, nic::kOperatorPort, 6000);
            putIp(r, nic::kOperatorIp, {10, 0, 0, 7});
            putText(r, nic::kOperatorName, 123, "p");  // one letter keeps the address
            put32(r, nic::kSntpEnabled, 1);
            putIp(r, nic::kNtpPrimary, {10, 0, 0, 1});
            putIp(r, nic::kNtpSecondary, {10, 0, 0, 2});
            // Shown as 2 h; writing that back would store 7200.
            put32(r, nic::kSntpInterval, 5400);
            put32(r, nic::kTimeZone, 9);
        },
        [](Record r) {
            put32(r, nic::kAlertsToOperator, 1);
            putText(r, nic::kOperatorName, 123, "opsdesk");
            // Shown as the maximum of 24 h, which would come back as 86400.
            put32(r, nic::kSntpInterval, 604800);
            put32(r, nic::kTimeZone, 1);  // shown as item 0, which is zone 0
        },
    };
    // The count comes from board and also indexes device, so a prep added to one table needs a
    // partner in the other.
    for (size_t i = 0; i < std::size(board); ++i) {
        tool.image().setAllDefaults();
        tool.image().setUnsavedChanges(false);
        device[i](rec(Section::DeviceConfig));
        board[i](rec(Section::NetworkBoardConfig));
        const Bytes deviceBefore = bytesOf(Section::DeviceConfig);
        const Bytes boardBefore = bytesOf(Section::NetworkBoardConfig);
        // The refresh has to come first: apply copies from the controls, which until then show an
        // earlier state.
        binder.refreshAll();
        binder.apply(Section::DeviceConfig);
        binder.apply(Section::NetworkBoardConfig);
        EXPECT_EQ(bytesOf(Section::DeviceConfig), deviceBefore);
        EXPECT_EQ(bytesOf(Section::NetworkBoardConfig), boardBefore);
        EXPECT_FALSE(tool.image().changed(Section::DeviceConfig));
        EXPECT_FALSE(tool.image().changed(Section::NetworkBoardConfig));
        EXPECT_FALSE(tool.image().unsavedChanges());
    }
}

TEST_F(InterfacesPageTest, AnEditMarksItsOwnSectionOnly)
{
    struct Case {
        std::function<void()> edit;
        Section marked, untouched;
    };
    const Case cases[] = {
        {[&] { spin("spin_num_rings", 5); }, Section::DeviceConfig, Section::NetworkBoardConfig},
        {[&] { spin("spin_ip_ttl", 5); }, Section::NetworkBoardConfig, Section::DeviceConfig},
    };
    for (const Case& c : cases) {
        tool.image().setAllDefaults();
        binder.refreshAll();
        tool.image().clearChanged(Section::DeviceConfig);
        tool.image().clearChanged(Section::NetworkBoardConfig);
        tool.image().setUnsavedChanges(false);
        // Read after the setup, so hook calls caused by the refresh do not count towards the one
        // call the edit must cause.
        const int before = earlierBefore, after = earlierAfter;
        QSignalSpy spy(&binder, &ui::ViewBinder::sectionChanged);
        // The value 5 has to differ from the default in both cases, since Qt sends no signal for
        // an unchanged value.
        c.edit();
        EXPECT_TRUE(tool.image().changed(c.marked));
        EXPECT_FALSE(tool.image().changed(c.untouched));
        EXPECT_TRUE(tool.image().unsavedChanges());
        // ASSERT, because the lines below read the first recorded signal and there must be one.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).value<Section>(), c.marked);
        EXPECT_TRUE(spy.at(0).at(1).toBool()) << "the reminder strip shows";
        // Exactly one more: a page that dropped the earlier hook would give none, and one that
        // called it twice would give two.
        EXPECT_EQ(earlierBefore, before + 1) << "the earlier page's interlocks still run";
        EXPECT_EQ(earlierAfter, after + 1) << "the earlier page's states still follow";
    }
}

TEST_F(InterfacesPageTest, FitsTheWindowWithoutClippingOrOverlap)
{
    // The longest texts the boxes show.
    tool.image().setAllDefaults();
    // Protocol 7 shows both tag boxes, which the layout would otherwise leave out as hidden, so
    // the page is measured with them.
    rec(Section::DeviceConfig)[dev::kProtocol] = 7;
    put32(rec(Section::NetworkBoardConfig), nic::kAlertsToOperator, 1);
    put32(rec(Section::NetworkBoardConfig), nic::kTimeZone, 15);  // "Marshall Islands Time"
    binder.refreshAll();
    page->resize(727, 470);
    page->show();
    // Lays the controls out now. Otherwise the geometry might wait for a queued event and the
    // checks would read old positions.
    page->layout()->activate();
    EXPECT_LE(page->minimumSizeHint().width(), 727);
    EXPECT_LE(page->minimumSizeHint().height(), 470);

    pagechecks::expectNoClippingOrOverlap(page.get());
    // For looking at the page: TEMPESTA_PAGE_SHOTS names a folder.
    if (const QString shots = qEnvironmentVariable("TEMPESTA_PAGE_SHOTS"); !shots.isEmpty()) {
        EXPECT_TRUE(page->grab().save(QDir(shots).filePath("page_interfaces.png")));
    }
}

}  // namespace
