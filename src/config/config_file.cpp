/*
 * Loads a configuration image from a file's bytes and writes it back as tagged blocks; an older
 * format of named entries is read only. A load goes through readLockedFile to loadConfigBytes,
 * then to readSection per section or to importLegacy, and falls back to defaults when neither
 * format fits. A save prepares each section with fileFormOf, collects the blocks in a
 * ContainerBytes and passes the bytes to replaceFileAtomically. SaveChangedSections replaces
 * single blocks and rewrites the whole file only when a block cannot be replaced. Section order
 * matters, because one section's hooks may use another section's record.
 */
#include "config/config_file.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/logging.h"
#include "common/simple_crypto.h"
#include "config/section_bodies.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <sys/file.h>

namespace tempesta::config {

namespace {

// One process-wide setting shared by setWriteFaultAfterBytes, which stores it, and
// replaceFileAtomically, which obeys it. Empty means writes run in full; a stored value stays in
// force until it is replaced.
std::optional<qint64>& writeFault()
{
    static std::optional<qint64> f;
    return f;
}

// The terminating zero is not counted, since the file holds a length byte followed by the bare
// characters.
constexpr uint32_t kIdentLength = sizeof(kIdentText) - 1;  // 23

// MainInfo: bytes 18-63 under the 16-bit key in bytes 16-17.
constexpr size_t kMainKeyOffset = 16;
// Scrambling starts right behind the key and covers bytes 18 to 63, so the key itself stays
// readable in the file.
constexpr size_t kMainScrambleOffset = 18;
constexpr size_t kMainScrambleBytes = 46;
// UserAccounts: 32 entries of 128 bytes after a 4-byte head; the first 124
// bytes of each under the 32-bit key in its last 4.
constexpr size_t kUserHead = 4;
// Entry i starts at 4 + 128 * i. Entry 1 therefore begins at byte 132, and its key lies at 132 +
// 124 = 256.
constexpr size_t kUserEntryBytes = 128;
constexpr size_t kUserEntries = 32;
constexpr size_t kUserScrambleBytes = 124;

// Writes new keys into the record itself, so memory and file hold the same key. It has to run
// before scrambleForFile, which takes the key from the record. Sections other than these two have
// no key and are left alone.
void setFreshKeys(Section s, std::span<uint8_t> r)
{
    if (s == Section::MainInfo) {
        // The key field has 16 bits, so only the low half of the stamp is kept.
        bytes::setLe16(r, kMainKeyOffset, uint16_t(clock::stamp()));
    } else if (s == Section::UserAccounts) {
        // Adding the index gives entries different keys even when the stamp does not advance
        // during the loop.
        for (size_t i = 0; i < kUserEntries; ++i)
            bytes::setLe32(r, kUserHead + i * kUserEntryBytes + kUserScrambleBytes, clock::stamp() + uint32_t(i));
    }
}

}  // namespace

void setWriteFaultAfterBytes(std::optional<qint64> bytes) { writeFault() = bytes; }

// Serves both directions: readSection calls it to unscramble and fileFormOf to scramble, which
// relies on simpleCrypto undoing itself under the same key. The key bytes lie outside the
// scrambled range, so they read the same before and after. For other sections the record passes
// through unchanged.
void scrambleForFile(Section s, std::span<uint8_t> r)
{
    if (s == Section::MainInfo) {
        crypto::simpleCrypto(r.subspan(kMainScrambleOffset, kMainScrambleBytes), bytes::le16(r, kMainKeyOffset));
    } else if (s == Section::UserAccounts) {
        for (size_t i = 0; i < kUserEntries; ++i) {
            auto entry = r.subspan(kUserHead + i * kUserEntryBytes, kUserEntryBytes);
            crypto::simpleCrypto(entry.first(kUserScrambleBytes), bytes::le32(entry, kUserScrambleBytes));
        }
    }
}

// The lock does not wait: if it cannot be had at once, the read fails. It lasts until f closes on
// return, so callers work on a snapshot of the content and not on an open file.
std::optional<QByteArray> readLockedFile(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A second instance (or a CLI run) holding the file makes this one fail,
    // as an exclusive open would.
    if (::flock(f.handle(), LOCK_SH | LOCK_NB) != 0) {
        qCWarning(lcConfig) << "file is locked by another process:" << path;
        return std::nullopt;
    }
    QByteArray data = f.readAll();
    // readAll returns what it got even after an error, so the error state has to be checked to
    // keep a partly read file from passing as a whole one.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

// QSaveFile collects the bytes in a temporary file and puts it in place of the target on commit.
// On the failure returns the old file at the path is still there with its old content.
bool replaceFileAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcConfig) << "cannot create" << path << f.errorString();
        return false;
    }
    // Without a fault the limit is the full size. With a fault of 10 and 100 bytes of data, 10
    // bytes are written and the size test then fails; a fault of 100 or more is cut to the size
    // and the write succeeds.
    qint64 limit = writeFault() ? *writeFault() : data.size();
    if (limit > data.size())
        limit = data.size();
    if (f.write(data.constData(), limit) != limit || limit != data.size()) {
        qCWarning(lcConfig) << "write failed for" << path;
        // Marks the temporary file as not to be committed, so the short content never reaches the
        // target.
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        qCWarning(lcConfig) << "commit failed for" << path << f.errorString();
        return false;
    }
    // Set after the commit, because only then does the path name the new file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// ---- current format -------------------------------------------------------

