// A firmware package file (a separate package or a program file with one
// appended). The first byte is a choice: bit 0 re-seals the trailer's own
// checksum, so that mutations of the trailer's fields reach the steps behind
// it. Whatever the reader accepts must hold up when checked from the bytes
// themselves, and its entries must extract to exactly their data.
#include "firmware/package.h"
#include "fuzz_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tempesta::firmware;

// Each input takes one path: an optional repair of the trailer, a read from memory, a recount of
// sizes, offsets and sums from the raw bytes, then an extraction into a temporary directory. The
// entry checks have to come before checkExtraction, which cuts the file by the entries' offsets
// and sizes without testing them again. A rejected input stops early, once it is clear that no
// entries or messages were left behind.
FUZZ_INITIALIZE_QUIET_QT

namespace {

uint32_t le32(const QByteArray& b, qsizetype off)
{
    uint32_t v = 0;
    // Starts at the highest byte, so 78 56 34 12 gives 0x12345678; the cast keeps bytes from 0x80
    // up from sign-extending. The caller makes sure that off + 3 is inside the array.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b.at(off + i));
    return v;
}

void checkExtraction(const QByteArray& file, const Package& p)
{
    QTemporaryDir dir;
    FUZZ_REQUIRE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("package.dat"));
    QFile f(path);
    FUZZ_REQUIRE(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    f.close();
    const QString out = dir.filePath(QStringLiteral("out"));
    for (const FileEntry& e : p.files) {
        const bool extractable = e.safeName() && e.nameLength >= package::kMinExtractableNameLength;
        const uint32_t written = ExtractEntry(path, e, out);
        if (!extractable) {
            FUZZ_REQUIRE(written == 0);
            continue;
        }
        // The count leaves out a prefixed tag: with 100 data bytes and a tag, 100 is reported but
        // the file read back below holds 104.
        FUZZ_REQUIRE(written == e.dataSize);
        QFile back(ExtractedPath(e, out));
        FUZZ_REQUIRE(back.open(QIODevice::ReadOnly));
        QByteArray want = file.mid(qsizetype(e.dataOffset), qsizetype(e.dataSize));
        if (e.tagPrefixed())
            want.prepend(e.tag.data(), 4);
        // A later entry of the same name replaces an earlier one.
        FUZZ_REQUIRE(back.readAll() == want);
    }
    // Only the entries' own names: nothing else, nothing outside.
    for (const QString& name : QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        bool known = false;
        for (const FileEntry& e : p.files)
            known = known || e.nameText() == name;
        FUZZ_REQUIRE(known);
    }
    // The package and the output directory; the limit is not an exact count, so a missing output
    // directory also passes.
    FUZZ_REQUIRE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() <= 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const uint8_t choice = in.u8();
    QByteArray file = fuzzsupport::qbytes(in.rest());
    if ((choice & 1) && file.size() >= 64) {
        uint32_t sum = 0;
        for (qsizetype i = file.size() - 64; i < file.size() - 4; ++i)
            sum += uint8_t(file.at(i));
        // Stores the negated sum little-endian, so sum and field add up to zero modulo 2^32: a sum
        // of 0x123 is stored as DD FE FF FF.
        for (int i = 0; i < 4; ++i)
            file[file.size() - 4 + i] = char(uint8_t((0 - sum) >> (8 * i)));
    }

    QBuffer device(&file);
    FUZZ_REQUIRE(device.open(QIODevice::ReadOnly));
    const Package p = ReadPackage(device);
    if (!p.valid()) {
        FUZZ_REQUIRE(p.fileCount() == 0 && p.files.empty() && p.messages.empty());
        return 0;
    }

    const qsizetype t = file.size() - 64;
    FUZZ_REQUIRE(file.size() > 80);
    FUZZ_REQUIRE(PlainChecksum(fuzzsupport::view(file.mid(t, 60))) == le32(file, t + 60));
    FUZZ_REQUIRE(p.fileCount() >= 1 && p.fileCount() <= 8);
    FUZZ_REQUIRE(uint32_t(p.fileCount()) == le32(file, t + 44));
    FUZZ_REQUIRE(p.trailer.fileCount == le32(file, t + 44));
    uint32_t total = 0;
    for (const FileEntry& e : p.files) {
        FUZZ_REQUIRE(e.dataSize >= 32);
        FUZZ_REQUIRE(e.extraLength <= 32);
        FUZZ_REQUIRE(e.nameLength >= 2 && e.name.size() == e.nameLength);
        FUZZ_REQUIRE(e.dataOffset >= 20u + e.extraLength + e.nameLength);
        // Added in 64 bits, since a 32-bit sum could wrap round and pass.
        FUZZ_REQUIRE(uint64_t(e.dataOffset) + e.dataSize <= uint64_t(file.size()));
        // An entry lies as 20-byte head, extra bytes, name, data. With data at 134, a 10-byte name
        // and 4 extra bytes, the name starts at 124 and the head at 100.
        const QByteArray head = file.mid(qsizetype(e.dataOffset) - e.nameLength - e.extraLength - 20, 20);
        FUZZ_REQUIRE(le32(head, 4) == e.dataSize && le32(head, 8) == e.dataChecksum);
        FUZZ_REQUIRE(file.mid(qsizetype(e.dataOffset) - e.nameLength, e.nameLength) == e.name);
        const QByteArray slice = file.mid(qsizetype(e.dataOffset), qsizetype(e.dataSize));
        FUZZ_REQUIRE(BlockChecksum(fuzzsupport::view(slice)) == e.dataChecksum);
        total += e.dataChecksum;
    }
    FUZZ_REQUIRE(total == le32(file, t + 56));
    FUZZ_REQUIRE(p.messages.size() == le32(file, t + 28));
    FUZZ_REQUIRE(p.messages.size() <= 8);
    for (const Message& m : p.messages) {
        FUZZ_REQUIRE(m.kind == 1 || m.kind == 2);
        FUZZ_REQUIRE(m.length >= 3 && uint32_t(m.text.size()) == m.length);
    }
    checkExtraction(file, p);
    return 0;
}
