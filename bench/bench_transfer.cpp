// Whole Retrieve and Program runs against the simulated unit in this process:
// over loopback TCP as fast as they go, and over a serial pseudo-terminal
// paced at 3840 bytes/s (38400 baud) against the wire time of every byte
// exchanged. The goal on serial is wall / wire <= 1.10.
#include "bench_support.h"

#include "config/main_config.h"
#include "config/sections.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "link/operator_host.h"
#include "sim_unit.h"
#include "transfer/program.h"
#include "transfer/retrieve.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace tempesta::bench {
namespace {

using namespace tempesta::link;

// Bytes per second at 38400 baud, with ten bits on the line for each byte: 38400 / 10 = 3840.
constexpr int kRate = 3840;
constexpr int kSerialCom = 3;

// Rounds up to the next multiple of four: 5 becomes 8, while 0 and 8 stay as they are.
size_t Padded(size_t n) { return (n + 3) / 4 * 4; }

enum class Run { Retrieve, Program };

// Sets up one unit and one link, then times complete runs over them. The link, the image and the
// unit's state carry over between iterations, so later runs are not fresh starts.
void Transfer(benchmark::State& state, Run which, bool serial)
{
    sim::Options options;
    if (serial)
        options.serialBaud = 38400;
    sim::SimUnit unit(options);
    if (!unit.loadDefaultConfiguration()) {
        state.SkipWithError("no demo configuration");
        return;
    }
    ComPortMap ports;
    ScriptedHost host;
    if (serial) {
        const QString pty = unit.openSerialPty();
        if (pty.isEmpty()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        // The link knows the port by its number, so the pseudo-terminal's path has to be entered
        // under that number before the first transfer.
        ports.setPath(kSerialCom, pty);
        // A pseudo-terminal has no line speed of its own, so the pace comes from the unit; without
        // it the wall time could not be compared with the wire time.
        unit.faults().bytesPerSecond = kRate;
    } else if (!unit.listenTcp()) {
        state.SkipWithError("the simulated unit cannot listen");
        return;
    }
    DeviceLink link(host, ports);
    config::ConfigImage image;
    image.setAllDefaults();
    AttachIdentity(link, image);
    if (serial) {
        link.ApplyDeviceText(DirectDeviceText(kSerialCom));
        link.setBaudChoice(int(BaudChoice::Baud38400));
    } else {
        link.ApplyDeviceText(kEthernetDeviceText);
        link.settings().ipText = QStringLiteral("127.0.0.1");
        link.settings().tcpPort = unit.tcpPort();
    }
    // The runs' deliberate pauses (500 ms at the end, 1 s before the board's
    // sections) are left out: they are the unit's settling time, not the link's.
    transfer::RetrieveOptions ro;
    ro.confirmed = true;
    ro.finishPauseMs = 0;
    // Programming sends what a retrieve read.
    if (which == Run::Program && transfer::RetrieveConfiguration(link, image, QStringLiteral("1234"), ro).outcome !=
                                     transfer::RetrieveResult::Outcome::Succeeded) {
        // This retrieve lies outside the timed loop, so its time is not counted.
        state.SkipWithError("the first retrieve failed");
        return;
    }
    QTemporaryDir dir;
    double wall = 0, wire = 0, exchanges = 0;
    for (auto _ : state) {
        // The log is emptied so that it holds this run's requests alone; otherwise the first
        // retrieve and earlier iterations would be counted again.
        unit.clearRequestLog();
        QElapsedTimer timer;
        timer.start();
        bool ok = false;
        if (which == Run::Retrieve) {
            ok = transfer::RetrieveConfiguration(link, image, QStringLiteral("1234"), ro).outcome ==
                 transfer::RetrieveResult::Outcome::Succeeded;
        } else {
            transfer::ProgramOptions po;
            // The backup and the verification are switched off and both pauses set to zero, so the
            // time is that of the programming itself.
            po.backup = false;
            po.verify = false;
            po.boardSettleMs = 0;
            po.finishPauseMs = 0;
            ok = transfer::ProgramConfiguration(link, image, QStringLiteral("1234"), po).outcome ==
                 transfer::ProgramResult::Outcome::Succeeded;
        }
        // Measured apart from the library's own timing, so that the wall and wire sums cover the
        // same stretch of work.
        wall += timer.nsecsElapsed() / 1e9;
        if (!ok) {
            state.SkipWithError("the run failed");
            return;
        }
        // Each logged request counts a 32-byte header and padded payload in both directions. A
        // 5-byte payload answered by 10 bytes makes 32 + 8 + 32 + 12 = 84 bytes, or about 21.9 ms
        // at 3840 bytes/s.
        size_t bytes = 0;
        for (const sim::ReceivedRequest& q : unit.requestLog())
            bytes += 32 + Padded(q.payload.size()) + 32 + Padded(q.replyBytes);
        // Over TCP no wire time is added, so the sum stays zero and wall_over_wire is reported as
        // 0, meaning not applicable.
        wire += serial ? double(bytes) / kRate : 0;
        exchanges += double(unit.requestLog().size());
    }
    // The sums become means per iteration. The ratio below uses the totals, which gives the same
    // value as dividing the two means.
    const double n = double(state.iterations());
    state.counters["wall_s"] = wall / n;
    state.counters["wire_s"] = wire / n;
    state.counters["wall_over_wire"] = wire > 0 ? wall / wire : 0;
    state.counters["exchanges"] = exchanges / n;
}

void RetrieveTcp(benchmark::State& s) { Transfer(s, Run::Retrieve, false); }
void ProgramTcp(benchmark::State& s) { Transfer(s, Run::Program, false); }
void RetrieveSerial38400(benchmark::State& s) { Transfer(s, Run::Retrieve, true); }
void ProgramSerial38400(benchmark::State& s) { Transfer(s, Run::Program, true); }

// The iteration counts are fixed, so the library does not search for a count by repeating whole
// transfers; the paced serial runs take a single iteration.
BENCHMARK(RetrieveTcp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ProgramTcp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(RetrieveSerial38400)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(ProgramSerial38400)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tempesta::bench