ContainerBytes ContainerBytes::create()
{
    // Header layout: the identification's length in byte 0, its 23 characters in bytes 1 to 23,
    // the format version at 24 and the block limit at 28. The first block follows at byte 32.
    QByteArray h(kHeaderBytes, '\0');
    auto* p = reinterpret_cast<uint8_t*>(h.data());
    std::span<uint8_t> s(p, size_t(h.size()));
    s[0] = uint8_t(kIdentLength);
    std::memcpy(p + 1, kIdentText, kIdentLength);
    bytes::setLe32(s, 24, kFormatVersion);
    bytes::setLe32(s, 28, kBlockLimitWritten);
    return ContainerBytes(h);
}

static std::span<const uint8_t> view(const QByteArray& d)
{
    return {reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size())};
}

// Accepts the written format version and higher ones. A bare 32-byte header fails the size test,
// so a container fresh from create() passes only once blocks have been added.
bool ContainerBytes::headerOk() const
{
    if (data_.size() <= 64)
        return false;
    const auto s = view(data_);
    if (s[0] != kIdentLength || std::memcmp(s.data() + 1, kIdentText, kIdentLength) != 0)
        return false;
    // The limit is tested as a signed number: zero is refused, and so are values from 0x80000000
    // up, which would otherwise give findBlock a huge loop count.
    return formatVersion() >= kFormatVersion && int32_t(blockLimit()) > 0;
}

// Gives 0 for content shorter than the header, as blockLimit does. headerOk refuses both zeros,
// and a limit of 0 keeps findBlock from reading at all.
uint32_t ContainerBytes::formatVersion() const
{
    return data_.size() >= kHeaderBytes ? bytes::le32(view(data_), 24) : 0;
}
uint32_t ContainerBytes::blockLimit() const { return data_.size() >= kHeaderBytes ? bytes::le32(view(data_), 28) : 0; }

