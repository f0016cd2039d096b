// Add and Edit on the recipient and server lists through the recipient
// editor window: capacities and kind limits refused before or after the
// editor with their own texts, a refused entry keeping the editor open, and
// a store marking the section only when a byte changed.
#include "app/core/tool.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/dvs168_config.h"
#include "config/ipdev_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "config/sections.h"
#include "config/snmp_config.h"
#include "link/operator_host.h"
#include "ui/dialogs/eac_server_panel.h"
#include "ui/dialogs/editor_panel_parts.h"
#include "ui/dialogs/ip_switch_panel.h"
#include "ui/dialogs/ipdev_cfg_dialog.h"
#include "ui/dialogs/overlay_device_panel.h"
#include "ui/dialogs/recipient_selection_panel.h"
#include "ui/dialogs/scte18_recipient_panel.h"
#include "ui/dialogs/snmp_server_panel.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/ip_devices_page.h"
#include "ui/pages/management_page.h"
#include "ui/pages/recipient_editor.h"
#include "ui/pages/view_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tempesta;
using config::Section;
namespace dv = config::dvs168;
namespace ov = config::overlay;
namespace sn = config::snmp;
namespace ip = config::ip_switch;

namespace {

using Act = std::function<void(ui::Twnd_ipdev_cfg_gui&)>;

// Plays the operator: each time the editor is up and waiting, the next act.
class Operator {
public:
    // A timer of interval 0 fires whenever the event loop runs, including the one that turns while
    // the editor waits for its answer. That lets the acts play inside a call that does not return
    // until the editor is done. The dialog is held by reference and must outlive this object.
    Operator(ui::Twnd_ipdev_cfg_gui& dialog, std::vector<Act> acts) : acts_(std::move(acts))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, &dialog] {
            // Acts wait until the editor is up and unanswered. Once an act clicks a button the
            // answer is no longer Pending, so the next act holds back until the editor asks again,
            // as it does after a refused entry.
            if (!dialog.isVisible() || dialog.answer() != ui::EditorAnswer::Pending || next_ >= acts_.size())
                return;
            // next_ moves on before the act runs, so an act that lets the event loop turn cannot
            // be started twice.
            acts_[next_++](dialog);
        });
        timer_.start();
    }
    // The number of acts begun. Tests compare it with the acts they gave to tell whether the
    // editor opened, and how often it asked.
    size_t done() const { return next_; }

private:
    QTimer timer_;
    std::vector<Act> acts_;
    size_t next_ = 0;
};

// Shares one editor window between the lists, as the context hands it to whatever opens it. The
// scripted host collects the messages in host.shown, so nothing waits for a person to close a box.
class RecipientEditingTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    link::ScriptedHost host;
    ui::Twnd_ipdev_cfg_gui dialog;
    // Built in place from the members above, so it has to stay below them. The editor is set
    // separately because pages find it through the context, while EditRecipient also gets it as an
    // argument.
    ui::ConfigPageContext context = [this] {
        ui::ConfigPageContext c{tool, binder, host};
        c.ipdevDialog = &dialog;
        return c;
    }();

    std::span<uint8_t> record(Section s) { return tool.image().record(s); }
    // Runs one Add (place -1) or Edit (a place in the list) with the acts standing in for the
    // operator. Returns the place stored, or -1 when nothing was. The Operator lives just as long
    // as the call, so no leftover act can reach a later editor.
    int edit(const ui::RecipientList& list, int place, std::vector<Act> acts, size_t* answered = nullptr)
    {
        Operator op(dialog, std::move(acts));
        const int stored = ui::EditRecipient(list, context, dialog, place, {});
        if (answered)
            *answered = op.done();
        return stored;
    }
    // A snapshot to compare with; record() gives a view that changes along with the section.
    std::vector<uint8_t> copy(Section s)
    {
        const auto r = record(s);
        return {r.begin(), r.end()};
    }
};

