// The whole guided firmware upgrade against the simulated unit over loopback
// TCP: StartUpgrade, CheckConnectionsAndSelect and RunUpgrade with a package
// whose every component is newer than the unit's, the network board's image
// going to the simulated board's FTP server and the mainboard's four images
// through the boot loader.
//
// The wall time is split by what the run reports into its sinks, stamped as
// the calls come: the network board's bar marks the login, the end of the
// upload and the install wait's seconds; the "Waiting for the Tempesta to
// Reboot" label and its bar mark the restart wait; a component's
// "Programming ..." label and the whole-run bar's next step enclose its
// ProgramImage. Every run is checked afterwards; a run that went wrong stops
// the benchmark with an error instead of being timed.
#include "bench_support.h"

#include "common/factory.h"
#include "config/main_config.h"
#include "config/sections.h"
#include "firmware/flash_map.h"
#include "firmware/network_board.h"
#include "firmware/package.h"
#include "firmware/upgrade.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/ftp_client.h"
#include "link/identity.h"
#include "link/operator_host.h"
#include "sim_boot_loader.h"
#include "sim_unit.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tempesta::bench {
namespace {

namespace fw = firmware;
using fw::Component;

constexpr uint32_t kLocalhost = 0x0100007F;  // 127.0.0.1, first octet in the lowest byte
// Older than 2.30: the run then also waits for the unit to restart after the
// board's upload, the way such a board needs.
constexpr uint32_t kOldBoard = 0x00020014;  // 2.20

// The simulated board's own install and restart: a few seconds, so that
// whatever the run waits beyond them is the tool's waiting.
constexpr int kBoardInstallMs = 3000;
constexpr int kBoardRestartMs = 2000;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// --- the package -------------------------------------------------------------------

// A valid head, then bytes that never repeat within the image, each image
// from its own seed, so an image written at another's address cannot match.
QByteArray Image(const char* tag, uint32_t version, size_t size, uint32_t seed)
{
    QByteArray out(qsizetype(size), '\0');
    const auto head = sim::ImageHead(tag, version, uint32_t(size));
    std::copy(head.begin(), head.end(), out.begin());
    uint32_t x = seed;
    for (qsizetype i = qsizetype(head.size()); i < out.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x >> 24);
    }
    return out;
}

struct Part {
    Component component;
    const char* tag;
    uint8_t major, minor;
    const char* name;
    size_t size;
    uint8_t flags;
    uint32_t seed;
};

// Each newer than the simulated unit's (board 3.05, boot loader 3.02,
// application 8.05, DSP 1.05, table 8.01). The board's entry is in its
// named form: the board takes the tag in front of the image.
constexpr std::array<Part, fw::kComponents> kParts{{
    {Component::NetworkBoard, "Tmps", 3, 6, "app_v0306.bin", 200 * 1024, fw::package::kFlagTagPrefix, 0x9E3779B9u},
    {Component::BootLoader, "FLdr", 3, 3, "boot.bin", 24 * 1024, 0, 0x85EBCA6Bu},
    {Component::Application, "Aur+", 8, 6, "app.bin", 300 * 1024, 0, 0xC2B2AE35u},
    {Component::Dsp, "DSPe", 1, 7, "dsp.bin", 100 * 1024, 0, 0x27D4EB2Fu},
    {Component::LocationTable, "fIpS", 8, 3, "fips.bin", 40 * 1024, 0, 0x165667B1u},
}};

uint32_t VersionOf(const Part& p) { return uint32_t(p.major) << 16 | p.minor; }

std::vector<fw::PackageFileSpec> Entries()
{
    std::vector<fw::PackageFileSpec> out;
    for (const Part& p : kParts) {
        fw::PackageFileSpec e;
        std::copy_n(p.tag, 4, e.tag.begin());
        e.versionMajor = p.major;
        e.versionMinor = p.minor;
        e.name = p.name;
        e.flags = p.flags;
        e.data = Image(p.tag, VersionOf(p), p.size, p.seed);
        out.push_back(std::move(e));
    }
    return out;
}

// --- where the time went ------------------------------------------------------------

enum class Phase { Other, Login, Upload, InstallWait, RestartWait, Program };

// One sink call, stamped when it came.
struct Event {
    enum Kind { Label, StepBar, TotalBar, Line } kind;
    int64_t ns;
    int maximum = 0, position = 0;
    QString text;
};

struct Split {
    double login = 0, upload = 0, installWait = 0, restartWait = 0, program = 0, other = 0;
    std::array<double, fw::kComponents> programOf{};
};

