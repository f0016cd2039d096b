// Audio messages: loading a full 120-second EAS section into the simulated
// unit over loopback TCP, and turning a WAV file into the unit's raw format
// with the external SoX converter.
//
// The upload is set against two yardsticks: the same round trips (count and
// sizes, taken from the unit's request log) between a bare Qt socket pair on
// this thread, which is what loopback itself costs; and the 120 seconds the
// audio plays for, which tells whether an operator waits longer than the
// message lasts. The conversion is set against SoX run alone with the same
// arguments, so what remains is the wrapper's own cost.
#include "bench_support.h"

#include "alerts/ops/audio_convert.h"
#include "alerts/ops/audio_upload.h"
#include "config/sections.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "link/operator_host.h"
#include "sim_unit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace tempesta::bench {
namespace {

using namespace tempesta::link;
namespace upload = alerts::upload;

constexpr int kTimeLimitMs = 5000;
// 120 seconds of the unit's audio, the most the EAS section keeps.
constexpr size_t kEasBytes = alerts::kMaxEasAudioBytes;
constexpr double kEasSeconds = double(kEasBytes) / alerts::kUnitAudioBytesPerSecond;
// The upload sends whole blocks only: the last 720 bytes of a full section
// stay behind.
constexpr size_t kWholeBlocks = kEasBytes / upload::kBlockBytes;
constexpr size_t kSentBytes = kWholeBlocks * upload::kBlockBytes;

size_t Padded(size_t n) { return (n + 3) / 4 * 4; }

// A byte sequence that does not repeat within the section, so a block
// stored at the wrong offset cannot match by chance.
QByteArray NoiseAudio(size_t size)
{
    QByteArray out(qsizetype(size), '\0');
    uint32_t x = 0x2545F491u;
    for (qsizetype i = 0; i < out.size(); ++i) {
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

// One round trip as the upload made it: bytes on the wire each way.
struct RoundTrip {
    size_t request = 0;
    size_t reply = 0;
};

// Every answered request in the unit's log, with its 32-byte headers and the
// reply payload padded to whole words.
std::vector<RoundTrip> RoundTrips(const sim::SimUnit& unit)
{
    std::vector<RoundTrip> trips;
    for (const sim::ReceivedRequest& q : unit.requestLog())
        if (q.status)
            trips.push_back({packet::kHeaderSize + q.payload.size(), packet::kHeaderSize + Padded(q.replyBytes)});
    return trips;
}

size_t WireBytes(const std::vector<RoundTrip>& trips)
{
    size_t bytes = 0;
    for (const RoundTrip& t : trips)
        bytes += t.request + t.reply;
    return bytes;
}

// The link as an operator's Ethernet site would set it up, reading the
// identity (and with it the firmware version the upload checks) on connect.
struct UploadRig {
    sim::SimUnit unit;
    ScriptedHost host;
    ComPortMap ports;
    DeviceLink link{host, ports};
    config::ConfigImage image;
    QTemporaryDir dir;
    QString rawPath;
    QByteArray audio;

    // Empty text when ready, else what went wrong.
    std::string setUp()
    {
        if (!dir.isValid())
            return "no temporary folder";
        if (!unit.listenTcp())
            return "the simulated unit cannot listen";
        image.setAllDefaults();
        AttachIdentity(link, image);
        link.ApplyDeviceText(kEthernetDeviceText);
        link.settings().ipText = QStringLiteral("127.0.0.1");
        link.settings().tcpPort = unit.tcpPort();
        audio = NoiseAudio(kEasBytes);
        rawPath = dir.filePath(QStringLiteral("eas_audio.raw"));
        return WriteFile(rawPath, audio) ? std::string() : "cannot write the raw audio file";
    }

    void clear()
    {
        unit.clearRequestLog();
        unit.alertState().audio.erase(1);
        host.progressHistory.clear();
        endsBefore = unit.alertState().uploadEnds;
    }

    alerts::UploadResult run() { return alerts::UploadAudioSection(link, image, rawPath, alerts::AudioSection::Eas); }

    // Empty text when the upload did what it should, else what went wrong.
    std::string check(const alerts::UploadResult& r)
    {
        if (!r.ok)
            return "the upload failed: " + r.message.toStdString();
        if (r.blocks != int(kWholeBlocks) || r.bytesSent != kSentBytes)
            return "the upload sent " + std::to_string(r.blocks) + " blocks, " + std::to_string(r.bytesSent) + " bytes";
        if (unit.alertState().uploadEnds != endsBefore + 1)
            return "the unit did not take exactly one end block";
        const auto stored = unit.alertState().audio.find(1);  // the EAS section is section 1
        if (stored == unit.alertState().audio.end() || stored->second.size() != kSentBytes ||
            QByteArray::fromRawData(reinterpret_cast<const char*>(stored->second.data()), qsizetype(kSentBytes)) !=
                audio.left(qsizetype(kSentBytes)))
            return "the unit's EAS section differs from the file";
        if (link.connected())
            return "the link was left connected";
        return {};
    }

    std::string uploadOnce()
    {
        clear();
        return check(run());
    }

private:
    int endsBefore = 0;
};

void AudioUploadTcp(benchmark::State& state)
{
    UploadRig rig;
    if (const std::string error = rig.setUp(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }

    // Phase marks as the unit sees them: the start command and the end block.
    QElapsedTimer timer;
    qint64 startNs = -1, endNs = -1;
    QObject::connect(&rig.unit, &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        if (command == cmd::kAudioUploadStart.value) {
            startNs = timer.nsecsElapsed();
        } else if (command == cmd::kAudioUploadBlock.value && !rig.unit.requestLog().empty()) {
            const std::vector<uint8_t>& p = rig.unit.requestLog().back().payload;
            if (p.size() >= 4 && p[3] == 1)
                endNs = timer.nsecsElapsed();
        }
    });

    double wall = 0, connect = 0, data = 0, tail = 0;
    size_t exchanges = 0, wire = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.clear();
        startNs = endNs = -1;
        state.ResumeTiming();
        timer.start();
        const alerts::UploadResult r = rig.run();
        const qint64 ns = timer.nsecsElapsed();
        state.PauseTiming();
        if (const std::string error = rig.check(r); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (startNs < 0 || endNs < startNs) {
            state.SkipWithError("the unit saw no start command or no end block");
            return;
        }
        wall += ns / 1e9;
        connect += startNs / 1e9;
        data += (endNs - startNs) / 1e9;
        tail += (ns - endNs) / 1e9;
        const std::vector<RoundTrip> trips = RoundTrips(rig.unit);
        exchanges = trips.size();
        wire = WireBytes(trips);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["wall_s"] = wall / n;
    state.counters["connect_s"] = connect / n;
    state.counters["blocks_s"] = data / n;
    state.counters["end_s"] = tail / n;
    state.counters["exchanges"] = double(exchanges);
    state.counters["wire_bytes"] = double(wire);
    state.counters["wall_over_realtime"] = wall / n / kEasSeconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSentBytes));
}

// The upload's round trips, replayed between a QTcpServer's socket and a
// QTcpSocket on this thread, driven by the event loop like the link. The
// sizes come from one untimed upload; the connection is made once, outside
// the timing.
void AudioUploadRawQt(benchmark::State& state)
{
    std::vector<RoundTrip> trips;
    {
        UploadRig rig;
        std::string error = rig.setUp();
        if (error.empty())
            error = rig.uploadOnce();
        if (!error.empty()) {
            state.SkipWithError(("no upload to copy the round trips from: " + error).c_str());
            return;
        }
        trips = RoundTrips(rig.unit);
    }
    if (trips.empty()) {
        state.SkipWithError("the upload made no round trips");
        return;
    }
    const QByteArray pattern = NoiseAudio(8192 + 64);
    std::vector<std::pair<QByteArray, QByteArray>> frames;
    for (const RoundTrip& t : trips) {
        if (t.request > size_t(pattern.size()) || t.reply > size_t(pattern.size())) {
            state.SkipWithError("a round trip larger than any frame");
            return;
        }
        frames.emplace_back(pattern.left(qsizetype(t.request)), pattern.mid(1, qsizetype(t.reply)));
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    QTcpSocket* peer = nullptr;
    QByteArray peerIn;
    size_t next = 0;  // the round trip the answering side expects
    bool peerSawWrongBytes = false;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            peerIn += peer->readAll();
            while (peerIn.size() >= frames[next].first.size()) {
                const QByteArray& expected = frames[next].first;
                if (!peerIn.startsWith(expected))
                    peerSawWrongBytes = true;
                peerIn.remove(0, expected.size());
                peer->write(frames[next].second);
                next = (next + 1) % frames.size();
            }
        });
    });

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QElapsedTimer connecting;
    connecting.start();
    while ((client.state() != QAbstractSocket::ConnectedState || !peer) && connecting.elapsed() < kTimeLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!peer || client.state() != QAbstractSocket::ConnectedState) {
        state.SkipWithError("cannot connect on loopback");
        return;
    }

    QByteArray in;
    for (auto _ : state) {
        for (const auto& [request, reply] : frames) {
            client.write(request);
            in.clear();
            // Poll the loop as the link's wait does, without sleeping.
            while (in.size() < reply.size() && client.state() == QAbstractSocket::ConnectedState) {
                QCoreApplication::processEvents();
                if (client.bytesAvailable() > 0)
                    in += client.readAll();
            }
            if (in != reply || peerSawWrongBytes) {
                state.SkipWithError("the loopback replay lost or changed bytes");
                client.abort();
                return;
            }
        }
    }
    client.abort();
    state.counters["exchanges"] = double(trips.size());
    state.counters["wire_bytes"] = double(WireBytes(trips));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(WireBytes(trips)));
}

