#pragma once
// Turning an operator's WAV file into the unit's raw audio: 16-bit signed
// big-endian PCM, one channel, 8000 samples per second. The work is done by
// the external SoX converter; this side checks the file first, asks about
// truncation, runs the converter and checks what it left behind.
#include "link/operator_host.h"

#include <QString>
#include <cstdint>

namespace tempesta::alerts {

// The question asked before a WAV file longer than its section is cut.
inline constexpr char kTruncateQuestionTitle[] = "Warning, WAV File Will Be Truncated";

// The unit's audio sections: the "EAS" message and three user messages.
enum class AudioSection { Eas = 0, User1 = 1, User2 = 2, User3 = 3 };

inline constexpr uint32_t kUnitAudioBytesPerSecond = 16000;
// Raw audio the unit accepts: at least 2 seconds, at most 2 minutes for the
// "EAS" section (and CAP audio), 1 minute for a user section.
inline constexpr uint32_t kMinAudioBytes = 32000;
inline constexpr uint32_t kMaxEasAudioBytes = 1920000;
inline constexpr uint32_t kMaxUserAudioBytes = 960000;
// WAV durations (whole seconds) the tool converts at all.
inline constexpr uint32_t kMinWavSeconds = 3;
inline constexpr uint32_t kMaxWavSeconds = 599;
// The largest WAV file looked at: the longest one converted at all, in the
// richest form an operator's recording is likely to have (48 kHz, 16 bits,
// two channels), with a megabyte to spare for header and list chunks.
inline constexpr qint64 kMaxWavFileBytes = qint64(kMaxWavSeconds) * 48000 * 2 * 2 + (1 << 20);

// The longest audio the section keeps, in seconds (120 or 60).
uint32_t SectionLimitSeconds(AudioSection section);
// The converter's output name inside the output folder.
inline constexpr char kConvertedAudioName[] = "eas_audio.raw";

struct ConvertOptions {
    // A program name looked up on PATH, or a path to the converter.
    QString converterProgram = QStringLiteral("sox");
    // Where the raw file is written (the workspace's temporary folder).
    QString outputFolder;
    // How long the converter may run before it is killed.
    uint32_t timeLimitMs = 300000;
};

// Checks `wavPath`, asks the truncation question when the audio is longer
// than the section keeps, and converts. The raw file's full path, or empty
// text after a refusal, a cancelled question or a failed conversion (the
// reason has been shown through `host`).
QString ConvertWavForUnit(const QString& wavPath, AudioSection section, link::OperatorHost& host,
                          const ConvertOptions& options);

// The same after asking the operator for the WAV file ("Alert Audio File");
// `folder` is where the dialog opens. Empty text when the operator cancels.
QString ChooseAndConvertWavForUnit(AudioSection section, link::OperatorHost& host, const ConvertOptions& options,
                                   const QString& folder = {});

}  // namespace tempesta::alerts
