#include "alerts/ops/audio_convert.h"

#include "alerts/wav_info.h"
#include "common/file_read.h"
#include "common/logging.h"
#include "common/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

namespace tempesta::alerts {

namespace {

using link::OperatorHost;

const QString kOpenErrorTitle = QStringLiteral("WAV Audio File Error");
const QString kOpenErrorText = QStringLiteral("Error Opening WAV Audio File");
const QString kTruncateTitle = QString::fromLatin1(kTruncateQuestionTitle);
const QString kTruncateUserText = QStringLiteral(
    "Warning, the selected Tempesta User Audio File has a\nmaximum length of 1 minute. The WAV file duration exceeds\n"
    "this limit and will be truncated if the file is uploaded.\n\nPress OK to Continue with the upload or Cancel to "
    "Abort.");
const QString kTruncateEasText = QStringLiteral(
    "Warning, the selected Tempesta EAS Audio File has a maximum\nlength of 2 minutes. The WAV file duration exceeds "
    "this limit\nand will be truncated if the file is uploaded.\n\nPress OK to Continue or Cancel to Abort.");
const QString kMissingTitle = QStringLiteral("Error - Cannot Convert Audio");
const QString kMissingText = QStringLiteral(
    "Cannot convert the WAV audio file to the correct format for the Tempesta.\nThe audio conversion application is "
    "missing.\n\nPlease contact technical support, or re-install the configuration software.");
const QString kFailedTitle = QStringLiteral("Error - Converting Audio Format");
const QString kFailedText =
    QStringLiteral("An error occurred while converting the audio\nfile to the format required by the Tempesta.");

// After a kill the process is normally gone at once; this only bounds the
// wait should the system be slow to reap it.
constexpr uint32_t kReapLimitMs = 5000;
// Resampling may add or drop a few samples at the ends; a tenth of a second
// is far more than that and far less than any cut-short output.
constexpr double kSizeToleranceBytes = kUnitAudioBytesPerSecond / 10.0;

QString findConverter(const QString& program)
{
    if (program.isEmpty())
        return {};
    // A slash marks a path, which is tested directly; a bare name is searched for on PATH. The
    // path is made absolute because the converter later runs in another working directory, where a
    // relative one could point elsewhere.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo fi(program);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// What the unit's raw format of the whole input comes to, in bytes.
double expectedRawBytes(const WavInfo& info)
{
    // Ten seconds of 16-bit stereo at 44100 Hz are 1764000 bytes at 176400 per second, which comes
    // to 160000 raw bytes. The caller has checked info.usable() before dividing by the byte rate.
    return double(info.dataSize) / double(info.byteRate) * kUnitAudioBytesPerSecond;
}

// Always returns empty text so that callers can return its result directly. An empty `outPath`
// means the converter has not run yet and there is nothing to remove.
QString failConversion(OperatorHost& host, const QString& outPath)
{
    // A cut-short file must not be taken for the conversion by a later upload.
    if (!outPath.isEmpty())
        QFile::remove(outPath);
    host.message(kFailedTitle, kFailedText, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
    return {};
}

}  // namespace

uint32_t SectionLimitSeconds(AudioSection section)
{
    // 1920000 / 16000 gives 120 and 960000 / 16000 gives 60. The division drops any remainder, so
    // the byte limits should stay whole seconds.
    return section == AudioSection::Eas ? kMaxEasAudioBytes / kUnitAudioBytesPerSecond
                                        : kMaxUserAudioBytes / kUnitAudioBytesPerSecond;
}

QString ConvertWavForUnit(const QString& wavPath, AudioSection section, OperatorHost& host,
                          const ConvertOptions& options)
{
    WavInfo info;
    // A device or pipe would be read to its end (it has no size to seek in),
    // and one that never ends would fill the memory: only a file of a size a
    // WAV file can have is looked at.
    if (const auto problem = files::RegularFileProblem(wavPath, kMaxWavFileBytes)) {
        qCInfo(lcAlerts) << "WAV file refused:" << *problem;
    } else {
        QFile wav(wavPath);
        if (wav.open(QIODevice::ReadOnly))
            info = ReadWavInfo(wav);
    }
    if (!info.usable() || info.durationSeconds < kMinWavSeconds || info.durationSeconds > kMaxWavSeconds) {
        qCInfo(lcAlerts) << "WAV file refused:" << wavPath << "duration" << info.durationSeconds;
        host.message(kOpenErrorTitle, kOpenErrorText, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
        return {};
    }

    if (info.durationSeconds > SectionLimitSeconds(section)) {
        const QString& text = section == AudioSection::Eas ? kTruncateEasText : kTruncateUserText;
        if (host.message(kTruncateTitle, text, OperatorHost::Buttons::OkCancel, OperatorHost::Icon::Warning) !=
            OperatorHost::Answer::Ok)
            return {};
    }

    const QString converter = findConverter(options.converterProgram);
    if (converter.isEmpty()) {
        qCWarning(lcAlerts) << "audio converter not found:" << options.converterProgram;
        host.message(kMissingTitle, kMissingText, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
        return {};
    }

    const QString folder = options.outputFolder.isEmpty() ? QDir::tempPath() : options.outputFolder;
    if (!QDir().mkpath(folder)) {
        qCWarning(lcAlerts) << "cannot create the audio output folder" << folder;
        return failConversion(host, {});
    }
    const QString outPath = QDir(folder).absoluteFilePath(QLatin1String(kConvertedAudioName));
    // An older conversion left in place would pass for this one's output.
    if (QFileInfo::exists(outPath) && !QFile::remove(outPath)) {
        qCWarning(lcAlerts) << "cannot remove the old converted audio" << outPath;
        return failConversion(host, {});
    }

    // -D: no dither, so the same WAV always gives the same bytes.
    // -V1: only failures on stderr. The input is passed as an absolute path:
    // the converter runs in the output folder, and a name starting with '-'
    // must not read as an option.
    const QStringList arguments = {QStringLiteral("-V1"),
                                   QStringLiteral("-D"),
                                   QFileInfo(wavPath).absoluteFilePath(),
                                   QStringLiteral("-t"),
                                   QStringLiteral("raw"),
                                   QStringLiteral("-e"),
                                   QStringLiteral("signed"),
                                   QStringLiteral("-b"),
                                   QStringLiteral("16"),
                                   QStringLiteral("-B"),
                                   outPath,
                                   QStringLiteral("channels"),
                                   QStringLiteral("1"),
                                   QStringLiteral("rate"),
                                   QStringLiteral("8k")};
    QProcess process;
    process.setProgram(converter);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    qCInfo(lcAlerts) << "converting" << wavPath << "with" << converter;
    process.start();

    WaitOptions wait;
    wait.timeoutMs = options.timeLimitMs;
    const WaitResult waited = waitUntil([&process] { return process.state() == QProcess::NotRunning; }, wait);
    if (waited != WaitResult::Done) {
        qCWarning(lcAlerts) << "audio converter still running after" << options.timeLimitMs << "ms; killed";
        process.kill();
        WaitOptions reap;
        reap.timeoutMs = kReapLimitMs;
        waitUntil([&process] { return process.state() == QProcess::NotRunning; }, reap);
        return failConversion(host, outPath);
    }

    const QByteArray said = process.readAll().trimmed();
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qCWarning(lcAlerts) << "audio converter failed, exit" << process.exitCode() << process.errorString() << said;
        return failConversion(host, outPath);
    }

    const QFileInfo out(outPath);
    const double expected = expectedRawBytes(info);
    if (!out.isFile() || out.size() % 2 != 0 || std::fabs(double(out.size()) - expected) > kSizeToleranceBytes) {
        qCWarning(lcAlerts) << "converted audio has" << (out.isFile() ? out.size() : -1) << "bytes, expected about"
                            << qint64(expected) << said;
        return failConversion(host, outPath);
    }
    return outPath;
}

QString ChooseAndConvertWavForUnit(AudioSection section, OperatorHost& host, const ConvertOptions& options,
                                   const QString& folder)
{
    const QString chosen =
        host.openFileName(QStringLiteral("Alert Audio File"), QStringLiteral("WAV Audio Files (*.wav)"), folder);
    if (chosen.isEmpty())
        return {};
    return ConvertWavForUnit(chosen, section, host, options);
}

}  // namespace tempesta::alerts
