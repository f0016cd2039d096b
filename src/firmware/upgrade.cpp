/*
 * Carries out a guided firmware upgrade of a unit: it works out which package components are newer
 * than what the unit runs, tests the links, programs the chosen images and reports the outcome.
 * StartUpgrade connects, gathers the unit's versions and reads the package;
 * CheckConnectionsAndSelect takes that result, tests the links its plan calls for and fills in the
 * selection. RunUpgrade then works from the plan and package in its request, checking the selected
 * images before it sends any. The steps share the board info record of the configuration image,
 * where a version of zero means not known, and the UpgradePlan, whose entry index and version per
 * component say what is chosen.
 */
#include "firmware/upgrade.h"

#include "common/bytes.h"
#include "common/logging.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "common/wait.h"
#include "config/main_config.h"
#include "firmware/boot_loader.h"
#include "firmware/boot_protocol.h"
#include "firmware/flash_map.h"
#include "firmware/single_file.h"
#include "link/identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace tempesta::firmware {

namespace {

namespace bi = config::board_info;
namespace cmd = link::cmd;
using Buttons = link::OperatorHost::Buttons;
using Icon = link::OperatorHost::Icon;

// InfoOf indexes this table by the enum value, so the rows must stay in the order of Component.
// The tag is what ties a package entry to its row. The board's address is 0 because it is
// programmed over FTP, not through ProgramImage.
constexpr std::array<ComponentInfo, kComponents> kInfo{{
    {Component::NetworkBoard, "Tmps", "    Linkbay Firmware Version ", "Linkbay Firmware", 0,
     "!!! Linkbay Firmware Upgrade Failed !!!", "board"},
    {Component::BootLoader, "FLdr", "    Boot Loader Version ", "Tempesta Boot Loader Firmware",
     flash::kBootLoaderImage, "!!! Boot Loader Firmware Upgrade Failed !!!", "boot"},
    {Component::Dsp, "DSPe", "    DSP Firmware Version ", "Tempesta DSP Firmware", flash::kDspImage,
     "!!! Tempesta DSP Firmware Upgrade Failed !!!", "dsp"},
    {Component::Application, "Aur+", "    Application Firmware Version ", "Tempesta Application Firmware",
     flash::kApplicationImage, "!!! Tempesta Application Firmware Upgrade Failed !!!", "app"},
    {Component::LocationTable, "fIpS", "    FIPS Codes Table Version ", "Tempesta FIPS Table",
     flash::kLocationTableImage, "!!! Tempesta FIPS Table Upgrade Failed !!!", "fips"},
}};

constexpr int kOpenTcpMs = 30000;
constexpr int kQueryMs = 2000;
constexpr int kFtpLoginMs = 10000;
constexpr int kReconnectMs = 10000;
constexpr int kRestartConnectMs = 20000;
constexpr int kBootResetMs = 1000;
constexpr int kResetMs = 500;
constexpr int kLegacyResetMs = 100;
// Counts tries in readBack, with one pause of pacing.secondMs after each failed try. A try may
// itself wait up to kReconnectMs for the connection, so the whole wait can be much longer than 30
// seconds.
constexpr int kAfterRestartSeconds = 30;
constexpr char kWaitConnecting[] = "... Wait a Moment ...\nConnecting to IP ";

// The first number comes from bits 16 to 23 and the second from the low byte, so 0x00030001
// becomes VersionText(3, 1).
QString VersionTextOf(uint32_t value) { return VersionText(uint8_t(value >> 16), uint8_t(value & 0xFFFF)); }

// Compares as many characters as the entry's tag holds, so `tag` must be at least that long.
bool HasTag(const FileEntry& e, const char* tag) { return std::equal(e.tag.begin(), e.tag.end(), tag); }

// Matching is exact, case included. An entry with an unknown tag gives nothing, and
// SelectComponents passes over it.
std::optional<Component> ComponentOfTag(const FileEntry& e)
{
    for (const ComponentInfo& i : kInfo)
        if (HasTag(e, i.tag))
            return i.component;
    return std::nullopt;
}

// The single-file types share the flash areas with the components.
const FirmwareTypeInfo& AreaOf(Component c)
{
    // The board has no flash area of its own to check against; prepareOne returns for it before it
    // asks for one.
    switch (c) {
    case Component::BootLoader:
        return TypeInfo(FirmwareType::BootLoader);
    case Component::Dsp:
        return TypeInfo(FirmwareType::Dsp);
    case Component::Application:
        return TypeInfo(FirmwareType::Application);
    case Component::LocationTable:
        return TypeInfo(FirmwareType::LocationTable);
    case Component::NetworkBoard:
        break;
    }
    return TypeInfo(FirmwareType::NetworkBoard);
}

// A stored version of 0 stands for "not selected yet", which is how a repeated tag is noticed.
// With DSP entries 0x00020001 and then 0x00020003 both chosen, the count stays 1 and the second
// entry's index and version are kept.
void Select(UpgradePlan& plan, Component c, int index, uint32_t version)
{
    const auto k = size_t(c);
    plan.index[k] = index;
    // A second entry of the same tag replaces the first without counting twice.
    if (plan.version[k] == 0)
        ++plan.selected;
    plan.version[k] = version;
}

}  // namespace

