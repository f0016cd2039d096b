// One query over an emulated 38400-baud serial line: the simulated unit on
// a pseudo-terminal, paced at 3840 bytes per second each way (8 data bits,
// start and stop bit), and the link set to that COM port at a fixed 38400.
// The floor is the wire time of the bytes that cross.
#include "bench_support.h"

#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/operator_host.h"
#include "sim_unit.h"

#include <string>

namespace tempesta::bench {
namespace {

using namespace tempesta::link;

constexpr int kCom = 3;
constexpr int kBytesPerSecond = 3840;

void SerialExchange38400(benchmark::State& state)
{
    const std::vector<uint8_t> payload = PatternPayload(size_t(state.range(0)));
    sim::Options options;
    options.serialBaud = kFastSerialBaud;
    sim::SimUnit unit(options);
    unit.faults().bytesPerSecond = kBytesPerSecond;
    unit.sections()[cmd::kQueryAudio.value] = payload;
    const QString path = unit.openSerialPty();
    if (path.isEmpty()) {
        state.SkipWithError("no pseudo-terminal for the simulated unit");
        return;
    }
    link::ScriptedHost host;
    ComPortMap ports;
    ports.setPath(kCom, path);
    DeviceLink link(host, ports);
    link.ApplyDeviceText(DirectDeviceText(kCom));
    link.setBaudChoice(int(BaudChoice::Baud38400));
    link.ConnectClick();
    if (!link.connected() || link.serialBaud() != kFastSerialBaud) {
        state.SkipWithError(("no connection at 38400: " + host.lastStatus().toStdString()).c_str());
        return;
    }

    const size_t requestBytes = BuildPacket(cmd::kQueryAudio, {}, 0, 0).bytes.size();
    const size_t replyBytes = BuildReplyPacket(1, 1, payload).size();
    for (auto _ : state) {
        // The default serial time limit (5 s) covers the largest reply (~0.3 s).
        const std::vector<uint8_t> result = link.Exchange(BuildPacket(cmd::kQueryAudio, {}, 0, 0), 0, 0, 1);
        const bool ok = payload.empty() ? result == std::vector<uint8_t>{legacy::kAck} : result == payload;
        if (!ok) {
            state.SkipWithError(("wrong reply: " + std::to_string(result.size()) + " bytes, status " +
                                 std::to_string(link.lastStatus()))
                                    .c_str());
            break;
        }
    }
    link.click_disconnect();

    const double wireBytes = double(requestBytes + replyBytes);
    state.counters["wire_bytes"] = wireBytes;
    state.counters["wire_ms"] = 1000.0 * wireBytes / kBytesPerSecond;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wireBytes));
}

// Fixed iteration counts: each case costs about a second at most.
BENCHMARK(SerialExchange38400)
    ->ArgName("payload")
    ->Arg(0)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SerialExchange38400)
    ->ArgName("payload")
    ->Arg(256)
    ->Iterations(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SerialExchange38400)
    ->ArgName("payload")
    ->Arg(1024)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tempesta::bench