// --- Conversion ---------------------------------------------------------------

constexpr int kWavSeconds = 60;
constexpr int kWavRate = 44100;
constexpr int kWavChannels = 2;
constexpr int kToneHz = 1000;
constexpr double kToneAmplitude = 12000;
constexpr uint32_t kConvertLimitMs = 120000;

// A canonical 44-byte RIFF header and a tone, the same on both channels.
QByteArray ToneWav()
{
    const uint32_t frames = uint32_t(kWavSeconds) * kWavRate;
    const uint32_t dataBytes = frames * kWavChannels * 2;
    QByteArray wav(qsizetype(44 + dataBytes), '\0');
    char* p = wav.data();
    auto le32 = [p](int at, uint32_t v) { qToLittleEndian<uint32_t>(v, p + at); };
    std::memcpy(p, "RIFF", 4);
    le32(4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    le32(16, 16);
    qToLittleEndian<uint16_t>(1, p + 20);  // PCM
    qToLittleEndian<uint16_t>(kWavChannels, p + 22);
    le32(24, kWavRate);
    le32(28, kWavRate * kWavChannels * 2);
    qToLittleEndian<uint16_t>(kWavChannels * 2, p + 32);
    qToLittleEndian<uint16_t>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    le32(40, dataBytes);
    char* sample = p + 44;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v =
            int16_t(std::lround(kToneAmplitude * std::sin(2 * std::numbers::pi * kToneHz * double(i) / kWavRate)));
        for (int c = 0; c < kWavChannels; ++c, sample += 2)
            qToLittleEndian<int16_t>(v, sample);
    }
    return wav;
}

