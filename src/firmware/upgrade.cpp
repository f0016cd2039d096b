#include "firmware/upgrade.h"

#include "common/bytes.h"
#include "common/logging.h"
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

namespace tempesta::firmware {

namespace {

namespace bi = config::board_info;
namespace cmd = link::cmd;
using Buttons = link::OperatorHost::Buttons;
using Icon = link::OperatorHost::Icon;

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
constexpr int kAfterRestartSeconds = 30;
constexpr char kWaitConnecting[] = "... Wait a Moment ...\nConnecting to IP ";

QString VersionTextOf(uint32_t value) { return VersionText(uint8_t(value >> 16), uint8_t(value & 0xFFFF)); }

bool HasTag(const FileEntry& e, const char* tag) { return std::equal(e.tag.begin(), e.tag.end(), tag); }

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
    switch (c) {
    case Component::BootLoader: return TypeInfo(FirmwareType::BootLoader);
    case Component::Dsp: return TypeInfo(FirmwareType::Dsp);
    case Component::Application: return TypeInfo(FirmwareType::Application);
    case Component::LocationTable: return TypeInfo(FirmwareType::LocationTable);
    case Component::NetworkBoard: break;
    }
    return TypeInfo(FirmwareType::NetworkBoard);
}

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

const ComponentInfo& InfoOf(Component c) { return kInfo[size_t(c)]; }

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
    case Component::NetworkBoard: return networkBoard;
    case Component::BootLoader: return bootLoader;
    case Component::Dsp: return dsp;
    case Component::Application: return application;
    case Component::LocationTable: return locationTable;
    }
    return 0;
}

int SelectComponents(UpgradePlan& plan, const Package& package, const UnitVersions& unit, bool compare,
                     bool includeBoard)
{
    plan.selected = 0;
    plan.filesDone = 0;
    plan.version.fill(0);
    plan.index.fill(-1);
    const int looked = std::min<int>(upgrade::kEntriesLooked, int(package.files.size()));
    for (int i = 0; i < looked; ++i) {
        const FileEntry& e = package.files[size_t(i)];
        const auto c = ComponentOfTag(e);
        if (!c)
            continue;
        const uint32_t v = e.versionValue();
        if (*c == Component::NetworkBoard) {
            if (includeBoard)
                plan.index[size_t(*c)] = i;
            // A board entry too far ahead of the board is not offered unless
            // the board can be reached over Ethernet.
            const bool considered = includeBoard || ((v >> 16) >= 1 && uint64_t(v) <= uint64_t(unit.networkBoard) + 131072);
            if (considered && (plan.applicationAlways || v > unit.networkBoard))
                Select(plan, *c, i, v);
            continue;
        }
        if (!compare)
            continue;
        plan.index[size_t(*c)] = i;
        const bool always = *c == Component::Application && plan.applicationAlways;
        if (always || v > unit.of(*c))
            Select(plan, *c, i, v);
    }
    return plan.selected;
}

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

