#pragma once
// The configuration file container: a header, then tagged section blocks.
// Files are read whole, edited in memory and replaced atomically, so a crash
// or a full disk never leaves a half-written configuration behind.
#include "config/sections.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tempesta::config {

constexpr uint32_t kFormatVersion = 0x00060060;
constexpr uint32_t kBlockLimitWritten = 17;
constexpr uint32_t kMaxRecordLength = 1048576;
constexpr int kHeaderBytes = 32;
constexpr int kBlockHeaderBytes = 16;
inline constexpr char kIdentText[] = "GaleEncDecConfiguration";

// Reads a file whole while holding an exclusive lock on it. Empty optional when
// the file is missing, cannot be opened or is locked by another process.
std::optional<QByteArray> readLockedFile(const QString& path);
// Replaces `path` with `data` atomically (temporary file, then rename); the
// new file is readable by its owner only.
bool replaceFileAtomically(const QString& path, const QByteArray& data);

// Test hook: when set, atomic replacement fails after this many bytes were
// written to the temporary file, as a full disk would.
void setWriteFaultAfterBytes(std::optional<qint64> bytes);

struct BlockPos {
    qint64 header;  // offset of the 16-byte block header
    uint32_t version;
    uint32_t length;
};

// The current format, held in memory.
class ContainerBytes {
public:
    explicit ContainerBytes(QByteArray data = {}) : data_(std::move(data)) {}

    // A fresh file: header with block limit 17 and no blocks.
    static ContainerBytes create();

    // Header check of a file's content (longer than 64 bytes, identification,
    // format version, block limit).
    bool headerOk() const;
    uint32_t formatVersion() const;
    uint32_t blockLimit() const;

    std::optional<BlockPos> findBlock(uint32_t tag1, uint32_t tag2) const;
    // Copies min(stored, dest.size()) bytes when the block exists and holds at
    // least `minLength`; returns its version, else 0 and `dest` is untouched.
    uint32_t readBlock(uint32_t tag1, uint32_t tag2, uint32_t minLength, std::span<uint8_t> dest) const;

    enum class WriteResult { Written, Appended, StoredShorter, StoredLonger, BadLength };
    void appendBlock(uint32_t tag1, uint32_t tag2, uint32_t version, std::span<const uint8_t> record);
    // In place: over a block of equal length, appended when there is none,
    // refused when the stored block is shorter or longer.
    WriteResult writeBlockInPlace(uint32_t tag1, uint32_t tag2, uint32_t version, std::span<const uint8_t> record);

    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
};

// The older named-section format (read only).
class LegacyConfigFile {
public:
    static std::optional<LegacyConfigFile> parse(const QByteArray& data);
    static std::optional<LegacyConfigFile> open(const QString& path);

    uint16_t major() const { return major_; }
    uint16_t minor() const { return minor_; }
    bool hasEntry(const QByteArray& name) const;
    // Copies exactly dest.size() bytes; false (dest untouched) when the entry
    // is missing or shorter.
    bool readEntry(const QByteArray& name, std::span<uint8_t> dest) const;

private:
    struct Entry {
        QByteArray name;
        qint64 offset;
        uint32_t length;
    };
    QByteArray data_;
    uint16_t major_ = 0, minor_ = 0;
    std::vector<Entry> entries_;
};

enum class FileFormat { None, Current, Legacy };

// True only for a file of the current format; a legacy file is imported and
// anything else leaves every section at its defaults.
bool LoadConfigFile(ConfigImage& image, const QString& path);
FileFormat loadConfigFile(ConfigImage& image, const QString& path);
// Which format a file opens as, without loading it.
FileFormat probeConfigFile(const QString& path);
// The same over a file's content held in memory. These may throw on damaged
// content; the path functions above catch that and report None.
FileFormat loadConfigBytes(ConfigImage& image, const QByteArray& data);
FileFormat probeConfigBytes(const QByteArray& data);

// Reads one section from a current-format container (unscramble, convert,
// sanitize or defaults; post-read step; changed flag as a load leaves it).
void readSection(ConfigImage& image, const ContainerBytes& file, Section s);

// Serialises the whole image (pre-write steps, sanitize, fresh scramble keys).
QByteArray buildConfigFile(ConfigImage& image);
bool SaveConfigFile(ConfigImage& image, const QString& path);

struct SaveChangesResult {
    bool ok = true;               // every changed section is in the file
    bool fileUnreadable = false;  // the site's file did not open
    std::vector<Section> failed;  // sections whose flags stay set
};
// Writes the changed sections into the existing file (in place, atomically).
// When MainInfo changed it is also written into `homePath` (if not empty).
SaveChangesResult SaveChangedSections(ConfigImage& image, const QString& path, const QString& homePath = {});
// Writes one section in place, atomically, into another current-format file
// (the home file); never rewrites that file whole from this image.
bool writeSectionInPlace(ConfigImage& image, const QString& path, Section s);

bool ImportLegacyConfigFile(ConfigImage& image, const QString& path);
bool importLegacy(ConfigImage& image, const LegacyConfigFile& file);

void SetAllDefaults(ConfigImage& image);

// Unscrambled view of a record as held in the file (keys as stored).
void scrambleForFile(Section s, std::span<uint8_t> record);

}  // namespace tempesta::config