// Each stretch between two sink calls goes to the phase the first of them
// began. Bars outside the board's and the restart's are ProgramImage's own
// progress and change nothing.
Split SplitRun(const std::vector<Event>& events, int64_t runStartNs, int64_t runEndNs)
{
    const QString boardLabel = QString::fromLatin1(fw::board::kProgrammingText);
    const QString rebootLabel = QString::fromLatin1(fw::upgrade::kWaitingForReboot);
    std::vector<Phase> phases(events.size(), Phase::Other);
    std::vector<int> components(events.size(), -1);
    Phase phase = Phase::Other;
    int component = -1;
    bool board = false, restart = false;
    size_t lastRestartBar = events.size();
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        const bool restartBar = restart && e.kind == Event::StepBar && e.maximum == fw::upgrade::kRestartBarMax;
        if (restart && !restartBar && e.kind != Event::Line) {
            // The stretch after the last bar step is the reconnection that
            // found the unit back, and what follows it: not waiting.
            if (lastRestartBar < events.size())
                phases[lastRestartBar] = Phase::Other;
            restart = false;
        }
        switch (e.kind) {
        case Event::Label:
            if (e.text.startsWith(boardLabel)) {
                board = true;
                phase = Phase::Other;  // the extraction
            } else if (e.text == rebootLabel) {
                restart = true;
                phase = Phase::RestartWait;
            } else {
                for (const Part& p : kParts)
                    if (e.text.startsWith(QStringLiteral("Programming ") +
                                          QString::fromLatin1(fw::InfoOf(p.component).runLabel)))
                        component = int(p.component);
                if (component >= 0)
                    phase = Phase::Program;
            }
            break;
        case Event::StepBar:
            if (board && e.maximum == fw::board::kNamedBarMax) {
                // 1: extracted, the login runs; 2: logged in, the upload
                // runs; 3 and 4: the upload ended; 4 to the maximum: one
                // second of the install wait a step.
                if (e.position == 1)
                    phase = Phase::Login;
                else if (e.position == 2)
                    phase = Phase::Upload;
                else if (e.position >= 4 && e.position < e.maximum)
                    phase = Phase::InstallWait;
                else
                    phase = Phase::Other;
                if (e.position == e.maximum)
                    board = false;
            } else if (restartBar) {
                phase = Phase::RestartWait;
                lastRestartBar = i;
            }
            break;
        case Event::TotalBar:
            // A component's ProgramImage ends with its step of the whole-run bar.
            component = -1;
            phase = Phase::Other;
            break;
        case Event::Line:
            break;
        }
        phases[i] = phase;
        components[i] = component;
    }
    if (restart && lastRestartBar < events.size())
        phases[lastRestartBar] = Phase::Other;

    Split s;
    double named = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const int64_t end = i + 1 < events.size() ? events[i + 1].ns : runEndNs;
        const double seconds = double(end - events[i].ns) / 1e9;
        switch (phases[i]) {
        case Phase::Login:
            s.login += seconds;
            break;
        case Phase::Upload:
            s.upload += seconds;
            break;
        case Phase::InstallWait:
            s.installWait += seconds;
            break;
        case Phase::RestartWait:
            s.restartWait += seconds;
            break;
        case Phase::Program:
            s.program += seconds;
            if (components[i] >= 0)
                s.programOf[size_t(components[i])] += seconds;
            break;
        case Phase::Other:
            continue;
        }
        named += seconds;
    }
    s.other = double(runEndNs - runStartNs) / 1e9 - named;
    return s;
}

// --- the run ---------------------------------------------------------------------------

// A unit with its board's FTP server, the package beside a program that is
// not there, and a link set to the unit's address, as an operator's site
// would be; fresh for every run.
struct UpgradeRig {
    QTemporaryDir dir;
    std::unique_ptr<sim::SimUnit> unit;
    link::ScriptedHost host;
    link::ComPortMap ports;
    config::ConfigImage image;
    link::FtpClient ftp;
    std::unique_ptr<link::DeviceLink> link;
    std::vector<fw::PackageFileSpec> entries;

    ~UpgradeRig()
    {
        if (link)
            link->Shutdown();
    }

    // Empty text when ready, else what went wrong.
    std::string setUp(uint32_t boardVersion)
    {
        if (!dir.isValid())
            return "no temporary folder";
        sim::Options o;
        o.boardFtp = true;
        o.boardInstallMs = kBoardInstallMs;
        o.boardRestartMs = kBoardRestartMs;
        o.identity.networkBoardVersion = boardVersion;
        unit = std::make_unique<sim::SimUnit>(o);
        if (!unit->listenTcp())
            return "the simulated unit cannot listen";
        if (unit->boardFtpPort() == 0)
            return "the simulated board's FTP server did not start (it needs python3 with pyftpdlib)";
        entries = Entries();
        QFile f(dir.filePath(QString::fromLatin1(fw::package::kPackageFileName)));
        const QByteArray package = fw::BuildPackage("", {{fw::package::kCompletionKind, "All done.\r\n"}}, entries);
        if (!f.open(QIODevice::WriteOnly) || f.write(package) != package.size())
            return "cannot write the package";
        f.close();
        link = std::make_unique<link::DeviceLink>(host, ports);
        link::AttachIdentity(*link, image);
        link->ApplyDeviceText(link::kEthernetDeviceText);
        link->settings().ipText = QStringLiteral("127.0.0.1");
        link->settings().tcpPort = unit->tcpPort();
        return {};
    }

