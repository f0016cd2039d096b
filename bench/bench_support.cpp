/*
 * Collects finished benchmark runs into a two-level map and later prints sections that set related
 * results side by side with derived rates and ratios. ReportRuns files each kept run under its
 * function name and argument text while passing the batch on for the usual table; PrintSummary
 * then hands that map to the section printers in a fixed order. The printers look results up by
 * literal function names and argument texts, so these must match what the benchmarks register: a
 * mismatch drops the row or section without a message.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tempesta::bench {

void CollectingReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Aggregates such as means would be filed as if they were measurements, and a failed run
        // has no usable times. The iteration test also keeps the divisions below from dividing by
        // zero.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
            continue;
        Result r;
        r.iterations = int64_t(run.iterations);
        // The accumulated times are in seconds whatever unit the table shows.
        r.realSeconds = run.real_accumulated_time / double(run.iterations);
        r.cpuSeconds = run.cpu_accumulated_time / double(run.iterations);
        for (const auto& [name, counter] : run.counters)
            r.counters[name] = counter.value;
        // Repetitions of one benchmark share both keys, so the last one reported replaces those
        // before it.
        results_[run.run_name.function_name][run.run_name.args] = std::move(r);
    }
    benchmark::ConsoleReporter::ReportRuns(runs);
}

// Byte i is (7i + 3) modulo 256: 3, 10, 17 and so on up to 255 at index 36, then 6 at index 37. As
// 7 is odd, 256 consecutive bytes hold each value once before the pattern repeats. Size 0 gives an
// empty vector.
std::vector<uint8_t> PatternPayload(size_t size)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(i * 7 + 3);
    return out;
}

namespace {

// Returns null when either the function or the argument text is absent, which the printers take as
// a benchmark that did not run. The pointer leads into the map itself, so it holds as long as that
// entry does.
const Result* find(const Results& results, const std::string& function, const std::string& args)
{
    const auto f = results.find(function);
    if (f == results.end())
        return nullptr;
    const auto a = f->second.find(args);
    return a == f->second.end() ? nullptr : &a->second;
}

// A missing counter comes back as 0.0 and prints as a plain zero. A caller that divides by a
// counter has to test it first, as printSerial does with the wire time.
double counter(const Result& r, const char* name)
{
    const auto it = r.counters.find(name);
    return it == r.counters.end() ? 0.0 : it->second;
}

// Builds the argument text that ExchangePayloads produces through its ArgName, so 256 becomes
// "payload:256". A new name there without the same change here would empty the exchange tables.
std::string payloadKey(int64_t payload) { return "payload:" + std::to_string(payload); }

void printParse(const Results& results)
{
    // The heading depends on the function having a result at all, while the rows are looked up one
    // by one, so a filtered run prints a partial table.
    if (results.find("ParseReply") == results.end())
        return;
    std::printf("\nParseReply throughput: %s\n",
                "1000 back-to-back replies fed in chunks, drained after each (chunk 0: all at once)");
    std::printf("  %-8s %8s %12s %14s %10s\n", "payload", "chunk", "MiB/s", "packets/s", "cpu %");
    for (const int64_t payload : kParsePayloads)
        for (const int64_t chunk : kParseChunks) {
            const std::string key = "payload:" + std::to_string(payload) + "/chunk:" + std::to_string(chunk);
            const Result* r = find(results, "ParseReply", key);
            if (!r)
                continue;
            // The byte rate is divided by 1048576, so 209715200 bytes/s prints as 200.0. The last
            // column is CPU time over wall time: a thread busy throughout shows about 100.
            std::printf("  %-8lld %8lld %12.1f %14.0f %10.0f\n", static_cast<long long>(payload),
                        static_cast<long long>(chunk), counter(*r, "bytes_per_second") / (1024.0 * 1024.0),
                        counter(*r, "items_per_second"), 100.0 * r->cpuSeconds / r->realSeconds);
        }
}

void printTcp(const Results& results)
{
    if (results.find("TcpExchange") == results.end())
        return;
    std::printf(
        "\nOne exchange over loopback TCP: DeviceLink::Exchange against the in-process simulated unit\n"
        "versus a raw ping-pong of the same sizes (request 32 bytes, reply 32 + payload bytes)\n");
    std::printf("  %-8s %14s %14s %14s %12s %12s %10s\n", "payload", "exchange us", "raw posix us", "raw qt us",
                "ex/posix", "ex/qt", "ex cpu %");
    for (const int64_t payload : kExchangePayloads) {
        const std::string key = payloadKey(payload);
        const Result* ex = find(results, "TcpExchange", key);
        if (!ex)
            continue;
        // Either floor may be absent, for instance after a benchmark filter; the exchange row
        // still prints, with dashes in that floor's columns.
        const Result* posix = find(results, "RawSocketPingPong", key);
        const Result* qt = find(results, "RawQtPingPong", key);
        const double exUs = ex->realSeconds * 1e6;
        std::printf("  %-8lld %14.1f", static_cast<long long>(payload), exUs);
        // The pointer just chooses between number and dash. The value is worked out before the
        // call, so the caller must guard against null itself, as the conditional expressions below
        // do. The dash takes the same width as a number, which keeps the columns aligned.
        auto column = [](int width, const Result* r, double value, int decimals) {
            if (r)
                std::printf(" %*.*f", width, decimals, value);
            else
                std::printf(" %*s", width, "-");
        };
        column(14, posix, posix ? posix->realSeconds * 1e6 : 0.0, 1);
        column(14, qt, qt ? qt->realSeconds * 1e6 : 0.0, 1);
        // Above 1 the link is slower than the floor: 45 us against 30 us gives 1.50.
        column(12, posix, posix ? ex->realSeconds / posix->realSeconds : 0.0, 2);
        column(12, qt, qt ? ex->realSeconds / qt->realSeconds : 0.0, 2);
        std::printf(" %10.0f\n", 100.0 * ex->cpuSeconds / ex->realSeconds);
    }
}

void printSerial(const Results& results)
{
    if (results.find("SerialExchange38400") == results.end())
        return;
    std::printf("\nOne exchange at 38400 baud (pty, unit paced at 3840 bytes/s each way) versus its wire time\n");
    std::printf("  %-8s %12s %12s %12s %12s %10s\n", "payload", "bytes", "measured ms", "wire ms", "ratio", "cpu %");
    for (const int64_t payload : kExchangePayloads) {
        const Result* r = find(results, "SerialExchange38400", payloadKey(payload));
        if (!r)
            continue;
        // This counter is already in milliseconds, so the measured seconds are scaled to match:
        // 0.105 s against 100 ms gives 105 / 100 = 1.05. Without a wire time the ratio prints as
        // 0.00 instead of dividing by zero.
        const double wireMs = counter(*r, "wire_ms");
        const double measuredMs = r->realSeconds * 1e3;
        std::printf("  %-8lld %12.0f %12.1f %12.1f %12.2f %10.0f\n", static_cast<long long>(payload),
                    counter(*r, "wire_bytes"), measuredMs, wireMs, wireMs > 0 ? measuredMs / wireMs : 0.0,
                    100.0 * r->cpuSeconds / r->realSeconds);
    }
}

void printAudioUpload(const Results& results)
{
    const Result* up = find(results, "AudioUploadTcp", "");
    if (!up)
        return;
    const Result* raw = find(results, "AudioUploadRawQt", "");
    // The upload's fixed pause after the end block, in seconds.
    constexpr double kEndPauseSeconds = 0.200;
    const double wall = up->realSeconds;
    std::printf(
        "\nAudio upload over loopback TCP: a 120-second EAS section (1,920,000 bytes) into the\n"
        "in-process simulated unit, connect to close, the 200 ms pause after the end block included\n");
    std::printf("  %-42s %10.1f ms   (cpu %.0f %%)\n", "upload wall time", wall * 1e3,
                100.0 * up->cpuSeconds / up->realSeconds);
    std::printf("  %-42s %10.1f ms\n", "  connect and identity, to the start command", counter(*up, "connect_s") * 1e3);
    std::printf("  %-42s %10.1f ms\n", "  start command to the end block", counter(*up, "blocks_s") * 1e3);
    std::printf("  %-42s %10.1f ms\n", "  end block, pause, close", counter(*up, "end_s") * 1e3);
    std::printf("  %-42s %10.0f        (%.0f bytes both ways)\n", "round trips", counter(*up, "exchanges"),
                counter(*up, "wire_bytes"));
    if (raw) {
        std::printf("  %-42s %10.1f ms   (%.0f round trips, connection made beforehand)\n",
                    "raw Qt socket pair, same round trips", raw->realSeconds * 1e3, counter(*raw, "exchanges"));
        std::printf("  %-42s %10.2f\n", "upload / raw Qt", wall / raw->realSeconds);
        // The pause is taken out of the upload's side alone. With 0.7 s against 0.25 s the two
        // ratios are 2.80 and (0.7 - 0.2) / 0.25 = 2.00.
        std::printf("  %-42s %10.2f\n", "(upload - 200 ms pause) / raw Qt",
                    (wall - kEndPauseSeconds) / raw->realSeconds);
    }
    std::printf("  %-42s %10.4f   (%.1f s of audio uploaded in %.3f s)\n", "upload / real time of the audio",
                counter(*up, "wall_over_realtime"), 120.0, wall);
}

void printAudioConvert(const Results& results)
{
    const Result* wrapped = find(results, "AudioConvertSox", "");
    const Result* alone = find(results, "AudioConvertSoxAlone", "");
    if (!wrapped && !alone)
        return;
    std::printf("\nWAV conversion: 60 s of 44.1 kHz 16-bit stereo tone to 8 kHz mono big-endian raw with SoX\n");
    std::printf("  %-30s %12s %14s\n", "", "wall ms", "SoX cpu ms");
    if (wrapped)
        std::printf("  %-30s %12.1f %14.1f\n", "ConvertWavForUnit", wrapped->realSeconds * 1e3,
                    counter(*wrapped, "child_cpu_s") * 1e3);
    if (alone)
        std::printf("  %-30s %12.1f %14.1f\n", "SoX alone (QProcess)", alone->realSeconds * 1e3,
                    counter(*alone, "child_cpu_s") * 1e3);
    // The plus flag keeps the sign visible, since noise can make the wrapped run the quicker one
    // and the difference negative.
    if (wrapped && alone)
        std::printf("  %-30s %+12.1f %14s   (wrapper / alone %.3f)\n", "wrapper overhead",
                    (wrapped->realSeconds - alone->realSeconds) * 1e3, "", wrapped->realSeconds / alone->realSeconds);
}

void printFirmware(const Results& results)
{
    // The key names one image size, 512 * 1024 = 524288 bytes; a run of another size does not
    // appear in this part.
    const Result* tcp = find(results, "FirmwareProgramTcp", "bytes:524288");
    const bool serial = results.find("FirmwareProgramSerial38400") != results.end() ||
                        results.find("FirmwareProgramSerialUnitPaced") != results.end();
    if (tcp) {
        std::printf("\nFirmware over loopback TCP: EnterBootLoader, then ProgramImage of a 512 KB image at 0x30000\n");
        std::printf("  %-34s %10.1f ms   (%.1f MiB/s of image)\n", "enter and program (wall)", tcp->realSeconds * 1e3,
                    counter(*tcp, "image_bytes") / tcp->realSeconds / (1024.0 * 1024.0));
        std::printf("  %-34s %10.2f ms\n", "  enter the boot loader", counter(*tcp, "enter_s") * 1e3);
        std::printf("  %-34s %10.2f ms   (%.0f exchanges, %.0f bytes both ways, %.3f per image byte)\n",
                    "  program the image", counter(*tcp, "program_s") * 1e3, counter(*tcp, "exchanges"),
                    counter(*tcp, "wire_bytes"), counter(*tcp, "wire_per_image_byte"));
    }
    if (serial) {
        std::printf(
            "\nFirmware at 38400 baud: ProgramImage against the wire time of every byte on the line / 3840 B/s\n");
        std::printf("  %-16s %-10s %10s %12s %10s %10s %10s %10s\n", "paced by", "image", "line bytes", "per image B",
                    "enter s", "program s", "wire s", "ratio");
        for (const char* function : {"FirmwareProgramSerial38400", "FirmwareProgramSerialUnitPaced"}) {
            const auto f = results.find(function);
            if (f == results.end())
                continue;
            // By image size: the argument texts sort "524288" before "65536".
            std::vector<const Result*> rows;
            // The rows point into the map, which stays unchanged while they are sorted and
            // printed, so no result is copied.
            for (const auto& [args, r] : f->second)
                rows.push_back(&r);
            std::sort(rows.begin(), rows.end(), [](const Result* a, const Result* b) {
                return counter(*a, "image_bytes") < counter(*b, "image_bytes");
            });
            for (const Result* row : rows) {
                const Result& r = *row;
                // The function name is a character pointer; making it a std::string compares the
                // text, not the addresses.
                std::printf("  %-16s %-10.0f %10.0f %12.3f %10.2f %10.2f %10.2f %10.3f\n",
                            std::string(function) == "FirmwareProgramSerial38400" ? "the line" : "the unit",
                            counter(r, "image_bytes"), counter(r, "line_bytes_out") + counter(r, "line_bytes_in"),
                            counter(r, "line_per_image_byte"), counter(r, "enter_s"), counter(r, "program_s"),
                            counter(r, "wire_s"), counter(r, "wall_over_wire"));
            }
        }
    }
    const Result* check = find(results, "SRecordCheck2MB", "");
    const Result* info = find(results, "SRecordInfo2MB", "");
    const Result* cat = find(results, "SRecordCat2MB", "");
    if (check || info || cat) {
        // The figures follow from the range: 0x200000 - 0x2000 = 2,088,960 bytes, and 2,088,960 /
        // 32 = 65,280 records.
        std::printf(
            "\nS-record check of a 2 MB file: 0x2000-0x1FFFFF, 2,088,960 data bytes in 65,280 S2 records of 32\n");
        std::printf("  %-34s %10s %12s\n", "", "wall ms", "vs srec_info");
        // The ratio is against srec_info, whose own row therefore shows 1.00. If srec_info has no
        // result, the other rows still print, with 0.00 as their ratio.
        auto row = [&](const char* name, const Result* r) {
            if (r)
                std::printf("  %-34s %10.1f %12.2f\n", name, r->realSeconds * 1e3,
                            info ? r->realSeconds / info->realSeconds : 0.0);
        };
        row("LoadSRecordFile", check);
        row("srec_info FILE", info);
        row("srec_cat FILE -o /dev/null", cat);
    }
}

}  // namespace

void PrintSummary(const Results& results)
{
    // No newline ends this line because each section, and the closing note, begins with one.
    std::printf("\n==================== summary ====================");
    printParse(results);
    printTcp(results);
    printSerial(results);
    printAudioUpload(results);
    printAudioConvert(results);
    printFirmware(results);
    std::printf(
        "\n(cpu %%: the benchmark thread's CPU time against wall time. The simulated unit runs on\n"
        " that thread too. On a shared machine a thread that never sleeps shows the share it\n"
        " got, which is what ParseReply, pure computation, shows for this run.)\n");
    std::fflush(stdout);
}

}  // namespace tempesta::bench
