#pragma once
// Runs one device operation against the simulated unit once for every pair
// (fault knob, exchange number) and checks after each run what must hold
// whatever went wrong on the line:
//   - the operation came back, with success or with a message the operator
//     sees (an error or a warning);
//   - the pages are enabled again and the wait window is hidden;
//   - the unit holds no session (on a serial line, where nothing closes,
//     except the one a fault strands by losing a log on's answer or by
//     refusing the log off), and no command went out under a session the
//     unit had already dropped with its connection;
//   - the site's configuration file and the home file still load, and no
//     other file the operation writes is left half-written;
//   - when the tool called it a success, the unit really changed;
//   - the same operation succeeds once the fault is gone.
//
// One knob touches nothing on the line: the operator presses ABORT (and
// CANCEL, for an operation whose wait window has no ABORT) once the unit
// has received exchange n. An ABORT is not a failure, so the run need not
// end with a message and must not show an Error-icon box; everything else
// above must hold.
//
// The exchanges are counted on a clean run first; a fault then applies to
// exchange n of the run (the unit's request count when the run starts, plus
// n). A knob that leaves the unit silent would cost the tool's whole time
// limit; the rig instead moves the tool's clock past that limit as soon as
// the unit has swallowed the request, so the tool gives up at once and the
// matrix stays quick without touching a single limit in the tool.
//
// A new operation joins with one call: RunMatrix(rig, {"name", run}).
#include "../../sim/lib/sim_unit.h"

#include "app/core/tool.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/operator_host.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace faultmatrix {

namespace tp = tempesta;

// A scripted operator that also keeps each message's icon, so a failure the
// operator is told about can be told apart from a question or a notice.
class Host : public tp::link::ScriptedHost {
public:
    std::vector<Icon> icons;  // one per entry of `shown`

    Answer message(const QString& title, const QString& text, Buttons buttons, Icon icon) override
    {
        icons.push_back(icon);
        return ScriptedHost::message(title, text, buttons, icon);
    }
};

enum class Line { Tcp, Serial };

struct Knob {
    std::string name;
    std::function<void(tp::sim::Faults&)> set;
    // The unit answers nothing the tool could wait for on this line, so the
    // tool can only run its time limit out.
    bool silentOnTcp = false;
    bool silentOnSerial = false;
    // The operator's ABORT instead of a fault on the line (`set` changes nothing).
    bool pressesAbort = false;
};

// No reply, noise and a cut header before the reply, noise after it, a
// reply with the wrong sequence first, one byte at a time, statuses -3, -6
// and 0 forced, the connection dropped before answering and after 4 bytes,
// and ABORT pressed.
std::vector<Knob> StandardKnobs();
Knob AbortKnob();

// The simulated unit, a temporary workspace with the tool started in it, and
// a device link to the unit wired to the tool's configuration image.
class Rig {
public:
    explicit Rig(Line line, tp::sim::Options options = {});
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    bool ready() const { return ready_; }
    Line line() const { return line_; }
    tp::sim::SimUnit& unit() { return *unit_; }
    Host& host() { return host_; }
    tp::link::DeviceLink& link() { return *link_; }
    tp::app::Tool& tool() { return *tool_; }
    tp::config::ConfigImage& image() { return tool_->image(); }
    QString password = QStringLiteral("1234");

    // How far the tool's clock jumps when the unit swallows a request: past
    // every per-attempt limit of the operation. Operations with longer limits
    // raise it.
    uint32_t warpMs = uint32_t(tp::link::limits::kDefaultTcpMs) + 1000;
    // Jumps the tool's clock forward (also used by the matrix itself).
    void warp(uint32_t ms) { offsetMs_ += ms; }

private:
    Line line_;
    bool ready_ = false;
    QTemporaryDir dir_;
    Host host_;
    tp::link::ComPortMap ports_;
    std::unique_ptr<tp::sim::SimUnit> unit_;
    std::unique_ptr<tp::app::Tool> tool_;
    std::unique_ptr<tp::link::DeviceLink> link_;
    uint32_t offsetMs_ = 0;
};

struct Operation {
    std::string name;
    // Runs the operation as the window would; true when the tool reports success.
    std::function<bool(Rig&)> run;
    // Before every run: puts the unit where the operation's effect will show.
    std::function<void(Rig&)> prepare = {};
    // After a run the tool called a success: what is missing ("" when nothing).
    std::function<std::string(Rig&)> effectMissing = {};
    // After every run: what is wrong with a file the operation writes ("" when nothing).
    std::function<std::string(Rig&)> fileBroken = {};
    // An ABORT is not a failure, so it shows no Error-icon box; set where the
    // operation still shows one, which leaves that check out.
    bool abortShowsErrorBox = false;
};

struct Summary {
    int cleanExchanges = 0;        // exchanges of one clean run
    int cases = 0;                 // faulted runs
    int reportedFailures = 0;      // faulted runs that ended in a failure message
    int abortedRuns = 0;           // runs with ABORT pressed that did not succeed
    int sessionsFreedByClose = 0;  // sessions only the closing connection freed
    qint64 elapsedMs = 0;
};

// Runs the whole matrix for `op`; every broken invariant is a test failure
// naming the knob, the exchange and the command it hit.
Summary RunMatrix(Rig& rig, const Operation& op, const std::vector<Knob>& knobs = StandardKnobs());

}  // namespace faultmatrix
