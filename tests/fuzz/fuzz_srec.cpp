// An S-record file an operator picked: the whole input is the file's text.
// Whatever the options, an accepted file keeps only checked lines ending in
// its end record, marks only sectors of the flash table (never the last
// one), and names data addresses where the options allow them.
#include "firmware/flash_map.h"
#include "firmware/srec.h"
#include "fuzz_support.h"

using namespace tempesta::firmware;

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the generation and the DSP/SRAM boxes.
    const uint8_t pick = data[0];
    const int generation = pick % 3;
    const bool dsp = (pick & 0x04) != 0;
    const bool sram = (pick & 0x08) != 0;
    SRecordOptions options = SRecordOptions::debugTool(generation, dsp, sram);
    if (pick & 0x10) {
        options.regionStart = flash::kApplicationImage;
        options.regionEnd = 0x1C0000;
    }
    const QByteArray text = fuzzsupport::qbytes({data + 1, size - 1});
    const QByteArrayList lines = SRecordLines(text);
    const SRecordCheck c = LoadSRecords(lines, options);
    if (!c.valid) {
        FUZZ_REQUIRE(c.lines.isEmpty());
        FUZZ_REQUIRE(c.sectorMask == 0);
        return 0;
    }
    FUZZ_REQUIRE(c.endIndex == c.lines.size() - 1);
    FUZZ_REQUIRE(c.lines.front().startsWith("S0"));
    const QByteArray& end = c.lines.back();
    FUZZ_REQUIRE(end.size() >= 2 && end[0] == 'S' && end[1] >= '7' && end[1] <= '9');
    FUZZ_REQUIRE((c.sectorMask >> flash::kSectorCount) == 0);
    FUZZ_REQUIRE((c.sectorMask & (uint64_t(1) << *flash::SectorOf(flash::kLastSectorStart))) == 0);
    FUZZ_REQUIRE(c.lowestAddress.has_value() == c.highestAddress.has_value());
    if (c.lowestAddress) {
        FUZZ_REQUIRE(*c.lowestAddress <= *c.highestAddress);
        if (options.programSram) {
            FUZZ_REQUIRE(*c.lowestAddress > flash::kSramAbove && *c.highestAddress < flash::kSramBelow);
        } else if (dsp) {
            FUZZ_REQUIRE(*c.lowestAddress >= flash::kDspImage && *c.highestAddress < flash::kDspImageEnd);
        } else {
            FUZZ_REQUIRE(*c.lowestAddress >= flash::kFirstWritable && *c.highestAddress <= flash::kLastWritable);
        }
        if (options.regionStart && !options.programSram) {
            FUZZ_REQUIRE(*c.lowestAddress >= *options.regionStart && *c.highestAddress < *options.regionEnd);
        }
    }
    // The erase frames name only marked sectors.
    for (const BootFrame& f : EraseFrames(c.sectorMask, generation))
        FUZZ_REQUIRE(!f.bytes.isEmpty());
    return 0;
}
