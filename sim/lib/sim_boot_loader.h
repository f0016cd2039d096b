#pragma once
// The unit's boot loader: the 2 MB mainboard flash it rewrites (whole-sector
// erase, programming that can only clear bits) and what it answers while it
// runs, in the packet form (group 12) and as the serial text of its three
// generations. SimUnit decides when it runs and routes requests here; what an
// answer asks of the unit once it is on the line (a restart, the faster
// serial rate) is SimUnit's to carry out.
#include "sim_channel.h"
#include "sim_unit.h"

#include "firmware/flash_map.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tempesta::sim {

// --- image heads ---------------------------------------------------------------
// The 32-byte head the demo images carry: "SIMG", the version word
// (major << 16 | minor), the image's length, its tag; all big-endian, the
// rest zero. The boot loader starts an image only behind such a head.
namespace image_head {
inline constexpr size_t kBytes = 32;
inline constexpr size_t kMagicOffset = 0;
inline constexpr size_t kVersionOffset = 4;
inline constexpr size_t kLengthOffset = 8;
inline constexpr size_t kTagOffset = 12;
inline constexpr std::string_view kMagic = "SIMG";
}  // namespace image_head

// Where each image lives and the tag its head must carry.
struct ImageSlot {
    uint32_t address;
    std::string_view tag;
};
inline constexpr ImageSlot kBootLoaderSlot{firmware::flash::kBootLoaderImage, "FLdr"};
inline constexpr ImageSlot kDspSlot{firmware::flash::kDspImage, "DSPe"};
inline constexpr ImageSlot kApplicationSlot{firmware::flash::kApplicationImage, "Aur+"};
inline constexpr ImageSlot kLocationTableSlot{firmware::flash::kLocationTableImage, "fIpS"};

std::array<uint8_t, image_head::kBytes> ImageHead(std::string_view tag, uint32_t version, uint32_t length);
// The version a head names, when it is a head with this tag.
std::optional<uint32_t> HeadVersion(std::span<const uint8_t> head, std::string_view tag);

// --- S-records -----------------------------------------------------------------
struct SRecord {
    char type = '0';  // '0'-'9'
    uint32_t address = 0;
    std::vector<uint8_t> data;
};
// A whole record line: "S", its type, the count, address, data and checksum
// as hex pairs (either case), nothing after. Nothing when the count or the
// checksum does not fit.
std::optional<SRecord> ParseSRecord(std::string_view line);
// How many characters of `text` (which starts with 'S') one record takes:
// nothing while more may still come; a line that goes wrong ends before the
// first character that cannot belong to it.
std::optional<size_t> RecordExtent(std::string_view text);

// --- the flash -------------------------------------------------------------------
struct FlashWrite {
    uint32_t address = 0;
    uint32_t length = 0;
    Link link = Link::Tcp;
};

// A program write that met bytes not erased (not 0xFF): still carried out as
// the flash does it (old AND new), and kept here for the tests to see.
struct FlashFault {
    uint32_t address = 0;  // where the write started
    uint32_t length = 0;
    uint32_t unerased = 0;  // the written bytes that were not 0xFF before
    Link link = Link::Tcp;
    // Of those, the bytes that did not come out as written (a bit the data
    // needs set was clear). A resend of the same bytes loses none.
    uint32_t lost = 0;
};

class Flash {
public:
    Flash();  // erased: all 0xFF

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The bytes from `address` on, cut at the end of the flash.
    std::vector<uint8_t> read(uint32_t address, uint32_t length) const;
    // What the unit left the factory with; no log.
    void place(uint32_t address, std::span<const uint8_t> data);

    // Sector index 0-38 of the sector table.
    void eraseSector(int sector);
    void program(uint32_t address, std::span<const uint8_t> data, Link link);

    // In order of arrival.
    const std::vector<FlashWrite>& writes() const { return writes_; }
    const std::vector<uint32_t>& erasedSectors() const { return erased_; }  // sector starts
    const std::vector<FlashFault>& unerasedWrites() const { return faults_; }
    void clearLogs();

private:
    std::vector<uint8_t> bytes_;
    std::vector<FlashWrite> writes_;
    std::vector<uint32_t> erased_;
    std::vector<FlashFault> faults_;
};