// Empty text when `path` holds the tone in the unit's format (big-endian,
// one channel, 8000 samples/s): the length, the number of zero crossings
// (two per cycle; samples read with the wrong byte order would cross far
// more often) and the peak level.
std::string CheckConverted(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "no converted file";
    const QByteArray raw = f.readAll();
    const double expected = double(kWavSeconds) * alerts::kUnitAudioBytesPerSecond;
    if (raw.size() % 2 != 0 || std::fabs(double(raw.size()) - expected) > alerts::kUnitAudioBytesPerSecond / 10.0)
        return "converted audio of " + std::to_string(raw.size()) + " bytes";
    const auto* bytes = reinterpret_cast<const uchar*>(raw.constData());
    const qsizetype samples = raw.size() / 2;
    int crossings = 0, peak = 0;
    bool wasNegative = false;
    for (qsizetype i = 0; i < samples; ++i) {
        const int16_t s = qFromBigEndian<int16_t>(bytes + 2 * i);
        peak = std::max(peak, std::abs(int(s)));
        const bool negative = s < 0;
        if (i > 0 && negative != wasNegative)
            ++crossings;
        wasNegative = negative;
    }
    const double cycles = double(kToneHz) * double(samples) / 8000.0;
    if (std::fabs(crossings - 2 * cycles) > 0.01 * 2 * cycles)
        return std::to_string(crossings) + " zero crossings, expected about " + std::to_string(int(2 * cycles));
    if (std::fabs(peak - kToneAmplitude) > 0.1 * kToneAmplitude)
        return "peak level " + std::to_string(peak) + ", expected about " + std::to_string(int(kToneAmplitude));
    return {};
}