// Walks the chain from the first block, since a block's position follows only from the lengths
// before it: a block at 32 with a 100-byte record puts the next header at 32 + 16 + 100 = 148. The
// first block with both tags wins, so a later duplicate is not seen. A damaged header ends the
// walk, which hides the blocks behind it.
std::optional<BlockPos> ContainerBytes::findBlock(uint32_t tag1, uint32_t tag2) const
{
    const auto s = view(data_);
    const qint64 size = data_.size();
    qint64 pos = kHeaderBytes;
    const uint32_t limit = blockLimit();
    for (uint32_t n = 0; n < limit; ++n) {
        if (pos + kBlockHeaderBytes > size)
            return std::nullopt;
        const uint32_t t1 = bytes::le32(s, size_t(pos));
        const uint32_t t2 = bytes::le32(s, size_t(pos) + 4);
        const int32_t version = int32_t(bytes::le32(s, size_t(pos) + 8));
        const uint32_t length = bytes::le32(s, size_t(pos) + 12);
        // Versions of 0 or below are refused here, which lets readBlock use 0 for "not found".
        if (version <= 0 || length < 1 || length > kMaxRecordLength)
            return std::nullopt;
        // The record must lie wholly inside the data before a match counts, so callers may copy it
        // without another range check. The sum is formed in 64 bits and cannot wrap.
        if (pos + kBlockHeaderBytes + qint64(length) > size)
            return std::nullopt;
        if (t1 == tag1 && t2 == tag2)
            return BlockPos{pos, uint32_t(version), length};
        pos += kBlockHeaderBytes + qint64(length);
    }
    return std::nullopt;
}

// A record longer than dest is cut to fit. A shorter one that still meets minLength fills only the
// front, and the rest of dest keeps what it held.
uint32_t ContainerBytes::readBlock(uint32_t tag1, uint32_t tag2, uint32_t minLength, std::span<uint8_t> dest) const
{
    const auto b = findBlock(tag1, tag2);
    if (!b || b->length < minLength)
        return 0;
    const size_t n = std::min<size_t>(b->length, dest.size());
    std::memcpy(dest.data(), data_.constData() + b->header + kBlockHeaderBytes, n);
    return b->version;
}

// Builds the 16-byte header and the record as one piece, so appending and overwriting produce the
// same layout. The length field counts the record alone, without the header.
static QByteArray blockBytes(uint32_t tag1, uint32_t tag2, uint32_t version, std::span<const uint8_t> record)
{
    QByteArray b(kBlockHeaderBytes + qsizetype(record.size()), '\0');
    std::span<uint8_t> s(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size()));
    bytes::setLe32(s, 0, tag1);
    bytes::setLe32(s, 4, tag2);
    bytes::setLe32(s, 8, version);
    bytes::setLe32(s, 12, uint32_t(record.size()));
    std::memcpy(b.data() + kBlockHeaderBytes, record.data(), record.size());
    return b;
}

void ContainerBytes::appendBlock(uint32_t tag1, uint32_t tag2, uint32_t version, std::span<const uint8_t> record)
{
    data_.append(blockBytes(tag1, tag2, version, record));
}

// Only an equal length may be overwritten, because the position of the following block depends on
// this one's length. The two refusals are kept apart since the caller treats them differently: a
// longer stored block leads to a full rewrite, a shorter one may be reported as failed.
ContainerBytes::WriteResult ContainerBytes::writeBlockInPlace(uint32_t tag1, uint32_t tag2, uint32_t version,
                                                              std::span<const uint8_t> record)
{
    if (record.size() < 4 || record.size() > kMaxRecordLength)
        return WriteResult::BadLength;
    const auto b = findBlock(tag1, tag2);
    if (!b) {
        appendBlock(tag1, tag2, version, record);
        return WriteResult::Appended;
    }
    if (b->length < record.size())
        return WriteResult::StoredShorter;
    if (b->length > record.size())
        return WriteResult::StoredLonger;
    const QByteArray nb = blockBytes(tag1, tag2, version, record);
    // Both pieces have the same size, so nothing behind the block moves.
    data_.replace(b->header, nb.size(), nb);
    return WriteResult::Written;
}

// ---- older format ---------------------------------------------------------

