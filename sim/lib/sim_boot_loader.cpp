#include "sim_boot_loader.h"

#include "sim_memory.h"

#include "common/bytes.h"
#include "common/logging.h"
#include "common/text.h"
#include "link/coms.h"

#include <algorithm>
#include <cstdio>

namespace tempesta::sim {

namespace {

namespace cmd = link::cmd;
namespace flash = firmware::flash;

// What the boot loader reads in its packets and on its serial line.
namespace boot {
// The control command's code for "leave and restart".
constexpr uint16_t kResetCode = 0x5AA5;
// A memory read takes 2-4096 bytes; a program packet at most 4096.
constexpr uint32_t kMinReadBytes = 2;
constexpr uint32_t kMaxReadBytes = 4096;
constexpr uint32_t kMaxProgramBytes = 4096;
// Abandons the mode the serial boot loader is in.
constexpr uint8_t kEsc = 0x1B;
}  // namespace boot

// The same answers SimUnit gives; repeated so that this file stands alone.
constexpr int32_t kProbeAnswer = 0;
constexpr int32_t kDone = 1;
constexpr int32_t kPayloadError = -2;
constexpr int32_t kInterfaceCommandError = -8;
constexpr uint32_t kMeansNothing = 0xFFFFFFFF;

// The placeholder images are as short as an image may be.
constexpr uint32_t kPlaceholderBytes = flash::kMinImageBytes;

// What the boot loader's version reply carries around its version.
constexpr std::string_view kVersionPrefix = "Tempesta boot ";
// The reply buffer is not cleared behind the text's NUL.
constexpr uint8_t kVersionTail[] = {0xA5, 0x5A};

constexpr std::string_view kLegacyBaudName = "SCFG|BAUD|";
constexpr std::string_view kLegacyBaudFast = "SCFG|BAUD|7";
constexpr std::string_view kEraseSectorName = "AUR+|ERASE|";
constexpr size_t kEraseAddressDigits = 6;

using Answer = BootLoader::Answer;

Answer Status(int32_t status) { return Answer{status, {}, false, BootLoader::After::Nothing}; }
Answer Ack() { return Status(kDone); }
Answer Refused() { return Status(kPayloadError); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Address bytes by record type; S4 is reserved.
std::optional<int> AddressBytes(char type)
{
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return std::nullopt;
    }
}

// `length` bytes from `start` inside the range the boot loader writes.
bool Writable(uint32_t start, uint64_t length)
{
    return length > 0 && start >= flash::kFirstWritable && start + length - 1 <= flash::kLastWritable;
}

}  // namespace

// ---------------------------------------------------------------------------
// Image heads

std::array<uint8_t, image_head::kBytes> ImageHead(std::string_view tag, uint32_t version, uint32_t length)
{
    std::array<uint8_t, image_head::kBytes> head{};
    std::span<uint8_t> h(head);
    std::copy(image_head::kMagic.begin(), image_head::kMagic.end(), head.begin() + image_head::kMagicOffset);
    bytes::setBe32(h, image_head::kVersionOffset, version);
    bytes::setBe32(h, image_head::kLengthOffset, length);
    std::copy_n(tag.begin(), std::min<size_t>(tag.size(), 4), head.begin() + image_head::kTagOffset);
    return head;
}

std::optional<uint32_t> HeadVersion(std::span<const uint8_t> head, std::string_view tag)
{
    if (head.size() < image_head::kBytes || tag.size() != 4)
        return std::nullopt;
    auto holds = [&](size_t at, std::string_view text) {
        return std::equal(text.begin(), text.end(), head.begin() + ptrdiff_t(at),
                          [](char a, uint8_t b) { return uint8_t(a) == b; });
    };
    if (!holds(image_head::kMagicOffset, image_head::kMagic) || !holds(image_head::kTagOffset, tag))
        return std::nullopt;
    return bytes::be32(head, image_head::kVersionOffset);
}

// ---------------------------------------------------------------------------
// S-records

std::optional<SRecord> ParseSRecord(std::string_view line)
{
    if (line.size() < 4 || line[0] != 'S' || (line.size() % 2) != 0)
        return std::nullopt;
    const auto addressBytes = AddressBytes(line[1]);
    if (!addressBytes)
        return std::nullopt;
    std::vector<uint8_t> b;
    for (size_t i = 2; i < line.size(); i += 2) {
        const int hi = text::hexDigit(line[i]);
        const int lo = text::hexDigit(line[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        b.push_back(uint8_t(hi * 16 + lo));
    }
    const size_t count = b[0];
    if (b.size() != count + 1 || count < size_t(*addressBytes) + 1)
        return std::nullopt;
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i)
        sum += b[i];
    if (uint8_t(~sum) != b.back())
        return std::nullopt;
    SRecord r;
    r.type = line[1];
    for (int i = 0; i < *addressBytes; ++i)
        r.address = r.address << 8 | b[size_t(1 + i)];
    r.data.assign(b.begin() + 1 + *addressBytes, b.end() - 1);
    return r;
}

std::optional<size_t> RecordExtent(std::string_view text)
{
    if (text.size() < 2)
        return std::nullopt;
    if (text[1] < '0' || text[1] > '9')
        return 1;
    for (size_t i = 2; i < 4; ++i) {
        if (i >= text.size())
            return std::nullopt;
        if (text::hexDigit(text[i]) < 0)
            return i;
    }
    const size_t whole = 4 + 2 * size_t(text::hexDigit(text[2]) * 16 + text::hexDigit(text[3]));
    for (size_t i = 4; i < whole; ++i) {
        if (i >= text.size())
            return std::nullopt;
        if (text::hexDigit(text[i]) < 0)
            return i;
    }
    return whole;
}

// ---------------------------------------------------------------------------
// Flash

Flash::Flash() : bytes_(flash::kSize, 0xFF) {}

std::vector<uint8_t> Flash::read(uint32_t address, uint32_t length) const
{
    if (address >= bytes_.size())
        return {};
    const size_t n = std::min<size_t>(length, bytes_.size() - address);
    return std::vector<uint8_t>(bytes_.begin() + address, bytes_.begin() + ptrdiff_t(address + n));
}

void Flash::place(uint32_t address, std::span<const uint8_t> data)
{
    if (address >= bytes_.size())
        return;
    const size_t n = std::min(data.size(), bytes_.size() - address);
    std::copy_n(data.begin(), n, bytes_.begin() + address);
}

void Flash::eraseSector(int sector)
{
    if (sector < 0 || sector >= flash::kSectorCount)
        return;
    const uint32_t start = flash::kSectorStarts[size_t(sector)];
    std::fill(bytes_.begin() + start, bytes_.begin() + flash::SectorEnd(sector), uint8_t(0xFF));
    erased_.push_back(start);
    qCDebug(lcFirmware) << "sim flash: erased the sector at" << QString::number(start, 16);
}

void Flash::program(uint32_t address, std::span<const uint8_t> data, Link link)
{
    if (address >= bytes_.size() || data.empty())
        return;
    const size_t n = std::min(data.size(), bytes_.size() - address);
    uint32_t unerased = 0, lost = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t& cell = bytes_[address + i];
        if (cell != 0xFF)
            ++unerased;
        // Programming only clears bits: a bit the data needs set stays clear.
        if ((cell & data[i]) != data[i])
            ++lost;
        cell &= data[i];
    }
    writes_.push_back({address, uint32_t(n), link});
    if (unerased) {
        faults_.push_back({address, uint32_t(n), unerased, link, lost});
        qCWarning(lcFirmware) << "sim flash: a write at" << QString::number(address, 16) << "met" << unerased
                              << "bytes not erased";
    }
}

void Flash::clearLogs()
{
    writes_.clear();
    erased_.clear();
    faults_.clear();
}

// ---------------------------------------------------------------------------
// Boot loader

BootLoader::BootLoader(const ImageVersions& shipped)
{
    auto ship = [&](const ImageSlot& slot, const std::optional<uint32_t>& version) {
        if (!version)
            return;
        std::vector<uint8_t> image(kPlaceholderBytes, 0);
        const auto head = ImageHead(slot.tag, *version, kPlaceholderBytes);
        std::copy(head.begin(), head.end(), image.begin());
        flash_.place(slot.address, image);
    };
    ship(kBootLoaderSlot, shipped.bootLoader);
    ship(kDspSlot, shipped.dsp);
    ship(kApplicationSlot, shipped.application);
    ship(kLocationTableSlot, shipped.locationTable);
}

void BootLoader::start(bool fromApplication)
{
    running_ = true;
    leaveModes();
    if (fromApplication)
        ++counts_.entries;
    qCInfo(lcFirmware) << "sim: the boot loader runs" << (fromApplication ? "(asked by the application)" : "");
}

void BootLoader::stop()
{
    running_ = false;
    leaveModes();
}

ImageVersions BootLoader::versionsInFlash() const
{
    auto version = [&](const ImageSlot& slot) {
        return HeadVersion(flash_.read(slot.address, image_head::kBytes), slot.tag);
    };
    return {version(kBootLoaderSlot), version(kDspSlot), version(kApplicationSlot), version(kLocationTableSlot)};
}

std::string BootLoader::versionText(const Options& options)
{
    if (!options.bootLoaderVersionText.empty())
        return options.bootLoaderVersionText;
    const uint32_t v = options.identity.bootLoaderVersion;
    char text[24];
    std::snprintf(text, sizeof text, "V%u.%02u", unsigned(v >> 16), unsigned(v & 0xFFFF));
    return text;
}

std::vector<uint8_t> BootLoader::versionReply(const Options& options)
{
    const std::string text = std::string(kVersionPrefix) + versionText(options);
    std::vector<uint8_t> reply(text.begin(), text.end());
    reply.push_back(0);
    reply.insert(reply.end(), std::begin(kVersionTail), std::end(kVersionTail));
    return reply;
}

bool BootLoader::eraseRange(uint32_t start, uint32_t length)
{
    if (!Writable(start, length))
        return false;
    const int first = *flash::SectorOf(start);
    const int last = *flash::SectorOf(start + length - 1);
    for (int s = first; s <= last; ++s)
        flash_.eraseSector(s);
    return true;
}

void BootLoader::enterProgramming(ProgramMode mode)
{
    eraseList_ = false;
    mode_ = mode;
    lastMode_ = mode;
}

void BootLoader::leaveModes()
{
    mode_ = ProgramMode::None;
    eraseList_ = false;
}

Answer BootLoader::packet(uint32_t command, std::span<const uint8_t> p, const Options& options, Link link)
{
    if (command == cmd::kBootControl.value) {
        if (p.size() < 4 || p[0] != 0 || p[1] != 0)
            return Refused();
        if (p[2] == 'P' && p[3] == 'I') {
            ++counts_.pings;
            return Answer{kDone, {1}, false, After::Nothing};
        }
        if (bytes::be16(p, 2) == boot::kResetCode) {
            ++counts_.resets;
            return Answer{kDone, {}, false, After::Restart};
        }
        return Refused();
    }
    if (command == cmd::kBootRead.value) {
        if (p.size() >= 2 && p[0] == 'V' && p[1] == 'R') {
            ++counts_.versionQueries;
            return Answer{kDone, versionReply(options), false, After::Nothing};
        }
        if (p.size() < 8 || p[0] != 'M' || p[1] != 'R')
            return Refused();
        const uint32_t length = bytes::be16(p, 2);
        const uint32_t address = bytes::be32(p, 4);  // 00 and the 24-bit address
        if (length < boot::kMinReadBytes || length > boot::kMaxReadBytes || !Writable(address, length))
            return Refused();
        ++counts_.memoryReads;
        return Answer{kDone, flash_.read(address, length), false, After::Nothing};
    }
    if (command == cmd::kBootErase.value) {
        if (p.size() < 8 || !eraseRange(bytes::be32(p, 0), bytes::be32(p, 4)))
            return Refused();
        return Ack();
    }
    if (command == cmd::kBootProgram.value) {
        if (p.size() < 6)
            return Refused();
        const uint32_t address = bytes::be32(p, 0);  // 00 and the 24-bit address
        const size_t n = bytes::be16(p, 4);
        // The packet pads the bytes to whole words, and that is all it adds.
        const size_t padded = (6 + n + 3) / 4 * 4;
        if (n == 0 || n > boot::kMaxProgramBytes || p.size() != padded || !Writable(address, n))
            return Refused();
        flash_.program(address, p.subspan(6, n), link);
        return Ack();
    }
    // The application is gone: nothing else is understood.
    return Status(kInterfaceCommandError);
}

uint32_t BootLoader::commandOf(const std::string& text, bool framed) const
{
    if (!framed) {
        if (text.size() == 1 && uint8_t(text[0]) == boot::kEsc)
            return cmd::kBootControl.value;
        return eraseList_ ? cmd::kBootErase.value : cmd::kBootProgram.value;
    }
    const detail::LegacyRequest named = detail::parseLegacyText(text);
    if (named.known)
        return named.command;
    if (text == "VERSION" || StartsWith(text, memory_dump::kSerialName))
        return cmd::kBootRead.value;
    if (text == "ERASE" || StartsWith(text, kEraseSectorName))
        return cmd::kBootErase.value;
    for (const char* mode : {"AUR+|PROGRAM|", "AUR+|PROGDSP|", "PROGRAM", "PROGDSP"})
        if (text == mode)
            return cmd::kBootProgram.value;
    return kMeansNothing;
}

Answer BootLoader::text(const std::string& t, bool framed, const Options& options, Link link)
{
    if (!framed) {
        if (t.size() == 1 && uint8_t(t[0]) == boot::kEsc) {
            leaveModes();
            return Ack();
        }
        return record(t, link);
    }
    // What every generation knows: the tool's probe and baud texts, the
    // version, the reset.
    if (t == "PING")
        return Status(kProbeAnswer);
    if (StartsWith(t, kLegacyBaudName))
        return t == kLegacyBaudFast ? Answer{kDone, {}, false, After::FastSerial} : Refused();
    if (t == "VERSION") {
        ++counts_.versionQueries;
        return Answer{kDone, versionReply(options), true, After::Nothing};
    }
    if (t == "AUR+|RESET|") {
        ++counts_.resets;
        leaveModes();
        return Answer{kDone, {}, false, After::Restart};
    }
    // Already there.
    if (t == "AUR+|BTLDR|")
        return Ack();
    if (StartsWith(t, memory_dump::kSerialName)) {
        DumpAnswer read = SerialDump(flash_, t);
        if (read.status < 0)
            return Refused();
        ++counts_.memoryReads;
        // Answered as data: SOH, the bytes as upper-case hex pairs, ACK.
        return Answer{kDone, std::move(read.bytes), false, After::Nothing};
    }

    const int generation = std::clamp(options.bootLoaderGeneration, 0, 2);
    if (generation == 2) {
        if (StartsWith(t, kEraseSectorName)) {
            const std::string_view digits = std::string_view(t).substr(kEraseSectorName.size());
            if (digits.size() != kEraseAddressDigits)
                return Refused();
            uint32_t address = 0;
            for (const char c : digits) {
                const int v = text::hexDigit(c);
                if (v < 0)
                    return Refused();
                address = address << 4 | uint32_t(v);
            }
            if (!Writable(address, 1))
                return Refused();
            flash_.eraseSector(*flash::SectorOf(address));
            return Ack();
        }
        if (t == "AUR+|PROGRAM|" || t == "AUR+|PROGDSP|") {
            enterProgramming(t == "AUR+|PROGRAM|" ? ProgramMode::Normal : ProgramMode::Dsp);
            return Ack();
        }
        return Refused();
    }
    if (t == "ERASE") {
        leaveModes();
        if (generation == 0) {
            // The oldest boot loader knows no sector list: everything it may
            // write goes.
            for (int s = *flash::SectorOf(flash::kFirstWritable); s < flash::kSectorCount; ++s)
                flash_.eraseSector(s);
        } else {
            eraseList_ = true;
        }
        return Ack();
    }
    if (t == "PROGRAM" || t == "PROGDSP") {
        enterProgramming(t == "PROGRAM" ? ProgramMode::Normal : ProgramMode::Dsp);
        return Ack();
    }
    return Refused();
}

Answer BootLoader::record(const std::string& line, Link link)
{
    const auto r = ParseSRecord(line);
    if (!r)
        return Refused();
    if (r->type == '7' || r->type == '8' || r->type == '9') {
        leaveModes();
        return Ack();
    }
    if (eraseList_) {
        // An empty S2 record names a sector.
        if (r->type != '2' || !r->data.empty() || !Writable(r->address, 1))
            return Refused();
        flash_.eraseSector(*flash::SectorOf(r->address));
        return Ack();
    }
    if (mode_ == ProgramMode::None)
        return Refused();
    if (r->type != '1' && r->type != '2' && r->type != '3')
        return Ack();  // a header or a count: nothing to write
    if (r->data.empty())
        return Ack();
    // The DSP mode takes the DSP's word addresses and places the bytes in
    // the DSP image's area.
    uint32_t at = r->address;
    if (mode_ == ProgramMode::Dsp) {
        const uint64_t mapped = flash::DspFlashAddress(r->address);
        if (mapped + r->data.size() > flash::kDspImageEnd)
            return Refused();
        at = uint32_t(mapped);
    }
    if (!Writable(at, r->data.size()))
        return Refused();
    flash_.program(at, r->data, link);
    return Ack();
}

// ---------------------------------------------------------------------------
// The serial line

namespace detail {

namespace {

// SOH, the longest text a boot loader takes, EOT; a longer run without EOT
// starts nothing.
constexpr qsizetype kMaxFrame = 1 + 32 + 2 * link::legacy::kMaxPayloadBytes + 2 + 1;

}  // namespace

void BootSerialChannel::lineBytes(const QByteArray& bytes)
{
    if (!sink_.bootLoaderRunning()) {
        held_.clear();
        SerialChannel::lineBytes(bytes);
        return;
    }
    const int rate = lineRate();
    if (rate != core().unitSerialBaud()) {
        held_.clear();
        core().ignoredAtWrongRate(bytes.size());
        return;
    }
    held_.append(bytes);
    split(rate);
}

void BootSerialChannel::lineHungUp()
{
    held_.clear();
    SerialChannel::lineHungUp();
}

void BootSerialChannel::split(int rate)
{
    using link::legacy::kEot;
    using link::legacy::kSoh;
    const auto& marker = link::packet::kStartMarker;
    QByteArray framed;  // for the framer, in order
    auto pass = [&](qsizetype n) {
        framed.append(held_.left(n));
        held_.remove(0, n);
    };
    auto flush = [&] {
        if (!framed.isEmpty())
            unitBytesArrived(framed, rate);
        framed.clear();
    };
    while (!held_.isEmpty()) {
        if (!sink_.bootLoaderRunning()) {
            // The unit restarted: the rest is the application's.
            pass(held_.size());
            break;
        }
        const auto first = uint8_t(held_[0]);
        if (first == boot::kEsc || first == 'S') {
            std::optional<size_t> n = 1;
            if (first == 'S')
                n = RecordExtent(std::string_view(held_.constData(), size_t(held_.size())));
            if (!n)
                break;  // the rest of the record is on its way
            flush();
            const std::string line(held_.constData(), *n);
            held_.remove(0, qsizetype(*n));
            sink_.bootLine(*this, line);
            continue;
        }
        if (first == kSoh) {
            qsizetype i = 1;
            while (i < held_.size() && uint8_t(held_[i]) != kEot && uint8_t(held_[i]) >= 32 && uint8_t(held_[i]) <= 126)
                ++i;
            if (i == held_.size()) {
                if (held_.size() <= kMaxFrame)
                    break;
                pass(1);
                continue;
            }
            // A frame broken by a byte no frame holds goes to the framer,
            // which drops it; the byte itself is looked at afresh.
            pass(uint8_t(held_[i]) == kEot ? i + 1 : i);
            continue;
        }
        if (first == marker[0]) {
            const qsizetype have = std::min<qsizetype>(held_.size(), qsizetype(marker.size()));
            if (!std::equal(marker.begin(), marker.begin() + have, held_.begin(),
                            [](uint8_t m, char c) { return m == uint8_t(c); })) {
                pass(1);
                continue;
            }
            if (held_.size() < qsizetype(link::packet::kHeaderSize))
                break;
            const std::span<const uint8_t> header(reinterpret_cast<const uint8_t*>(held_.constData()),
                                                  link::packet::kHeaderSize);
            const uint32_t words = bytes::be32(header, link::packet::kWordsOffset);
            const qsizetype whole =
                qsizetype(link::packet::kHeaderSize) + (words > link::packet::kMaxWords ? 0 : qsizetype(words) * 4);
            if (held_.size() < whole)
                break;
            pass(whole);
            continue;
        }
        pass(1);
    }
    flush();
}

}  // namespace detail

}  // namespace tempesta::sim
