#pragma once
// What the tool learns from a WAV file before handing it to the converter:
// the canonical header's fields, where the samples start and how long they
// play. The fields keep the file's own little-endian values; the four-letter
// ids are kept as read so a dump shows what the file really says.
#include <QByteArray>
#include <QIODevice>

#include <array>
#include <cstdint>
#include <span>

namespace tempesta::alerts {

struct WavInfo {
    std::array<char, 4> riffId{};  // "RIFF"
    uint32_t riffSize = 0;         // file size - 8, whatever the file claims
    std::array<char, 4> waveId{};  // "WAVE"
    std::array<char, 4> fmtId{};   // "fmt "
    uint32_t fmtSize = 0;
    uint16_t formatTag = 0;  // 1 = PCM
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::array<char, 4> dataId{};  // "data"
    uint32_t dataSize = 0;         // clipped to the end of the file
    uint32_t dataOffset = 0;       // file offset of the first sample byte
    uint32_t durationSeconds = 0;  // whole seconds: dataSize / byteRate

    // An all-zero record: the file is not a usable WAV file.
    bool usable() const { return *this != WavInfo{}; }
    bool operator==(const WavInfo&) const = default;
};

// Both read only what lies inside the file: a chunk that claims more bytes
// than are left ends the search, and a file whose byte rate is 0 (no
// duration can be given) is not usable.
WavInfo ReadWavInfo(std::span<const uint8_t> file);
// The device must be open for reading and allow seeking; its position is
// left wherever the last read ended.
WavInfo ReadWavInfo(QIODevice& file);

}  // namespace tempesta::alerts