std::optional<LegacyConfigFile> LegacyConfigFile::parse(const QByteArray& data)
{
    // Either identification is accepted. It is stored like the current one, with a length byte in
    // front of the characters.
    static const char* const kIdents[] = {"Tempesta MANAGEMENT SOFTWARE CONFIG", "Aurorine PC CONFIG DATABASE"};
    // With more than 96 bytes present, the identification and the header fields up to byte 47 can
    // be read without further checks.
    if (data.size() <= 96)
        return std::nullopt;
    const auto s = view(data);
    bool identOk = false;
    for (const char* id : kIdents) {
        const size_t n = std::strlen(id);
        if (s[0] == n && std::memcmp(s.data() + 1, id, n) == 0)
            identOk = true;
    }
    if (!identOk)
        return std::nullopt;
    LegacyConfigFile f;
    f.data_ = data;
    f.major_ = bytes::le16(s, 40);
    f.minor_ = bytes::le16(s, 42);
    const uint32_t count = bytes::le32(s, 44);
    if (count < 2 || f.major_ < 6)
        return std::nullopt;
    // Entries start at byte 48, each with a 12-byte head, then the name, then the data. A first
    // entry with an 8-byte name and 100 bytes of data has its data at 48 + 12 + 8 = 68, and the
    // next entry starts at 168.
    qint64 pos = 48;
    for (uint32_t i = 0; i < count; ++i) {
        if (pos + 12 > data.size())
            break;
        const uint32_t length = bytes::le32(s, size_t(pos));
        const uint32_t kind = bytes::le32(s, size_t(pos) + 4);
        const uint32_t nameLength = bytes::le32(s, size_t(pos) + 8);
        // An implausible or cut-off entry ends the list but does not reject the file; the entries
        // before it stay usable.
        if (length < 1 || length > 262144 || kind < 1 || kind > 255 || nameLength < 1 || nameLength > 255)
            break;
        if (pos + 12 + qint64(nameLength) + qint64(length) > data.size())
            break;
        f.entries_.push_back({data.mid(pos + 12, nameLength), pos + 12 + nameLength, length});
        pos += 12 + qint64(nameLength) + qint64(length);
    }
    return f;
}

std::optional<LegacyConfigFile> LegacyConfigFile::open(const QString& path)
{
    const auto data = readLockedFile(path);
    if (!data)
        return std::nullopt;
    return parse(*data);
}

bool LegacyConfigFile::hasEntry(const QByteArray& name) const
{
    for (const auto& e : entries_)
        if (e.name == name)
            return true;
    return false;
}

// The first entry with the name decides. If it is too short the call fails, even when a later
// entry has the same name, and an entry longer than dest is read only in part.
bool LegacyConfigFile::readEntry(const QByteArray& name, std::span<uint8_t> dest) const
{
    for (const auto& e : entries_) {
        if (e.name != name)
            continue;
        if (e.length < dest.size())
            return false;
        std::memcpy(dest.data(), data_.constData() + e.offset, dest.size());
        return true;
    }
    return false;
}

// ---- whole-image operations ----------------------------------------------

void SetAllDefaults(ConfigImage& image) { image.setAllDefaults(); }

// Version 0 from readBlock means no usable block. That case and a version the section does not
// accept both end in defaults. The post-read step runs either way, since it ties the section to
// the rest of the image.
void readSection(ConfigImage& image, const ContainerBytes& file, Section s)
{
    const SectionSpec& sp = spec(s);
    auto r = image.record(s);
    const uint32_t version = file.readBlock(sp.tag1, sp.tag2, sp.minReadLength, r);
    // Cleared before the steps below, so that the mark set further down for a converted record
    // survives the load.
    if (version != 0)
        image.clearChanged(s);
    if (version != 0 && sp.accepts(version)) {
        // Unscrambling comes first because convert and sanitize work on plain values.
        scrambleForFile(s, r);
        if (version != sp.versionWritten && body(s).convert)
            body(s).convert(version, r);
        image.sanitize(s);
        // A converted Scte18Config goes back to the file in the current version.
        if (s == Section::Scte18Config && version == 1)
            image.markChanged(s);
    } else {
        image.setDefaults(s);
    }
    if (body(s).postRead)
        body(s).postRead(image);
}