TEST_F(RecipientEditingTest, AFullListRefusesAddButStillEdits)
{
    auto r = record(Section::SnmpConfig);
    sn::defaults(r);
    for (uint32_t i = 0; i < 8; ++i)
        ASSERT_GE(sn::putServer(r, 0x0A000001 + i, 162, 0x2100), 0);
    const auto before = copy(Section::SnmpConfig);
    size_t answered = 0;
    // The refusal has to come before the editor opens. No act is given, so an editor that did open
    // would find nobody to answer it.
    EXPECT_EQ(edit(ui::SnmpServerList(), -1, {}, &answered), -1);
    // ASSERT, because the next line reads the first message.
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "A maximum of 8 servers are supported");
    EXPECT_FALSE(dialog.isVisible()) << "no editor for a full list";
    EXPECT_EQ(copy(Section::SnmpConfig), before);

    // Edit on a row of the full list: the port goes to 1162.
    const int stored = edit(ui::SnmpServerList(), 3, {[](auto& d) {
                                EXPECT_EQ(d.snmpPanel()->title()->text(), "SNMP Server Settings");
                                d.snmpPanel()->port()->setValue(1162);
                                d.snmpPanel()->acceptButton()->click();
                            }});
    // The call returns the place it stored to, and the port is read there rather than at a fixed
    // index.
    EXPECT_GE(stored, 0);
    EXPECT_EQ(sn::server(r, size_t(stored)).port, 1162);
    // Still eight: the edited server replaced its old entry and was not added as a ninth.
    EXPECT_EQ(sn::serversInUse(r), 8u);
    EXPECT_TRUE(tool.image().changed(Section::SnmpConfig));
    EXPECT_TRUE(host.pagesAreEnabled) << "the pages come back";
    // The flag ends as true, so the history is searched for a false in between.
    EXPECT_NE(std::find(host.pagesHistory.begin(), host.pagesHistory.end(), false), host.pagesHistory.end())
        << "the pages were held while the editor was up";
}

TEST_F(RecipientEditingTest, ANinthDcmSplicerIsRefusedThoughTheListHasRoom)
{
    auto r = record(Section::Dvs168Config);
    dv::defaults(r);
    // Eight DCM Splicers and seven devices of kind 0 leave one of the sixteen places free. The
    // general capacity therefore cannot be the reason for the refusal; the limit on the kind has
    // to be.
    for (uint32_t i = 0; i < 15; ++i) {
        std::vector<uint8_t> e(dv::kEntryBytes, 0);
        dv::defaultEntry(e);
        bytes::setLe32(e, dv::kKind, i < 8 ? dv::kDcmSplicer : 0);
        bytes::setLe32(e, dv::kAddress, 0x0A000101 + i);
        bytes::setLe32(e, dv::kPort, i < 8 ? 80 : 4098);
        ASSERT_GE(dv::put(r, e, -1), 0) << i;
    }
    const auto before = copy(Section::Dvs168Config);
    size_t answered = 0;
    // A complete entry with an address not yet in the list, so that the number of splicers is the
    // one thing against it. The kind is known only once the operator has answered, so this refusal
    // comes after the editor, not before it.
    const int stored = edit(ui::EacDeviceList(), -1, {[](auto& d) {
                                ui::EacServerPanel& p = *d.eacPanel();
                                p.protocol()->setCurrentText("DCM Splicer");
                                p.address()->setText("10.9.9.9");
                                p.userName()->setText("splicer");
                                p.password()->setText("secret");
                                p.acceptButton()->click();
                            }},
                            &answered);
    // One act and no more: reaching the limit ends the Add, unlike a faulty entry, which brings
    // the editor back for correction.
    EXPECT_EQ(answered, 1u);
    EXPECT_EQ(stored, -1);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Maximum Number of DCM Splicers Reached");
    EXPECT_EQ(host.shown[0].text,
              "A maximum of 8 DCM Splicers are supported.\nNo more DCM Splicers can be configured.");
    EXPECT_EQ(copy(Section::Dvs168Config), before);
    // The fifteen entries were put directly into the record and marked nothing, so a mark here
    // could come only from the refused Add.
    EXPECT_FALSE(tool.image().changed(Section::Dvs168Config));

    // An EAC/Evertz device still fits the sixteenth place.
    host.shown.clear();
    EXPECT_GE(edit(ui::EacDeviceList(), -1, {[](auto& d) {
                       // The protocol stays as the editor offers it, which is not a DCM Splicer,
                       // so the full kind does not stand in the way.
                       d.eacPanel()->address()->setText("10.9.9.10");
                       d.eacPanel()->acceptButton()->click();
                   }}),
              0);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(dv::serversInUse(r), 16u);
}

