#pragma once
// The firmware package: every image the tool can program into a unit and its
// network board, with the two texts the upgrade screens show. One package is
// appended to the tool's own program file; a copy beside the program takes
// precedence. The tool reads packages; the writer here exists for the tests
// and the demonstration package only.
//
// A package is one run of bytes that ends exactly at the end of its file:
// header, message records, file entries, trailer. Integers are little-endian;
// offsets are absolute (from the first byte of the file that holds the package).
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tempesta::firmware {

namespace package {
// The same 8 bytes open the header and the trailer: "UxR", 0xAB, "teNU".
inline constexpr std::array<uint8_t, 8> kMagic{0x55, 0x78, 0x52, 0xAB, 0x74, 0x65, 0x4E, 0x55};

inline constexpr uint32_t kHeaderBytes = 16;
namespace header {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kTrailerOffset = 8;  // u32: file size - 64
inline constexpr size_t kPackageSize = 12;   // u32: header's first byte to trailer's last
}  // namespace header

inline constexpr uint32_t kMessageHeadBytes = 8;
namespace message {
inline constexpr size_t kKind = 0;    // u32
inline constexpr size_t kLength = 4;  // u32: text bytes that follow, no terminator
}  // namespace message
inline constexpr uint32_t kNoticeKind = 1;      // shown on the first upgrade screen
inline constexpr uint32_t kCompletionKind = 2;  // shown after a run that programmed something
inline constexpr uint32_t kMinMessageText = 3;

inline constexpr uint32_t kEntryHeadBytes = 20;
namespace entry {
inline constexpr size_t kTag = 0;            // 4 bytes, compared exactly
inline constexpr size_t kDataSize = 4;       // u32
inline constexpr size_t kDataChecksum = 8;   // u32, block checksum of the data
inline constexpr size_t kVersionMinor = 12;  // u8
inline constexpr size_t kVersionMajor = 13;  // u8
inline constexpr size_t kUnitType = 14;      // u16
inline constexpr size_t kFlags = 16;         // u8
inline constexpr size_t kReserved = 17;      // u8
inline constexpr size_t kExtraLength = 18;   // u8; the extra bytes follow the head
inline constexpr size_t kNameLength = 19;    // u8; the name follows the extra bytes, then the data
}  // namespace entry
inline constexpr uint8_t kFlagTagPrefix = 0x01;  // the extracted file begins with the 4 tag bytes
inline constexpr uint32_t kMinDataSize = 32;
inline constexpr uint32_t kMaxExtraLength = 32;
inline constexpr uint32_t kMinNameLength = 2;
inline constexpr uint32_t kMinExtractableNameLength = 3;

inline constexpr uint32_t kTrailerBytes = 64;
namespace trailer {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kPackageStart = 8;        // u32: offset of the header
inline constexpr size_t kPackageSize = 12;        // u32: more than 80
inline constexpr size_t kReserved = 16;           // 12 bytes of zero
inline constexpr size_t kMessageCount = 28;       // u32
inline constexpr size_t kMessageOffset = 32;      // u32: at least package start + 16
inline constexpr size_t kMessageLength = 36;      // u32: at least 8 (when there are messages)
inline constexpr size_t kMessageChecksum = 40;    // u32: plain checksum of every record
inline constexpr size_t kFileCount = 44;          // u32: 1-8
inline constexpr size_t kFileOffset = 48;         // u32
inline constexpr size_t kTotalDataSize = 52;      // u32: at least 32
inline constexpr size_t kTotalDataChecksum = 56;  // u32
inline constexpr size_t kTrailerChecksum = 60;    // u32: plain checksum of bytes 0-59
}  // namespace trailer
inline constexpr uint32_t kMinPackageSize = 81;
inline constexpr uint32_t kMinMessageArea = 8;
inline constexpr uint32_t kMaxFiles = 8;
inline constexpr uint32_t kMaxMessages = 8;

// The block checksum leaves out the last byte of every 4096-byte block.
inline constexpr size_t kChecksumBlock = 4096;

// Beside the program, in the order they are looked for.
inline constexpr char kOnceFileName[] = "tempesta_upgrade_once.dat";
inline constexpr char kPackageFileName[] = "tempesta_upgrade.dat";
inline constexpr char kApplicationFileName[] = "tempesta_upgrade_app.dat";
}  // namespace package

// 0 minus the sum of the bytes, wrapping at 32 bits.
uint32_t PlainChecksum(std::span<const uint8_t> bytes);
// 0 minus the sum of the bytes of each 4096-byte block (counted from the
// run's start, the last one shorter) without the block's last byte.
uint32_t BlockChecksum(std::span<const uint8_t> bytes);

// The same block checksum over a run that arrives in pieces.
class BlockChecksumRun {
public:
    void add(std::span<const uint8_t> bytes);
    uint32_t value() const;

private:
    uint64_t position_ = 0;
    uint32_t sum_ = 0;  // every byte that closed no block
    uint8_t last_ = 0;  // the run's last byte, which closes the short block
};

// Versions are compared as major * 65536 + minor and shown as "8.05".
uint32_t VersionValue(uint8_t major, uint8_t minor);
QString VersionText(uint8_t major, uint8_t minor);

// A name is written into a folder only when it stays there: no "/", "\",
// "..", NUL or drive prefix, not empty and not absolute.
bool IsSafeEntryName(const QByteArray& name);

// One file of the package, with the head's fields as stored.
struct FileEntry {
    std::array<char, 4> tag{};
    uint32_t dataSize = 0;
    uint32_t dataChecksum = 0;
    uint8_t versionMinor = 0;
    uint8_t versionMajor = 0;
    uint16_t unitType = 0;
    uint8_t flags = 0;
    uint8_t reserved = 0;
    uint8_t extraLength = 0;
    uint8_t nameLength = 0;
    std::array<uint8_t, package::kMaxExtraLength> extra{};  // the first extraLength are the entry's
    uint32_t dataOffset = 0;                                // absolute offset of the data in the package's file
    QByteArray name;                                        // nameLength bytes as stored (8-bit text)

    QString tagText() const { return QString::fromLatin1(tag.data(), 4); }
    QString nameText() const { return QString::fromLatin1(name); }
    bool hasTag(const char (&t)[5]) const { return std::equal(tag.begin(), tag.end(), t); }
    bool tagPrefixed() const { return (flags & package::kFlagTagPrefix) != 0; }
    bool safeName() const { return IsSafeEntryName(name); }
    uint32_t versionValue() const { return VersionValue(versionMajor, versionMinor); }
    QString versionText() const { return VersionText(versionMajor, versionMinor); }
};

struct Message {
    uint32_t kind = 0;
    uint32_t length = 0;
    QByteArray text;  // 8-bit text, line breaks CR LF
};

// The trailer as read, its fields taken out.
struct Trailer {
    std::array<uint8_t, package::kTrailerBytes> bytes{};
    uint32_t packageStart = 0;
    uint32_t packageSize = 0;
    uint32_t messageCount = 0;
    uint32_t messageOffset = 0;
    uint32_t messageLength = 0;
    uint32_t messageChecksum = 0;
    uint32_t fileCount = 0;  // set to 0 when the file area does not validate
    uint32_t fileOffset = 0;
    uint32_t totalDataSize = 0;
    uint32_t totalDataChecksum = 0;
    uint32_t trailerChecksum = 0;
};

// What a read found. Validation is all-or-nothing: an invalid package offers
// no entries and no messages, only the first rule it broke and the trailer
// (when one was read).
struct Package {
    std::vector<FileEntry> files;
    std::vector<Message> messages;
    Trailer trailer;
    QString failedRule;  // empty when the package is valid

    bool valid() const { return failedRule.isEmpty(); }
    int fileCount() const { return valid() ? int(files.size()) : 0; }
    const FileEntry* file(const QByteArray& tag) const;
    const Message* message(uint32_t kind) const;  // the first of that kind
};

// Reads and validates the package that ends at the end of the file. Every
// count, offset and length is checked against the file's size before it is
// used. The first broken rule is kept as a short text: "package file",
// "file size", "trailer magic", "trailer package size", "file count",
// "total data size", "trailer checksum", "package start", "header magic",
// "header package size", "header trailer offset", "message count",
// "message area offset", "message area length", "message length",
// "message kind", "message text", "message checksum", "entry N head",
// "entry N data size", "entry N name length", "entry N extra length",
// "entry N extra", "entry N name", "entry N data", "entry N data checksum"
// (N counts entries from 1) and "total data checksum".
Package ReadPackage(const QString& path);
// The device must be open for reading and allow seeking.
Package ReadPackage(QIODevice& file);

// Which package the tool uses: the first of the three files beside the
// program, else the program file itself; an empty path when none exists.
struct PackageLocation {
    QString path;
    bool applicationAlways = false;  // it came from "tempesta_upgrade_app.dat"

    bool found() const { return !path.isEmpty(); }
};
PackageLocation LocatePackage(const QString& programFolder, const QString& programFile);

// Where ExtractEntry puts the entry's file.
QString ExtractedPath(const FileEntry& entry, const QString& folder);

// Writes the entry's file (the tag first when flags bit 0 is set) into the
// folder, creating it, and reads it back. Returns the data size (the tag not
// counted), or 0 on any failure, with the reason in `failure` when given.
// The file is written under a temporary name and put in place only after the
// read-back matched, so a failure leaves neither a partial file nor a
// changed one under the entry's name.
uint32_t ExtractEntry(const QString& packagePath, const FileEntry& entry, const QString& folder,
                      QString* failure = nullptr);

// --- writer: fixtures for the tests and the demonstration package ----------
struct PackageMessageSpec {
    uint32_t kind = package::kNoticeKind;
    QByteArray text;
};
struct PackageFileSpec {
    std::array<char, 4> tag{};
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    uint16_t unitType = 4;
    uint8_t flags = 0;
    QByteArray extra;  // at most 255 bytes are counted
    QByteArray name;   // at most 255 bytes are counted
    QByteArray data;
};
// `prefix` followed by a package of these records with every offset, size and
// checksum filled in. Nothing is validated: the caller gets what it asked for.
QByteArray BuildPackage(const QByteArray& prefix, const std::vector<PackageMessageSpec>& messages,
                        const std::vector<PackageFileSpec>& files);

}  // namespace tempesta::firmware
