#include "firmware/package.h"

#include "common/bytes.h"
#include "common/logging.h"
#include "common/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace tempesta::firmware {

using namespace package;

namespace {

constexpr qint64 kMaxOffset = std::numeric_limits<uint32_t>::max();

std::span<const uint8_t> view(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

uint32_t byteSum(std::span<const uint8_t> b)
{
    uint32_t sum = 0;
    for (const uint8_t v : b)
        sum += v;
    return sum;
}

bool isMagic(std::span<const uint8_t> b, size_t off)
{
    const auto f = bytes::field(b, off, kMagic.size());
    return std::equal(f.begin(), f.end(), kMagic.begin());
}

// Fills all of `out` from `pos`, never reading outside a file of `size`
// bytes: positions are 64-bit and compared before any seek, so an offset or a
// length from the file can neither wrap nor reach past the end.
bool readAt(QIODevice& f, qint64 size, qint64 pos, std::span<uint8_t> out)
{
    if (pos < 0 || pos > size || qint64(out.size()) > size - pos)
        return false;
    if (out.empty())
        return true;
    if (!f.seek(pos))
        return false;
    size_t done = 0;
    while (done < out.size()) {
        const qint64 n = f.read(reinterpret_cast<char*>(out.data() + done), qint64(out.size() - done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Streams `length` bytes from the device's current position through `take`,
// a block at a time. False on a short read.
template <typename Take>
bool streamBlocks(QIODevice& f, uint64_t length, Take take)
{
    std::array<uint8_t, kChecksumBlock> block{};
    while (length > 0) {
        const size_t want = size_t(std::min<uint64_t>(length, block.size()));
        size_t got = 0;
        while (got < want) {
            const qint64 n = f.read(reinterpret_cast<char*>(block.data() + got), qint64(want - got));
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        if (!take(std::span<const uint8_t>(block.data(), want)))
            return false;
        length -= want;
    }
    return true;
}

Trailer parseTrailer(const std::array<uint8_t, kTrailerBytes>& raw)
{
    const std::span<const uint8_t> b(raw);
    Trailer t;
    t.bytes = raw;
    t.packageStart = bytes::le32(b, trailer::kPackageStart);
    t.packageSize = bytes::le32(b, trailer::kPackageSize);
    t.messageCount = bytes::le32(b, trailer::kMessageCount);
    t.messageOffset = bytes::le32(b, trailer::kMessageOffset);
    t.messageLength = bytes::le32(b, trailer::kMessageLength);
    t.messageChecksum = bytes::le32(b, trailer::kMessageChecksum);
    t.fileCount = bytes::le32(b, trailer::kFileCount);
    t.fileOffset = bytes::le32(b, trailer::kFileOffset);
    t.totalDataSize = bytes::le32(b, trailer::kTotalDataSize);
    t.totalDataChecksum = bytes::le32(b, trailer::kTotalDataChecksum);
    t.trailerChecksum = bytes::le32(b, trailer::kTrailerChecksum);
    return t;
}

FileEntry parseEntryHead(std::span<const uint8_t> h)
{
    FileEntry e;
    std::memcpy(e.tag.data(), bytes::field(h, entry::kTag, 4).data(), 4);
    e.dataSize = bytes::le32(h, entry::kDataSize);
    e.dataChecksum = bytes::le32(h, entry::kDataChecksum);
    e.versionMinor = h[entry::kVersionMinor];
    e.versionMajor = h[entry::kVersionMajor];
    e.unitType = bytes::le16(h, entry::kUnitType);
    e.flags = h[entry::kFlags];
    e.reserved = h[entry::kReserved];
    e.extraLength = h[entry::kExtraLength];
    e.nameLength = h[entry::kNameLength];
    return e;
}

QString entryRule(size_t index, const char* what)
{
    return QStringLiteral("entry %1 %2").arg(index + 1).arg(QLatin1String(what));
}

// The validation steps in their order; the first broken rule ends the read.
class PackageReader {
public:
    PackageReader(QIODevice& f, Package& p) : f_(f), p_(p), size_(f.size()) {}

    QString run()
    {
        // Longer than a header and a trailer.
        if (size_ <= qint64(kTrailerBytes) + kHeaderBytes)
            return QStringLiteral("file size");
        std::array<uint8_t, kTrailerBytes> raw{};
        if (!readAt(f_, size_, size_ - kTrailerBytes, raw))
            return QStringLiteral("package file");
        p_.trailer = parseTrailer(raw);
        const Trailer& t = p_.trailer;
        if (!isMagic(raw, trailer::kMagic))
            return QStringLiteral("trailer magic");
        if (t.packageSize < kMinPackageSize)
            return QStringLiteral("trailer package size");
        if (t.fileCount < 1 || t.fileCount > kMaxFiles)
            return QStringLiteral("file count");
        if (t.totalDataSize < kMinDataSize)
            return QStringLiteral("total data size");
        if (PlainChecksum(std::span<const uint8_t>(raw).first(trailer::kTrailerChecksum)) != t.trailerChecksum)
            return QStringLiteral("trailer checksum");

        std::array<uint8_t, kHeaderBytes> head{};
        if (!readAt(f_, size_, t.packageStart, head))
            return QStringLiteral("package start");
        if (!isMagic(head, header::kMagic))
            return QStringLiteral("header magic");
        if (bytes::le32(head, header::kPackageSize) != t.packageSize)
            return QStringLiteral("header package size");
        if (qint64(bytes::le32(head, header::kTrailerOffset)) != size_ - kTrailerBytes)
            return QStringLiteral("header trailer offset");

        if (t.messageCount > 0) {
            const QString rule = readMessages();
            if (!rule.isEmpty())
                return rule;
        }
        const QString rule = readFiles();
        if (!rule.isEmpty())
            p_.trailer.fileCount = 0;
        return rule;
    }

private:
    QString readMessages()
    {
        const Trailer& t = p_.trailer;
        // The table has 8 places; a package that claims more is not trusted.
        if (t.messageCount > kMaxMessages)
            return QStringLiteral("message count");
        if (uint64_t(t.messageOffset) < uint64_t(t.packageStart) + kHeaderBytes)
            return QStringLiteral("message area offset");
        if (t.messageLength < kMinMessageArea)
            return QStringLiteral("message area length");
        qint64 pos = t.messageOffset;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < t.messageCount; ++i) {
            std::array<uint8_t, kMessageHeadBytes> head{};
            if (!readAt(f_, size_, pos, head))
                break;  // a short head ends the records; the count then tells
            Message m;
            m.kind = bytes::le32(head, message::kKind);
            m.length = bytes::le32(head, message::kLength);
            if (m.length < kMinMessageText)
                return QStringLiteral("message length");
            if (m.kind != kNoticeKind && m.kind != kCompletionKind)
                return QStringLiteral("message kind");
            const qint64 textPos = pos + kMessageHeadBytes;
            if (qint64(m.length) > size_ - textPos)
                return QStringLiteral("message text");
            m.text.resize(qsizetype(m.length));
            if (!readAt(f_, size_, textPos, {reinterpret_cast<uint8_t*>(m.text.data()), size_t(m.length)}))
                return QStringLiteral("message text");
            sum += byteSum(head) + byteSum(view(m.text));
            pos = textPos + m.length;
            p_.messages.push_back(std::move(m));
        }
        if (p_.messages.size() != t.messageCount)
            return QStringLiteral("message count");
        if (0 - sum != t.messageChecksum)
            return QStringLiteral("message checksum");
        return {};
    }

    QString readFiles()
    {
        const Trailer& t = p_.trailer;
        qint64 pos = t.fileOffset;
        uint32_t total = 0;
        for (size_t i = 0; i < t.fileCount; ++i) {
            std::array<uint8_t, kEntryHeadBytes> head{};
            if (!readAt(f_, size_, pos, head))
                return entryRule(i, "head");
            FileEntry e = parseEntryHead(head);
            if (e.dataSize < kMinDataSize)
                return entryRule(i, "data size");
            if (e.nameLength < kMinNameLength)
                return entryRule(i, "name length");
            if (e.extraLength > kMaxExtraLength)
                return entryRule(i, "extra length");
            pos += kEntryHeadBytes;
            if (!readAt(f_, size_, pos, std::span<uint8_t>(e.extra).first(e.extraLength)))
                return entryRule(i, "extra");
            pos += e.extraLength;
            e.name.resize(e.nameLength);
            if (!readAt(f_, size_, pos, {reinterpret_cast<uint8_t*>(e.name.data()), e.nameLength}))
                return entryRule(i, "name");
            pos += e.nameLength;
            if (pos > kMaxOffset || qint64(e.dataSize) > size_ - pos || !f_.seek(pos))
                return entryRule(i, "data");
            e.dataOffset = uint32_t(pos);
            BlockChecksumRun sum;
            if (!streamBlocks(f_, e.dataSize, [&](std::span<const uint8_t> b) {
                    sum.add(b);
                    return true;
                }))
                return entryRule(i, "data");
            if (sum.value() != e.dataChecksum)
                return entryRule(i, "data checksum");
            // Each entry's blocks start at its own data, so the total is
            // the sum of the entries' checksums.
            total += e.dataChecksum;
            pos += e.dataSize;
            p_.files.push_back(std::move(e));
        }
        if (total != t.totalDataChecksum)
            return QStringLiteral("total data checksum");
        return {};
    }

    QIODevice& f_;
    Package& p_;
    const qint64 size_;
};

void putLe32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char(uint8_t(v >> (8 * i))));
}

}  // namespace

uint32_t PlainChecksum(std::span<const uint8_t> bytes) { return 0 - byteSum(bytes); }

uint32_t BlockChecksum(std::span<const uint8_t> bytes)
{
    BlockChecksumRun run;
    run.add(bytes);
    return run.value();
}

void BlockChecksumRun::add(std::span<const uint8_t> bytes)
{
    for (const uint8_t b : bytes) {
        if (position_ % kChecksumBlock != kChecksumBlock - 1)
            sum_ += b;
        ++position_;
        last_ = b;
    }
}

uint32_t BlockChecksumRun::value() const
{
    // The short last block's last byte is left out too; it was counted
    // only because it did not yet look like a block's last byte.
    const uint32_t counted = position_ % kChecksumBlock != 0 ? sum_ - last_ : sum_;
    return 0 - counted;
}

uint32_t VersionValue(uint8_t major, uint8_t minor) { return text::makeVersion(major, minor); }

QString VersionText(uint8_t major, uint8_t minor)
{
    return QString::fromStdString(text::versionText(VersionValue(major, minor)));
}

bool IsSafeEntryName(const QByteArray& name)
{
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.contains("..") || name.contains('\0'))
        return false;
    // A drive prefix ("C:") would leave the folder on a drive-letter system.
    if (name.contains(':'))
        return false;
    return !QDir::isAbsolutePath(QString::fromLatin1(name));
}

const FileEntry* Package::file(const QByteArray& tag) const
{
    if (tag.size() != 4)
        return nullptr;
    for (const FileEntry& e : files)
        if (std::memcmp(e.tag.data(), tag.constData(), 4) == 0)
            return &e;
    return nullptr;
}

const Message* Package::message(uint32_t kind) const
{
    for (const Message& m : messages)
        if (m.kind == kind)
            return &m;
    return nullptr;
}

Package ReadPackage(QIODevice& file)
{
    Package p;
    p.failedRule = PackageReader(file, p).run();
    if (!p.valid()) {
        p.files.clear();
        p.messages.clear();
    }
    return p;
}

Package ReadPackage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcFirmware) << "cannot open firmware package" << path << f.errorString();
        Package p;
        p.failedRule = QStringLiteral("package file");
        return p;
    }
    Package p = ReadPackage(f);
    if (!p.valid())
        qCWarning(lcFirmware) << "firmware package" << path << "is invalid:" << p.failedRule;
    return p;
}