TEST_F(RecipientEditingTest, ARefusedEntryKeepsTheEditorOpenAndAnUnchangedEditMarksNothing)
{
    auto r = record(Section::OverlayConfig);
    ov::defaults(r);
    // This test goes through the page and its buttons, so it also covers the grid's selection, the
    // page's model and the changed callback.
    ui::IpDevicesPage page(context, nullptr);
    int changedCalls = 0;
    page.changed = [&changedCalls] { ++changedCalls; };

    size_t answered = 0;
    {
        // The first act enters the broadcast address, which is refused with a message; the editor
        // then waits again and the second act corrects the entry. If the editor had closed after
        // the refusal, the second act would not run and the count would stay at 1.
        Operator op(dialog, {[](auto& d) {
                                 EXPECT_EQ(d.overlayPanel()->title()->text(), "Add a Panorific Overlay Device");
                                 d.overlayPanel()->address()->setText("255.255.255.255");
                                 d.overlayPanel()->acceptButton()->click();
                             },
                             [](auto& d) {
                                 d.overlayPanel()->address()->setText("192.168.5.20");
                                 d.overlayPanel()->name()->setText("Lobby");
                                 d.overlayPanel()->acceptButton()->click();
                             }});
        // click() does not return until the editor is finished, so both acts have played by the
        // next line.
        page.addButton()->click();
        answered = op.done();
    }
    EXPECT_EQ(answered, 2u);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Error Adding a Panorific Overlay Device");
    EXPECT_TRUE(host.shown[0].text.startsWith("  The Panorific Overlay Device Could Not be Added."));
    ASSERT_EQ(ov::devicesInUse(r), 1u);
    EXPECT_EQ(bytes::le32(ov::block(r, 0), ov::kAddress), text::ipv4FromText("192.168.5.20"));
    EXPECT_EQ(ov::name(ov::block(r, 0)), "Lobby");
    EXPECT_TRUE(tool.image().changed(Section::OverlayConfig));
    // One call for two attempts: the refused one did not report a change.
    EXPECT_EQ(changedCalls, 1);
    EXPECT_EQ(page.model()->rowCount(), 1);

    // Opened on the row and accepted untouched: no byte changes, no mark.
    tool.image().clearChanged(Section::OverlayConfig);
    const auto before = copy(Section::OverlayConfig);
    // EDIT works on the selected row, so a row has to be selected before the button is clicked.
    page.grid()->selectRow(0);
    {
        Operator op(dialog, {[](auto& d) {
                        EXPECT_EQ(d.overlayPanel()->title()->text(), "Modify a Panorific Overlay Device");
                        // Accepting without typing still takes the store path. It has to notice
                        // that the bytes are equal and leave the mark and the callback alone.
                        d.overlayPanel()->acceptButton()->click();
                    }});
        page.editButton()->click();
        EXPECT_EQ(op.done(), 1u);
    }
    EXPECT_EQ(copy(Section::OverlayConfig), before);
    EXPECT_FALSE(tool.image().changed(Section::OverlayConfig));
    EXPECT_EQ(changedCalls, 1);

    // CANCEL stores nothing.
    {
        // A name is typed first, so there is something that CANCEL has to throw away.
        Operator op(dialog, {[](auto& d) {
                        d.overlayPanel()->name()->setText("Changed");
                        d.overlayPanel()->cancelButton()->click();
                    }});
        page.editButton()->click();
    }
    EXPECT_EQ(copy(Section::OverlayConfig), before);
}