QString PackageText(const Package& package, uint32_t kind)
{
    for (size_t i = 0; i < std::min<size_t>(2, package.messages.size()); ++i)
        if (package.messages[i].kind == kind)
            return QString::fromLatin1(package.messages[i].text);
    return {};
}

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
    if (confirm && host.message(QString::fromLatin1(upgrade::kConfirmTitle), QString::fromLatin1(upgrade::kConfirmText),
                                Buttons::OkCancel, Icon::Question) != link::OperatorHost::Answer::Ok)
        return s;
    if (link.kind() == link::LinkKind::Modem)
        return refuse(upgrade::kNoModemText);

    link.click_disconnect();
    const std::span<uint8_t> board = image.record(config::Section::BoardInfo);
    std::fill(board.begin(), board.end(), uint8_t(0));
    // A unit that answers only its boot loader's ping counts as reachable.
    link.setBootLoaderLink(true);
    link.ConnectClick();
    bool connected = link.connected();
    const bool ethernet = link.kind() == link::LinkKind::Tcp;
    if (!connected && ethernet)
        connected = link.OpenTcp(link.settings().ipText, link.settings().tcpPort, kOpenTcpMs);
    link.setBootLoaderLink(false);
    if (!connected)
        return refuse(upgrade::kCannotConnectText);

    if (ethernet) {
        if (bytes::le32(board, bi::kNetworkBoardVersion) == 0) {
            const auto r = link.Exchange(link::BuildPacket(cmd::kNetQueryVersion, {}, 0, 0), 0, kQueryMs, 1);
            if (r.size() >= 4) {
                const uint32_t v = uint32_t(r[1]) << 16 | r[3];
                if (v >= upgrade::kMinBoardVersion && v <= upgrade::kMaxBoardVersion) {
                    bytes::setLe32(board, bi::kNetworkBoardVersion, v);
                    board[bi::kExpansionBoard] = bi::kNetworkBoard;
                }
            }
        }
        if (bytes::le32(board, bi::kBootLoaderVersion) == 0) {
            const auto r = link.Exchange(link::BuildPacket(cmd::kBootRead, VersionQueryPayload(), 0, 0), 0, kQueryMs, 1);
            const auto v = ParseBootVersion(r);
            if (v && *v >= boot::kLowestVersion && *v <= boot::kHighestVersion)
                bytes::setLe32(board, bi::kBootLoaderVersion, *v);
        }
    }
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
        if (plan.useSerial || !reached) {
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

UpgradeReport RunUpgrade(link::DeviceLink& link, config::ConfigImage& image, link::FtpClient& ftp,
                         const UpgradeRequest& request, const UpgradeSinks& sinks)
{
    link::OperatorHost& host = link.host();
    UpgradeReport report;
    UpgradePlan plan = request.plan;
    const Package& package = request.package;
    auto insert = [&](const QString& line) {
        report.lines << line;
        qCInfo(lcFirmware).noquote() << "upgrade:" << line;
        if (sinks.insertLine)
            sinks.insertLine(line);
    };
    int totalMax = plan.selected + 2, totalPos = 0;
    auto totalStep = [&] {
        totalPos = std::min(totalPos + 1, totalMax);
        if (sinks.totalBar)
            sinks.totalBar(totalMax, totalPos);
    };
    auto label = [&](const QString& t) {
        if (sinks.stepLabel)
            sinks.stepLabel(t);
    };
    auto stepBar = [&](int max, int pos) {
        if (sinks.stepBar)
            sinks.stepBar(max, pos);
    };
    const QString dashes(80, QLatin1Char('-'));

    host.setPagesEnabled(false);
    label(QStringLiteral("File Progress"));
    stepBar(100, 0);
    if (sinks.totalBar)
        sinks.totalBar(totalMax, 0);
    insert(dashes);
    insert(QString::fromLatin1(upgrade::kProgrammingHeading));

    // Every selected image is taken out and checked before the unit is touched.
    struct Prepared {
        QString path;
        const FileEntry* entry = nullptr;
    };
    std::array<Prepared, kComponents> prepared{};
    auto removePrepared = [&] {
        for (const Prepared& p : prepared)
            if (!p.path.isEmpty())
                QFile::remove(p.path);
    };
    auto corrupt = [&](Component c) {
        const QString run = QString::fromLatin1(InfoOf(c).runLabel);
        insert(QStringLiteral("... ") + run + QStringLiteral(" File is Corrupt, Cannot Upgrade ") + run +
               QStringLiteral(" ..."));
        ++report.errors;
        report.refusedBeforeStart = true;
    };
    bool refused = false;
    if (plan.selected > 0) {
        QDir().mkpath(request.tempFolder);
        for (const Component c : kListOrder) {
            if (!plan.isSelected(c) || refused)
                continue;
            const int index = plan.indexOf(c);
            if (index < 0 || index >= int(package.files.size())) {
                corrupt(c);
                refused = true;
                continue;
            }
            const FileEntry& e = package.files[size_t(index)];
            prepared[size_t(c)].entry = &e;
            if (c == Component::NetworkBoard) {
                // Its forms are extracted when it is programmed; here the
                // entry must be usable at all.
                if (e.dataSize <= board::kMaxRejectedBytes || !e.safeName()) {
                    corrupt(c);
                    refused = true;
                }
                continue;
            }
            const FirmwareTypeInfo& area = AreaOf(c);
            QString failure;
            const uint32_t size =
                e.unitType == upgrade::kUnitType ? ExtractEntry(request.location.path, e, request.tempFolder, &failure) : 0;
            const QString path = ExtractedPath(e, request.tempFolder);
            if (size > 0)
                prepared[size_t(c)].path = path;
            const qint64 onDisk = QFileInfo(path).size();
            if (size < upgrade::kMinImageBytes || size > upgrade::kMaxImageBytes ||
                !CheckImage(area.address, path, area.regionEnd).isEmpty() || onDisk != qint64(size)) {
                qCWarning(lcFirmware) << InfoOf(c).runLabel << "refused before the run:" << size << failure;
                corrupt(c);
                refused = true;
            }
        }
    }

    const bool tcp = !plan.useSerial;
    BootTarget target;
    if (tcp) {
        target.tcpAddress = request.address;
        target.tcpPort = request.port;
        link::ConnectionSettings s = link.settings();
        s.ipText = QString::fromStdString(text::ipv4ToText(request.address));
        s.tcpPort = request.port;
        link.setSettings(s);
        if (link.kind() != link::LinkKind::Tcp)
            link.ApplyDeviceText(QString::fromLatin1(link::kEthernetDeviceText));
    }
    const auto capture = link.SuspendCapture();
    bool enteredBootLoader = false;
    const UnitVersions before = UnitVersions::of(image.record(config::Section::BoardInfo));

    auto waitForRestart = [&] {
        int pos = 1;
        stepBar(upgrade::kRestartBarMax, pos);
        label(QString::fromLatin1(upgrade::kWaitingForReboot));
        link.ConnectTcpAddress(request.address, request.port, kRestartConnectMs);
        stepBar(upgrade::kRestartBarMax, ++pos);
        link.Exchange(link::BuildPacket(cmd::kReset, {}, 0, 0), 1, kResetMs, 0);
        link.CloseTcp(link::limits::kTcpCloseMs);
        stepBar(upgrade::kRestartBarMax, ++pos);
        while (pos < upgrade::kRestartBarMax) {
            pumpFor(uint32_t(request.pacing.secondMs));
            stepBar(upgrade::kRestartBarMax, ++pos);
            if (pos > upgrade::kRestartProbeAfter) {
                link.setBootLoaderLink(true);
                const bool back = link.ConnectTcpAddress(request.address, request.port, kReconnectMs) && link.Probe();
                link.setBootLoaderLink(false);
                if (back)
                    break;
            }
        }
    };

    auto programOne = [&](Component c) {
        const ComponentInfo& info = InfoOf(c);
        const FileEntry& e = *prepared[size_t(c)].entry;
        const QString text = QStringLiteral("Programming ") + QString::fromLatin1(info.runLabel) +
                             QStringLiteral(" Version ") + e.versionText();
        label(text);
        insert(QStringLiteral("... ") + text);
        ProgressSink progress;
        progress.set = stepBar;
        const ProgramImageResult r = ProgramImage(link, info.address, prepared[size_t(c)].path, target, progress);
        QFile::remove(prepared[size_t(c)].path);
        prepared[size_t(c)].path.clear();
        if (!r.ok) {
            ++report.errors;
            insert(QString::fromLatin1(info.failureLine));
            return false;
        }
        --plan.selected;
        ++plan.filesDone;
        report.programmed.push_back(c);
        totalStep();
        return true;
    };

    // The run; a failure ends it and goes to the end.
    [&] {
        if (plan.selected == 0 || refused)
            return;
        link.stopIdleTimer();
        if (plan.isSelected(Component::NetworkBoard)) {
            const int index = plan.indexOf(Component::NetworkBoard);
            BoardRunSink boardSink{insert, label, stepBar};
            const int status = ProgramNetworkBoardRun(ftp, request.account, request.location.path,
                                                      *prepared[size_t(Component::NetworkBoard)].entry, index,
                                                      before.networkBoard, request.tempFolder, request.address,
                                                      boardSink, request.pacing);
            if (status != kBoardProgrammed) {
                insert(QString::fromLatin1(InfoOf(Component::NetworkBoard).failureLine));
                ++report.errors;
                return;
            }
            totalStep();
            --plan.selected;
            ++plan.filesDone;
            report.programmed.push_back(Component::NetworkBoard);
            if (tcp && before.networkBoard < upgrade::kNoRestartWaitFrom)
                waitForRestart();
        }
        ftp.CloseFtp(10);
        if (plan.selected <= 0)
            return;
        if (!EnterBootLoader(link, image, target)) {
            insert(QString::fromLatin1(upgrade::kCannotEnterBootLoader));
            ++report.errors;
            // The hand-over may have happened before the line failed.
            enteredBootLoader = true;
            return;
        }
        enteredBootLoader = true;
        totalStep();
        if (plan.isSelected(Component::BootLoader)) {
            const uint32_t unitBoot = bytes::le32(image.record(config::Section::BoardInfo), bi::kBootLoaderVersion);
            if (unitBoot < plan.version[size_t(Component::BootLoader)]) {
                if (!programOne(Component::BootLoader))
                    return;
            } else {
                insert(QStringLiteral("Tempesta Boot Loader Firmware Version ") + VersionTextOf(unitBoot) +
                       QStringLiteral(" is current, skipping Boot Loader upgrade"));
                --plan.selected;
                report.skipped.push_back(Component::BootLoader);
                totalStep();
            }
        }
        for (const Component c : {Component::Dsp, Component::Application, Component::LocationTable})
            if (plan.isSelected(c) && !programOne(c))
                return;
        // Leave the boot loader and restart the application.
        if (tcp) {
            if (!(link.tcp().isOpen() && link.tcpPortState() > 0))
                link.ConnectTcpAddress(request.address, request.port, kReconnectMs);
            link.Exchange(link::BuildPacket(cmd::kBootControl, ResetPayload(), 0, 0), 1, kBootResetMs, 1);
            link.Exchange(link::BuildPacket(cmd::kReset, {}, 0, 0), 0, kResetMs, 0);
        } else {
            if (!link.portOpen())
                link.ConnectSerialAutoBaud(false);
            link.setPacketForm(false);
            link.Exchange(link::BuildLegacyFrame(cmd::kReset, {}), 1, kLegacyResetMs, 0);
            link.setPacketForm(true);
            link.Exchange(link::BuildPacket(cmd::kReset, {}, 0, 0), 0, kResetMs, 0);
        }
        enteredBootLoader = false;
        totalStep();
    }();

    // The end, on every path.
    removePrepared();
    link.click_disconnect();
    link.setBootLoaderLink(false);
    if (request.location.found() && QFileInfo(request.location.path).fileName() == QLatin1String(upgrade::kOnceFileName))
        QFile::remove(request.location.path);

    for (const Component c : kListOrder)
        if (request.plan.isSelected(c) &&
            std::find(report.programmed.begin(), report.programmed.end(), c) == report.programmed.end() &&
            std::find(report.skipped.begin(), report.skipped.end(), c) == report.skipped.end())
            report.notProgrammed.push_back(c);
    report.filesDone = plan.filesDone;
    report.mayBeInBootLoader = enteredBootLoader;
    if (enteredBootLoader)
        report.nextStep = QString::fromLatin1(kLeftInBootLoaderText);

    // What the unit runs now, once it is back.
    if (report.filesDone > 0 && !enteredBootLoader && tcp) {
        // Quietly: a unit still booting is not an error worth a box.
        for (int i = 0; i < kAfterRestartSeconds; ++i) {
            if (link.ConnectTcpAddress(request.address, request.port, kReconnectMs) &&
                link::ReadIdentity(link, image, false)) {
                report.after = UnitVersions::of(image.record(config::Section::BoardInfo));
                break;
            }
            pumpFor(uint32_t(request.pacing.secondMs));
        }
        link.click_disconnect();
        // The operator sees what the unit runs now, not only what was sent.
        if (report.after.application != 0) {
            QStringList now;
            for (const Component c : kListOrder)
                now << QString::fromLatin1(InfoOf(c).listLabel).trimmed() + QLatin1Char(' ') +
                           VersionTextOf(report.after.of(c));
            insert(QStringLiteral("The Encoder/Decoder now reports: ") + now.join(QStringLiteral(", ")));
        }
    }

    insert(dashes);
    if (report.filesDone > 0) {
        QString done = PackageText(package, package::kCompletionKind);
        insert(done.isEmpty() ? QString::fromLatin1(upgrade::kBuiltInCompletion) : done);
    } else {
        insert(QString::fromLatin1(upgrade::kNothingUpgraded));
    }
    if (report.errors > 0)
        insert(QString::fromLatin1(upgrade::kErrorsOccurred));
    host.setPagesEnabled(true);
    return report;
}

}  // namespace tempesta::firmware