// The argument list ConvertWavForUnit gives SoX.
QStringList SoxArguments(const QString& wav, const QString& out)
{
    return {QStringLiteral("-V1"),
            QStringLiteral("-D"),
            QFileInfo(wav).absoluteFilePath(),
            QStringLiteral("-t"),
            QStringLiteral("raw"),
            QStringLiteral("-e"),
            QStringLiteral("signed"),
            QStringLiteral("-b"),
            QStringLiteral("16"),
            QStringLiteral("-B"),
            out,
            QStringLiteral("channels"),
            QStringLiteral("1"),
            QStringLiteral("rate"),
            QStringLiteral("8k")};
}

// SoX alone, set up as the wrapper sets it up. Empty text on success.
std::string RunSoxAlone(const QString& sox, const QString& wav, const QString& folder)
{
    const QString out = QDir(folder).absoluteFilePath(QLatin1String(alerts::kConvertedAudioName));
    QFile::remove(out);
    QProcess process;
    process.setProgram(sox);
    process.setArguments(SoxArguments(wav, out));
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForFinished(int(kConvertLimitMs)))
        return "SoX did not finish: " + process.errorString().toStdString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "SoX failed: " + process.readAll().trimmed().toStdString();
    return {};
}

double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ConvertRig {
    QTemporaryDir dir;
    QString sox, wav, folder;

    std::string setUp()
    {
        sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
        if (sox.isEmpty())
            return "sox is not on PATH; install SoX to measure the conversion";
        if (!dir.isValid())
            return "no temporary folder";
        wav = dir.filePath(QStringLiteral("tone.wav"));
        folder = dir.filePath(QStringLiteral("out"));
        if (!WriteFile(wav, ToneWav()) || !QDir().mkpath(folder))
            return "cannot write the WAV file";
        // One untimed run, so that neither side pays for a cold file cache
        // or a first load of the converter.
        if (std::string error = RunSoxAlone(sox, wav, folder); !error.empty())
            return error;
        return CheckConverted(QDir(folder).absoluteFilePath(QLatin1String(alerts::kConvertedAudioName)));
    }
};

void AudioConvertSox(benchmark::State& state)
{
    ConvertRig rig;
    if (const std::string error = rig.setUp(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // What SoX alone made in the warm-up: the wrapper must leave the same bytes.
    QFile aloneFile(QDir(rig.folder).absoluteFilePath(QLatin1String(alerts::kConvertedAudioName)));
    if (!aloneFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no output from SoX alone");
        return;
    }
    const QByteArray alone = aloneFile.readAll();
    aloneFile.close();

    ScriptedHost host;
    alerts::ConvertOptions options;
    options.converterProgram = QStringLiteral("sox");
    options.outputFolder = rig.dir.filePath(QStringLiteral("wrapped"));
    options.timeLimitMs = kConvertLimitMs;
    double childCpu = 0;
    for (auto _ : state) {
        const double cpuBefore = ChildCpuSeconds();
        const QString out = alerts::ConvertWavForUnit(rig.wav, alerts::AudioSection::Eas, host, options);
        state.PauseTiming();
        childCpu += ChildCpuSeconds() - cpuBefore;
        if (out.isEmpty()) {
            const std::string shown = host.shown.empty() ? std::string() : host.shown.back().text.toStdString();
            state.SkipWithError(("the conversion failed: " + shown).c_str());
            return;
        }
        if (const std::string error = CheckConverted(out); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != alone) {
            state.SkipWithError("the wrapper's output differs from SoX run alone");
            return;
        }
        state.ResumeTiming();
    }
    if (!host.shown.empty()) {
        state.SkipWithError(("the conversion showed a message: " + host.shown.front().text.toStdString()).c_str());
        return;
    }
    state.counters["child_cpu_s"] = childCpu / double(state.iterations());
}

void AudioConvertSoxAlone(benchmark::State& state)
{
    ConvertRig rig;
    if (const std::string error = rig.setUp(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const QString out = QDir(rig.folder).absoluteFilePath(QLatin1String(alerts::kConvertedAudioName));
    double childCpu = 0;
    for (auto _ : state) {
        const double cpuBefore = ChildCpuSeconds();
        std::string error = RunSoxAlone(rig.sox, rig.wav, rig.folder);
        state.PauseTiming();
        childCpu += ChildCpuSeconds() - cpuBefore;
        if (error.empty())
            error = CheckConverted(out);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.ResumeTiming();
    }
    state.counters["child_cpu_s"] = childCpu / double(state.iterations());
}

BENCHMARK(AudioUploadTcp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(AudioUploadRawQt)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(AudioConvertSox)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(AudioConvertSoxAlone)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
}  // namespace tempesta::bench