TEST_F(RecipientEditingTest, AnIpSwitchNeedsALocation)
{
    auto r = record(Section::IpSwitchConfig);
    ip::defaults(r);
    const int stored = edit(ui::IpSwitchList(), -1,
                            {[](auto& d) {
                                 // The address is good, but with the "all" box off and no location
                                 // picked the device would serve none, so the entry is refused.
                                 d.ipSwitchPanel()->address()->setText("10.1.1.1");
                                 d.ipSwitchPanel()->recipients()->allBox()->setChecked(false);
                                 d.ipSwitchPanel()->acceptButton()->click();
                             },
                             [](auto& d) {
                                 d.ipSwitchPanel()->recipients()->allBox()->setChecked(true);
                                 d.ipSwitchPanel()->acceptButton()->click();
                             }});
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text,
              "  The IP Switch Could Not be Added\n  Verify that a valid IP Address is entered and "
              "at least one\n  location is enabled. Duplicate IP Addresses are Not Allowed.");
    ASSERT_GE(stored, 0);
    const ip::Device d = ip::device(r, size_t(stored));
    EXPECT_EQ(d.address, text::ipv4FromText("10.1.1.1"));
    // No act set the port; it is the one a new switch starts with.
    EXPECT_EQ(d.port, 9100u);
    // A list holding the single value 0 stands for all locations, not for an empty choice.
    EXPECT_EQ(d.list, std::vector<uint32_t>{0}) << "all locations";
}