// There is no range check: `c` must be one of the table's components.
const ComponentInfo& InfoOf(Component c) { return kInfo[size_t(c)]; }

// Each version is a little-endian 32-bit value at a fixed offset of the board info record.
// StartUpgrade zeroes that record before connecting, so a version nobody reported reads as 0 and
// any real package version counts as newer.
UnitVersions UnitVersions::of(std::span<const uint8_t> b)
{
    UnitVersions v;
    v.bootLoader = bytes::le32(b, bi::kBootLoaderVersion);
    v.dsp = bytes::le32(b, bi::kDspVersion);
    v.application = bytes::le32(b, bi::kApplicationVersion);
    v.locationTable = bytes::le32(b, bi::kLocationTableVersion);
    v.networkBoard = bytes::le32(b, bi::kNetworkBoardVersion);
    return v;
}

uint32_t UnitVersions::of(Component c) const
{
    switch (c) {
    case Component::NetworkBoard:
        return networkBoard;
    case Component::BootLoader:
        return bootLoader;
    case Component::Dsp:
        return dsp;
    case Component::Application:
        return application;
    case Component::LocationTable:
        return locationTable;
    }
    return 0;
}

// Rebuilds the selection from nothing, so it can be called again on the same plan. With `compare`
// false the board's entry alone can be chosen. The result is the number of selected components,
// not of entries.
int SelectComponents(UpgradePlan& plan, const Package& package, const UnitVersions& unit, bool compare,
                     bool includeBoard)
{
    plan.selected = 0;
    plan.filesDone = 0;
    plan.version.fill(0);
    plan.index.fill(-1);
    // Entries past the first kEntriesLooked are ignored, even when their tag is known.
    const int looked = std::min<int>(upgrade::kEntriesLooked, int(package.files.size()));
    for (int i = 0; i < looked; ++i) {
        const FileEntry& e = package.files[size_t(i)];
        const auto c = ComponentOfTag(e);
        if (!c)
            continue;
        const uint32_t v = e.versionValue();
        // Without `includeBoard` the entry's upper half must be at least 1 and its version at most
        // 131072 (0x20000) above the board's. A board at 0x00010003 is thus offered up to
        // 0x00030003 but not 0x00030004. The sum is done in 64 bits so that a large board version
        // cannot wrap round and lower the limit.
        if (*c == Component::NetworkBoard) {
            if (includeBoard)
                plan.index[size_t(*c)] = i;
            // A board entry too far ahead of the board is not offered unless
            // the board can be reached over Ethernet.
            const bool considered =
                includeBoard || ((v >> 16) >= 1 && uint64_t(v) <= uint64_t(unit.networkBoard) + 131072);
            // applicationAlways drops the "newer than the unit" test for the board as well as for
            // the application, but not the range test above.
            if (considered && (plan.applicationAlways || v > unit.networkBoard))
                Select(plan, *c, i, v);
            continue;
        }
        if (!compare)
            continue;
        // The index is recorded even when the entry is not newer: AdvancedEnabled goes by it, so
        // the operator can still pick that component by hand.
        plan.index[size_t(*c)] = i;
        const bool always = *c == Component::Application && plan.applicationAlways;
        if (always || v > unit.of(*c))
            Select(plan, *c, i, v);
    }
    return plan.selected;
}

// Lists the chosen components in kListOrder, not in package order, each followed by an empty line.
// With nothing selected the heading is dropped and the up-to-date text stands alone.
QString ListSelection(const UpgradePlan& plan, const Package&, const QString& heading)
{
    if (plan.selected == 0)
        return QString::fromLatin1(upgrade::kUpToDateText);
    QString text = heading;
    for (const Component c : kListOrder)
        if (plan.isSelected(c))
            text += QString::fromLatin1(InfoOf(c).listLabel) + VersionTextOf(plan.version[size_t(c)]) +
                    QStringLiteral("\r\n\r\n");
    return text;
}

bool AdvancedEnabled(const UpgradePlan& plan, Component c) { return plan.indexOf(c) >= 0; }

// Replaces the automatic choice with the operator's ticks, without comparing versions, so an older
// or equal image can be chosen here. The indexes are left alone, so a component unticked now can
// be ticked again later. A tick with no usable package entry counts as unticked.
void AcceptAdvanced(UpgradePlan& plan, const Package& package, const std::array<bool, kComponents>& checked)
{
    plan.selected = 0;
    for (int k = 0; k < kComponents; ++k) {
        const int index = plan.index[size_t(k)];
        if (checked[size_t(k)] && index >= 0 && index < int(package.files.size())) {
            plan.version[size_t(k)] = package.files[size_t(index)].versionValue();
            ++plan.selected;
        } else {
            plan.version[size_t(k)] = 0;
        }
    }
}

