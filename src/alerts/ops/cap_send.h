#pragma once
// Sending a CAP-derived alert to a unit with the network board: the alert
// record over the command link (repeated while the unit answers "not yet"),
// the English and Spanish audio over the audio port, then the start command
// with the record's identifier. Ethernet only.
#include "alerts/cap_message.h"
#include "alerts/ops/audio_convert.h"
#include "config/sections.h"
#include "link/device_link.h"

#include <QString>
#include <cstdint>

namespace tempesta::alerts {

namespace capsend {
inline constexpr char kEnglishRawName[] = "cap_eng_audio.raw";
inline constexpr char kSpanishRawName[] = "cap_span_audio.raw";
inline constexpr int kRetryPauseMs = 1000;
inline constexpr uint32_t kPendingLimitMs = 120000;
inline constexpr quint16 kDefaultAudioPort = 59912;
inline constexpr char kRestingWaitText[] = "... Wait a Moment ...\nUploading Data";
}  // namespace capsend

struct CapSendRequest {
    QString header;
    QString callLetters;
    QString english;
    QString spanish;
    bool mustCarry = false;
    bool eanMode = false;
    // What the audio boxes show (a box of 3 characters or fewer means no
    // audio) and the converted copies in the program folder.
    QString englishAudioBox, spanishAudioBox;
    QString englishRawPath, spanishRawPath;
    QString password;
    quint16 audioPort = 0;
    // See StreamRequest::loopLimitMs.
    uint32_t eanLimitMs = 0;
};

struct CapSendResult {
    bool uploaded = false;         // the unit took the record (or the 2 minutes of "not yet" ran out)
    bool pendingTimedOut = false;  // the unit never confirmed; the tool went on
    bool audioAborted = false;
    // Audio the record announced did not all reach the unit (its audio port
    // could not be reached, the stream broke off): the start is not sent.
    bool audioFailed = false;
    bool started = false;  // the start command was accepted
    uint32_t identifier = 0;
    qint64 englishBytes = 0, spanishBytes = 0;  // audio written to the port
    int uploadAttempts = 0;
    QString message;  // the last thing shown
};

// "Select CAP audio": converts `wavPath` as for the "EAS" section and
// copies the result over `copyPath` (the language's raw file in the program
// folder). False when there is no converted audio; what went wrong has been
// shown through `host`, or is in `error` when the copy failed.
bool ConvertCapAudio(const QString& wavPath, const QString& copyPath, link::OperatorHost& host,
                     const ConvertOptions& options, QString* error = nullptr);

// The audio port the site's network board settings name, else 59912.
quint16 UnitAudioPort(const config::ConfigImage& image);

CapSendResult SendCapAlert(link::DeviceLink& link, const CapSendRequest& request);

}  // namespace tempesta::alerts