TEST_F(RecipientEditingTest, Scte18GroupsShareTheirSettingsAndNothingElse)
{
    namespace sc = config::scte18;
    auto r = record(Section::Scte18Config);
    sc::defaults(r);
    auto add = [&](uint32_t address, uint8_t group, uint8_t rate, const char* name) {
        std::vector<uint8_t> e(sc::kEntryBytes, 0);
        sc::defaultEntry(e);
        bytes::setLe32(e, sc::kAddress, address);
        bytes::setLe16(e, sc::kPort, uint16_t(5000 + (address & 0xFF)));
        e[sc::kGroup] = group;
        e[sc::kRepeatRate] = rate;
        e[sc::kName] = uint8_t(strlen(name));
        memcpy(&e[sc::kName + 1], name, strlen(name));
        return sc::put(r, e, -1);
    };
    const int a = add(0x0A000001, 3, 10, "Head A");
    const int b = add(0x0A000002, 3, 10, "Head B");
    // Group 0 means no group. C starts with the same repeat rate as the others, so a change
    // leaking to it would show.
    const int c = add(0x0A000003, 0, 10, "Lone C");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);

    // Edit Group on A: the repeat rate goes to every member of group 3.
    {
        Operator op(dialog, {[](auto& d) {
                        ui::Scte18RecipientPanel& p = *d.scte18Panel();
                        // Name and address belong to one recipient and are locked here; written to
                        // the whole group, they would make its members identical.
                        EXPECT_FALSE(p.name()->isEnabled());
                        EXPECT_FALSE(p.address()->isEnabled());
                        p.repeatRate()->setValue(30);
                        p.acceptButton()->click();
                    }});
        EXPECT_TRUE(ui::EditScte18Group(context, dialog, a));
        EXPECT_EQ(op.done(), 1u);
    }
    EXPECT_EQ(sc::entry(r, size_t(a))[sc::kRepeatRate], 30);
    EXPECT_EQ(sc::entry(r, size_t(b))[sc::kRepeatRate], 30);
    EXPECT_EQ(sc::entry(r, size_t(c))[sc::kRepeatRate], 10) << "not a member";
    EXPECT_EQ(sc::name(sc::entry(r, size_t(b))), "Head B") << "each member keeps its own name";
    EXPECT_EQ(bytes::le32(sc::entry(r, size_t(b)), sc::kAddress), 0x0A000002u);
    EXPECT_TRUE(tool.image().changed(Section::Scte18Config));

    // Add to Group from B: a new member with its own fields fresh.
    {
        Operator op(dialog, {[](auto& d) {
                        ui::Scte18RecipientPanel& p = *d.scte18Panel();
                        // Address and port are the recipient's own and start fresh: 5050 and not
                        // B's 5002. The group and the rate come from B, which already has the 30
                        // that was set through A.
                        EXPECT_TRUE(p.address()->text().isEmpty());
                        EXPECT_EQ(p.port()->value(), 5050);
                        EXPECT_EQ(p.settingsGroup()->value(), 3);
                        EXPECT_EQ(p.repeatRate()->value(), 30);
                        p.address()->setText("10.0.0.9");
                        p.acceptButton()->click();
                    }});
        EXPECT_TRUE(ui::AddToScte18Group(context, dialog, b));
        EXPECT_EQ(op.done(), 1u);
    }
    ASSERT_EQ(sc::devicesInUse(r), 4u);
    // Used here as a lookup by address and port, because AddToScte18Group tells whether it stored,
    // not where.
    const int added = sc::findDuplicate(r, text::ipv4FromText("10.0.0.9"), 5050);
    ASSERT_GE(added, 0);
    EXPECT_EQ(sc::entry(r, size_t(added))[sc::kGroup], 3);
    EXPECT_EQ(sc::entry(r, size_t(added))[sc::kRepeatRate], 30);

    // Edit Group on a recipient without a group does nothing.
    EXPECT_FALSE(ui::EditScte18Group(context, dialog, c));
    // No Operator is running at this point, so the call has to return without opening the editor.
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(RecipientEditingTest, Scte18EditGroupWithoutAGroupNamesTheRecipient)
{
    namespace sc = config::scte18;
    auto r = record(Section::Scte18Config);
    sc::defaults(r);
    // The two cases differ in whether the recipient has a name, which decides how the message
    // refers to it.
    struct Case {
        const char* name;
        const char* address;
        uint16_t port;
        const char* named;  // how the message names it
    } cases[] = {
        {"Lone C", "10.0.0.3", 5003, "Lone C"},
        // No name: the address and port it is listed with.
        {"", "10.0.0.4", 6004, "10.0.0.4:6004"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.named);
        std::vector<uint8_t> e(sc::kEntryBytes, 0);
        sc::defaultEntry(e);
        bytes::setLe32(e, sc::kAddress, text::ipv4FromText(k.address));
        bytes::setLe16(e, sc::kPort, k.port);
        // For the unnamed case the length byte is 0 and the copy after it moves nothing.
        e[sc::kName] = uint8_t(strlen(k.name));
        memcpy(&e[sc::kName + 1], k.name, strlen(k.name));
        const int place = sc::put(r, e, -1);
        ASSERT_GE(place, 0);
        // Makes sure the default entry has no group, or the message under test would not be due.
        ASSERT_EQ(sc::entry(r, size_t(place))[sc::kGroup], 0);
        const auto before = copy(Section::Scte18Config);

        // The host keeps adding to its list, so it is emptied for the count of one to hold in each
        // round.
        host.shown.clear();
        EXPECT_FALSE(ui::EditScte18Group(context, dialog, place));
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].title, "Edit Group");
        EXPECT_EQ(host.shown[0].text, QString("The SCTE-18 Recipient \"%1\" belongs to no settings group.\n\n"
                                              "Give it a Settings Group (1-31) with Edit, then use Edit Group.")
                                          .arg(k.named));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(copy(Section::Scte18Config), before);
        EXPECT_FALSE(tool.image().changed(Section::Scte18Config));
    }

    // A member of a group gets its editor, not the message.
    std::vector<uint8_t> e(sc::kEntryBytes, 0);
    sc::defaultEntry(e);
    bytes::setLe32(e, sc::kAddress, 0x0A000005);
    // Its own group of one: being in a group is enough to open the editor, other members are not
    // needed.
    e[sc::kGroup] = 7;
    const int grouped = sc::put(r, e, -1);
    ASSERT_GE(grouped, 0);
    host.shown.clear();
    // Cancelling also makes the call return false, the same result as the refusal above. The act
    // count and the empty message list are what tell the two apart.
    Operator op(dialog, {[](auto& d) { d.scte18Panel()->cancelButton()->click(); }});
    EXPECT_FALSE(ui::EditScte18Group(context, dialog, grouped));
    EXPECT_EQ(op.done(), 1u);
    EXPECT_TRUE(host.shown.empty());
}

}  // namespace
