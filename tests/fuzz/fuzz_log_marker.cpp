// The site's event log file as the next download reads it back: the first
// two bytes are a request index and the next four a time stamp (little-endian)
// for a marker to append; the rest is the file's text. The last line is the
// text's own last line; a resume time is only ever one the marker's digits
// spell, inside the unit's bounds; an old marker is cut only where its tag
// starts near the end; and a marker the tool appends always reads back.
#include "eventlog/log_storage.h"
#include "fuzz_support.h"

#include <QByteArray>

#include <algorithm>

using namespace tempesta::eventlog;

FUZZ_INITIALIZE_QUIET_QT

namespace {

const QByteArray kTag = QByteArray::fromRawData(kMarkerTag.data(), qsizetype(kMarkerTag.size()));

bool onlyLineEnds(const QByteArray& s, int maxCr, int maxLf)
{
    int cr = 0, lf = 0;
    for (const char c : s) {
        if (c == '\r')
            ++cr;
        else if (c == '\n')
            ++lf;
        else
            return false;
    }
    return cr <= maxCr && lf <= maxLf;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

void checkLastLine(const QByteArray& text, const QByteArray& line)
{
    FUZZ_REQUIRE(line.size() <= text.size());
    FUZZ_REQUIRE(!line.contains('\n'));
    // The line is a whole line at the text's end, followed by nothing but
    // its own CR and one final line end (a stray CR of its own may stay).
    bool found = false;
    for (qsizetype k = 0; k <= std::min<qsizetype>(3, text.size()) && !found; ++k) {
        const qsizetype start = text.size() - k - line.size();
        found = start >= 0 && onlyLineEnds(text.right(k), 2, 1) && text.chopped(k).endsWith(line) &&
                (start == 0 || text[start - 1] == '\n');
    }
    FUZZ_REQUIRE(found);
}

// A resume time is what the hexadecimal digits in the marker's time field
// spell (a line cut short holds fewer of them), inside the bounds.
void checkResumeTime(const QByteArray& line, uint32_t time)
{
    if (time == 0)
        return;
    FUZZ_REQUIRE(time >= kMarkerTimeLow && time <= kMarkerTimeHigh);
    const qsizetype tag = line.indexOf(kTag);
    FUZZ_REQUIRE(tag >= 0);
    const QByteArray digits = line.mid(tag + kTag.size() + 6, 8);
    FUZZ_REQUIRE(!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isHex));
    FUZZ_REQUIRE(digits.toUInt(nullptr, 16) == time);
}

void checkCut(const QByteArray& file, std::optional<qint64> cut)
{
    const qint64 size = file.size();
    if (size < kMarkerMinFile) {
        FUZZ_REQUIRE(!cut);
        return;
    }
    const qint64 window = size >= kMarkerWindow ? kMarkerWindow : kMarkerMinFile;
    const qsizetype first = file.indexOf(kTag, qsizetype(size - window));
    if (!cut) {
        FUZZ_REQUIRE(first < 0);
        return;
    }
    FUZZ_REQUIRE(*cut == first);
    FUZZ_REQUIRE(*cut + qint64(kTag.size()) <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const uint16_t index = in.u16();
    const uint32_t stamp = uint32_t(in.u16()) | uint32_t(in.u16()) << 16;
    const QByteArray text = fuzzsupport::qbytes(in.rest());

    const QByteArray line = LastLine(text);
    checkLastLine(text, line);
    checkResumeTime(line, MarkerResumeTime(line));
    checkCut(text, MarkerCutPosition(text, text.size()));

    // What a finished download leaves: the old text, then its new marker.
    const QByteArray marked = text + QByteArray::fromStdString(LastLogMarker(index, stamp));
    const uint32_t resume = MarkerResumeTime(LastLine(marked));
    FUZZ_REQUIRE(resume == (stamp >= kMarkerTimeLow && stamp <= kMarkerTimeHigh ? stamp : 0));
    const auto cut = MarkerCutPosition(marked, marked.size());
    checkCut(marked, cut);
    FUZZ_REQUIRE(cut && marked.left(qsizetype(*cut)) == text + "\r\n");
    return 0;
}