    fw::BoardFtpSettings account() const
    {
        return {QString::fromStdString(factory::value("ftp.user")),
                QString::fromStdString(factory::value("ftp.password")), unit->boardFtpPort()};
    }

    QByteArray flashAt(uint32_t address, qsizetype size) const
    {
        const auto b = unit->bootLoader().flash().read(address, uint32_t(size));
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
};

struct RunResult {
    std::string error;  // empty: the run went as it should
    fw::UpgradeReport report;
    std::vector<Event> events;
    int64_t startNs = 0, runNs = 0, endNs = 0;  // StartUpgrade, RunUpgrade, the end
};

// Start, the connection checks and the run, as the panel's screens go.
RunResult Upgrade(UpgradeRig& rig, const fw::UpgradePacing& pacing)
{
    RunResult out;
    auto stamp = [&out](Event e) {
        e.ns = NowNs();
        out.events.push_back(std::move(e));
    };
    fw::UpgradeSinks sinks;
    sinks.stepLabel = [&](const QString& t) { stamp({Event::Label, 0, 0, 0, t}); };
    sinks.stepBar = [&](int max, int pos) { stamp({Event::StepBar, 0, max, pos, {}}); };
    sinks.totalBar = [&](int max, int pos) { stamp({Event::TotalBar, 0, max, pos, {}}); };
    sinks.insertLine = [&](const QString& l) { stamp({Event::Line, 0, 0, 0, l}); };

    const fw::BoardFtpSettings account = rig.account();
    out.startNs = NowNs();
    fw::UpgradeStart s =
        fw::StartUpgrade(*rig.link, rig.image, fw::LocatePackage(rig.dir.path(), rig.dir.filePath("tempesta")), false);
    if (!s.ok) {
        out.error = "the upgrade did not start: " + s.message.toStdString();
        return out;
    }
    const fw::ConnectionCheck c = fw::CheckConnectionsAndSelect(*rig.link, rig.image, rig.ftp, account, s,
                                                                QStringLiteral("127.0.0.1"), rig.unit->tcpPort());
    if (!c.ok) {
        out.error = "the connection checks failed: " + c.message.toStdString();
        return out;
    }
    if (s.plan.selected != fw::kComponents || s.plan.useSerial) {
        out.error = "the plan is not all five components over Ethernet";
        return out;
    }
    fw::UpgradeRequest rq;
    rq.plan = s.plan;
    rq.package = s.package;
    rq.location = s.location;
    rq.address = kLocalhost;
    rq.port = rig.unit->tcpPort();
    rq.tempFolder = rig.dir.filePath("tmpdat/");
    rq.account = account;
    rq.pacing = pacing;
    out.runNs = NowNs();
    out.report = fw::RunUpgrade(*rig.link, rig.image, rig.ftp, rq, sinks);
    out.endNs = NowNs();
    return out;
}

// Empty text when the unit holds and runs every new image, else what went
// wrong. The board's install is only asked of a run that waited for it.
std::string CheckRun(const UpgradeRig& rig, const fw::UpgradeReport& r, bool waited)
{
    if (r.errors != 0 || r.filesDone != fw::kComponents || r.mayBeInBootLoader || !r.notProgrammed.empty())
        return "the run reported " + std::to_string(r.errors) + " errors, " + std::to_string(r.filesDone) +
               " files done: " + r.lines.join(QStringLiteral(" | ")).toStdString();
    const auto& uploads = rig.unit->boardUploads();
    const fw::PackageFileSpec& board = rig.entries[0];
    if (uploads.size() != 1 || uploads[0].name != QLatin1String(board.name) ||
        uploads[0].bytes != QByteArray(board.tag.data(), 4) + board.data)
        return "the board did not get its image once, in the named form";
    for (size_t i = 1; i < kParts.size(); ++i) {
        const QByteArray& data = rig.entries[i].data;
        if (rig.flashAt(fw::InfoOf(kParts[i].component).address, data.size()) != data)
            return std::string("the flash does not hold the ") + kParts[i].tag + " image";
    }
    if (!rig.unit->bootLoader().flash().unerasedWrites().empty())
        return "a write met bytes that were not erased";
    if (rig.unit->bootLoader().running())
        return "the unit is still in its boot loader";
    for (const Part& p : kParts) {
        if (p.component == Component::NetworkBoard && !waited)
            continue;
        if (r.after.of(p.component) != VersionOf(p))
            return std::string("the unit reports another ") + p.tag + " version after the run";
    }
    if (waited && rig.unit->boardInstalls() != 1)
        return "the board did not install its image";
    return {};
}

void GuidedUpgrade(benchmark::State& state, uint32_t boardVersion, const fw::UpgradePacing& pacing)
{
    const bool waited = pacing.secondMs > 0;
    double start = 0, login = 0, upload = 0, program = 0, installWait = 0, restartWait = 0, other = 0,
           installedInRun = 0;
    std::array<double, fw::kComponents> programOf{};
    double boardBytes = 0, mainboardBytes = 0;
    for (const Part& p : kParts)
        (p.component == Component::NetworkBoard ? boardBytes : mainboardBytes) += double(p.size);
    boardBytes += 4;  // the tag in front of the named form

    for (auto _ : state) {
        UpgradeRig rig;
        if (const std::string error = rig.setUp(boardVersion); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const RunResult run = Upgrade(rig, pacing);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(double(run.endNs - run.startNs) / 1e9);
        // Seen before anything below pumps events again.
        installedInRun += rig.unit->boardInstalls();
        if (const std::string error = CheckRun(rig, run.report, waited); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const Split split = SplitRun(run.events, run.runNs, run.endNs);
        start += double(run.runNs - run.startNs) / 1e9;
        login += split.login;
        upload += split.upload;
        program += split.program;
        installWait += split.installWait;
        restartWait += split.restartWait;
        other += split.other;
        for (size_t k = 0; k < programOf.size(); ++k)
            programOf[k] += split.programOf[k];
    }
    const double n = double(state.iterations());
    const double transfer = (upload + program) / n;
    state.counters["start_check_s"] = start / n;
    state.counters["upload_s"] = upload / n;
    state.counters["program_s"] = program / n;
    state.counters["transfer_s"] = transfer;
    state.counters["install_wait_s"] = installWait / n;
    state.counters["restart_wait_s"] = restartWait / n;
    state.counters["waits_s"] = (installWait + restartWait) / n;
    state.counters["ftp_login_s"] = login / n;
    state.counters["other_s"] = other / n;
    state.counters["image_bytes"] = boardBytes + mainboardBytes;
    state.counters["upload_MBps"] = upload > 0 ? boardBytes / (upload / n) / 1e6 : 0;
    state.counters["program_MBps"] = program > 0 ? mainboardBytes / (program / n) / 1e6 : 0;
    state.counters["transfer_MBps"] = transfer > 0 ? (boardBytes + mainboardBytes) / transfer / 1e6 : 0;
    state.counters["board_installed"] = installedInRun / n;
    state.counters["boot_ms"] = programOf[size_t(Component::BootLoader)] / n * 1e3;
    state.counters["dsp_ms"] = programOf[size_t(Component::Dsp)] / n * 1e3;
    state.counters["app_ms"] = programOf[size_t(Component::Application)] / n * 1e3;
    state.counters["fips_ms"] = programOf[size_t(Component::LocationTable)] / n * 1e3;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(boardBytes + mainboardBytes));
}

constexpr fw::UpgradePacing kRealPacing{1000, 50};
constexpr fw::UpgradePacing kNoWaits{0, 0};

// A board of 3.05, as the simulated unit ships: the install wait only.
void UpgradeGuidedTcp(benchmark::State& s) { GuidedUpgrade(s, 0x00030005, kRealPacing); }
void UpgradeGuidedTcpWaitsSkipped(benchmark::State& s) { GuidedUpgrade(s, 0x00030005, kNoWaits); }
// A board of 2.20: the install wait, then the restart wait.
void UpgradeGuidedTcpBoard220(benchmark::State& s) { GuidedUpgrade(s, kOldBoard, kRealPacing); }
void UpgradeGuidedTcpBoard220WaitsSkipped(benchmark::State& s) { GuidedUpgrade(s, kOldBoard, kNoWaits); }

// A paced run takes 20-45 s; one iteration each, twice.
BENCHMARK(UpgradeGuidedTcp)->Iterations(1)->Repetitions(2)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(UpgradeGuidedTcpWaitsSkipped)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UpgradeGuidedTcpBoard220)->Iterations(1)->Repetitions(2)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(UpgradeGuidedTcpBoard220WaitsSkipped)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tempesta::bench