FileFormat probeConfigFile(const QString& path)
{
    const auto data = readLockedFile(path);
    if (!data)
        return FileFormat::None;
    // A damaged file that a reader walks past its end is simply not a
    // configuration file.
    try {
        return probeConfigBytes(*data);
    } catch (const std::exception& e) {
        qCWarning(lcConfig) << "unreadable configuration" << path << e.what();
        return FileFormat::None;
    }
}

// Uses the same tests as loadConfigBytes for the current format and needs no image. For the older
// format it looks at the version at the front of MAININFO: words 0x0006 and 0x005A combine to
// 0x0006005A, which is above the minimum of 0x00060000.
FileFormat probeConfigBytes(const QByteArray& content)
{
    if (ContainerBytes(content).headerOk())
        return FileFormat::Current;
    if (const auto legacy = LegacyConfigFile::parse(content)) {
        std::array<uint8_t, 4> head{};
        if (legacy->readEntry("MAININFO", head) &&
            ((uint32_t(bytes::le16(head, 0)) << 16) | bytes::le16(head, 2)) >= 0x00060000)
            return FileFormat::Legacy;
    }
    return FileFormat::None;
}

// An empty path is treated like a file that cannot be read: defaults and None.
FileFormat loadConfigFile(ConfigImage& image, const QString& path)
{
    std::optional<QByteArray> data;
    if (!path.isEmpty())
        data = readLockedFile(path);
    if (!data) {
        image.setAllDefaults();
        return FileFormat::None;
    }
    // A damaged file never ends the program: whatever a reader throws on it
    // leaves the defaults, as any other unreadable file does.
    try {
        return loadConfigBytes(image, *data);
    } catch (const std::exception& e) {
        qCWarning(lcConfig) << "unreadable configuration" << path << e.what();
        // Sections may already have been filled when the reader threw, so the whole image is reset
        // and no mixture is left.
        image.setAllDefaults();
        return FileFormat::None;
    }
}

// The current format is tried first and the older one only when the header does not fit.
// importLegacy refuses a file before it touches the image, and setting the defaults then covers
// that case as well.
FileFormat loadConfigBytes(ConfigImage& image, const QByteArray& content)
{
    const ContainerBytes file(content);
    if (!file.headerOk()) {
        const auto legacy = LegacyConfigFile::parse(content);
        if (legacy && importLegacy(image, *legacy))
            return FileFormat::Legacy;
        image.setAllDefaults();
        return FileFormat::None;
    }
    for (const auto& sp : kSections) {
        if (sp.id == Section::NetworkBoardConfig)
            image.clearScratch();
        readSection(image, file, sp.id);
    }
    return FileFormat::Current;
}

// A legacy file is imported into the image and still gives false, so a caller that must tell it
// from a failed load needs loadConfigFile.
bool LoadConfigFile(ConfigImage& image, const QString& path)
{
    return loadConfigFile(image, path) == FileFormat::Current;
}

// Prepares one section for the file: pre-write step, sanitize, fresh keys and
// scrambling on a copy, so the record in memory stays readable.
static std::vector<uint8_t> fileFormOf(ConfigImage& image, Section s)
{
    // The pre-write step may change the record, so sanitize runs after it and checks the result.
    if (body(s).preWrite)
        body(s).preWrite(image);
    image.sanitize(s);
    auto r = image.record(s);
    // Has to come before the copy, so that the copy carries the same key it is scrambled with.
    setFreshKeys(s, r);
    std::vector<uint8_t> out(r.begin(), r.end());
    scrambleForFile(s, out);
    return out;
}

// Not a read-only operation: the pre-write steps, sanitize and the new keys change the image's own
// records.
QByteArray buildConfigFile(ConfigImage& image)
{
    ContainerBytes file = ContainerBytes::create();
    for (const auto& sp : kSections) {
        const auto rec = fileFormOf(image, sp.id);
        file.appendBlock(sp.tag1, sp.tag2, sp.versionWritten, rec);
    }
    return file.data();
}

