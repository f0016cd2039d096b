#pragma once
// Loading a converted audio message into one of the unit's audio sections
// over the Ethernet command link: a start command, 2640-byte blocks at their
// offsets (a block the unit answers "busy" goes once more), and the end
// block on every path, so the unit never waits for an upload that stopped.
#include "alerts/ops/audio_convert.h"
#include "config/sections.h"
#include "link/device_link.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tempesta::alerts {

namespace upload {
inline constexpr size_t kBlockBytes = 2640;
inline constexpr size_t kHeadBytes = 8;
inline constexpr int kBusyPauseMs = 100;
inline constexpr int kEndPauseMs = 200;
inline constexpr int kEndLimitMs = 500;
inline constexpr uint32_t kFirmwareFrom = 0x00070000;  // 7.00
inline constexpr char kWaitText[] = "... Wait a Moment ...\nUploading Audio File";
// Refused before anything else (the window checks it before the file dialog).
inline constexpr char kEthernetOnlyText[] =
    "Audio can only be uploaded from the Ethernet Port\nSelect Ethernet Communications and then try again";
}  // namespace upload

// The start payload: 0, 0, 0, section number (1-4).
std::vector<uint8_t> UploadStartPayload(AudioSection section);
// A data block: bytes 0-3 zero, 4-7 the offset, then the audio.
std::vector<uint8_t> UploadBlockPayload(uint32_t offset, std::span<const uint8_t> audio);
// The end block: 2640 zero bytes except byte 3 = 1.
std::vector<uint8_t> UploadEndPayload();

struct UploadResult {
    bool ok = false;
    size_t bytesSent = 0;  // audio bytes the unit took
    int blocks = 0;
    QString message;  // what was shown, if anything
};

// Uploads the raw file (the converter's output) into `section`. The link
// must be Ethernet and the unit's firmware 7.00 or later.
UploadResult UploadAudioSection(link::DeviceLink& link, config::ConfigImage& image, const QString& rawPath,
                                AudioSection section);

}  // namespace tempesta::alerts