PackageLocation LocatePackage(const QString& programFolder, const QString& programFile)
{
    const QDir dir(programFolder);
    struct Candidate {
        const char* name;
        bool applicationAlways;
    };
    for (const Candidate& c :
         {Candidate{kOnceFileName, false}, Candidate{kPackageFileName, false}, Candidate{kApplicationFileName, true}}) {
        const QString path = dir.filePath(QLatin1String(c.name));
        if (QFileInfo(path).isFile())
            return {path, c.applicationAlways};
    }
    if (!programFile.isEmpty() && QFileInfo(programFile).isFile())
        return {programFile, false};
    return {};
}

QString ExtractedPath(const FileEntry& entry, const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(entry.name));
}

uint32_t ExtractEntry(const QString& packagePath, const FileEntry& entry, const QString& folder, QString* failure)
{
    const auto fail = [&](const QString& why) {
        qCWarning(lcFirmware) << "cannot extract" << entry.tagText() << entry.nameText() << "from" << packagePath << ":"
                              << why;
        if (failure)
            *failure = why;
        return 0u;
    };
    if (entry.dataOffset < kHeaderBytes || entry.dataSize < kMinDataSize)
        return fail(QStringLiteral("the entry does not describe data"));
    if (entry.nameLength < kMinExtractableNameLength || entry.name.isEmpty())
        return fail(QStringLiteral("the entry's name is too short"));
    if (!IsSafeEntryName(entry.name))
        return fail(QStringLiteral("the entry's name is not a plain file name"));

    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open the package: %1").arg(package.errorString()));
    if (uint64_t(entry.dataOffset) + entry.dataSize > uint64_t(package.size()) || !package.seek(entry.dataOffset))
        return fail(QStringLiteral("the entry's data lies outside the package"));

    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    const QString target = ExtractedPath(entry, folder);
    if (QFileInfo(target).isDir())
        return fail(QStringLiteral("%1 is a folder").arg(target));

    // Written beside the target and renamed over it only once it reads back
    // right; until then the temporary file removes itself.
    QTemporaryFile out(QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(entry.nameText())));
    if (!out.open())
        return fail(QStringLiteral("cannot create a file in %1: %2").arg(folder, out.errorString()));
    const qint64 prefix = entry.tagPrefixed() ? 4 : 0;
    if (prefix != 0 && out.write(entry.tag.data(), 4) != 4)
        return fail(QStringLiteral("write failed: %1").arg(out.errorString()));
    const bool copied = streamBlocks(package, entry.dataSize, [&](std::span<const uint8_t> b) {
        return out.write(reinterpret_cast<const char*>(b.data()), qint64(b.size())) == qint64(b.size());
    });
    if (!copied || !out.flush())
        return fail(QStringLiteral("copy failed: %1").arg(out.errorString()));

    QFile back(out.fileName());
    if (!back.open(QIODevice::ReadOnly) || back.size() != prefix + qint64(entry.dataSize))
        return fail(QStringLiteral("read-back: the written file has the wrong size"));
    if (prefix != 0) {
        const QByteArray tag = back.read(4);
        if (tag.size() != 4 || std::memcmp(tag.constData(), entry.tag.data(), 4) != 0)
            return fail(QStringLiteral("read-back: the tag does not match"));
    }
    BlockChecksumRun sum;
    if (!streamBlocks(back, entry.dataSize, [&](std::span<const uint8_t> b) {
            sum.add(b);
            return true;
        }))
        return fail(QStringLiteral("read-back: short read"));
    back.close();
    if (sum.value() != entry.dataChecksum)
        return fail(QStringLiteral("read-back: the data checksum does not match"));

    out.close();
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(out.fileName()).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), ec);
    if (ec)
        return fail(QStringLiteral("cannot rename to %1: %2").arg(target, QString::fromStdString(ec.message())));
    out.setAutoRemove(false);
    qCInfo(lcFirmware) << "extracted" << entry.tagText() << "to" << target << entry.dataSize << "bytes";
    return entry.dataSize;
}