bool SaveConfigFile(ConfigImage& image, const QString& path)
{
    const QByteArray data = buildConfigFile(image);
    if (!replaceFileAtomically(path, data))
        return false;
    // The flags are cleared only once the file is in place, so a failed save can be tried again
    // with the same sections marked.
    for (const auto& sp : kSections)
        image.clearChanged(sp.id);
    return true;
}

namespace {
// Applies in-place writes of `sections` to the file at `path`. A stored block
// longer than the record cannot be overwritten without breaking the chain, so
// that case rewrites the whole file from the image.
SaveChangesResult writeInPlace(ConfigImage& image, const QString& path, const std::vector<Section>& sections,
                               bool fileHoldsThisImage = true)
{
    // Edits are collected in memory and reach the disk in one replacement at the end. A section
    // that does not fit is listed as failed while the others are still written. If the final write
    // fails, the whole list counts as failed and no flag is cleared.
    SaveChangesResult result;
    const auto data = readLockedFile(path);
    if (!data || !ContainerBytes(*data).headerOk()) {
        result.ok = false;
        result.fileUnreadable = true;
        result.failed = sections;
        return result;
    }
    ContainerBytes file(*data);
    std::vector<Section> written;
    bool rewriteWhole = false;
    for (Section s : sections) {
        const SectionSpec& sp = spec(s);
        const auto rec = fileFormOf(image, s);
        // Looked up before the write, because an overwrite replaces the stored version that the
        // test below needs.
        const auto stored = file.findBlock(sp.tag1, sp.tag2);
        auto outcome = file.writeBlockInPlace(sp.tag1, sp.tag2, sp.versionWritten, rec);
        // A block of an older version that was converted on reading (a
        // version 1 Scte18Config is shorter than today's record) cannot take
        // the new record in place: the whole file is written anew instead,
        // so the conversion reaches the file.
        if (outcome == ContainerBytes::WriteResult::StoredShorter && stored && stored->version != sp.versionWritten)
            outcome = ContainerBytes::WriteResult::StoredLonger;
        switch (outcome) {
        case ContainerBytes::WriteResult::Written:
        case ContainerBytes::WriteResult::Appended:
            written.push_back(s);
            break;
        case ContainerBytes::WriteResult::StoredLonger:
            rewriteWhole = true;
            break;
        case ContainerBytes::WriteResult::StoredShorter:
        case ContainerBytes::WriteResult::BadLength:
            qCWarning(lcConfig) << "section" << QByteArray(sp.name.data(), qsizetype(sp.name.size()))
                                << "does not fit its stored block in" << path;
            result.ok = false;
            result.failed.push_back(s);
            break;
        }
    }
    // Rewriting the whole file from the image is only right for the file
    // the image belongs to; another file (the home file) keeps its blocks.
    if (rewriteWhole && !fileHoldsThisImage) {
        result.ok = false;
        result.failed = sections;
        return result;
    }
    if (rewriteWhole) {
        // The whole image goes out, including sections whose stored blocks
        // were too short for an in-place write.
        if (!SaveConfigFile(image, path)) {
            result.ok = false;
            result.failed = sections;
            return result;
        }
        // Drops failures noted in the loop, since the full rewrite has stored those sections too.
        result = {};
        return result;
    }
    if (!replaceFileAtomically(path, file.data())) {
        result.ok = false;
        result.failed = sections;
        return result;
    }
    // Only sections that went into the file lose their flag; the failed ones stay marked for the
    // next save.
    for (Section s : written)
        image.clearChanged(s);
    return result;
}
}  // namespace

bool writeSectionInPlace(ConfigImage& image, const QString& path, Section s)
{
    // Both states are noted first, because a successful writeInPlace clears the section's flag.
    // The unsaved state is put back last, so it holds whatever markChanged does to it.
    const bool wasChanged = image.changed(s);
    const bool wasUnsaved = image.unsavedChanges();
    const auto r = writeInPlace(image, path, {s}, false);
    // This write is an extra copy (the home file); the caller's flags stay.
    if (wasChanged)
        image.markChanged(s);
    image.setUnsavedChanges(wasUnsaved);
    return r.ok;
}

