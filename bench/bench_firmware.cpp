// Firmware: a 512 KB application image written into the simulated unit's
// boot loader, over loopback TCP and over a serial line at 38400 baud, and
// the check of a 2 MB S-record file set against Debian's srecord tools
// reading the same file.
//
// The serial line is a pair of pseudo-terminals joined by a thread that lets
// each byte through only once it would have crossed a real line at the rate
// the tool set on its end (10 bits a byte: 3840 bytes/s at 38400), each
// direction on its own. The simulated unit's own rate limit cannot stand in
// for it here: while its boot loader runs, the record lines it reads skip
// its input pacing, so only its answers would be paced. The unit-paced case
// is kept beside the line-paced one to show the difference.
#include "bench_support.h"

#include "config/main_config.h"
#include "config/sections.h"
#include "firmware/boot_loader.h"
#include "firmware/boot_protocol.h"
#include "firmware/flash_map.h"
#include "firmware/srec.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "link/operator_host.h"
#include "sim_boot_loader.h"
#include "sim_unit.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tempesta::bench {
namespace {

using namespace tempesta::link;
namespace boot = firmware::boot;
namespace flash = firmware::flash;

constexpr int kCom = 3;
constexpr int kRate = 3840;                                   // bytes/s at 38400 baud
constexpr uint32_t kImageAddress = flash::kApplicationImage;  // 0x30000
constexpr int64_t kImageBytes = 512 * 1024;

size_t Padded(size_t n) { return (n + 3) / 4 * 4; }

// --- the image -----------------------------------------------------------------

// A valid application head ("SIMG", version, length, "Aur+", zeros) before
// bytes that never repeat within the image, so a record written at the wrong
// address cannot match by chance.
QByteArray ApplicationImage(size_t size)
{
    QByteArray out(qsizetype(size), '\0');
    const auto head = sim::ImageHead(sim::kApplicationSlot.tag, 0x00090007, uint32_t(size));
    std::copy(head.begin(), head.end(), out.begin());
    uint32_t x = 0x9E3779B9u;
    for (qsizetype i = qsizetype(head.size()); i < out.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x >> 24);
    }
    return out;
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Empty text when the flash holds the image at its address, written over
// erased bytes only, else what went wrong.
std::string CheckFlash(sim::SimUnit& unit, const QByteArray& image)
{
    const sim::BootLoader& bl = unit.bootLoader();
    const std::vector<uint8_t> got = bl.read(kImageAddress, uint32_t(image.size()));
    if (got.size() != size_t(image.size()) ||
        !std::equal(got.begin(), got.end(), image.begin(), [](uint8_t a, char b) { return a == uint8_t(b); }))
        return "the flash does not hold the image";
    if (!bl.flash().unerasedWrites().empty())
        return "a write met bytes that were not erased";
    if (bl.flash().writes().empty() || bl.flash().writes().back().address != kImageAddress)
        return "the head was not written last";
    return {};
}

// --- a serial line at its baud rate ------------------------------------------------

int SpeedToBaud(speed_t s)
{
    switch (s) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

speed_t BaudToSpeed(int baud)
{
    switch (baud) {
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

bool MakeRaw(int fd, speed_t speed)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The tool opens toolPath(); the far end is the simulated unit's own
// pseudo-terminal. Both slaves stay open here for the line's whole life, so
// neither master reports a hang-up while the tool closes and reopens its port
// between baud rates. The rate the tool sets on its end is carried over to the
// unit's end before any byte goes there, as a cable carries whatever rate both
// ends run at.
class SerialLine {
public:
    explicit SerialLine(bool paced) : paced_(paced) {}
    ~SerialLine()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {toolSlave_, toolMaster_, unitSlave_})
            if (fd >= 0)
                ::close(fd);
    }

    // Empty text when the line runs, else what went wrong.
    std::string open(const QString& unitPath)
    {
        toolMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        char name[128] = {};
        if (toolMaster_ < 0 || ::grantpt(toolMaster_) != 0 || ::unlockpt(toolMaster_) != 0 ||
            ::ptsname_r(toolMaster_, name, sizeof name) != 0)
            return "no pseudo-terminal for the tool";
        ::fcntl(toolMaster_, F_SETFL, ::fcntl(toolMaster_, F_GETFL) | O_NONBLOCK);
        toolSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (toolSlave_ < 0 || !MakeRaw(toolSlave_, B9600))
            return "cannot set up the tool's pseudo-terminal";
        toolPath_ = QString::fromLocal8Bit(name);
        unitSlave_ = ::open(unitPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (unitSlave_ < 0 || !MakeRaw(unitSlave_, B9600))
            return "cannot open the unit's pseudo-terminal";
        unitBaud_ = 9600;
        thread_ = std::thread([this] { run(); });
        return {};
    }

    QString toolPath() const { return toolPath_; }

    struct Counts {
        int64_t toUnit = 0;
        int64_t toTool = 0;
        int64_t total() const { return toUnit + toTool; }
    };
    // Bytes delivered since the last reset.
    Counts counts() const { return {toUnit_.load(), toTool_.load()}; }
    void resetCounts()
    {
        toUnit_ = 0;
        toTool_ = 0;
    }

private:
    struct Direction {
        int from = -1, to = -1;
        std::atomic<int64_t>* delivered = nullptr;
        std::string pending;
        int64_t busySinceNs = -1;  // when the byte now crossing began
        int64_t sent = 0;          // bytes delivered since then
    };

    int toolBaud() const
    {
        termios t{};
        if (::tcgetattr(toolMaster_, &t) != 0)
            return 0;
        return SpeedToBaud(::cfgetospeed(&t));
    }

    void carryRate(int baud)
    {
        if (baud <= 0 || baud == unitBaud_)
            return;
        if (MakeRaw(unitSlave_, BaudToSpeed(baud)))
            unitBaud_ = baud;
    }

    void deliver(Direction& d, int64_t now, int bytesPerSecond)
    {
        if (d.pending.empty()) {
            d.busySinceNs = -1;
            return;
        }
        size_t n = d.pending.size();
        if (bytesPerSecond > 0) {
            if (d.busySinceNs < 0) {
                d.busySinceNs = now;
                d.sent = 0;
            }
            // A byte arrives once its stop bit has gone.
            const int64_t crossed = (now - d.busySinceNs) * bytesPerSecond / 1'000'000'000;
            n = size_t(std::clamp<int64_t>(crossed - d.sent, 0, int64_t(n)));
        }
        if (n == 0)
            return;
        const ssize_t written = ::write(d.to, d.pending.data(), n);
        if (written <= 0)
            return;  // the far end's buffer is full: the next pass tries again
        d.pending.erase(0, size_t(written));
        d.sent += written;
        *d.delivered += written;
        if (d.pending.empty())
            d.busySinceNs = -1;
    }

    // When the next byte of `d` is due, in ns from now (-1: nothing waits).
    static int64_t nextDueNs(const Direction& d, int64_t now, int bytesPerSecond)
    {
        if (d.pending.empty())
            return -1;
        if (bytesPerSecond <= 0 || d.busySinceNs < 0)
            return 0;
        const int64_t due = d.busySinceNs + ((d.sent + 1) * 1'000'000'000 + bytesPerSecond - 1) / bytesPerSecond;
        return std::max<int64_t>(0, due - now);
    }

    void run()
    {
        Direction toUnit{toolMaster_, unitSlave_, &toUnit_, {}, -1, 0};
        Direction toTool{unitSlave_, toolMaster_, &toTool_, {}, -1, 0};
        bool unitOpen = true;
        while (!stop_) {
            const int baud = toolBaud();
            carryRate(baud);
            const int bytesPerSecond = paced_ ? baud / 10 : 0;
            const int64_t now = NowNs();
            deliver(toUnit, now, bytesPerSecond);
            deliver(toTool, now, bytesPerSecond);

            // Sleep until a byte is due or new bytes come; at most 2 ms, so a
            // new rate on the tool's end and the end of the line are seen soon.
            int64_t wait = 2'000'000;
            for (const Direction* d : {&toUnit, &toTool})
                if (const int64_t due = nextDueNs(*d, NowNs(), bytesPerSecond); due >= 0)
                    wait = std::min(wait, due);
            pollfd fds[2] = {{toolMaster_, POLLIN, 0}, {unitSlave_, short(unitOpen ? POLLIN : 0), 0}};
            const timespec limit{0, long(wait)};
            if (::ppoll(fds, 2, &limit, nullptr) < 0 && errno != EINTR)
                break;
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(toolMaster_, buf, sizeof buf);
                if (n <= 0)
                    break;
                toUnit.pending.append(buf, size_t(n));
            }
            while (unitOpen) {
                const ssize_t n = ::read(unitSlave_, buf, sizeof buf);
                if (n > 0) {
                    toTool.pending.append(buf, size_t(n));
                    continue;
                }
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    unitOpen = false;  // the unit closed its end
                break;
            }
        }
    }

    const bool paced_;
    int toolMaster_ = -1, toolSlave_ = -1, unitSlave_ = -1;
    int unitBaud_ = 0;  // only the line's thread changes it once it runs
    QString toolPath_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> toUnit_{0}, toTool_{0};
    std::thread thread_;
};

// --- programming -------------------------------------------------------------------

enum class Pacing { None, Unit, Line };

// One unit, one link and one image, set up as an operator's site would be;
// fresh for every iteration, so each run starts from the running application
// with the image's sectors holding the shipped placeholder.
struct ProgramRig {
    sim::SimUnit unit;
    std::unique_ptr<SerialLine> line;
    ScriptedHost host;
    ComPortMap ports;
    std::unique_ptr<DeviceLink> link;
    config::ConfigImage image;

    static sim::Options UnitOptions(bool serial)
    {
        sim::Options o;
        if (serial)
            o.serialBaud = kFastSerialBaud;  // the application; its boot loader starts at 9600
        return o;
    }

    explicit ProgramRig(bool serial) : unit(UnitOptions(serial)) {}

    // Empty text when ready, else what went wrong.
    std::string setUp(bool serial, Pacing pacing)
    {
        if (serial) {
            const QString unitPath = unit.openSerialPty();
            if (unitPath.isEmpty())
                return "no pseudo-terminal for the simulated unit";
            line = std::make_unique<SerialLine>(pacing == Pacing::Line);
            if (std::string error = line->open(unitPath); !error.empty())
                return error;
            ports.setPath(kCom, line->toolPath());
            if (pacing == Pacing::Unit)
                unit.faults().bytesPerSecond = kRate;
        } else if (!unit.listenTcp()) {
            return "the simulated unit cannot listen";
        }
        link = std::make_unique<DeviceLink>(host, ports);
        image.setAllDefaults();
        AttachIdentity(*link, image);
        if (serial) {
            link->ApplyDeviceText(DirectDeviceText(kCom));
            link->setBaudChoice(int(BaudChoice::Baud38400));
        } else {
            link->ApplyDeviceText(kEthernetDeviceText);
            link->settings().ipText = QStringLiteral("127.0.0.1");
            link->settings().tcpPort = unit.tcpPort();
        }
        return {};
    }

    ~ProgramRig()
    {
        if (link)
            link->Shutdown();
    }
};

// Every request and reply the unit's log holds, as packets: 32-byte headers,
// payloads in whole words.
size_t PacketWireBytes(const sim::SimUnit& unit)
{
    size_t bytes = 0;
    for (const sim::ReceivedRequest& q : unit.requestLog())
        if (!q.legacy)
            bytes += packet::kHeaderSize + Padded(q.payload.size()) +
                     (q.status ? packet::kHeaderSize + Padded(q.replyBytes) : 0);
    return bytes;
}

void ProgramFirmware(benchmark::State& state, bool serial, Pacing pacing)
{
    const auto size = size_t(state.range(0));
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("application.bin"));
    const QByteArray imageBytes = ApplicationImage(size);
    if (!dir.isValid() || !WriteFile(imagePath, imageBytes)) {
        state.SkipWithError("cannot write the image file");
        return;
    }
    double enter = 0, program = 0, wire = 0, sent = 0, received = 0, exchanges = 0, enterBytes = 0;
    for (auto _ : state) {
        auto rig = std::make_unique<ProgramRig>(serial);
        if (const std::string error = rig->setUp(serial, pacing); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        DeviceLink& link = *rig->link;
        const firmware::BootTarget target = firmware::TargetOf(link);
        if (target.serial() != serial) {
            state.SkipWithError("the link names the wrong boot loader target");
            return;
        }

        QElapsedTimer timer;
        timer.start();
        if (!firmware::EnterBootLoader(link, rig->image, target)) {
            state.SkipWithError(("the boot loader was not entered: " + rig->host.lastStatus().toStdString()).c_str());
            return;
        }
        const qint64 enteredNs = timer.nsecsElapsed();
        // What the entry cost on the line, then the programming alone.
        SerialLine::Counts entryCounts;
        if (rig->line) {
            entryCounts = rig->line->counts();
            rig->line->resetCounts();
        }
        const size_t entryPacketBytes = PacketWireBytes(rig->unit);
        rig->unit.clearRequestLog();
        const qint64 programStartNs = timer.nsecsElapsed();
        const firmware::ProgramImageResult r = firmware::ProgramImage(link, kImageAddress, imagePath, target);
        const qint64 doneNs = timer.nsecsElapsed();
        state.SetIterationTime(double(doneNs) / 1e9);

        if (!r.ok) {
            state.SkipWithError(("programming failed: " + r.failedStep.toStdString()).c_str());
            return;
        }
        if (!rig->unit.bootLoader().running()) {
            state.SkipWithError("the unit left its boot loader");
            return;
        }
        if (serial && (rig->unit.serialBaud() != kFastSerialBaud || link.serialBaud() != kFastSerialBaud)) {
            state.SkipWithError("the boot loader was not programmed at 38400");
            return;
        }
        if (const std::string error = CheckFlash(rig->unit, imageBytes); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        enter += double(enteredNs) / 1e9;
        program += double(doneNs - programStartNs) / 1e9;
        exchanges += double(rig->unit.requestLog().size());
        if (rig->line) {
            const SerialLine::Counts c = rig->line->counts();
            sent += double(c.toUnit);
            received += double(c.toTool);
            wire += double(c.total()) / kRate;
            enterBytes += double(entryCounts.total());
        } else {
            const size_t bytes = PacketWireBytes(rig->unit);
            wire += double(bytes);
            enterBytes += double(entryPacketBytes);
        }
    }
    const double n = double(state.iterations());
    state.counters["image_bytes"] = double(size);
    state.counters["enter_s"] = enter / n;
    state.counters["program_s"] = program / n;
    state.counters["exchanges"] = exchanges / n;
    if (serial) {
        state.counters["line_bytes_out"] = sent / n;
        state.counters["line_bytes_in"] = received / n;
        state.counters["line_per_image_byte"] = (sent + received) / n / double(size);
        state.counters["wire_s"] = wire / n;
        state.counters["wall_over_wire"] = wire > 0 ? program / wire : 0;
        state.counters["enter_line_bytes"] = enterBytes / n;
    } else {
        state.counters["wire_bytes"] = wire / n;
        state.counters["wire_per_image_byte"] = wire / n / double(size);
        state.counters["enter_wire_bytes"] = enterBytes / n;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void FirmwareProgramTcp(benchmark::State& s) { ProgramFirmware(s, false, Pacing::None); }
void FirmwareProgramSerial38400(benchmark::State& s) { ProgramFirmware(s, true, Pacing::Line); }
void FirmwareProgramSerialUnitPaced(benchmark::State& s) { ProgramFirmware(s, true, Pacing::Unit); }

BENCHMARK(FirmwareProgramTcp)
    ->ArgName("bytes")
    ->Arg(kImageBytes)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// At 3840 bytes/s a 512 KB image takes close to five minutes; 64 KB is the
// quick look.
BENCHMARK(FirmwareProgramSerial38400)
    ->ArgName("bytes")
    ->Arg(64 * 1024)
    ->Arg(kImageBytes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(FirmwareProgramSerialUnitPaced)
    ->ArgName("bytes")
    ->Arg(kImageBytes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// --- S-record validation --------------------------------------------------------------

constexpr uint32_t kSRecordFirst = flash::kFirstWritable;   // 0x002000
constexpr uint32_t kSRecordEnd = flash::kLastWritable + 1;  // 0x200000
constexpr uint32_t kSRecordDataBytes = 32;
constexpr int kSRecordRecords = int((kSRecordEnd - kSRecordFirst) / kSRecordDataBytes);
constexpr int kToolLimitMs = 60000;

void AppendHex(QByteArray& out, uint8_t b)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.append(kDigits[b >> 4]);
    out.append(kDigits[b & 0x0F]);
}

// One record line with its count and checksum, and a line end.
void AppendRecord(QByteArray& out, char type, int addressBytes, uint32_t address, const uint8_t* data, size_t n)
{
    const auto count = uint8_t(addressBytes + n + 1);
    unsigned sum = count;
    out.append('S');
    out.append(type);
    AppendHex(out, count);
    for (int i = addressBytes - 1; i >= 0; --i) {
        const auto b = uint8_t(address >> (8 * i));
        AppendHex(out, b);
        sum += b;
    }
    for (size_t i = 0; i < n; ++i) {
        AppendHex(out, data[i]);
        sum += data[i];
    }
    AppendHex(out, uint8_t(~sum));
    out.append('\n');
}

// S0, S2 records of 32 bytes from 0x002000 to the end of the flash, S9.
QByteArray SRecordFile()
{
    QByteArray out;
    out.reserve(qsizetype(kSRecordRecords) * 78 + 64);
    const char header[] = "bench 2 MB";
    AppendRecord(out, '0', 2, 0, reinterpret_cast<const uint8_t*>(header), sizeof header - 1);
    uint8_t data[kSRecordDataBytes];
    for (uint32_t at = kSRecordFirst; at < kSRecordEnd; at += kSRecordDataBytes) {
        for (uint32_t i = 0; i < kSRecordDataBytes; ++i)
            data[i] = uint8_t((at + i) * 7 + 3);
        AppendRecord(out, '2', 3, at, data, kSRecordDataBytes);
    }
    AppendRecord(out, '9', 2, 0, nullptr, 0);
    return out;
}

double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct SRecordRig {
    QTemporaryDir dir;
    QString path;
    qint64 fileBytes = 0;

    std::string setUp()
    {
        if (!dir.isValid())
            return "no temporary folder";
        path = dir.filePath(QStringLiteral("image.s28"));
        const QByteArray text = SRecordFile();
        fileBytes = text.size();
        return WriteFile(path, text) ? std::string() : "cannot write the S-record file";
    }
};

// Empty text when the check took the whole file as it was made.
std::string CheckResult(const firmware::SRecordCheck& c)
{
    if (!c.valid)
        return "the file was refused at line " + std::to_string(c.failedLine) + ": " + c.failedRule.toStdString();
    if (c.records[2] != kSRecordRecords || c.records[0] != 1 || c.records[9] != 1)
        return "the check counted " + std::to_string(c.records[2]) + " data records";
    if (c.lowestAddress != kSRecordFirst || c.highestAddress != kSRecordEnd - 1)
        return "the check saw the wrong address range";
    return {};
}

void SRecordCheck2MB(benchmark::State& state)
{
    SRecordRig rig;
    if (const std::string error = rig.setUp(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto options = firmware::SRecordOptions::debugTool(firmware::srec::kGenerationTagged, false, false);
    // A check that stopped early would pass as well: the same text with the
    // last data record's checksum broken must be refused at that line.
    {
        QFile f(rig.path);
        QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const qsizetype lastData = text.lastIndexOf("\nS2");
        const qsizetype lineEnd = lastData < 0 ? -1 : text.indexOf('\n', lastData + 1);
        if (lineEnd < 2) {
            state.SkipWithError("cannot read the S-record file back");
            return;
        }
        text[lineEnd - 1] = text[lineEnd - 1] == '0' ? '1' : '0';
        const QString broken = rig.dir.filePath(QStringLiteral("broken.s28"));
        const firmware::SRecordCheck c =
            WriteFile(broken, text) ? firmware::LoadSRecordFile(broken, options) : firmware::SRecordCheck{};
        if (c.valid || c.failedLine != kSRecordRecords + 1 ||
            c.failedRule != QLatin1String(firmware::srec::kRuleChecksum)) {
            state.SkipWithError("a broken checksum in the last data record went unnoticed");
            return;
        }
    }
    // One untimed pass, as the tools below get: a warm file cache for both.
    if (const std::string error = CheckResult(firmware::LoadSRecordFile(rig.path, options)); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const firmware::SRecordCheck c = firmware::LoadSRecordFile(rig.path, options);
        state.PauseTiming();
        if (const std::string error = CheckResult(c); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(rig.fileBytes);
    state.counters["data_bytes"] = double(kSRecordEnd - kSRecordFirst);
    state.counters["records"] = double(kSRecordRecords);
    state.SetBytesProcessed(int64_t(state.iterations()) * rig.fileBytes);
}

// An srecord program on the file, its output kept. Empty text on success.
std::string RunTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForFinished(kToolLimitMs))
        return program.toStdString() + " did not finish: " + process.errorString().toStdString();
    *output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program.toStdString() + " failed: " + output->trimmed().toStdString();
    return {};
}

// srec_info FILE, or srec_cat FILE -o /dev/null: each reads and checks every
// record. srec_info's summary must name the data range.
void SRecordTool(benchmark::State& state, const char* name)
{
    const QString program = QStandardPaths::findExecutable(QLatin1String(name));
    if (program.isEmpty()) {
        state.SkipWithError((std::string(name) + " is not on PATH; install Debian's srecord").c_str());
        return;
    }
    SRecordRig rig;
    if (const std::string error = rig.setUp(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const bool info = std::strcmp(name, "srec_info") == 0;
    const QStringList arguments =
        info ? QStringList{rig.path} : QStringList{rig.path, QStringLiteral("-o"), QStringLiteral("/dev/null")};
    auto check = [&](const QByteArray& out) -> std::string {
        if (info && !out.contains("2000 - 1FFFFF"))
            return "srec_info reported another range: " + out.trimmed().toStdString();
        return {};
    };
    QByteArray out;
    std::string error = RunTool(program, arguments, &out);
    if (error.empty())
        error = check(out);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double childCpu = 0;
    for (auto _ : state) {
        const double cpuBefore = ChildCpuSeconds();
        error = RunTool(program, arguments, &out);
        state.PauseTiming();
        childCpu += ChildCpuSeconds() - cpuBefore;
        if (error.empty())
            error = check(out);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.ResumeTiming();
    }
    state.counters["child_cpu_s"] = childCpu / double(state.iterations());
    state.counters["file_bytes"] = double(rig.fileBytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * rig.fileBytes);
}

void SRecordInfo2MB(benchmark::State& s) { SRecordTool(s, "srec_info"); }
void SRecordCat2MB(benchmark::State& s) { SRecordTool(s, "srec_cat"); }

BENCHMARK(SRecordCheck2MB)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SRecordInfo2MB)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SRecordCat2MB)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tempesta::bench