// When both the boot loader and the board are recent enough, everything goes over Ethernet.
// Otherwise the mainboard needs the serial port, and Ethernet is kept just for the board. For
// example, an old boot loader on a serial link with a board present gives useSerial and
// ethernetAllowed both true.
LinkDecision DecideLinks(uint32_t bootLoaderVersion, uint32_t boardVersion, bool linkIsEthernet, bool boardPresent)
{
    LinkDecision d;
    if (bootLoaderVersion >= upgrade::kEthernetBootLoaderFrom && boardVersion >= upgrade::kEthernetBoardFrom) {
        d.ethernetAllowed = true;
        d.useSerial = false;
    } else {
        d.useSerial = true;
        d.ethernetAllowed = linkIsEthernet || boardPresent;
    }
    return d;
}

// Looks at no more than the first two messages of the package; an empty result lets the caller
// fall back on its built-in text.
QString PackageText(const Package& package, uint32_t kind)
{
    for (size_t i = 0; i < std::min<size_t>(2, package.messages.size()); ++i)
        if (package.messages[i].kind == kind)
            return QString::fromLatin1(package.messages[i].text);
    return {};
}

// The order matters: the old link is dropped and the old board info cleared before connecting, so
// that the versions read afterwards belong to this unit. Both package refusals close the link
// again, while success leaves it open.
UpgradeStart StartUpgrade(link::DeviceLink& link, config::ConfigImage& image, const PackageLocation& location,
                          bool confirm)
{
    link::OperatorHost& host = link.host();
    UpgradeStart s;
    s.location = location;
    auto refuse = [&](const char* text, const char* title = "") {
        s.message = QString::fromLatin1(text);
        s.messageTitle = QString::fromLatin1(title);
        return s;
    };
    // A cancelled question returns without a message, so the caller has nothing to show, unlike
    // the refusals below.
    if (confirm && host.message(QString::fromLatin1(upgrade::kConfirmTitle), QString::fromLatin1(upgrade::kConfirmText),
                                Buttons::OkCancel, Icon::Question) != link::OperatorHost::Answer::Ok)
        return s;
    if (link.kind() == link::LinkKind::Modem)
        return refuse(upgrade::kNoModemText);

    link.click_disconnect();
    // This is a view into the image, not a copy: what is written through it below is what
    // UnitVersions::of and later CheckConnectionsAndSelect read.
    const std::span<uint8_t> board = image.record(config::Section::BoardInfo);
    std::fill(board.begin(), board.end(), uint8_t(0));
    // A unit that answers only its boot loader's ping counts as reachable.
    link.setBootLoaderLink(true);
    link.ConnectClick();
    bool connected = link.connected();
    const bool ethernet = link.kind() == link::LinkKind::Tcp;
    // Over TCP a failed connect gets a second try with its own limit of 30 seconds; the boot
    // loader flag is still set, so it covers this try too.
    if (!connected && ethernet)
        connected = link.OpenTcp(link.settings().ipText, link.settings().tcpPort, kOpenTcpMs);
    // Cleared before the first return that follows, so a refused start does not leave the link in
    // this mode.
    link.setBootLoaderLink(false);
    if (!connected)
        return refuse(upgrade::kCannotConnectText);

    // Over Ethernet the board and the boot loader are asked directly for a version that is still
    // zero. A missing, short or out-of-range answer is not an error: the version stays zero and
    // DecideLinks then treats it as too old.
    if (ethernet) {
        if (bytes::le32(board, bi::kNetworkBoardVersion) == 0) {
            const auto r = link.Exchange(link::BuildPacket(cmd::kNetQueryVersion, {}, 0, 0), 0, kQueryMs, 1);
            if (r.size() >= 4) {
                // The second and fourth elements of the reply carry the version: 2 and 1 make
                // 0x00020001.
                const uint32_t v = uint32_t(r[1]) << 16 | r[3];
                if (v >= upgrade::kMinBoardVersion && v <= upgrade::kMaxBoardVersion) {
                    bytes::setLe32(board, bi::kNetworkBoardVersion, v);
                    // A board that answered is also recorded as fitted, since boardPresent below
                    // is taken from this field.
                    board[bi::kExpansionBoard] = bi::kNetworkBoard;
                }
            }
        }
        if (bytes::le32(board, bi::kBootLoaderVersion) == 0) {
            const auto r =
                link.Exchange(link::BuildPacket(cmd::kBootRead, VersionQueryPayload(), 0, 0), 0, kQueryMs, 1);
            const auto v = ParseBootVersion(r);
            if (v && *v >= boot::kLowestVersion && *v <= boot::kHighestVersion)
                bytes::setLe32(board, bi::kBootLoaderVersion, *v);
        }
    }
    // Taken after the queries above, so that it includes what they filled in.
    s.unit = UnitVersions::of(board);
    const uint8_t expansion = board[bi::kExpansionBoard];
    const bool boardPresent = expansion == bi::kNetworkBoard || expansion == bi::kNetworkBoardNoModem;
    LinkDecision d = DecideLinks(s.unit.bootLoader, s.unit.networkBoard, ethernet, boardPresent);
    // A unit an earlier run left in its boot loader reports no board version,
    // but a boot loader of 3.00 or later answering over Ethernet is itself
    // the proof that Ethernet reaches the mainboard: it is upgraded again the
    // way it was left, not forced onto a serial cable.
    if (ethernet && s.unit.application == 0 && s.unit.networkBoard == 0 &&
        s.unit.bootLoader >= upgrade::kEthernetBootLoaderFrom) {
        d.useSerial = false;
        d.ethernetAllowed = true;
    }
    s.plan.useSerial = d.useSerial;
    s.plan.ethernetAllowed = d.ethernetAllowed;
    s.plan.applicationAlways = location.applicationAlways;

    if (!location.found()) {
        link.click_disconnect();
        return refuse(upgrade::kNoPackageText, upgrade::kNoPackageTitle);
    }
    s.package = ReadPackage(location.path);
    if (!s.package.valid()) {
        qCWarning(lcFirmware) << "upgrade package refused:" << s.package.failedRule;
        link.click_disconnect();
        return refuse(upgrade::kCorruptPackageText, upgrade::kCorruptPackageTitle);
    }
    s.notice = PackageText(s.package, package::kNoticeKind);
    if (s.notice.isEmpty())
        s.notice = QString::fromLatin1(upgrade::kBuiltInNotice);
    s.ok = true;
    return s;
}