QByteArray BuildPackage(const QByteArray& prefix, const std::vector<PackageMessageSpec>& messages,
                        const std::vector<PackageFileSpec>& files)
{
    QByteArray messageArea;
    for (const PackageMessageSpec& m : messages) {
        putLe32(messageArea, m.kind);
        putLe32(messageArea, uint32_t(m.text.size()));
        messageArea += m.text;
    }
    QByteArray fileArea;
    uint32_t totalSize = 0;
    uint32_t totalChecksum = 0;
    for (const PackageFileSpec& f : files) {
        const QByteArray extra = f.extra.left(255);
        const QByteArray name = f.name.left(255);
        const uint32_t checksum = BlockChecksum(view(f.data));
        fileArea.append(f.tag.data(), 4);
        putLe32(fileArea, uint32_t(f.data.size()));
        putLe32(fileArea, checksum);
        fileArea += char(f.versionMinor);
        fileArea += char(f.versionMajor);
        fileArea += char(uint8_t(f.unitType));
        fileArea += char(uint8_t(f.unitType >> 8));
        fileArea += char(f.flags);
        fileArea += '\0';
        fileArea += char(uint8_t(extra.size()));
        fileArea += char(uint8_t(name.size()));
        fileArea += extra + name + f.data;
        totalSize += uint32_t(f.data.size());
        totalChecksum += checksum;
    }

    const uint32_t start = uint32_t(prefix.size());
    const uint32_t messageOffset = start + kHeaderBytes;
    const uint32_t fileOffset = messageOffset + uint32_t(messageArea.size());
    const uint32_t trailerOffset = fileOffset + uint32_t(fileArea.size());
    const uint32_t packageSize = trailerOffset + kTrailerBytes - start;
    const QByteArray magic(reinterpret_cast<const char*>(kMagic.data()), qsizetype(kMagic.size()));

    QByteArray out = prefix;
    out += magic;
    putLe32(out, trailerOffset);
    putLe32(out, packageSize);
    out += messageArea;
    out += fileArea;

    QByteArray t = magic;
    putLe32(t, start);
    putLe32(t, packageSize);
    t += QByteArray(12, '\0');
    putLe32(t, uint32_t(messages.size()));
    putLe32(t, messageOffset);
    putLe32(t, uint32_t(messageArea.size()));
    putLe32(t, PlainChecksum(view(messageArea)));
    putLe32(t, uint32_t(files.size()));
    putLe32(t, fileOffset);
    putLe32(t, totalSize);
    putLe32(t, totalChecksum);
    putLe32(t, PlainChecksum(view(t)));
    out += t;
    return out;
}

}  // namespace tempesta::firmware
