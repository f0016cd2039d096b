#include "alerts/wav_info.h"

#include "common/bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tempesta::alerts {

namespace {

using Id = std::array<char, 4>;
constexpr Id kRiff{'R', 'I', 'F', 'F'};
constexpr Id kWave{'W', 'A', 'V', 'E'};
constexpr Id kFmt{'f', 'm', 't', ' '};
constexpr Id kData{'d', 'a', 't', 'a'};

// The canonical header, and a chunk header followed by the PCM fmt body.
constexpr size_t kHeaderSize = 44;
constexpr size_t kFmtHeaderAndBody = 24;
constexpr size_t kChunkHeader = 8;
constexpr uint16_t kFormatPcm = 1;

Id idAt(std::span<const uint8_t> b, size_t off)
{
    const auto f = bytes::field(b, off, 4);
    Id id;
    std::memcpy(id.data(), f.data(), 4);
    return id;
}

// The fmt body's fields, from a span whose offset 0 is the body's first byte.
void takeFmtBody(WavInfo& w, std::span<const uint8_t> b, size_t off)
{
    w.formatTag = bytes::le16(b, off + 0);
    w.channels = bytes::le16(b, off + 2);
    w.sampleRate = bytes::le32(b, off + 4);
    w.byteRate = bytes::le32(b, off + 8);
    w.blockAlign = bytes::le16(b, off + 12);
    w.bitsPerSample = bytes::le16(b, off + 14);
}

// `readAt(pos, out)` fills all of `out` from file offset `pos` or fails.
// Positions are 64-bit so that a chunk size near 4 GiB cannot wrap around
// and send the scan backwards.
template <typename ReadAt>
WavInfo scan(int64_t fileSize, ReadAt readAt)
{
    if (fileSize < int64_t(kHeaderSize))
        return {};
    std::array<uint8_t, kHeaderSize> head{};
    if (!readAt(0, std::span<uint8_t>(head)))
        return {};
    const std::span<const uint8_t> h(head);

    WavInfo w;
    w.riffId = idAt(h, 0);
    w.waveId = idAt(h, 8);
    if (w.riffId != kRiff || w.waveId != kWave)
        return {};
    // Writers often leave the RIFF size stale; the file itself is the truth.
    w.riffSize = uint32_t(std::min<int64_t>(fileSize - 8, std::numeric_limits<uint32_t>::max()));
    w.fmtId = idAt(h, 12);
    w.fmtSize = bytes::le32(h, 16);
    takeFmtBody(w, h, 20);
    w.dataId = idAt(h, 36);
    w.dataSize = bytes::le32(h, 40);

    // Chunks are stepped over by their size alone: no pad byte after an odd
    // size, as the unit's own tooling always read them.
    int64_t search = 0;
    if (w.fmtId == kFmt) {
        search = 20 + int64_t(w.fmtSize);
    } else {
        const uint32_t firstSize = w.fmtSize;
        w.fmtId = {};
        w.fmtSize = 0;
        takeFmtBody(w, std::array<uint8_t, 16>{}, 0);
        w.dataId = {};
        w.dataSize = 0;
        bool found = false;
        for (int64_t pos = 20 + int64_t(firstSize); pos < fileSize - int64_t(kFmtHeaderAndBody);) {
            std::array<uint8_t, kFmtHeaderAndBody> chunk{};
            if (!readAt(pos, std::span<uint8_t>(chunk)))
                return {};
            const std::span<const uint8_t> c(chunk);
            const uint32_t size = bytes::le32(c, 4);
            const int64_t next = pos + int64_t(kChunkHeader) + int64_t(size);
            if (next > fileSize)
                return {};
            if (idAt(c, 0) == kFmt && bytes::le16(c, 8) == kFormatPcm) {
                w.fmtId = kFmt;
                w.fmtSize = size;
                takeFmtBody(w, c, 8);
                search = next;
                found = true;
                break;
            }
            pos = next;
        }
        if (!found)
            return {};
    }

    int64_t dataStart = 0;
    if (w.dataId == kData) {
        dataStart = search + int64_t(kChunkHeader);
    } else {
        for (int64_t pos = search;;) {
            if (pos > fileSize - int64_t(kHeaderSize))
                return {};
            std::array<uint8_t, kChunkHeader> chunk{};
            if (!readAt(pos, std::span<uint8_t>(chunk)))
                return {};
            const std::span<const uint8_t> c(chunk);
            const uint32_t size = bytes::le32(c, 4);
            if (idAt(c, 0) == kData) {
                w.dataId = kData;
                w.dataSize = size;
                dataStart = pos + int64_t(kChunkHeader);
                break;
            }
            const int64_t next = pos + int64_t(kChunkHeader) + int64_t(size);
            if (next > fileSize)
                return {};
            pos = next;
        }
    }

    if (dataStart < int64_t(kHeaderSize) || dataStart > fileSize ||
        dataStart > int64_t(std::numeric_limits<uint32_t>::max()))
        return {};
    // Without a byte rate there is no duration, and the limits on duration
    // are what decide whether the unit can take the file.
    if (w.byteRate == 0)
        return {};
    w.dataSize = uint32_t(std::min<int64_t>(w.dataSize, fileSize - dataStart));
    w.dataOffset = uint32_t(dataStart);
    w.durationSeconds = w.dataSize == 0 ? 0 : w.dataSize / w.byteRate;
    return w;
}

}  // namespace

WavInfo ReadWavInfo(std::span<const uint8_t> file)
{
    return scan(int64_t(file.size()), [file](int64_t pos, std::span<uint8_t> out) {
        if (pos < 0 || uint64_t(pos) > file.size() || out.size() > file.size() - size_t(pos))
            return false;
        std::memcpy(out.data(), file.data() + pos, out.size());
        return true;
    });
}

WavInfo ReadWavInfo(QIODevice& file)
{
    if (!file.isOpen() || !file.isReadable())
        return {};
    if (file.isSequential()) {
        const QByteArray all = file.readAll();
        return ReadWavInfo(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(all.constData()), size_t(all.size())));
    }
    return scan(file.size(), [&file](int64_t pos, std::span<uint8_t> out) {
        return file.seek(pos) &&
               file.read(reinterpret_cast<char*>(out.data()), qint64(out.size())) == qint64(out.size());
    });
}

}  // namespace tempesta::alerts