// Tests the links the plan calls for, serial first and then Ethernet, and fills the selection only
// when they all work. A refusal leaves the plan's selection as it was. The versions compared are
// those StartUpgrade left in the image.
ConnectionCheck CheckConnectionsAndSelect(link::DeviceLink& link, config::ConfigImage& image, link::FtpClient& ftp,
                                          const BoardFtpSettings& account, UpgradeStart& start, const QString& ipText,
                                          quint16 tcpPort)
{
    link::OperatorHost& host = link.host();
    ConnectionCheck c;
    UpgradePlan& plan = start.plan;
    auto refuse = [&](const char* text) {
        c.message = QString::fromLatin1(text);
        return c;
    };
    if (plan.useSerial) {
        if (link.kind() != link::LinkKind::Serial || link.comNumber() < 1)
            return refuse(upgrade::kNoComPortText);
        // This is a test only: the port is closed again whatever the result, which is why the
        // result is kept before the disconnect.
        const bool ok = link.ConnectSerialAutoBaud(true);
        link.click_disconnect();
        if (!ok)
            return refuse(upgrade::kCannotConnectComText);
    }
    if (plan.ethernetAllowed) {
        const uint32_t address = text::ipv4FromText(ipText.trimmed().toStdString());
        if (address == 0 || address == 0xFFFFFFFF)
            return refuse(upgrade::kNoIpText);
        bool reached = false;
        // The direct connection is tried only when the mainboard itself is to be programmed over
        // Ethernet. An open socket is not enough: the unit must also answer the probe, and the
        // boot loader flag is set for both steps.
        if (!plan.useSerial) {
            link::ConnectionSettings s = link.settings();
            s.ipText = ipText.trimmed();
            s.tcpPort = tcpPort;
            link.setSettings(s);
            link.ApplyDeviceText(QString::fromLatin1(link::kEthernetDeviceText));
            link.setBootLoaderLink(true);
            reached = link.OpenTcp(s.ipText, tcpPort, kOpenTcpMs) && link.Probe();
            link.setBootLoaderLink(false);
            link.click_disconnect();
        }
        // With a serial plan, Ethernet serves the board alone, so its FTP login is the test that
        // counts. In an Ethernet plan the login is the second chance when the unit did not answer
        // directly.
        if (plan.useSerial || !reached) {
            // The pages are disabled while the login is under way and enabled again before the
            // result is looked at, so a refusal does not leave them locked.
            host.setPagesEnabled(false);
            host.showWait(QString::fromLatin1(kWaitConnecting) + ipText.trimmed(), false);
            ftp.setPort(account.port);
            reached = ftp.OpenFtp(address, account.user, account.password, kFtpLoginMs);
            host.hideWait();
            host.setPagesEnabled(true);
        }
        ftp.CloseFtp(10);
        if (!reached)
            return refuse(upgrade::kCannotConnectIpText);
    }
    SelectComponents(plan, start.package, UnitVersions::of(image.record(config::Section::BoardInfo)), true,
                     plan.ethernetAllowed);
    c.memo = ListSelection(plan, start.package, QString::fromLatin1(upgrade::kNeedUpdateHeading));
    c.ok = true;
    return c;
}

