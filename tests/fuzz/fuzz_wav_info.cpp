// A WAV file an operator picked: the whole input is the file. Read from
// memory and through a device, the record must be the same, and a usable
// record must describe samples that lie inside the file.
#include "alerts/wav_info.h"
#include "fuzz_support.h"

#include <QBuffer>

#include <cstring>

using namespace tempesta::alerts;

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    const WavInfo info = ReadWavInfo(file);

    QByteArray copy = fuzzsupport::qbytes(file);
    QBuffer device(&copy);
    FUZZ_REQUIRE(device.open(QIODevice::ReadOnly));
    FUZZ_REQUIRE(ReadWavInfo(device) == info);

    if (!info.usable())
        return 0;
    FUZZ_REQUIRE(std::memcmp(info.riffId.data(), "RIFF", 4) == 0);
    FUZZ_REQUIRE(std::memcmp(info.waveId.data(), "WAVE", 4) == 0);
    FUZZ_REQUIRE(std::memcmp(info.fmtId.data(), "fmt ", 4) == 0);
    FUZZ_REQUIRE(std::memcmp(info.dataId.data(), "data", 4) == 0);
    FUZZ_REQUIRE(info.riffSize == size - 8);
    FUZZ_REQUIRE(info.byteRate != 0);
    FUZZ_REQUIRE(info.dataOffset >= 44);
    FUZZ_REQUIRE(uint64_t(info.dataOffset) + info.dataSize <= size);
    FUZZ_REQUIRE(info.durationSeconds == info.dataSize / info.byteRate);
    return 0;
}