// --- the boot loader ---------------------------------------------------------------
enum class ProgramMode { None, Normal, Dsp };

struct BootLoaderCounts {
    int entries = 0;  // times the application handed over to it
    int pings = 0;
    int versionQueries = 0;  // packet form and serial text
    int memoryReads = 0;
    int resets = 0;    // reset requests taken (packet code or AUR+|RESET|)
    int restarts = 0;  // times the unit restarted, whatever asked
};

// The versions the image heads name; nothing for a head that is not valid.
struct ImageVersions {
    std::optional<uint32_t> bootLoader, dsp, application, locationTable;
};

class BootLoader {
public:
    // What the unit must do once the answer has gone out.
    enum class After { Nothing, Restart, FastSerial };
    struct Answer {
        int32_t status = 1;
        std::vector<uint8_t> payload;
        // Serial text: the payload goes as it is, then ACK (the version text).
        bool plainText = false;
        After after = After::Nothing;
    };

    // Ships the flash with a placeholder image behind a head of each
    // version given (an image without a version is left erased).
    explicit BootLoader(const ImageVersions& shipped);

    bool running() const { return running_; }
    // The application handed over (true) or the unit restarted into it.
    void start(bool fromApplication);
    void stop();
    void countRestart() { ++counts_.restarts; }

    Flash& flash() { return flash_; }
    const Flash& flash() const { return flash_; }
    std::vector<uint8_t> read(uint32_t address, uint32_t length) const { return flash_.read(address, length); }
    const BootLoaderCounts& counts() const { return counts_; }
    ProgramMode programMode() const { return mode_; }
    // The programming mode entered last (None: never).
    ProgramMode lastProgramMode() const { return lastMode_; }
    // An older boot loader taking a list of sectors to erase.
    bool takingEraseList() const { return eraseList_; }
    ImageVersions versionsInFlash() const;

    // The version text and what follows it in a version reply.
    static std::string versionText(const Options& options);
    static std::vector<uint8_t> versionReply(const Options& options);

    // A packet-form request while the boot loader runs.
    Answer packet(uint32_t command, std::span<const uint8_t> payload, const Options& options, Link link);
    // Serial text: a frame's text (between SOH and EOT) or, `framed` false,
    // a record line or ESC that came outside any frame.
    Answer text(const std::string& text, bool framed, const Options& options, Link link);
    // The command a text stands for in the request log and the fault rules:
    // a legacy name's own command, VERSION and the memory dump text as 0x000C0002, the erase texts
    // (and sector records of an erase list) as 0x000C0003, the programming
    // texts and records as 0x000C0004, ESC as 0x000C0001; 0xFFFFFFFF when
    // the text means nothing.
    uint32_t commandOf(const std::string& text, bool framed) const;

private:
    Answer record(const std::string& line, Link link);
    bool eraseRange(uint32_t start, uint32_t length);
    void enterProgramming(ProgramMode mode);
    void leaveModes();

    Flash flash_;
    BootLoaderCounts counts_;
    bool running_ = false;
    ProgramMode mode_ = ProgramMode::None;
    ProgramMode lastMode_ = ProgramMode::None;
    bool eraseList_ = false;
};

namespace detail {

// What the serial line needs from a unit with a boot loader.
class BootLineSink {
public:
    virtual ~BootLineSink() = default;
    virtual bool bootLoaderRunning() const = 0;
    // A record line or ESC that came outside any frame.
    virtual void bootLine(Channel& channel, const std::string& line) = 0;
};

// The unit's serial line. While the boot loader runs, S-records and ESC come
// without SOH and EOT; they are split off here before the framer, which keeps
// only packets and SOH frames. The split-off lines skip the input pacing.
class BootSerialChannel : public SerialChannel {
public:
    BootSerialChannel(UnitCore& core, BootLineSink& sink, QObject* parent) : SerialChannel(core, parent), sink_(sink) {}

protected:
    void lineBytes(const QByteArray& bytes) override;
    void lineHungUp() override;

private:
    void split(int rate);

    BootLineSink& sink_;
    QByteArray held_;  // bytes not yet known to be a frame, a packet or a line
};

}  // namespace detail

}  // namespace tempesta::sim