// The home copy is made first, while MainInfo is still marked, and its outcome does not affect the
// result. It is skipped when both paths are equal, as the main write covers that file.
SaveChangesResult SaveChangedSections(ConfigImage& image, const QString& path, const QString& homePath)
{
    if (!image.unsavedChanges())
        return {};
    if (image.changed(Section::MainInfo) && !homePath.isEmpty() && homePath != path)
        writeSectionInPlace(image, homePath, Section::MainInfo);
    std::vector<Section> changed;
    for (const auto& sp : kSections)
        if (image.changed(sp.id))
            changed.push_back(sp.id);
    const SaveChangesResult result = writeInPlace(image, path, changed);
    // Stays set after a partial save, or the early return above would skip the failed sections
    // next time.
    if (result.ok)
        image.setUnsavedChanges(false);
    return result;
}

// ---- legacy import ----------------------------------------------------------

bool importLegacy(ConfigImage& image, const LegacyConfigFile& file)
{
    // The entry must hold at least 269 bytes. Up to the version check nothing in the image has
    // been touched, so a false return leaves it as it was.
    std::array<uint8_t, 269> mainInfo{};
    if (!file.readEntry("MAININFO", mainInfo))
        return false;
    const uint32_t v = (uint32_t(bytes::le16(mainInfo, 0)) << 16) | bytes::le16(mainInfo, 2);
    if (v < 0x00060000)
        return false;

    const LegacyConverters& c = legacyConverters();
    LegacySideData side;
    // Defaults are set before the step runs, so a step that is not registered, or that finds no
    // entry of its own, leaves the section in a valid state. The shared side data carries values
    // from one step to later ones.
    auto run = [&](LegacyStep step, std::initializer_list<Section> defaults) {
        for (Section s : defaults)
            image.setDefaults(s);
        if (step)
            step(image, file, v, side);
    };

    std::fill(image.record(Section::BoardInfo).begin(), image.record(Section::BoardInfo).end(), uint8_t(0));
    image.setDefaults(Section::MainInfo);
    // The device step starts DeviceConfig from its defaults and hands the
    // custom-messages byte of "Gale NET" on to SystemConfig, so it runs after
    // the system step.
    image.setDefaults(Section::DeviceConfig);
    run(c.system, {Section::SystemConfig});
    run(c.audio, {Section::AudioConfig});
    run(c.device, {});
    image.setDefaults(Section::StationMessages);
    run(c.events, {Section::EventTable});
    image.clearScratch();
    run(c.counties, {Section::CountyTable});
    run(c.users, {Section::UserAccounts});
    run(c.networkBoard, {Section::NetworkBoardConfig});
    if (c.mainFromNetworkBoard)
        c.mainFromNetworkBoard(image, file, v, side);
    // Two layouts exist for the recipient sections. Version 0x0006005A and higher takes the newer
    // step; 0x00060059 takes the older one.
    if (v >= 0x0006005A) {
        run(c.recipients, {Section::Dvs168Config, Section::Scte18Config, Section::OverlayConfig, Section::SnmpConfig,
                           Section::IpSwitchConfig});
    } else {
        run(c.oldRecipients, {Section::Dvs168Config, Section::Scte18Config, Section::SnmpConfig,
                              Section::IpSwitchConfig, Section::OverlayConfig});
    }
    // The steps above may have marked sections, so the flags are cleared at the end and the import
    // leaves none set.
    for (const auto& sp : kSections)
        image.clearChanged(sp.id);
    return true;
}

// The image is untouched when the file cannot be opened or parsed, or when importLegacy refuses
// it.
bool ImportLegacyConfigFile(ConfigImage& image, const QString& path)
{
    const auto file = LegacyConfigFile::open(path);
    return file && importLegacy(image, *file);
}

}  // namespace tempesta::config
