#include "support/fault_matrix.h"

#include "common/clock.h"
#include "common/wait.h"
#include "config/config_file.h"
#include "link/coms.h"
#include "link/identity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sstream>
#include <thread>

namespace faultmatrix {

using namespace tempesta;
using Icon = link::OperatorHost::Icon;

namespace {

constexpr int kSerialCom = 3;
// Generous: a shared machine, sanitizers. Only a broken run waits this long.
constexpr uint32_t kSettleMs = 20000;
// A serial line closes nothing behind the tool's back: once the operation is
// back, the unit only has to read what is already on the line.
constexpr uint32_t kSerialSettleMs = 3000;
// The unit's answer to a command that needs a session it does not hold.
constexpr int32_t kNoSuchSession = -7;
// A run that has not come back after this long has hung.
constexpr int kHangSeconds = 300;

uint32_t realTick()
{
    timespec ts{};
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

std::vector<uint8_t> cat(std::initializer_list<std::span<const uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (auto p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string commandName(uint32_t command)
{
    if (const link::CommandInfo* info = link::FindCommand(link::CommandId{command}))
        return std::string(info->name);
    return link::CommandIdText(link::CommandId{command});
}

// Aborts the test program, saying which run hung, when a run never comes
// back: a hang inside the tool would otherwise only show as the test
// runner's time-out with no word of where.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(m_);
              while (!stop_) {
                  if (!armed_) {
                      cv_.wait(lock);
                      continue;
                  }
                  const auto until = since_ + std::chrono::seconds(kHangSeconds);
                  if (cv_.wait_until(lock, until) == std::cv_status::timeout && armed_ &&
                      std::chrono::steady_clock::now() >= until) {
                      std::fprintf(stderr, "fault matrix: \"%s\" did not come back within %d s\n", label_.c_str(),
                                   kHangSeconds);
                      std::fflush(stderr);
                      std::abort();
                  }
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void arm(const std::string& label)
    {
        std::lock_guard lock(m_);
        label_ = label;
        since_ = std::chrono::steady_clock::now();
        armed_ = true;
        cv_.notify_all();
    }
    void disarm()
    {
        std::lock_guard lock(m_);
        armed_ = false;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::string label_;
    std::chrono::steady_clock::time_point since_;
    bool armed_ = false;
    bool stop_ = false;
    std::thread thread_;
};

struct RunResult {
    bool ok = false;
    int firstExchange = 0;           // the unit's request count before the run
    std::vector<uint32_t> commands;  // what the unit took in during the run
    std::vector<sim::ReceivedRequest> requests;
    size_t shownFrom = 0;  // messages shown before the run
    std::optional<uint32_t> faultedCommand;
    std::optional<int32_t> faultedStatus;  // the status the unit gave the faulted request
    int faultedExchange = 0;               // 0: a clean run
    bool abortPressed = false;             // the operator pressed ABORT during the run
};

// `showsAbort`: the operation's wait window offers ABORT; else the operator
// presses CANCEL too, the one button it has.
RunResult runOnce(Rig& rig, const Operation& op, const Knob* knob, int exchange, Watchdog& watchdog,
                  const std::string& label, bool showsAbort = true)
{
    sim::SimUnit& unit = rig.unit();
    RunResult r;
    r.firstExchange = unit.requestsReceived();
    r.shownFrom = rig.host().shown.size();
    unit.faults() = {};
    const int faulted = r.firstExchange + exchange;
    QMetaObject::Connection warp, press;
    if (knob && knob->pressesAbort) {
        // Pressed once, as the unit takes the request in: the tool reads it
        // at its next look, which is where the press lands in its run.
        press = QObject::connect(&unit, &sim::SimUnit::requestHandled, &unit,
                                 [&rig, &r, faulted, showsAbort](quint32, int n) {
                                     if (n != faulted)
                                         return;
                                     r.abortPressed = true;
                                     rig.host().abortPending = true;
                                     if (!showsAbort)
                                         rig.host().cancelPending = true;
                                 });
    }
    if (knob) {
        r.faultedExchange = faulted;
        knob->set(unit.faults());
        unit.faults().onlyExchange = faulted;
        const bool silent = rig.line() == Line::Tcp ? knob->silentOnTcp : knob->silentOnSerial;
        if (silent)
            warp = QObject::connect(&unit, &sim::SimUnit::requestHandled, &unit, [&rig, faulted](quint32, int n) {
                if (n == faulted)
                    rig.warp(rig.warpMs);
            });
    }
    if (op.prepare)
        op.prepare(rig);
    watchdog.arm(label);
    r.ok = op.run(rig);
    watchdog.disarm();
    QObject::disconnect(warp);
    QObject::disconnect(press);
    // A press the operation never looked at ends with the run.
    rig.host().abortPending = false;
    rig.host().cancelPending = false;
    unit.faults() = {};
    for (const sim::ReceivedRequest& q : unit.requestLog()) {
        if (q.exchange <= r.firstExchange)
            continue;
        r.commands.push_back(q.command);
        r.requests.push_back(q);
        if (q.exchange == faulted) {
            r.faultedCommand = q.command;
            r.faultedStatus = q.status;
        }
    }
    return r;
}

std::string commandList(const std::vector<uint32_t>& commands)
{
    std::ostringstream out;
    for (size_t i = 0; i < commands.size(); ++i)
        out << (i ? ", " : "") << commandName(commands[i]);
    return out.str();
}

// Sessions a fault strands on a line that never closes, whatever the tool
// does: the unit carried out a log on whose answer the tool never saw (and
// the tool logged on again), or it refused the log off.
int strandedByFault(const Rig& rig, const RunResult& r, const Knob* knob)
{
    if (!knob || rig.line() == Line::Tcp || !r.faultedCommand)
        return 0;
    sim::Faults f;
    knob->set(f);
    const bool answerLost = knob->silentOnSerial;
    if (*r.faultedCommand == link::cmd::kLogon.value && answerLost && r.faultedStatus &&
        *r.faultedStatus >= link::limits::kFirstSession)
        return 1;
    if (*r.faultedCommand == link::cmd::kLogoff.value && f.forcedStatus)
        return 1;
    return 0;
}

// Everything that must hold after any run; failures name the run.
void checkAfter(Rig& rig, const Operation& op, const RunResult& r, const std::string& label, const Knob* knob = nullptr)
{
    Host& host = rig.host();
    sim::SimUnit& unit = rig.unit();
    SCOPED_TRACE(label + " [took in: " + commandList(r.commands) + "]");

    // An ABORT is the operator's own doing: it needs no message.
    if (!r.ok && !r.abortPressed) {
        bool told = false;
        for (size_t i = r.shownFrom; i < host.icons.size(); ++i)
            told = told || host.icons[i] == Icon::Error || host.icons[i] == Icon::Warning;
        EXPECT_TRUE(told) << "the operation failed without telling the operator";
    }
    if (r.abortPressed && !op.abortShowsErrorBox) {
        for (size_t i = r.shownFrom; i < host.icons.size(); ++i)
            EXPECT_NE(host.icons[i], Icon::Error)
                << "an ABORT was shown as a failure: \"" << host.shown[i].text.toStdString() << "\"";
    }
    // A session the unit no longer holds (its connection closed) is gone: a
    // command sent under it can only be refused, with a message about
    // permissions that has nothing to do with what went wrong.
    for (const sim::ReceivedRequest& q : r.requests) {
        if (q.status && *q.status == kNoSuchSession && q.exchange != r.faultedExchange &&
            q.parameter >= uint32_t(link::limits::kFirstSession))
            ADD_FAILURE() << commandName(q.command) << " went out under session " << q.parameter
                          << ", which the unit no longer held";
    }
    EXPECT_TRUE(host.pagesEnabled()) << "the pages stay disabled";
    EXPECT_FALSE(host.waitVisible()) << "the wait window stays up";

    // The unit sees a closed connection only once its side has been pumped.
    const int stranded = strandedByFault(rig, r, knob);
    const uint32_t settle = rig.line() == Line::Tcp ? kSettleMs : kSerialSettleMs;
    const bool closed = waitUntil([&] { return unit.openSessions() <= stranded; }, {settle, {}}) == WaitResult::Done;
    EXPECT_TRUE(closed) << unit.openSessions() << " session(s) left open on the unit";
    // One leak must not lock every later run out.
    if (unit.openSessions() > 0)
        unit.endAllSessions();

    const config::SaveChangesResult saved = rig.tool().saveChanges();
    EXPECT_TRUE(saved.ok) << "the site's configuration was not saved";
    for (const QString& path : {rig.tool().configPath(), rig.tool().workspace().homeConfig()}) {
        EXPECT_EQ(config::probeConfigFile(path), config::FileFormat::Current) << path.toStdString();
        config::ConfigImage again;
        EXPECT_TRUE(config::LoadConfigFile(again, path)) << path.toStdString();
    }

    if (op.fileBroken) {
        const std::string broken = op.fileBroken(rig);
        EXPECT_TRUE(broken.empty()) << "a file was left half-written: " << broken;
    }

    if (r.ok && op.effectMissing) {
        const std::string missing = op.effectMissing(rig);
        EXPECT_TRUE(missing.empty()) << "reported success, but " << missing;
    }
}

}  // namespace

std::vector<Knob> StandardKnobs()
{
    using F = sim::Faults;
    static constexpr uint8_t kNoise[] = {0x00, 0xFF, 0x55, 0xAA, 0x0D, 0x0A, 0x7E, 0x13, 0x11};
    // The first bytes of a reply header, then nothing that fits them.
    const std::vector<uint8_t> cutHeader =
        cat({link::packet::kStartMarker, link::packet::kReplyKindMarker, std::span<const uint8_t>(kNoise, 3)});
    return {
        {"no reply", [](F& f) { f.noReply = true; }, true, true},
        {"noise before", [](F& f) { f.garbageBefore.assign(std::begin(kNoise), std::end(kNoise)); }},
        {"a cut header before", [cutHeader](F& f) { f.garbageBefore = cutHeader; }},
        {"noise after", [](F& f) { f.garbageAfter.assign(std::begin(kNoise), std::end(kNoise)); }},
        {"wrong sequence first", [](F& f) { f.wrongSequenceFirst = true; }},
        {"one byte at a time",
         [](F& f) {
             f.splitBytes = true;
             f.splitDelayMs = 1;
         }},
        {"status -3", [](F& f) { f.forcedStatus = -3; }},
        {"status -6", [](F& f) { f.forcedStatus = -6; }},
        {"status 0", [](F& f) { f.forcedStatus = 0; }},
        // TCP: the connection closes, which the tool sees. Serial: the line
        // goes quiet, which it can only wait out.
        {"dropped before answering", [](F& f) { f.dropAfterBytes = 0; }, false, true},
        {"dropped after 4 bytes", [](F& f) { f.dropAfterBytes = 4; }, false, true},
        AbortKnob(),
    };
}

Knob AbortKnob()
{
    Knob k{"ABORT pressed", [](sim::Faults&) {}};
    k.pressesAbort = true;
    return k;
}

Rig::Rig(Line line, sim::Options options) : line_(line)
{
    if (!dir_.isValid())
        return;
    // Installed before anything takes a stamp, removed after the link is gone.
    clock::setTickSource([this] { return realTick() + offsetMs_; });
    tool_ = std::make_unique<app::Tool>(app::Workspace::at(dir_.path()));
    tool_->formCreate();
    tool_->formShow();

    unit_ = std::make_unique<sim::SimUnit>(std::move(options));
    link_ = std::make_unique<link::DeviceLink>(host_, ports_);
    link::AttachIdentity(*link_, tool_->image());
    link_->setReceiveLogPath(tool_->receiveLogPath());
    tool_->disconnectLink = [this] { link_->click_disconnect(); };
    if (line == Line::Tcp) {
        if (!unit_->listenTcp())
            return;
        link_->ApplyDeviceText(link::kEthernetDeviceText);
        link_->settings().ipText = QStringLiteral("127.0.0.1");
        link_->settings().tcpPort = unit_->tcpPort();
    } else {
        const QString path = unit_->openSerialPty();
        if (path.isEmpty())
            return;
        ports_.setPath(kSerialCom, path);
        link_->ApplyDeviceText(link::DirectDeviceText(kSerialCom));
    }
    ready_ = true;
}

Rig::~Rig()
{
    if (tool_)
        tool_->disconnectLink = {};
    if (link_)
        link_->Shutdown();
    link_.reset();
    unit_.reset();
    QCoreApplication::processEvents();
    clock::setTickSource({});
    tool_.reset();
}

Summary RunMatrix(Rig& rig, const Operation& op, const std::vector<Knob>& knobs)
{
    Summary s;
    QElapsedTimer elapsed;
    elapsed.start();
    Watchdog watchdog;
    const std::string where = op.name + (rig.line() == Line::Tcp ? " over TCP" : " over serial");
    SCOPED_TRACE(where);

    // The first run may connect from scratch; the second is the one counted.
    std::vector<uint32_t> clean;
    bool showsAbort = false;
    for (int i = 0; i < 2; ++i) {
        const std::string label = where + ", clean run " + std::to_string(i + 1);
        const int freedBefore = rig.unit().sessionsDroppedWithConnection();
        // ABORT sits on the wait window's progress panel.
        const size_t progressBefore = rig.host().progressHistory.size();
        const RunResult r = runOnce(rig, op, nullptr, 0, watchdog, label);
        showsAbort = rig.host().progressHistory.size() > progressBefore;
        checkAfter(rig, op, r, label);
        EXPECT_EQ(rig.unit().sessionsDroppedWithConnection(), freedBefore)
            << label << ": the session was freed by the connection closing, not by a log off";
        if (!r.ok) {
            ADD_FAILURE() << label << " failed";
            return s;
        }
        clean = r.commands;
    }
    s.cleanExchanges = int(clean.size());
    if (clean.empty()) {
        ADD_FAILURE() << where << ": the operation sent nothing";
        return s;
    }

    for (int n = 1; n <= s.cleanExchanges; ++n) {
        for (const Knob& knob : knobs) {
            const std::string label = where + ", " + knob.name + " on exchange " + std::to_string(n) + " (" +
                                      commandName(clean[size_t(n - 1)]) + ")";
            const int freedBefore = rig.unit().sessionsDroppedWithConnection();
            const RunResult r = runOnce(rig, op, &knob, n, watchdog, label, showsAbort);
            ++s.cases;
            if (!r.ok && r.abortPressed)
                ++s.abortedRuns;
            else if (!r.ok)
                ++s.reportedFailures;
            EXPECT_EQ(r.faultedCommand, std::optional<uint32_t>(clean[size_t(n - 1)]))
                << label << ": the fault landed elsewhere (the runs drift apart) [took in: " << commandList(r.commands)
                << "]";
            checkAfter(rig, op, r, label, &knob);
            s.sessionsFreedByClose += rig.unit().sessionsDroppedWithConnection() - freedBefore;

            const std::string againLabel = label + ", then again without the fault";
            const int freedAgain = rig.unit().sessionsDroppedWithConnection();
            const RunResult again = runOnce(rig, op, nullptr, 0, watchdog, againLabel);
            EXPECT_TRUE(again.ok) << againLabel << " failed [took in: " << commandList(again.commands) << "]";
            checkAfter(rig, op, again, againLabel);
            EXPECT_EQ(rig.unit().sessionsDroppedWithConnection(), freedAgain)
                << againLabel << ": the session was freed by the connection closing, not by a log off";
        }
    }
    s.elapsedMs = elapsed.elapsed();
    std::printf(
        "[ matrix   ] %s: %d exchanges x %zu knobs = %d runs, %d reported a failure, %d ended by ABORT, "
        "%d session(s) freed only by the connection closing, %lld ms\n",
        where.c_str(), s.cleanExchanges, knobs.size(), s.cases, s.reportedFailures, s.abortedRuns,
        s.sessionsFreedByClose, static_cast<long long>(s.elapsedMs));
    std::fflush(stdout);
    return s;
}

}  // namespace faultmatrix
