// A whole log download from the simulated unit over loopback TCP paced at
// 3840 bytes/s (about a 38400-baud line): the wall time against the time the
// exchanged bytes need on such a line. The goal is a ratio of 1.10 or less:
// the download should cost little beyond the wire.
#include "bench_support.h"

#include "config/sections.h"
#include "eventlog/log_download.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "link/operator_host.h"
#include "sim_unit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace tempesta::bench {
namespace {

using namespace tempesta::link;

constexpr int kRate = 3840;
constexpr int kEntries = 500;

size_t Padded(size_t n) { return (n + 3) / 4 * 4; }

void LogDownloadPaced(benchmark::State& state)
{
    sim::SimUnit unit;
    if (!unit.listenTcp()) {
        state.SkipWithError("the simulated unit cannot listen");
        return;
    }
    const int rate = int(state.range(0));
    unit.faults().bytesPerSecond = rate;
    auto& entries = unit.eventLog().entries();
    for (int i = 0; i < kEntries; ++i)
        entries.push_back({uint16_t(60 + i % 10),
                           uint32_t(850000000 + 60 * i),
                           "12/14/26 08:00:12 EST Receive Log: EAS Message Received from Channel: 2 (entry " +
                               std::to_string(i + 1) + ")",
                           {}});
    QTemporaryDir dir;
    ScriptedHost host;
    ComPortMap ports;
    DeviceLink link(host, ports);
    config::ConfigImage image;
    AttachIdentity(link, image);
    link.ApplyDeviceText(kEthernetDeviceText);
    link.settings().ipText = QStringLiteral("127.0.0.1");
    link.settings().tcpPort = unit.tcpPort();

    double wall = 0, wire = 0;
    for (auto _ : state) {
        QFile::remove(dir.filePath("site.log"));
        unit.clearRequestLog();
        QElapsedTimer timer;
        timer.start();
        const auto r = eventlog::LogDownload(link, image, dir.filePath("site.log"), 0);
        wall += timer.nsecsElapsed() / 1e9;
        if (r.outcome != eventlog::LogDownloadResult::Outcome::Completed || r.stored != kEntries) {
            state.SkipWithError("the download did not complete");
            return;
        }
        // Every byte both ways: 32-byte headers, payloads in whole words.
        size_t bytes = 0;
        for (const sim::ReceivedRequest& q : unit.requestLog()) {
            bytes += 32 + q.payload.size() + 32;
            if (q.command == cmd::kQueryEvt.value && q.payload.size() >= 2) {
                const size_t index = size_t(q.payload[0] << 8 | q.payload[1]);
                bytes += Padded(8 + entries[index - 1].text.size());
            } else if (q.command == cmd::kQueryLogSize.value) {
                bytes += 8;
            } else if (q.command == cmd::kQueryIdentity.value) {
                bytes += 60;
            } else if (q.command == cmd::kNetQueryVersion.value) {
                bytes += 4;
            } else if (q.command == cmd::kNetQueryIdentity.value) {
                bytes += 8;
            }
        }
        wire += rate > 0 ? double(bytes) / rate : 0;
    }
    state.counters["wall_s"] = wall / double(state.iterations());
    state.counters["wire_s"] = wire / double(state.iterations());
    state.counters["wall_over_wire"] = wire > 0 ? wall / wire : 0;
}
// 0: unpaced, what the tool and the simulated unit cost by themselves.
BENCHMARK(LogDownloadPaced)
    ->ArgName("rate")
    ->Arg(kRate)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace tempesta::bench
