#include "ui/pages/recipient_editor.h"

#include "alerts/eas_header.h"
#include "app/core/tool.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/county_config.h"
#include "config/dvs168_config.h"
#include "config/ipdev_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "config/snmp_config.h"
#include "config/user_config.h"
#include "link/operator_host.h"
#include "ui/dialogs/ipdev_cfg_dialog.h"
#include "ui/pages/config_models.h"
#include "ui/pages/recipient_list_page.h"

#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace tempesta::ui {

using link::OperatorHost;

namespace {

QString latin1(const char* s) { return QString::fromLatin1(s); }

void say(OperatorHost& host, const QString& title, const QString& text)
{
    host.message(title, text, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
}

// The pages are given back on every way out of the editor.
class PagesDisabled {
public:
    explicit PagesDisabled(OperatorHost& host) : host_(host), before_(host.pagesEnabled())
    {
        host_.setPagesEnabled(false);
    }
    ~PagesDisabled() { host_.setPagesEnabled(before_); }

private:
    OperatorHost& host_;
    bool before_;
};

}  // namespace

int EditRecipient(const RecipientList& list, ConfigPageContext& c, Twnd_ipdev_cfg_gui& dialog, int place,
                  const std::function<void()>& changed)
{
    const RecipientListTexts& t = list.texts;
    const RecipientListCalls& calls = list.calls;
    config::ConfigImage& image = c.tool.image();
    auto record = [&image, &calls] { return std::as_const(image).record(calls.section); };
    const bool adding = place < 0;

    if (adding) {
        if (calls.entriesInUse(record()) >= t.capacity) {
            c.host.message(latin1(t.limitTitle), latin1(t.limitText), OperatorHost::Buttons::Ok,
                           OperatorHost::Icon::Warning);
            return -1;
        }
    } else if (size_t(place) >= t.capacity || !calls.hasEntry(record(), place)) {
        return -1;
    }
    if (dialog.isVisible())
        return -1;  // the window serves one editor at a time

    PagesDisabled pages(c.host);
    calls.show(dialog, std::as_const(image), place, latin1(adding ? t.addTitle : t.modifyTitle));
    std::vector<uint8_t> entry;
    bool read = false;
    while (dialog.waitForAnswer() == EditorAnswer::Accept) {
        // The wait ran the event loop: the record is looked up afresh.
        if (!calls.validate(dialog, record(), place)) {
            say(c.host, latin1(adding ? t.rejectAddTitle : t.rejectModifyTitle), latin1(t.rejectText));
            dialog.setAnswer(EditorAnswer::Pending);
            continue;
        }
        entry = calls.read(dialog, record(), place);
        read = true;
        break;
    }
    dialog.hide();
    if (!read)
        return -1;

    if (calls.otherLimit) {
        const auto [text, title] = calls.otherLimit(record(), place, entry);
        if (!text.isEmpty()) {
            c.host.message(title, text, OperatorHost::Buttons::Ok, OperatorHost::Icon::Warning);
            return -1;
        }
    }
    auto writable = image.record(calls.section);
    const std::vector<uint8_t> before(writable.begin(), writable.end());
    const int stored = calls.store(writable, entry, place);
    if (stored < 0 || size_t(stored) >= t.capacity) {
        if (stored >= 0)
            std::copy(before.begin(), before.end(), writable.begin());
        say(c.host, QString(), latin1(adding ? t.errorAddText : t.errorModifyText));
        return -1;
    }
    if (std::equal(before.begin(), before.end(), writable.begin()))
        return -1;
    image.markChanged(calls.section);
    if (changed)
        changed();
    return stored;
}

int SelectedEntry(const RecipientList& list, const config::ConfigImage& image, const QTableView* grid)
{
    const long long place = selectedKey(grid);
    if (place < 0 || size_t(place) >= list.texts.capacity ||
        !list.calls.hasEntry(image.record(list.calls.section), int(place)))
        return -1;
    return int(place);
}

Twnd_ipdev_cfg_gui& IpdevDialogFor(ConfigPageContext& context, QWidget* page)
{
    if (!context.ipdevDialog)
        context.ipdevDialog = new Twnd_ipdev_cfg_gui(page);
    return *context.ipdevDialog;
}

void ConnectRecipientEditor(ConfigPageContext& context, QWidget* page, QTableView* grid, QPushButton* add,
                            QPushButton* edit, const RecipientList& list, std::function<void(int place)> after,
                            std::function<void(int place)>* gestureHook)
{
    // The page owns the context copy the editor runs with.
    auto run = [&context, page, &list, after](int place) {
        Twnd_ipdev_cfg_gui& dialog = IpdevDialogFor(context, page);
        const int stored = EditRecipient(list, context, dialog, place, {});
        if (stored >= 0 && after)
            after(stored);
    };
    QObject::connect(add, &QPushButton::clicked, page, [run] { run(-1); });
    QObject::connect(edit, &QPushButton::clicked, page, [run, grid] {
        const long long key = selectedKey(grid);
        if (key >= 0)
            run(int(key));
    });
    if (gestureHook)
        *gestureHook = run;
    else
        onGridOpen(
            grid, [run](long long key) { run(key >= 0 ? int(key) : -1); }, true);
}

QStringList RecipientCountyItems(const config::ConfigImage& image)
{
    namespace ct = config::county_table;
    const auto table = image.record(config::Section::CountyTable);
    std::vector<uint32_t> locations;
    for (size_t i = 0; i < ct::kEntryCount && table.size() >= ct::kLength; ++i)
        if (ct::inUse(table, i))
            locations.push_back(ct::locationNumber(table, i));
    QStringList items;
    for (const std::string& item : alerts::EncoderLocationItems(locations))
        items << QString::fromLatin1(item.c_str());
    return items;
}

QStringList RecipientUserItems(const config::ConfigImage& image)
{
    namespace ua = config::user_accounts;
    const auto accounts = image.record(config::Section::UserAccounts);
    std::vector<std::pair<std::string, uint16_t>> users;
    for (size_t i = 0; i < ua::kEntryCount && accounts.size() >= ua::kLength; ++i)
        if (ua::valid(accounts, i)) {
            const ua::Account a = ua::account(accounts, i);
            users.emplace_back(a.name, a.userNumber);
        }
    std::stable_sort(users.begin(), users.end(),
                     [](const auto& a, const auto& b) { return text::upper(a.first) < text::upper(b.first); });
    QStringList items;
    for (const auto& [name, number] : users)
        items << QString::fromLatin1((name + ", (" + text::dec(number, 5) + ")").c_str());
    return items;
}

namespace {

using Record = std::span<const uint8_t>;
using config::Section;

std::vector<uint8_t> shownOr(Record entry, size_t bytes, void (*makeDefault)(std::span<uint8_t>), int place)
{
    std::vector<uint8_t> e(bytes, 0);
    if (place >= 0 && entry.size() >= bytes)
        std::copy(entry.begin(), entry.begin() + std::ptrdiff_t(bytes), e.begin());
    else
        makeDefault(e);
    return e;
}

// --- overlay devices
namespace ov = config::overlay;

RecipientList makeOverlayList()
{
    RecipientList l;
    l.texts = {ov::kDeviceBlocks,
               "A Maximum of 8 Panorific Devices is Supported.",
               "Maximum Number of Panorific Devices Reached",
               "Add a Panorific Overlay Device",
               "Modify a Panorific Overlay Device",
               "  The Panorific Overlay Device Could Not be Added.\n\n  Verify that a valid IP Address & TCP Port are "
               "configured.  \n\n  Also make sure that at least one location is enabled.  \n\n  Duplicate IP "
               "Addresses are Not Allowed.",
               "Error Adding a Panorific Overlay Device",
               "Error Modifying a Panorific Overlay Device",
               "An Unknown Error Occurred While Adding the Panorific Device.",
               "An Unknown Error Occurred While Modifying the Panorific Device."};
    auto& c = l.calls;
    c.section = Section::OverlayConfig;
    c.hasEntry = [](Record r, int place) { return ov::inUse(ov::block(r, size_t(place))); };
    c.entriesInUse = [](Record r) { return ov::devicesInUse(r); };
    c.show = [](Twnd_ipdev_cfg_gui& d, const config::ConfigImage& image, int place, const QString& title) {
        const Record r = image.record(Section::OverlayConfig);
        const auto block =
            shownOr(place >= 0 ? ov::block(r, size_t(place)) : Record{}, ov::kBlockBytes, ov::defaultDevice, place);
        d.ShowOverlayDevice(block, RecipientCountyItems(image), title, RecipientUserItems(image));
    };
    c.validate = [](Twnd_ipdev_cfg_gui& d, Record r, int place) { return d.ValidateOverlayDevice(r, place); };
    c.read = [](Twnd_ipdev_cfg_gui& d, Record, int) {
        std::vector<uint8_t> block(ov::kBlockBytes, 0);
        d.ReadOverlayDevice(block);
        ov::sanitizeDevice(block);
        return block;
    };
    c.store = [](std::span<uint8_t> r, const std::vector<uint8_t>& e, int place) { return ov::put(r, e, place); };
    c.remove = [](std::span<uint8_t> r, int place) { ov::remove(r, place); };
    c.target = [](const config::ConfigImage& image, int place) {
        return alerts::OverlayTarget(ov::block(image.record(Section::OverlayConfig), size_t(place)),
                                     image.record(Section::CountyTable));
    };
    return l;
}

// --- EAC/Evertz/DCM
namespace dv = config::dvs168;

// The three kinds the board keeps 8 of each, from the entry's top bits.
enum class LimitKind { Dcm, Middleware, EacEvertz };
LimitKind limitKindOf(Record entry)
{
    const uint32_t kind = bytes::le32(entry, dv::kKind);
    if (kind & dv::kDcmSplicer)
        return LimitKind::Dcm;
    if (kind & dv::kTextProtocol)
        return LimitKind::Middleware;
    return LimitKind::EacEvertz;
}

RecipientList makeEacList()
{
    RecipientList l;
    l.texts = {16,
               "A maximum of 16 devices are supported.",
               "Maximum Number of Devices Reached",
               "",
               "",
               "  The EAC/Evertz/DCM Device Could Not be Added.\n\n  Verify that a valid IP Address & TCP Port are "
               "configured.  \n\n  A valid FTP username and password must also be entered.  \n\n  Also make sure "
               "that at least one location is enabled.  \n\n  Note - Duplicate IP Addresses are Not Allowed.",
               "Error Adding EAC/Evertz/DCM Device",
               "Error Modifying EAC/Evertz/DCM Device",
               "An Unknown Error Occurred While Adding the Device.",
               "An Unknown Error Occurred While Modifying the Device."};
    auto& c = l.calls;
    c.section = Section::Dvs168Config;
    c.hasEntry = [](Record r, int place) { return dv::inUse(dv::entry(r, size_t(place))); };
    c.entriesInUse = [](Record r) { return dv::serversInUse(r); };
    c.show = [](Twnd_ipdev_cfg_gui& d, const config::ConfigImage& image, int place, const QString&) {
        const Record r = image.record(Section::Dvs168Config);
        const auto e =
            shownOr(place >= 0 ? dv::entry(r, size_t(place)) : Record{}, dv::kEntryBytes, dv::defaultEntry, place);
        d.ShowEacServer(e, RecipientCountyItems(image), RecipientUserItems(image));
    };
    c.validate = [](Twnd_ipdev_cfg_gui& d, Record r, int place) { return d.ValidateEacServer(r, place); };
    c.read = [](Twnd_ipdev_cfg_gui& d, Record, int) {
        std::vector<uint8_t> e(dv::kEntryBytes, 0);
        d.ReadEacServer(e);
        dv::sanitizeEntry(e);
        return e;
    };
    c.otherLimit = [](Record r, int place, const std::vector<uint8_t>& e) -> std::pair<QString, QString> {
        const LimitKind kind = limitKindOf(e);
        if (place >= 0 && limitKindOf(dv::entry(r, size_t(place))) == kind)
            return {};
        size_t same = 0;
        for (size_t i = 0; i < 16; ++i) {
            const Record other = dv::entry(r, i);
            if (int(i) != place && dv::inUse(other) && limitKindOf(other) == kind)
                ++same;
        }
        if (same < dv::kMaxPerKind)
            return {};
        switch (kind) {
        case LimitKind::Dcm:
            return {"A maximum of 8 DCM Splicers are supported.\nNo more DCM Splicers can be configured.",
                    "Maximum Number of DCM Splicers Reached"};
        case LimitKind::Middleware:
            return {"A maximum of 8 Middleware Servers are supported.\nNo more Middleware Servers can be configured.",
                    "Maximum Number of Middleware Servers Reached"};
        case LimitKind::EacEvertz:
            break;
        }
        return {"A maximum of 8 EAC/Evertz Devices are supported.\nNo more EAC/Evertz Devices can be configured.",
                "Maximum Number of EAC/Evertz Devices Reached"};
    };
    c.store = [](std::span<uint8_t> r, const std::vector<uint8_t>& e, int place) { return dv::put(r, e, place); };
    c.remove = [](std::span<uint8_t> r, int place) { dv::remove(r, place); };
    c.target = [](const config::ConfigImage& image, int place) {
        return alerts::EacDcmTarget(dv::entry(image.record(Section::Dvs168Config), size_t(place)),
                                    image.record(Section::CountyTable));
    };
    return l;
}

// --- SCTE-18
namespace sc = config::scte18;

RecipientList makeScte18List()
{
    RecipientList l;
    l.texts = {sc::kEntryCount, "A Maximum of 64 SCTE-18 Recipients are Supported.",
               "Maximum Number of Recipients Reached", "Add a SCTE-18 Recipient", "Modify a SCTE-18 Recipient",
               "  The SCTE-18 Recipient Could Not be Added.\n\n  Verify that a valid IP Address & TCP Port are "
               "configured.  \n\n  Also make sure that at least one location is enabled.  \n\n  Duplicates (IP "
               "Address and Port) are Not Allowed.",
               "Error Adding a SCTE-18 Recipient", "Error Modifying a SCTE-18 Recipient",
               "An Unknown Error Occurred While Adding the Recipient.",
               "An Unknown Error Occurred While Modifying the Recipient.",
               // Compacting moves up to 63 entries of 1572 bytes.
               "Please Wait A Moment\nUpdating the Configuration"};
    auto& c = l.calls;
    c.section = Section::Scte18Config;
    c.hasEntry = [](Record r, int place) { return sc::inUse(sc::entry(r, size_t(place))); };
    c.entriesInUse = [](Record r) { return sc::devicesInUse(r); };
    c.show = [](Twnd_ipdev_cfg_gui& d, const config::ConfigImage& image, int place, const QString& title) {
        const Record r = image.record(Section::Scte18Config);
        const auto e =
            shownOr(place >= 0 ? sc::entry(r, size_t(place)) : Record{}, sc::kEntryBytes, sc::defaultEntry, place);
        d.ShowScte18Recipient(e, RecipientCountyItems(image), title, 0, RecipientUserItems(image));
    };
    c.validate = [](Twnd_ipdev_cfg_gui& d, Record r, int place) { return d.ValidateScte18Recipient(r, place); };
    c.read = [](Twnd_ipdev_cfg_gui& d, Record, int) {
        std::vector<uint8_t> e(sc::kEntryBytes, 0);
        d.ReadScte18Recipient(e);
        sc::sanitizeEntry(e);
        return e;
    };
    c.store = [](std::span<uint8_t> r, const std::vector<uint8_t>& e, int place) { return sc::put(r, e, place); };
    c.remove = [](std::span<uint8_t> r, int place) { sc::remove(r, place); };
    c.target = [](const config::ConfigImage& image, int place) {
        return alerts::Scte18Target(sc::entry(image.record(Section::Scte18Config), size_t(place)),
                                    image.record(Section::CountyTable));
    };
    return l;
}

// --- SNMP trap servers: the entry travels as a record holding it first.
namespace sn = config::snmp;

RecipientList makeSnmpList()
{
    RecipientList l;
    const char* reject =
        "  The SNMP Server Could Not be Added\n  Verify that a valid IP Address is configured.\n  "
        "Duplicate IP Addresses are Not Allowed.";
    const char* error = "An Error Occurred While Configuring the SNMP Server";
    l.texts = {sn::kMaxServers,
               sn::kFullMessage,
               "",
               "Add a SNMP Server",
               "SNMP Server Settings",
               reject,
               "",
               "",
               error,
               error};
    auto& c = l.calls;
    c.section = Section::SnmpConfig;
    c.hasEntry = [](Record r, int place) { return sn::serverInUse(r, size_t(place)); };
    c.entriesInUse = [](Record r) { return sn::serversInUse(r); };
    c.show = [](Twnd_ipdev_cfg_gui& d, const config::ConfigImage& image, int place, const QString& title) {
        const Record r = image.record(Section::SnmpConfig);
        d.ShowSnmpServer(place >= 0 ? sn::server(r, size_t(place)) : sn::TrapServer{}, title);
    };
    c.validate = [](Twnd_ipdev_cfg_gui& d, Record r, int place) { return d.ValidateSnmpServer(r, place); };
    c.read = [](Twnd_ipdev_cfg_gui& d, Record, int) {
        std::vector<uint8_t> one(sn::kLength, 0);
        sn::defaults(one);
        sn::setServer(one, 0, d.ReadSnmpServer());
        return one;
    };
    c.store = [](std::span<uint8_t> r, const std::vector<uint8_t>& one, int place) {
        const sn::TrapServer s = sn::server(one, 0);
        return sn::putServer(r, s.address, s.port, s.trapKinds, place);
    };
    return l;
}

// --- IP switches, the same way.
namespace ip = config::ip_switch;

RecipientList makeIpSwitchList()
{
    RecipientList l;
    const char* reject =
        "  The IP Switch Could Not be Added\n  Verify that a valid IP Address is entered and at least "
        "one\n  location is enabled. Duplicate IP Addresses are Not Allowed.";
    const char* error = "An Error Occurred while Configuring the IP Switch";
    l.texts = {ip::kMaxDevices, ip::kFullMessage, "", "", "", reject, "", "", error, error};
    auto& c = l.calls;
    c.section = Section::IpSwitchConfig;
    c.hasEntry = [](Record r, int place) { return ip::deviceInUse(r, size_t(place)); };
    c.entriesInUse = [](Record r) { return ip::devicesInUse(r); };
    c.show = [](Twnd_ipdev_cfg_gui& d, const config::ConfigImage& image, int place, const QString&) {
        const Record r = image.record(Section::IpSwitchConfig);
        d.ShowIpSwitch(place >= 0 ? ip::device(r, size_t(place)) : ip::Device{}, RecipientCountyItems(image),
                       RecipientUserItems(image));
    };
    c.validate = [](Twnd_ipdev_cfg_gui& d, Record r, int place) { return d.ValidateIpSwitch(r, place); };
    c.read = [](Twnd_ipdev_cfg_gui& d, Record, int) {
        std::vector<uint8_t> one(ip::kLength, 0);
        ip::setDevice(one, 0, d.ReadIpSwitch());
        return one;
    };
    c.store = [](std::span<uint8_t> r, const std::vector<uint8_t>& one, int place) {
        return ip::putDevice(r, ip::device(one, 0), place);
    };
    c.remove = [](std::span<uint8_t> r, int place) { ip::removeDevice(r, place); };
    // Outputs on; the page's "Test Type" says which it is.
    c.target = [](const config::ConfigImage& image, int place) {
        return alerts::IpSwitchTarget(image.record(Section::IpSwitchConfig), size_t(place), true);
    };
    return l;
}

}  // namespace

namespace {

// The fields a recipient has of its own; a settings group shares the rest.
void copyOwnFields(std::span<const uint8_t> from, std::span<uint8_t> to)
{
    for (const auto& [offset, bytes] :
         std::initializer_list<std::pair<size_t, size_t>>{{sc::kAddress, 4},
                                                          {sc::kPort, 2},
                                                          {sc::kName, sc::kNameMax + 1},
                                                          {sc::kGroup, 1},
                                                          {sc::kListCount, 1},
                                                          {sc::kList, 4 * config::recipients::kListValues}})
        std::copy_n(from.begin() + std::ptrdiff_t(offset), bytes, to.begin() + std::ptrdiff_t(offset));
}

}  // namespace

bool AddToScte18Group(ConfigPageContext& context, Twnd_ipdev_cfg_gui& dialog, int place)
{
    const config::ConfigImage& image = context.tool.image();
    const Record r = image.record(Section::Scte18Config);
    if (place < 0 || size_t(place) >= sc::kEntryCount || !sc::inUse(sc::entry(r, size_t(place))))
        return false;
    const auto selected = sc::entry(r, size_t(place));
    std::vector<uint8_t> start(selected.begin(), selected.end());
    std::vector<uint8_t> fresh(sc::kEntryBytes, 0);
    sc::defaultEntry(fresh);
    copyOwnFields(fresh, start);
    start[sc::kGroup] = selected[sc::kGroup];

    RecipientList list = Scte18RecipientList();
    list.calls.show = [start](Twnd_ipdev_cfg_gui& d, const config::ConfigImage& img, int, const QString& title) {
        d.ShowScte18Recipient(start, RecipientCountyItems(img), title, 0, RecipientUserItems(img));
    };
    return EditRecipient(list, context, dialog, -1, {}) >= 0;
}

bool EditScte18Group(ConfigPageContext& context, Twnd_ipdev_cfg_gui& dialog, int place)
{
    config::ConfigImage& image = context.tool.image();
    {
        const Record r = std::as_const(image).record(Section::Scte18Config);
        if (place < 0 || size_t(place) >= sc::kEntryCount || !sc::inUse(sc::entry(r, size_t(place))))
            return false;
    }
    const auto chosen = sc::entry(std::as_const(image).record(Section::Scte18Config), size_t(place));
    const int group = chosen[sc::kGroup];
    if (group < 1 || group > 31) {
        // Without a group there is nothing to edit as one; silence here reads
        // as a broken button.
        QString who = latin1(sc::name(chosen).c_str());
        if (who.isEmpty())
            who = recipient_view::addressText(bytes::le32(chosen, sc::kAddress)) + u':' +
                  QString::number(bytes::le16(chosen, sc::kPort));
        context.host.message(QStringLiteral("Edit Group"),
                             QStringLiteral("The SCTE-18 Recipient \"%1\" belongs to no settings group.\n\n"
                                            "Give it a Settings Group (1-31) with Edit, then use Edit Group.")
                                 .arg(who),
                             OperatorHost::Buttons::Ok, OperatorHost::Icon::Information);
        return false;
    }
    if (dialog.isVisible())
        return false;

    PagesDisabled pages(context.host);
    {
        const Record r = std::as_const(image).record(Section::Scte18Config);
        dialog.ShowScte18Recipient(sc::entry(r, size_t(place)), RecipientCountyItems(image),
                                   latin1(Scte18RecipientList().texts.modifyTitle), group, RecipientUserItems(image));
    }
    const bool accepted = dialog.waitForAnswer() == EditorAnswer::Accept;
    std::vector<uint8_t> settings(sc::kEntryBytes, 0);
    if (accepted)
        dialog.ReadScte18Recipient(settings);
    dialog.hide();
    if (!accepted)
        return false;

    auto r = image.record(Section::Scte18Config);
    const std::vector<uint8_t> before(r.begin(), r.end());
    for (size_t i = 0; i < sc::kEntryCount; ++i) {
        auto member = sc::entry(r, i);
        if (!sc::inUse(member) || member[sc::kGroup] != group)
            continue;
        std::vector<uint8_t> merged = settings;
        copyOwnFields(member, merged);
        sc::sanitizeEntry(merged);
        std::copy(merged.begin(), merged.end(), member.begin());
    }
    if (std::equal(before.begin(), before.end(), r.begin()))
        return false;
    image.markChanged(Section::Scte18Config);
    return true;
}

const RecipientList& OverlayDeviceList()
{
    static const RecipientList l = makeOverlayList();
    return l;
}
const RecipientList& EacDeviceList()
{
    static const RecipientList l = makeEacList();
    return l;
}
const RecipientList& Scte18RecipientList()
{
    static const RecipientList l = makeScte18List();
    return l;
}
const RecipientList& SnmpServerList()
{
    static const RecipientList l = makeSnmpList();
    return l;
}
const RecipientList& IpSwitchList()
{
    static const RecipientList l = makeIpSwitchList();
    return l;
}

}  // namespace tempesta::ui
