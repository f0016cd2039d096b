#pragma once
// The debug page's two network board audio buttons: load converted audio into
// the board's recorder in 3200-byte blocks and play it back ("nic audio"),
// and play what the board holds ("play nic"). Engineering checks of the
// board's audio path; Ethernet only.
#include "link/device_link.h"

#include <QString>
#include <cstdint>

namespace tempesta::alerts {

namespace board_audio {
inline constexpr qint64 kBlockBytes = 3200;
inline constexpr uint32_t kPlayAllValue = 480000;
inline constexpr char kStartText[] = "StrT";
inline constexpr char kStopText[] = "sTOp";
inline constexpr char kEthernetOnlyText[] =
    "CAP Alerts can only be uploaded from the Ethernet Port\nSelect Ethernet Communications and then try again";
inline constexpr char kConvertingText[] = "... Wait a Moment ...\nConverting Audio File";
}  // namespace board_audio

struct BoardAudioResult {
    bool ok = false;
    int blocks = 0;
    qint64 bytesSent = 0;
    QString message;  // the last thing shown
};

// Sends the raw file (the converter's output) to the board and plays it.
BoardAudioResult SendAudioToBoard(link::DeviceLink& link, const QString& rawPath);
// "play nic": no message either way.
bool PlayBoardAudio(link::DeviceLink& link);

}  // namespace tempesta::alerts
