#include "tools/memory_dump.h"

#include "common/logging.h"
#include "common/text.h"
#include "firmware/boot_loader.h"
#include "firmware/boot_protocol.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace tempesta::tools {

namespace {

namespace cmd = link::cmd;
using namespace memory_dump;
using Buttons = link::OperatorHost::Buttons;
using Icon = link::OperatorHost::Icon;

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kEsc = 0x1B;

// The bar counts bytes; a size beyond what it can show pins it at its end.
int BarValue(uint64_t v) { return int(std::min<uint64_t>(v, uint64_t(INT_MAX))); }

enum class Stop { Complete, NotStarted, Refused, NoAnswer, ShortAnswer, WriteFailed, Aborted };

// The output file: opened without emptying it, written from its start and
// cut at the end of what was written, so an older, longer file leaves
// nothing of itself behind.
class DumpFile {
public:
    explicit DumpFile(const QString& path) : file_(path) {}
    ~DumpFile() { finish(); }
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    bool open()
    {
        if (file_.fileName().isEmpty() || !file_.open(QIODevice::ReadWrite))
            return false;
        return file_.seek(0);
    }
    bool write(std::span<const uint8_t> bytes)
    {
        const qint64 n = file_.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        if (n > 0)
            written_ += uint64_t(n);
        return n == qint64(bytes.size());
    }
    uint64_t written() const { return written_; }
    void finish()
    {
        if (!file_.isOpen())
            return;
        file_.flush();
        file_.resize(file_.pos());
        file_.close();
    }

private:
    QFile file_;
    uint64_t written_ = 0;
};

struct Run {
    link::DeviceLink& link;
    link::OperatorHost& host;
    const DumpRequest& rq;
    DumpFile file;
    uint64_t position = 0;  // the bar: bytes asked for so far
    int shortAnswers = 0;
    uint32_t firstShortAddress = 0;
    bool bootAnswered = false;  // a boot loader answered a read
    bool restartAsked = false;  // the application was asked into its boot loader

    Run(link::DeviceLink& l, const DumpRequest& r) : link(l), host(l.host()), rq(r), file(r.path) {}

    void advance(uint32_t chunk)
    {
        position += chunk;
        host.setWaitProgress(BarValue(rq.length), BarValue(position));
    }

    // Items 0-2: one packet per chunk. An answer shorter than its chunk is
    // written as far as it goes and the next chunk is asked for where the
    // short one should have ended: the addresses keep the operator's range,
    // the file keeps whatever the unit gave.
    Stop packets()
    {
        switch (rq.interface) {
        case DumpInterface::Application:
        case DumpInterface::NetworkBoard:
            link.ConnectClick();
            break;
        case DumpInterface::BootLoaderTcp:
            link.ConnectTcpAddress(text::ipv4FromText(rq.bootTcpAddress.toStdString()), rq.bootTcpPort, kBootConnectMs);
            break;
        case DumpInterface::BootLoaderSerial:
            return Stop::NotStarted;
        }
        host.takeAbortRequest();
        if (!file.open())
            return Stop::NotStarted;
        uint32_t address = rq.address;
        uint32_t left = rq.length;
        while (left > 0) {
            if (host.takeAbortRequest())
                return Stop::Aborted;
            const uint32_t chunk = std::min(left, kPacketChunkBytes);
            std::optional<std::vector<uint8_t>> payload;
            link::CommandId id = cmd::kMemoryDump;
            switch (rq.interface) {
            case DumpInterface::Application:
                payload = ApplicationDumpPayload(address, chunk);
                break;
            case DumpInterface::NetworkBoard:
                id = cmd::kNetworkBoardMemoryDump;
                payload = BoardDumpPayload(address, chunk);
                break;
            default:
                id = cmd::kBootRead;
                payload = firmware::MemoryReadPayload(address, chunk);
                break;
            }
            if (!payload)
                return Stop::Refused;
            const std::vector<uint8_t> answer = link.Exchange(link.BuildCommand(id, *payload), 0, kPacketMs, 1);
            if (answer.empty())
                return Stop::NoAnswer;
            if (rq.interface == DumpInterface::BootLoaderTcp)
                bootAnswered = true;
            const auto bytes = DecodePacketDumpAnswer(answer, chunk, link.packetForm());
            if (!bytes)
                return Stop::ShortAnswer;
            if (bytes->size() < chunk && shortAnswers++ == 0)
                firstShortAddress = address;
            address += chunk;
            left -= chunk;
            advance(chunk);
            if (!file.write(*bytes))
                return Stop::WriteFailed;
        }
        return Stop::Complete;
    }