namespace {

// One guided run, a method a stage. The memo, the bars and the report are the
// run's; the unit is let go on every path (release), the report is written
// only for a run that came to its end.
class UpgradeRun {
public:
    // The bar gets one step for each selected component plus two, for entering and leaving the
    // boot loader: three components make a maximum of 5. totalMax_ is computed from plan_, so
    // plan_ must stay declared before it. The request and the sinks are held by reference and must
    // outlive the run.
    UpgradeRun(link::DeviceLink& link, config::ConfigImage& image, link::FtpClient& ftp, const UpgradeRequest& request,
               const UpgradeSinks& sinks)
        : link_(link), host_(link.host()), image_(image), ftp_(ftp), request_(request), sinks_(sinks),
          package_(request.package), plan_(request.plan), totalMax_(plan_.selected + 2)
    {
    }
    UpgradeRun(const UpgradeRun&) = delete;
    UpgradeRun& operator=(const UpgradeRun&) = delete;

    UpgradeReport run();

private:
    // `path` is the extracted file still to be deleted, empty when there is none; `entry` points
    // into the request's package.
    struct Prepared {
        QString path;
        const FileEntry* entry = nullptr;
    };

    void insert(const QString& line);
    void totalStep();
    void label(const QString& text);
    void stepBar(int maximum, int position);

    void begin();
    bool prepare();
    bool prepareOne(Component c);
    void corrupt(Component c);
    void aimLink();
    void programAll();
    bool programBoard();
    bool enterBootLoader();
    bool programBootLoader();
    bool programOne(Component c);
    void leaveBootLoader();
    void waitForRestart();
    void release();
    void account();
    void readBack();
    void finish();

