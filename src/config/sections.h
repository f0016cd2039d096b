#pragma once
// The fifteen configuration sections: their table (declared once, here) and
// the ConfigImage that holds the current site's records as byte images.
#include <QJsonObject>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tempesta::config {

enum class Section : uint8_t {
    MainInfo,
    BoardInfo,
    SystemConfig,
    AudioConfig,
    DeviceConfig,
    StationMessages,
    EventTable,
    CountyTable,
    UserAccounts,
    NetworkBoardConfig,
    Dvs168Config,
    OverlayConfig,
    Scte18Config,
    SnmpConfig,
    IpSwitchConfig,
};
constexpr int kSectionCount = 15;

struct SectionSpec {
    Section id;
    std::string_view name;
    uint32_t tag1;
    uint32_t tag2;
    uint32_t length;         // record length in memory and as written
    uint32_t minReadLength;  // shorter blocks count as missing
    uint32_t versionWritten;
    std::array<uint32_t, 3> accepted;  // versions read (0 = unused slot)
    // Rejected or missing: all-zero record instead of the section's defaults.
    bool zeroWhenRejected;

    bool accepts(uint32_t version) const
    {
        for (uint32_t v : accepted)
            if (v != 0 && v == version)
                return true;
        return false;
    }
};

// Storage order: the order sections are written to and read from a file.
extern const std::array<SectionSpec, kSectionCount> kSections;

const SectionSpec& spec(Section s);
// nullptr when no section has that name.
const SectionSpec* findSpec(std::string_view name);

constexpr size_t kScratchBytes = 516;

// Section bodies: what a section does beyond being bytes. A body that is not
// built yet has empty hooks; its defaults are zero bytes and its sanitize
// leaves the record as it is.
class ConfigImage;
struct SectionBody {
    void (*defaults)(std::span<uint8_t> record) = nullptr;
    void (*sanitize)(std::span<uint8_t> record) = nullptr;
    // Converts a record read in an accepted older version into the current layout.
    void (*convert)(uint32_t version, std::span<uint8_t> record) = nullptr;
    // Steps that touch more than the record itself, run by the file container
    // right before the section is written and right after it is read.
    void (*preWrite)(ConfigImage& image) = nullptr;
    void (*postRead)(ConfigImage& image) = nullptr;
    // Decoded field values for `tempesta-cli config dump`: names as the
    // record's fields, texts as strings, IPv4 as dotted text.
    QJsonObject (*fields)(std::span<const uint8_t> record) = nullptr;
    // Blanks the secrets (passwords, PINs, access texts) of a copy of the
    // record that is about to be shown or printed.
    void (*redact)(std::span<uint8_t> record) = nullptr;
};
const SectionBody& body(Section s);

class ConfigImage {
public:
    ConfigImage();

    std::span<uint8_t> record(Section s) { return records_[size_t(s)]; }
    std::span<const uint8_t> record(Section s) const { return records_[size_t(s)]; }

    bool changed(Section s) const { return changed_[size_t(s)]; }
    // Marks the section changed and the image unsaved.
    void markChanged(Section s);
    void clearChanged(Section s) { changed_[size_t(s)] = false; }
    bool anyChanged() const;

    bool unsavedChanges() const { return unsaved_; }
    void setUnsavedChanges(bool v) { unsaved_ = v; }

    void setDefaults(Section s);
    void sanitize(Section s);
    void setAllDefaults();

    std::array<uint8_t, kScratchBytes>& scratch() { return scratch_; }
    void clearScratch() { scratch_.fill(0); }

private:
    std::array<std::vector<uint8_t>, kSectionCount> records_;
    std::array<bool, kSectionCount> changed_{};
    bool unsaved_ = false;
    std::array<uint8_t, kScratchBytes> scratch_{};
};

}  // namespace tempesta::config