    // Item 3: the application is restarted into its boot loader over the
    // serial cable, which then answers text frames with hex text.
    Stop serial()
    {
        link.CloseSerialPort();
        link.clearCancel();
        link.ConnectSerialAutoBaud(true);
        if (link.kind() == link::LinkKind::Tcp || link.kind() == link::LinkKind::Modem)
            return Stop::NotStarted;
        firmware::AskForBootLoader(link, kRestartRequestMs);
        restartAsked = true;
        link.setPacketForm(false);
        link.CloseSerialPort();
        link.clearCancel();
        if (!link.ConnectSerialAutoBaud(true))
            return Stop::NotStarted;
        if (!file.open())
            return Stop::NotStarted;
        host.takeAbortRequest();
        uint32_t address = rq.address;
        uint32_t left = rq.length;
        while (left > 0) {
            if (host.takeAbortRequest())
                return Stop::Aborted;
            const uint32_t chunk = std::min(left, kSerialChunkBytes);
            const QByteArray frame = SerialDumpFrame(address, chunk);
            const std::vector<uint8_t> answer = link.ExchangeLegacy(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size())), 0,
                kSerialMs);
            address += chunk;
            left -= chunk;
            advance(chunk);
            const auto bytes = DecodeSerialDumpAnswer(answer, chunk);
            if (!bytes)
                return answer.empty() ? Stop::NoAnswer : Stop::ShortAnswer;
            if (!file.write(*bytes))
                return Stop::WriteFailed;
        }
        return Stop::Complete;
    }
};

}  // namespace

uint32_t ParseDumpHex(const QString& text) { return text::parseHex(text.toStdString()); }

std::optional<std::vector<uint8_t>> ApplicationDumpPayload(uint32_t address, uint32_t length)
{
    if (length > 0xFFFF)
        return std::nullopt;
    return std::vector<uint8_t>{uint8_t(length >> 8),   uint8_t(length),       0,
                                uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
}

std::optional<std::vector<uint8_t>> BoardDumpPayload(uint32_t address, uint32_t length)
{
    if (length < 1 || length > kBoardMaxRead || uint64_t(address) + length > kBoardLimit)
        return std::nullopt;
    return std::vector<uint8_t>{
        uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address), 0, 0,
        uint8_t(length >> 8),   uint8_t(length)};
}

QByteArray SerialDumpFrame(uint32_t address, uint32_t length)
{
    QByteArray f(1, char(kSoh));
    f += kSerialDumpName;
    f += QByteArray::fromStdString(text::hex(address, 6));
    f += QByteArray::fromStdString(text::hex(length, 4));
    f += char(kEot);
    return f;
}

std::optional<std::vector<uint8_t>> DecodeSerialDumpAnswer(std::span<const uint8_t> answer, uint32_t chunk)
{
    const size_t need = size_t(chunk) * 2;
    if (answer.size() < need || std::find(answer.begin(), answer.end(), kNak) != answer.end() ||
        std::find(answer.begin(), answer.end(), kEsc) != answer.end())
        return std::nullopt;
    std::span<const uint8_t> t = answer;
    if (const auto soh = std::find(t.begin(), t.end(), kSoh); soh != t.end())
        t = t.subspan(size_t(soh - t.begin()) + 1);
    while (!t.empty() && (t.back() < '0' || t.back() > 'f'))
        t = t.first(t.size() - 1);
    if (const auto ack = std::find(t.begin(), t.end(), kAck); ack != t.end())
        t = t.first(size_t(ack - t.begin()) + 1);
    if (t.size() < need)
        return std::nullopt;
    std::vector<uint8_t> out(chunk);
    for (size_t i = 0; i < chunk; ++i) {
        const int hi = text::hexDigit(t[2 * i]);
        const int lo = text::hexDigit(t[2 * i + 1]);
        out[i] = hi < 0 || lo < 0 ? 0 : uint8_t(hi * 16 + lo);
    }
    return out;
}

