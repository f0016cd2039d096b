#pragma once
// Raw unit audio streamed over the unit's audio TCP port, as the network
// board takes it for CAP alerts: 4096-byte blocks written as they are, paced
// by the link's output buffer, and in EAN mode repeated every 125 ms per
// block until the operator stops it.
#include "link/device_link.h"

#include <QFile>
#include <QString>
#include <cstdint>

namespace tempesta::alerts {

namespace stream {
inline constexpr qint64 kBlockBytes = 4096;
inline constexpr int kLoopBlockMs = 125;
// How much may wait in the link's output buffer before the next block.
inline constexpr qint64 kOutputRoom = 64 * 1024;
}  // namespace stream

// The kinds the port stream knows: 0 needs no start command (English CAP
// audio); 1-3 first ask the board to record for the stream (2: Spanish).
inline constexpr int kStreamKindEnglish = 0;
inline constexpr int kStreamKindSpanish = 2;

struct StreamRequest {
    bool loop = false;      // EAN mode
    int kind = 0;           // 0-3
    QFile* file = nullptr;  // open for reading
    qint64 length = 0;      // bytes of the file to send
    QString password;       // for the start command of kinds 1-3
    quint16 audioPort = 0;  // the unit's audio TCP port
    // In loop mode: stop as if ABORT were pressed after this long (0: only
    // ABORT ends it). Lets an unattended run bound an EAN stream.
    uint32_t loopLimitMs = 0;
};

struct StreamResult {
    bool ok = false;  // every byte written (or the loop ended by ABORT or the bound)
    bool aborted = false;
    qint64 bytesWritten = 0;
    int passes = 0;   // complete passes over the file
    QString message;  // what was shown, if anything
};

StreamResult StreamAudioToPort(link::DeviceLink& link, const StreamRequest& request);

}  // namespace tempesta::alerts
