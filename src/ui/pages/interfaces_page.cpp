/*
 * Builds the page with the unit's telephone, COM 2, network, communications and NTP controls, and
 * ties each of them to a field of the DeviceConfig or NetworkBoardConfig record. The constructor
 * creates the controls first, since the bind methods hand their pointers to the shared ViewBinder
 * as rows that show a record and write it back. Before an apply, interlocks() adjusts the controls
 * that depend on the changed one; after an update, updateStates() sets what is visible, enabled
 * and how it is labelled. The applying_ flag spans these two calls and lets consoleModeShown()
 * keep a choice the record cannot express yet.
 */
#include "ui/pages/interfaces_page.h"

#include "app/core/tool.h"
#include "common/bytes.h"
#include "common/text.h"
#include "common/time_zones.h"
#include "config/device_config.h"
#include "config/nic_config.h"
#include "config/record_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <string>

namespace tempesta::ui {

namespace interfaces_view {

// Turns the stored sync interval into the whole hours the box can show, rounding to the nearest
// hour and keeping the result within 1 to 24.
int syncHours(uint32_t seconds)
{
    constexpr uint32_t kHour = 3600;
    // Half an hour is added before the division, so 5399 s gives 1 and 5400 s gives 2. A stored 0
    // shows as 1. The sum is taken in 64 bits because a value near the top of uint32_t would
    // otherwise wrap round to a small one.
    return std::clamp(int((uint64_t(seconds) + kHour / 2) / kHour), 1, 24);
}

}  // namespace interfaces_view

namespace {

using config::Section;
namespace dev = config::device_info;
namespace nic = config::network_board;
namespace fields = config::record_fields;
using namespace interfaces_view;

constexpr uint32_t kSecondsPerHour = 3600;
constexpr int kMaxPort = 65535;

QString ipText(uint32_t address) { return QString::fromStdString(text::ipv4ToText(address)); }
// Spaces around the typed address are dropped before it is parsed.
uint32_t ipOf(const QString& s) { return text::ipv4FromText(s.trimmed().toStdString()); }
QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
// Gives one byte per character, as the record's strings need; characters outside Latin-1 do not
// survive the conversion.
std::string bytesOf(const QString& s) { return s.toLatin1().toStdString(); }

QSpinBox* makeSpin(const char* name, int lo, int hi, QWidget* parent, int step = 1)
{
    auto* b = new QSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(lo, hi);
    b->setSingleStep(step);
    return b;
}

QCheckBox* makeCheck(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QCheckBox(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* makeEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox* makeCombo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QFormLayout* compactForm(QGroupBox* box)
{
    auto* f = new QFormLayout(box);
    f->setContentsMargins(4, 4, 4, 4);
    f->setHorizontalSpacing(6);
    f->setVerticalSpacing(3);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return f;
}

QGroupBox* makeGroup(const char* name, const char* title, QWidget* parent)
{
    auto* g = new QGroupBox(QString::fromLatin1(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// A control whose value is a number (box value, combo item, check state) and
// whose conversion does not give back every stored value: the stored value
// stays while the control still shows what the record would show, so that a
// refresh followed by an apply never rewrites a byte the operator left alone.
void keptRow(ViewBinder& b, QWidget* control, Section s, std::function<int()> read, std::function<void(int)> write,
             std::function<int(std::span<const uint8_t>)> shown, std::function<void(std::span<uint8_t>, int)> store)
{
    // The lambdas copy the four functions, so the row stays usable after this call returns; what
    // those functions capture must live as long as the row does.
    b.add({control, s, [=](std::span<const uint8_t> r, QWidget*) { write(shown(r)); },
           [=](QWidget*, std::span<uint8_t> r) {
               // The comparison is between shown values, not stored ones. A sync interval of 5400
               // s shows as 2 h; while the box still reads 2 the record keeps 5400, and only
               // another number makes store() write.
               if (const int v = read(); v != shown(r))
                   store(r, v);
           }});
}

void keptSpin(ViewBinder& b, QSpinBox* box, Section s, std::function<int(std::span<const uint8_t>)> shown,
              std::function<void(std::span<uint8_t>, int)> store)
{
    keptRow(
        b, box, s, [box] { return box->value(); }, [box](int v) { box->setValue(v); }, std::move(shown),
        std::move(store));
}

void keptCombo(ViewBinder& b, QComboBox* box, Section s, std::function<int(std::span<const uint8_t>)> shown,
               std::function<void(std::span<uint8_t>, int)> store)
{
    // The inner max keeps the upper bound of the clamp from falling to -1, below its lower bound,
    // when the combo has no items.
    keptRow(
        b, box, s, [box] { return box->currentIndex(); },
        [box](int v) { box->setCurrentIndex(std::clamp(v, 0, std::max(0, box->count() - 1))); }, std::move(shown),
        std::move(store));
}

// A u8 flag where 1 means on; any other non-zero value also reads as on and
// stays as it is until the box is changed.
void flagByte(ViewBinder& b, QCheckBox* box, size_t offset)
{
    // Example: a stored 2 shows as checked and reads back as 1, equal to what the record shows, so
    // the 2 stays. Clearing the box writes 0, and checking it again later writes 1.
    keptRow(
        b, box, Section::DeviceConfig, [box] { return int(box->isChecked()); },
        [box](int v) { box->setChecked(v != 0); }, [offset](auto r) { return int(r[offset] != 0); },
        [offset](auto r, int v) { r[offset] = uint8_t(v != 0 ? 1 : 0); });
}

// A u8 number of the record. The binder's box rows read one-byte fields as
// signed, which would turn 185 s of telephone idle time into -71.
void byteSpin(ViewBinder& b, QSpinBox* box, size_t offset)
{
    // This row writes on each apply without comparing first. The cast loses nothing because the
    // boxes bound through it have ranges that end at 240 or lower.
    b.add({box, Section::DeviceConfig, [=](std::span<const uint8_t> r, QWidget*) { box->setValue(r[offset]); },
           [=](QWidget*, std::span<uint8_t> r) { r[offset] = uint8_t(box->value()); }});
}

// A COM 2 tag: the box holds 19 characters, the record up to 23. A longer
// stored tag shows its first 19 and stays whole until the box is edited.
void tagRow(ViewBinder& b, QLineEdit* edit, size_t offset)
{
    edit->setMaxLength(kTagBoxLength);
    // Used for both showing and comparing, so the text in the box is measured against the same
    // shortened form of the tag that was put there.
    auto shown = [offset](std::span<const uint8_t> r) {
        return latin1(fields::shortString(r, offset, dev::kTagMax)).left(kTagBoxLength);
    };
    b.add({edit, Section::DeviceConfig, [=](std::span<const uint8_t> r, QWidget*) { edit->setText(shown(r)); },
           [=](QWidget*, std::span<uint8_t> r) {
               if (edit->text() != shown(r))
                   fields::setShortString(r, offset, dev::kTagMax, bytesOf(edit->text()));
           }});
}

// What the console box shows: the machine name when there is one, else the
// static address.
QString consoleText(std::span<const uint8_t> r)
{
    // The name decides here whatever the console mode is, so a disabled console with a stored name
    // still shows that name.
    const std::string name = nic::operatorName(r);
    return name.empty() ? ipText(bytes::le32(r, nic::kOperatorIp)) : latin1(name);
}

}  // namespace

InterfacesPage::InterfacesPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_network");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->addWidget(buildNetwork(), 0, 0);
    grid->addWidget(buildNtp(), 1, 0);
    // Spans both rows of the middle column, beside the network and NTP groups stacked in the
    // first.
    grid->addWidget(buildCommunications(), 0, 1, 2, 1);
    grid->addWidget(buildTelephone(), 0, 2);
    grid->addWidget(buildCom2(), 1, 2);
    // Row 2 holds no widget; it takes the spare height so that the groups stay together at the
    // top.
    grid->setRowStretch(2, 1);
    for (int col = 0; col < 3; ++col)
        grid->setColumnStretch(col, 1);

    // The rows capture the control pointers, so binding has to come after all the build calls
    // above.
    bindDevice();
    bindNetworkBoard();

    // The binder's two hooks are shared by every page: keep what was there.
    auto previousBefore = c_.binder.beforeApply;
    // The earlier hook is held by value and runs first, then this page's interlocks. Assigning
    // without the chain would switch off the interlocks another page had installed.
    c_.binder.beforeApply = [this, previousBefore](QWidget* changed) {
        if (previousBefore)
            previousBefore(changed);
        interlocks(changed);
    };
    c_.binder.followUpdates(this, [this](Section s) { updateStates(s); });
    // Sets visibility, labels and enabled states once by hand, so that they are right before the
    // hook above reports its first update.
    updateStates(Section::DeviceConfig);
    updateStates(Section::NetworkBoardConfig);
}

QWidget* InterfacesPage::buildTelephone()
{
    auto* g = makeGroup("grp_telephone", "Telephone / MODEM", this);
    auto* f = compactForm(g);
    telephone_ = makeCheck("cb_enable_telephone", "Enable Telephone Access", g);
    modem_ = makeCheck("cb_enable_modem", "Enable Data MODEM", g);
    // The three number boxes of this group are stored in one unsigned byte each, so their upper
    // limits must not go above 255.
    telephoneTimeout_ = makeSpin("spin_telephone_timeout", 30, 240, g, 5);
    telephoneTimeout_->setSuffix(QStringLiteral(" s"));
    modemTimeout_ = makeSpin("spin_modem_timeout", 1, 30, g);
    modemTimeout_->setSuffix(QStringLiteral(" min"));
    rings_ = makeSpin("spin_num_rings", 1, 9, g);
    f->addRow(telephone_);
    f->addRow(modem_);
    f->addRow(QStringLiteral("Telephone Timeout"), telephoneTimeout_);
    f->addRow(QStringLiteral("MODEM Timeout"), modemTimeout_);
    f->addRow(QStringLiteral("Rings to Answer"), rings_);
    return g;
}

QWidget* InterfacesPage::buildCom2()
{
    auto* g = makeGroup("grp_com2", "COM 2 Serial Port", this);
    auto* f = compactForm(g);
    // The item's position is the protocol number that bindDevice() stores, so the order is part of
    // the record's format. A new protocol has to go at the position equal to its number.
    protocol_ = makeCombo(
        "combo_com2_protocol",
        {"None", "EAS Protocol Text", "Star-8 CG", "Alert Text", "Chyron CG", "Generic CG", "Log Text", "News Feed"},
        g);
    // The order must agree with baudOfItem(), which supplies the stored value for each position.
    baud_ = makeCombo("combo_baud2", {"1200", "2400", "4800", "9600", "19200", "38400"}, g);
    startTag_ = makeEdit("edit_com2_start_tag", g);
    endTag_ = makeEdit("edit_com2_end_tag", g);
    // The two labels are made here and kept, rather than left to the form, because updateStates()
    // hides them together with their boxes.
    startTagLabel_ = new QLabel(QStringLiteral("Start Tag"), g);
    endTagLabel_ = new QLabel(QStringLiteral("End Tag"), g);
    f->addRow(QStringLiteral("Protocol"), protocol_);
    f->addRow(QStringLiteral("Baud Rate"), baud_);
    f->addRow(startTagLabel_, startTag_);
    f->addRow(endTagLabel_, endTag_);
    return g;
}

QWidget* InterfacesPage::buildNetwork()
{
    auto* g = makeGroup("grp_network_settings", "Network Settings", this);
    auto* f = compactForm(g);
    ip_ = makeEdit("edit_endec_ip", g);
    mask_ = makeEdit("edit_endec_ip_mask", g);
    gateway_ = makeEdit("edit_endec_gateway", g);
    dns1_ = makeEdit("edit_endec_dns1", g);
    dns2_ = makeEdit("edit_endec_dns2", g);
    // Fifteen characters is the longest dotted address, as in 255.255.255.255.
    for (QLineEdit* e : {ip_, mask_, gateway_, dns1_, dns2_})
        e->setMaxLength(15);
    f->addRow(QStringLiteral("IP Address"), ip_);
    f->addRow(QStringLiteral("Subnet Mask"), mask_);
    f->addRow(QStringLiteral("Gateway"), gateway_);
    f->addRow(QStringLiteral("DNS Server 1"), dns1_);
    f->addRow(QStringLiteral("DNS Server 2"), dns2_);
    return g;
}

QWidget* InterfacesPage::buildCommunications()
{
    auto* g = makeGroup("grp_nic_communications", "Network Board Communications", this);
    auto* f = compactForm(g);
    tcpPort_ = makeSpin("spin_endec_tcp_port", 1, kMaxPort, g);
    audioPort_ = makeSpin("spin_audio_tcp_port", 0, kMaxPort, g);
    receiverPort_ = makeSpin("spin_nwrx_port", 0, kMaxPort, g);
    tcpTimeout_ = makeSpin("spin_tcp_timeout", 2, 255, g);
    tcpTimeout_->setSuffix(QStringLiteral(" s"));
    ttl_ = makeSpin("spin_ip_ttl", 1, 255, g);
    igmpTtl_ = makeSpin("spin_igmp_ttl", 1, 255, g);
    disableFtp_ = makeCheck("cb_disable_ftp", "Disable the FTP Server", g);
    ftpAlertFiles_ = makeCheck("cb_ftp_alert_files", "Alert Files Available via FTP", g);
    // The positions must match kConsoleDisabled, kConsoleStaticIp and kConsoleMachineName, since
    // the rest of the page compares the current index with them.
    consoleMode_ = makeCombo("combo_console_mode",
                             {"Disabled", "Enabled Using Static IP Address", "Enabled Using Machine Name"}, g);
    // Only the starting text; updateStates() switches it between the address and the machine name
    // wording.
    consoleLabel_ = new QLabel(QString::fromLatin1(kStaticIpLabel), g);
    consoleLabel_->setObjectName("label_console_ip");
    consoleAddress_ = makeEdit("edit_console_ip", g);
    // The box serves for a name as well as an address, so its limit is that of the name.
    consoleAddress_->setMaxLength(kConsoleNameLength);
    consolePort_ = makeSpin("spin_console_port", 0, kMaxPort, g);
    f->addRow(QStringLiteral("TCP Port"), tcpPort_);
    f->addRow(QStringLiteral("Audio TCP Port"), audioPort_);
    f->addRow(QStringLiteral("Net Rx UDP Port"), receiverPort_);
    f->addRow(QStringLiteral("TCP Timeout"), tcpTimeout_);
    f->addRow(QStringLiteral("TTL"), ttl_);
    f->addRow(QStringLiteral("IGMP TTL"), igmpTtl_);
    f->addRow(disableFtp_);
    f->addRow(ftpAlertFiles_);
    f->addRow(new QLabel(QStringLiteral("Operator Console Alerts"), g));
    f->addRow(consoleMode_);
    f->addRow(consoleLabel_);
    f->addRow(consoleAddress_);
    f->addRow(QStringLiteral("Operator TCP Port"), consolePort_);
    return g;
}

QWidget* InterfacesPage::buildNtp()
{
    auto* g = makeGroup("grp_ntp", "NTP Settings", this);
    auto* f = compactForm(g);
    ntp_ = makeCheck("cb_enable_ntp", "Enable NTP Time Sync", g);
    ntp1_ = makeEdit("edit_ntp_ip1", g);
    ntp2_ = makeEdit("edit_ntp_ip2", g);
    ntp1_->setMaxLength(15);
    ntp2_->setMaxLength(15);
    // The same 1 to 24 range that syncHours() clamps to; the two have to change together.
    ntpSync_ = makeSpin("spin_ntp_sync", 1, 24, g);
    ntpSync_->setSuffix(QStringLiteral(" h"));
    f->addRow(ntp_);
    f->addRow(QStringLiteral("NTP Server 1"), ntp1_);
    f->addRow(QStringLiteral("NTP Server 2"), ntp2_);
    f->addRow(QStringLiteral("Sync Every"), ntpSync_);
    // The board takes the unit's own time zone; one combo, on the General
    // page, sets both.
    auto* zoneNote = new QLabel(QStringLiteral("Time Zone: as set on the General page"), g);
    zoneNote->setObjectName("label_ntp_time_zone");
    zoneNote->setWordWrap(true);
    f->addRow(zoneNote);
    return g;
}

void InterfacesPage::bindDevice()
{
    ViewBinder& b = c_.binder;
    constexpr Section s = Section::DeviceConfig;
    flagByte(b, telephone_, dev::kDtmfAccess);
    flagByte(b, modem_, dev::kTelephoneModem);
    byteSpin(b, telephoneTimeout_, dev::kTelephoneIdle);
    byteSpin(b, modemTimeout_, dev::kModemIdle);
    byteSpin(b, rings_, dev::kRings);

    // Protocol 8 is accepted by the unit but has no item; it shows as "None"
    // and stays until another protocol is chosen.
    keptCombo(
        b, protocol_, s,
        [this](auto r) {
            // A number past the last item shows as item 0. With the eight items of the combo, 7
            // shows as "News Feed" and 8 as "None".
            const int p = bytes::le16(r, dev::kProtocol);
            return p < protocol_->count() ? p : 0;
        },
        [](auto r, int item) { bytes::setLe16(r, dev::kProtocol, uint16_t(item)); });
    // Item i of the combo stands for entry i of this list.
    std::vector<uint32_t> bauds;
    for (int item = 0; item < kBaudItems; ++item)
        bauds.push_back(baudOfItem(item));
    b.combo(baud_, s, dev::kBaudRate, 1, bauds);
    tagRow(b, startTag_, dev::kStartTag);
    tagRow(b, endTag_, dev::kEndTag);
}

void InterfacesPage::bindNetworkBoard()
{
    ViewBinder& b = c_.binder;
    constexpr Section s = Section::NetworkBoardConfig;
    b.ipv4(ip_, s, nic::kIpAddress);
    b.ipv4(mask_, s, nic::kSubnetMask);
    b.ipv4(gateway_, s, nic::kGateway);
    b.ipv4(dns1_, s, nic::kDns1);
    b.ipv4(dns2_, s, nic::kDns2);

    b.spin(tcpPort_, s, nic::kTcpPort, 4);
    b.spin(ttl_, s, nic::kTtl, 4);
    b.spin(igmpTtl_, s, nic::kMulticastTtl, 4);
    b.spin(tcpTimeout_, s, nic::kTcpTimeout, 4);
    b.spin(receiverPort_, s, nic::kReceiverUdpPort, 4);
    b.spin(audioPort_, s, nic::kAudioTcpPort, 4);
    b.check(disableFtp_, s, nic::kFtpDisabled, 4, 1);
    b.check(ftpAlertFiles_, s, nic::kFtpAlertFiles, 4, 1);

    b.add({consoleMode_, s,
           [this](std::span<const uint8_t> r, QWidget*) { consoleMode_->setCurrentIndex(consoleModeShown(r)); },
           [this](QWidget*, std::span<uint8_t> r) {
               // Both enabled modes store 1. Which of them is meant is not stored here;
               // consoleModeShown() tells them apart by whether the record has a machine name.
               bytes::setLe32(r, nic::kAlertsToOperator, consoleMode_->currentIndex() != kConsoleDisabled ? 1 : 0);
           }});
    // One box for the static address or the machine name, after the mode.
    // The record clears the address itself once a name is longer than one
    // character; a static address needs the name cleared.
    b.add({consoleAddress_, s,
           [this](std::span<const uint8_t> r, QWidget*) { consoleAddress_->setText(consoleText(r)); },
           [this](QWidget*, std::span<uint8_t> r) {
               const QString typed = consoleAddress_->text();
               // Unchanged text leaves both name and address alone. This also keeps the static
               // address case below from clearing a name the operator did not touch.
               if (typed == consoleText(r))
                   return;
               // The mode comes from the combo, which holds the operator's choice, not from the
               // record. While the console is disabled neither field is written, so both are still
               // there when it is enabled again.
               switch (consoleMode_->currentIndex()) {
               case kConsoleMachineName:
                   nic::setOperatorName(r, bytesOf(typed.left(kConsoleNameLength)));
                   break;
               case kConsoleStaticIp:
                   bytes::setLe32(r, nic::kOperatorIp, ipOf(typed));
                   // consoleText() and consoleModeShown() prefer a name over an address, so one
                   // left behind would hide the new address and turn the mode back to machine
                   // name.
                   nic::setOperatorName(r, {});
                   break;
               default:
                   break;
               }
           }});
    b.spin(consolePort_, s, nic::kOperatorPort, 4);

    b.check(ntp_, s, nic::kSntpEnabled, 4, 1);
    b.ipv4(ntp1_, s, nic::kNtpPrimary);
    b.ipv4(ntp2_, s, nic::kNtpSecondary);
    // Choosing 3 h stores 10800 s. An interval that is not a whole number of hours stays as stored
    // until the box shows a different hour.
    keptSpin(
        b, ntpSync_, s, [](auto r) { return syncHours(bytes::le32(r, nic::kSntpInterval)); },
        [](auto r, int hours) { bytes::setLe32(r, nic::kSntpInterval, uint32_t(hours) * kSecondsPerHour); });
}

// Derives the combo's item from the record, which has no field for it: alerts off means disabled,
// alerts on with a name means machine name, and alerts on without one means static address, apart
// from the case below.
int InterfacesPage::consoleModeShown(std::span<const uint8_t> r) const
{
    if (bytes::le32(r, nic::kAlertsToOperator) == 0)
        return kConsoleDisabled;
    if (!nic::operatorName(r).empty())
        return kConsoleMachineName;
    // Just chosen, with no name typed yet: the record cannot tell it from a
    // static address, so the choice stands until the next refresh.
    if (applying_ && consoleMode_->currentIndex() == kConsoleMachineName)
        return kConsoleMachineName;
    return kConsoleStaticIp;
}

// Runs before the record is written, so the record read here still has the old values while the
// changed control already has the new one. Texts set here are then compared and stored by their
// own rows.
void InterfacesPage::interlocks(QWidget* changed)
{
    // Set for whichever control changed and cleared at the end of updateStates(). In between,
    // consoleModeShown() may trust the combo over the record.
    applying_ = true;
    if (changed == protocol_) {
        const bool newsFeed = protocol_->currentIndex() == dev::kProtocolNewsFeed;
        // Filling the boxes would otherwise emit change signals in the middle of the apply being
        // prepared.
        const QSignalBlocker startBlock(startTag_);
        const QSignalBlocker endBlock(endTag_);
        // A protocol change replaces both tags: News Feed gets its preset pair and the others
        // start empty, so tags typed for the earlier protocol do not carry over.
        startTag_->setText(newsFeed ? QString::fromLatin1(kNewsFeedStartTag) : QString());
        endTag_->setText(newsFeed ? QString::fromLatin1(kNewsFeedEndTag) : QString());
    } else if (changed == consoleMode_) {
        const std::span<const uint8_t> r = c_.tool.image().record(Section::NetworkBoardConfig);
        const QSignalBlocker block(consoleAddress_);
        // The box is refilled with what the record holds for the new mode. Going from a name to
        // the static address puts the stored address in the box; as that differs from the name
        // consoleText() still gives, the address row writes it and clears the name. Choosing
        // disabled leaves the text as it is.
        if (consoleMode_->currentIndex() == kConsoleMachineName)
            consoleAddress_->setText(latin1(nic::operatorName(r)));
        else if (consoleMode_->currentIndex() == kConsoleStaticIp)
            consoleAddress_->setText(ipText(bytes::le32(r, nic::kOperatorIp)));
    }
}

// Works on one section at a time, since each group's states depend only on its own record and
// controls.
void InterfacesPage::updateStates(Section s)
{
    if (s == Section::DeviceConfig) {
        // Asks the record rather than the combo, because a stored protocol without an item shows
        // as "None" and the tags must follow the real number.
        const bool tags = dev::protocolHasTags(bytes::le16(c_.tool.image().record(s), dev::kProtocol));
        for (QWidget* w : {static_cast<QWidget*>(startTagLabel_), static_cast<QWidget*>(startTag_),
                           static_cast<QWidget*>(endTagLabel_), static_cast<QWidget*>(endTag_)})
            w->setVisible(tags);
    } else if (s == Section::NetworkBoardConfig) {
        const int mode = consoleMode_->currentIndex();
        // With the console disabled the label follows the record, matching the text consoleText()
        // puts in the box: a stored name gets the machine name label, otherwise the static address
        // one.
        const bool named = mode == kConsoleMachineName ||
                           (mode == kConsoleDisabled && !nic::operatorName(c_.tool.image().record(s)).empty());
        consoleLabel_->setText(QString::fromLatin1(named ? kMachineNameLabel : kStaticIpLabel));
        consoleAddress_->setEnabled(mode != kConsoleDisabled);
        consolePort_->setEnabled(mode != kConsoleDisabled);
    }
    // Ends the span opened by interlocks(). If the flag stayed set, a later refresh could leave
    // "Machine Name" showing for a record that has alerts on but no name.
    applying_ = false;
}

}  // namespace tempesta::ui