    link::DeviceLink& link_;
    link::OperatorHost& host_;
    config::ConfigImage& image_;
    link::FtpClient& ftp_;
    const UpgradeRequest& request_;
    const UpgradeSinks& sinks_;
    const Package& package_;
    UpgradeReport report_;
    // The run's own copy: its `selected` is counted down as components are finished, while
    // request_.plan keeps the original choice for account().
    UpgradePlan plan_;
    int totalMax_;
    int totalPos_ = 0;
    // Every selected image is taken out and checked before the unit is touched.
    std::array<Prepared, kComponents> prepared_{};
    bool tcp_ = false;
    BootTarget target_;
    // True from the attempt to enter the boot loader until the reset frames have been sent. If the
    // run stops in between, the report warns the operator and the read-back is skipped.
    bool enteredBootLoader_ = false;
    // The versions before anything is programmed.
    UnitVersions before_;
    const QString dashes_ = QString(80, QLatin1Char('-'));
};

// Runs the stages in order. A refused image still passes through release, account and finish, so
// the operator gets a full report although nothing was programmed.
UpgradeReport UpgradeRun::run()
{
    // Declared first so that it is destroyed last: the suspension is still held while the two
    // guards below do their work.
    std::optional<link::DeviceLink::CaptureSuspension> capture;
    host_.setPagesEnabled(false);
    ScopeExit pagesBack([this] { host_.setPagesEnabled(true); });
    // A run an exception ends still lets the unit go; its report is not
    // written, the caller says what went wrong.
    ScopeExit letGo([this] {
        // This can run while another exception is unwinding, when a second one escaping would end
        // the program.
        try {
            release();
        } catch (...) {
            qCWarning(lcFirmware) << "upgrade clean-up failed";
        }
    });
    begin();
    const bool refused = !prepare();
    aimLink();
    capture.emplace(link_.SuspendCapture());
    before_ = UnitVersions::of(image_.record(config::Section::BoardInfo));
    // prepare() leaves the selected count as it was when it refuses, so the count alone would not
    // stop the programming.
    if (plan_.selected != 0 && !refused)
        programAll();

    // Let go before the report: the read-back connects afresh.
    letGo.dismiss();
    // With the guard dismissed the clean-up does not run twice, and an exception from this call
    // reaches the caller instead of only being logged.
    release();
    // Must come before readBack, which goes by the filesDone set here.
    account();
    readBack();
    finish();
    return report_;
}

// One line goes to the report, the log and, when one is set, the caller's sink, so the three show
// the same text.
void UpgradeRun::insert(const QString& line)
{
    report_.lines << line;
    qCInfo(lcFirmware).noquote() << "upgrade:" << line;
    if (sinks_.insertLine)
        sinks_.insertLine(line);
}

void UpgradeRun::totalStep()
{
    totalPos_ = std::min(totalPos_ + 1, totalMax_);
    if (sinks_.totalBar)
        sinks_.totalBar(totalMax_, totalPos_);
}

void UpgradeRun::label(const QString& text)
{
    if (sinks_.stepLabel)
        sinks_.stepLabel(text);
}

void UpgradeRun::stepBar(int maximum, int position)
{
    if (sinks_.stepBar)
        sinks_.stepBar(maximum, position);
}

void UpgradeRun::begin()
{
    label(QStringLiteral("File Progress"));
    stepBar(100, 0);
    if (sinks_.totalBar)
        sinks_.totalBar(totalMax_, 0);
    insert(dashes_);
    insert(QString::fromLatin1(upgrade::kProgrammingHeading));
}

// False when a selected component failed its checks: then nothing is sent.
bool UpgradeRun::prepare()
{
    // Having nothing selected is not a refusal; run() skips the programming by the count.
    if (plan_.selected <= 0)
        return true;
    QDir().mkpath(request_.tempFolder);
    // Stops at the first bad image. Files extracted before it are still listed in prepared_, and
    // release() deletes them.
    for (const Component c : kListOrder)
        if (plan_.isSelected(c) && !prepareOne(c)) {
            corrupt(c);
            return false;
        }
    return true;
}

// Extracts one image and checks it against its flash area while the unit is still untouched. A
// missing or out-of-range index fails in the same way as a bad image.
bool UpgradeRun::prepareOne(Component c)
{
    const int index = plan_.indexOf(c);
    if (index < 0 || index >= int(package_.files.size()))
        return false;
    const FileEntry& e = package_.files[size_t(index)];
    prepared_[size_t(c)].entry = &e;
    if (c == Component::NetworkBoard) {
        // Its forms are extracted when it is programmed; here the entry must
        // be usable at all.
        return e.dataSize > board::kMaxRejectedBytes && e.safeName();
    }
    const FirmwareTypeInfo& area = AreaOf(c);
    QString failure;
    // An entry for another unit type is not extracted at all: its size stays 0 and `failure` stays
    // empty in the log line below.
    const uint32_t size =
        e.unitType == upgrade::kUnitType ? ExtractEntry(request_.location.path, e, request_.tempFolder, &failure) : 0;
    const QString path = ExtractedPath(e, request_.tempFolder);
    // Recorded before the checks, so that release() also deletes a file that is then refused.
    if (size > 0)
        prepared_[size_t(c)].path = path;
    const qint64 onDisk = QFileInfo(path).size();
    // The file on disk must have exactly the size the extraction reported, which catches one that
    // was written only in part. An empty text from CheckImage means the image passed.
    if (size < upgrade::kMinImageBytes || size > upgrade::kMaxImageBytes ||
        !CheckImage(area.address, path, area.regionEnd).isEmpty() || onDisk != qint64(size)) {
        qCWarning(lcFirmware) << InfoOf(c).runLabel << "refused before the run:" << size << failure;
        return false;
    }
    return true;
}

void UpgradeRun::corrupt(Component c)
{
    const QString run = QString::fromLatin1(InfoOf(c).runLabel);
    insert(QStringLiteral("... ") + run + QStringLiteral(" File is Corrupt, Cannot Upgrade ") + run +
           QStringLiteral(" ..."));
    ++report_.errors;
    report_.refusedBeforeStart = true;
}

// A serial plan leaves the target and the link settings as they are. For Ethernet the target and
// the link are given the same address and port, since EnterBootLoader and ProgramImage receive
// both.
void UpgradeRun::aimLink()
{
    tcp_ = !plan_.useSerial;
    if (!tcp_)
        return;
    target_.tcpAddress = request_.address;
    target_.tcpPort = request_.port;
    link::ConnectionSettings s = link_.settings();
    s.ipText = QString::fromStdString(text::ipv4ToText(request_.address));
    s.tcpPort = request_.port;
    link_.setSettings(s);
    if (link_.kind() != link::LinkKind::Tcp)
        link_.ApplyDeviceText(QString::fromLatin1(link::kEthernetDeviceText));
}

// The components in their fixed order; a failure ends the run.
void UpgradeRun::programAll()
{
    link_.stopIdleTimer();
    if (plan_.isSelected(Component::NetworkBoard) && !programBoard())
        return;
    ftp_.CloseFtp(10);
    // programBoard has counted itself off, so a run with only the board ends here and never enters
    // the boot loader.
    if (plan_.selected <= 0)
        return;
    if (!enterBootLoader())
        return;
    if (plan_.isSelected(Component::BootLoader) && !programBootLoader())
        return;
    for (const Component c : {Component::Dsp, Component::Application, Component::LocationTable})
        if (plan_.isSelected(c) && !programOne(c))
            return;
    // Reached only when everything before it succeeded. After a failure no reset is sent,
    // enteredBootLoader_ stays set and account() reports that the unit may still be in its boot
    // loader.
    leaveBootLoader();
}

bool UpgradeRun::programBoard()
{
    const int index = plan_.indexOf(Component::NetworkBoard);
    BoardRunSink boardSink{[this](const QString& line) { insert(line); }, [this](const QString& text) { label(text); },
                           [this](int maximum, int position) { stepBar(maximum, position); }};
    // The entry can be dereferenced because prepareOne has set it for each selected component by
    // the time programming starts.
    const int status = ProgramNetworkBoardRun(
        ftp_, request_.account, request_.location.path, *prepared_[size_t(Component::NetworkBoard)].entry, index,
        before_.networkBoard, request_.tempFolder, request_.address, boardSink, request_.pacing);
    if (status != kBoardProgrammed) {
        insert(QString::fromLatin1(InfoOf(Component::NetworkBoard).failureLine));
        ++report_.errors;
        return false;
    }
    totalStep();
    --plan_.selected;
    ++plan_.filesDone;
    report_.programmed.push_back(Component::NetworkBoard);
    // Goes by the version the board had before this run, not by the one just programmed. A serial
    // run does not wait, as it does not need the board to reach the mainboard.
    if (tcp_ && before_.networkBoard < upgrade::kNoRestartWaitFrom)
        waitForRestart();
    return true;
}

bool UpgradeRun::enterBootLoader()
{
    const bool entered = EnterBootLoader(link_, image_, target_);
    // Counted as entered even when the line failed: the hand-over may have
    // happened before it did.
    enteredBootLoader_ = true;
    if (!entered) {
        insert(QString::fromLatin1(upgrade::kCannotEnterBootLoader));
        ++report_.errors;
        return false;
    }
    totalStep();
    return true;
}

// Compares the selected version with the board info as it stands once the boot loader has been
// entered, not with before_. If the unit has 0x00030001 and the package the same, the component is
// skipped, even when the operator ticked it by hand.
bool UpgradeRun::programBootLoader()
{
    const uint32_t unitBoot = bytes::le32(image_.record(config::Section::BoardInfo), bi::kBootLoaderVersion);
    if (unitBoot < plan_.version[size_t(Component::BootLoader)])
        return programOne(Component::BootLoader);
    insert(QStringLiteral("Tempesta Boot Loader Firmware Version ") + VersionTextOf(unitBoot) +
           QStringLiteral(" is current, skipping Boot Loader upgrade"));
    // Counted off and given its step on the bar, but filesDone is left alone: a skipped component
    // must not make the run report a completed upgrade.
    --plan_.selected;
    report_.skipped.push_back(Component::BootLoader);
    totalStep();
    return true;
}

bool UpgradeRun::programOne(Component c)
{
    const ComponentInfo& info = InfoOf(c);
    Prepared& p = prepared_[size_t(c)];
    const QString text = QStringLiteral("Programming ") + QString::fromLatin1(info.runLabel) +
                         QStringLiteral(" Version ") + p.entry->versionText();
    label(text);
    insert(QStringLiteral("... ") + text);
    ProgressSink progress;
    progress.set = [this](int maximum, int position) { stepBar(maximum, position); };
    // The progress callback drives the step bar only; the total bar moves once, after the whole
    // image is in.
    const ProgramImageResult r = ProgramImage(link_, info.address, p.path, target_, progress);
    // The extracted file goes at once, whether or not the programming worked, and the cleared path
    // keeps release() from trying to delete it again.
    QFile::remove(p.path);
    p.path.clear();
    if (!r.ok) {
        ++report_.errors;
        insert(QString::fromLatin1(info.failureLine));
        return false;
    }
    --plan_.selected;
    ++plan_.filesDone;
    report_.programmed.push_back(c);
    totalStep();
    return true;
}

// Leave the boot loader and restart the application.
void UpgradeRun::leaveBootLoader()
{
    if (tcp_) {
        // The connection may have dropped since the last image, so it is opened again if needed
        // before the resets are sent.
        if (!(link_.tcp().isOpen() && link_.tcpPortState() > 0))
            link_.ConnectTcpAddress(request_.address, request_.port, kReconnectMs);
        link_.Exchange(link::BuildPacket(cmd::kBootControl, ResetPayload(), 0, 0), 1, kBootResetMs, 1);
        link_.Exchange(link::BuildPacket(cmd::kReset, {}, 0, 0), 0, kResetMs, 0);
    } else {
        if (!link_.portOpen())
            link_.ConnectSerialAutoBaud(false);
        // The legacy frame needs packet form switched off for its exchange. It is switched back on
        // straight away, because the reset after it, and later traffic, use packets.
        link_.setPacketForm(false);
        link_.Exchange(link::BuildLegacyFrame(cmd::kReset, {}), 1, kLegacyResetMs, 0);
        link_.setPacketForm(true);
        link_.Exchange(link::BuildPacket(cmd::kReset, {}, 0, 0), 0, kResetMs, 0);
    }
    // Cleared once the resets are sent, whatever came back; account() and readBack() act on it.
    enteredBootLoader_ = false;
    totalStep();
}

// Resets the unit after a board upgrade and waits for it to return. The bar doubles as the time
// limit: each pause moves it one step, and the wait ends when the bar is full or the unit answers.
// Neither outcome counts as an error here; a unit that did not return shows up when
// enterBootLoader fails.
void UpgradeRun::waitForRestart()
{
    int pos = 1;
    stepBar(upgrade::kRestartBarMax, pos);
    label(QString::fromLatin1(upgrade::kWaitingForReboot));
    link_.ConnectTcpAddress(request_.address, request_.port, kRestartConnectMs);
    stepBar(upgrade::kRestartBarMax, ++pos);
    link_.Exchange(link::BuildPacket(cmd::kReset, {}, 0, 0), 1, kResetMs, 0);
    link_.CloseTcp(link::limits::kTcpCloseMs);
    stepBar(upgrade::kRestartBarMax, ++pos);
    while (pos < upgrade::kRestartBarMax) {
        pumpFor(uint32_t(request_.pacing.secondMs));
        stepBar(upgrade::kRestartBarMax, ++pos);
        // No connection is tried during the first steps. After that each step tries one, with the
        // boot loader flag set so that a unit answering only from its boot loader counts as back.
        if (pos > upgrade::kRestartProbeAfter) {
            link_.setBootLoaderLink(true);
            const bool back = link_.ConnectTcpAddress(request_.address, request_.port, kReconnectMs) && link_.Probe();
            link_.setBootLoaderLink(false);
            if (back)
                break;
        }
    }
}

// The images taken out, the link and a package meant for one run go.
void UpgradeRun::release()
{
    // Paths are still set only for images that were extracted and never reached the end of
    // programOne.
    for (const Prepared& p : prepared_)
        if (!p.path.isEmpty())
            QFile::remove(p.path);
    link_.click_disconnect();
    link_.setBootLoaderLink(false);
    // A package under the one-time name is deleted however the run ended; a package under another
    // name is kept.
    if (request_.location.found() &&
        QFileInfo(request_.location.path).fileName() == QLatin1String(upgrade::kOnceFileName))
        QFile::remove(request_.location.path);
}

// Places each component the operator selected in just one of three lists. If the board succeeds
// and the DSP then fails, the DSP and a selected application both end up in notProgrammed.
void UpgradeRun::account()
{
    for (const Component c : kListOrder)
        if (request_.plan.isSelected(c) &&
            std::find(report_.programmed.begin(), report_.programmed.end(), c) == report_.programmed.end() &&
            std::find(report_.skipped.begin(), report_.skipped.end(), c) == report_.skipped.end())
            report_.notProgrammed.push_back(c);
    report_.filesDone = plan_.filesDone;
    report_.mayBeInBootLoader = enteredBootLoader_;
    if (enteredBootLoader_)
        report_.nextStep = QString::fromLatin1(kLeftInBootLoaderText);
}

// What the unit runs now, once it is back.
void UpgradeRun::readBack()
{
    // Nothing is read back when no file was programmed, when the unit may still be in its boot
    // loader, or on a serial run; report_.after then keeps its initial values.
    if (report_.filesDone <= 0 || enteredBootLoader_ || !tcp_)
        return;
    // Quietly: a unit still booting is not an error worth a box.
    for (int i = 0; i < kAfterRestartSeconds; ++i) {
        // Both the connection and the identity must succeed: a unit that accepts the connection
        // but cannot identify itself yet gets another try after the pause.
        if (link_.ConnectTcpAddress(request_.address, request_.port, kReconnectMs) &&
            link::ReadIdentity(link_, image_, false)) {
            report_.after = UnitVersions::of(image_.record(config::Section::BoardInfo));
            break;
        }
        pumpFor(uint32_t(request_.pacing.secondMs));
    }
    link_.click_disconnect();
    // The operator sees what the unit runs now, not only what was sent.
    if (report_.after.application != 0) {
        // Left out when the application version is zero, meaning that no identity was read or the
        // application did not report itself. The labels are trimmed because they carry the indent
        // of the selection list.
        QStringList now;
        for (const Component c : kListOrder)
            now << QString::fromLatin1(InfoOf(c).listLabel).trimmed() + QLatin1Char(' ') +
                       VersionTextOf(report_.after.of(c));
        insert(QStringLiteral("The Encoder/Decoder now reports: ") + now.join(QStringLiteral(", ")));
    }
}

// The closing text depends on filesDone alone, so a run that failed part way shows the completion
// text and then the line about errors.
void UpgradeRun::finish()
{
    insert(dashes_);
    if (report_.filesDone > 0) {
        const QString done = PackageText(package_, package::kCompletionKind);
        insert(done.isEmpty() ? QString::fromLatin1(upgrade::kBuiltInCompletion) : done);
    } else {
        insert(QString::fromLatin1(upgrade::kNothingUpgraded));
    }
    if (report_.errors > 0)
        insert(QString::fromLatin1(upgrade::kErrorsOccurred));
}

}  // namespace

// The run object lives only for this call, so the references it holds need to stay valid no longer
// than that.
UpgradeReport RunUpgrade(link::DeviceLink& link, config::ConfigImage& image, link::FtpClient& ftp,
                         const UpgradeRequest& request, const UpgradeSinks& sinks)
{
    return UpgradeRun(link, image, ftp, request, sinks).run();
}

}  // namespace tempesta::firmware