std::optional<std::span<const uint8_t>> DecodePacketDumpAnswer(std::span<const uint8_t> answer, uint32_t chunk,
                                                               bool packetForm)
{
    // A reply without payload comes back as the lone ACK: no data.
    const bool loneAck = answer.size() == 1 && answer[0] == kAck && (packetForm || chunk != 1);
    if (loneAck || answer.empty())
        return std::nullopt;
    // Only the bytes asked for: a packet pads its payload to whole words.
    return answer.first(std::min<size_t>(answer.size(), chunk));
}

QString DumpRangeProblem(DumpInterface interface, uint32_t address, uint32_t length)
{
    // The network board's requests carry 32 bits; its own limit is kept
    // chunk by chunk.
    if (interface == DumpInterface::NetworkBoard)
        return {};
    const uint64_t last = uint64_t(address) + std::max<uint32_t>(length, 1) - 1;
    if (last <= kDumpMaxAddress24)
        return {};
    return QStringLiteral(
               "The memory dump from address %1 to %2 (hex) goes above FFFFFF, the highest address the "
               "%3 route can read; nothing was read.")
        .arg(QString::fromStdString(text::hex(address, 0)), QString::number(last, 16).toUpper(),
             QString::fromLatin1(kDumpInterfaceItems[size_t(interface) & 3]));
}

QString DumpShortAnswersText(int shortAnswers, uint32_t firstAddress, uint64_t saved, uint64_t size)
{
    return QStringLiteral(
               "%1 of the unit's answers carried fewer bytes than asked, the first at address %2 (hex).\n"
               "The file holds %3 of %4 bytes, what each answer carried in order: from there on its "
               "bytes are not at their addresses' offsets.")
        .arg(shortAnswers)
        .arg(QString::fromStdString(text::hex(firstAddress, 0)))
        .arg(saved)
        .arg(size);
}

QString DumpStoppedText(uint64_t saved, uint64_t size, const QString& path)
{
    return QStringLiteral("The memory dump stopped after %1 of %2 bytes.\nThe bytes read so far are saved in %3.")
        .arg(saved)
        .arg(size)
        .arg(path);
}

DumpResult DumpMemory(link::DeviceLink& link, const DumpRequest& request)
{
    link::OperatorHost& host = link.host();
    DumpResult r;
    r.message = DumpRangeProblem(request.interface, request.address, request.length);
    if (!r.message.isEmpty()) {
        host.message(QStringLiteral("Memory Dump"), r.message, Buttons::Ok, Icon::Error);
        return r;
    }
    const bool pagesWere = host.pagesEnabled();
    host.setPagesEnabled(false);
    host.showWait(QString(), false);
    host.showWaitProgress(BarValue(request.length), 0, host.debugPageVisible());
    host.clearTerminal();

    Stop stop = Stop::NotStarted;
    uint32_t firstShortAddress = 0;
    {
        Run run(link, request);
        stop = request.interface == DumpInterface::BootLoaderSerial ? run.serial() : run.packets();
        run.file.finish();
        r.bytesSaved = run.file.written();
        r.shortAnswers = run.shortAnswers;
        firstShortAddress = run.firstShortAddress;
        r.unitInBootLoader = run.bootAnswered || run.restartAsked;
    }
    r.complete = stop == Stop::Complete && r.shortAnswers == 0;
    qCInfo(lcLink) << "memory dump through" << kDumpInterfaceItems[size_t(request.interface) & 3]
                   << "ended:" << int(stop) << r.bytesSaved << "of" << request.length << "bytes saved";

    host.hideWaitProgress();
    host.hideWait();
    host.takeAbortRequest();
    host.setPagesEnabled(pagesWere);

    QStringList parts;
    // A dump that never began (no file, no serial link) has nothing saved to report.
    if (stop != Stop::Complete && stop != Stop::NotStarted)
        parts << DumpStoppedText(r.bytesSaved, request.length, request.path);
    if (r.shortAnswers > 0)
        parts << DumpShortAnswersText(r.shortAnswers, firstShortAddress, r.bytesSaved, request.length);
    if (r.unitInBootLoader)
        parts << QString::fromLatin1(request.interface == DumpInterface::BootLoaderSerial
                                         ? kDumpLeftInBootLoaderSerialText
                                         : kDumpLeftInBootLoaderTcpText);
    r.message = parts.join(QStringLiteral("\n\n"));
    if (!r.message.isEmpty())
        host.message(QStringLiteral("Memory Dump"), r.message, Buttons::Ok,
                     r.complete ? Icon::Information : Icon::Warning);
    return r;
}

}  // namespace tempesta::tools
