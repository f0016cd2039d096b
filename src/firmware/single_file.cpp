#include "firmware/single_file.h"

#include "common/logging.h"
#include "common/text.h"
#include "firmware/boot_protocol.h"
#include "firmware/flash_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace tempesta::firmware {

namespace {

namespace cmd = link::cmd;
using Buttons = link::OperatorHost::Buttons;
using Icon = link::OperatorHost::Icon;

// Each component keeps to its own area: the boot loader below the DSP image,
// the DSP image in its two sectors, the application below the sector of the
// location table, the table below the last sector, which no file may touch.
constexpr std::array<FirmwareTypeInfo, 5> kTypes{{
    {FirmwareType::Application, "Aurorine", "Aur+", "app", flash::kApplicationImage, 0x1C0000},
    {FirmwareType::NetworkBoard, "Linkbay", "Tmps", "board", 0, 0},
    {FirmwareType::LocationTable, "FIPS Codes", "fIpS", "fips", flash::kLocationTableImage, flash::kLastSectorStart},
    {FirmwareType::Dsp, "DSP Firware", "DSPe", "dsp", flash::kDspImage, flash::kDspImageEnd},
    {FirmwareType::BootLoader, "Boot Loader", "FLdr", "boot", flash::kBootLoaderImage, flash::kDspImage},
}};

constexpr int kRestartRequestMs = 500;
constexpr int kRecordMs = 4000;
constexpr int kEndMs = 2000;
constexpr int kResetMs = 500;
constexpr int kResetTextMs = 200;
constexpr int kRebootConnectMs = 30000;
constexpr int kPackageEntriesLooked = 5;

std::vector<uint8_t> Legacy(link::DeviceLink& link, const QByteArray& text, int extraAttempts, int timeLimitMs)
{
    return ExchangeBootText(link, text, extraAttempts, timeLimitMs);
}

void Show(link::OperatorHost& host, const QString& text, const QString& title = {})
{
    host.message(title, text, Buttons::Ok, Icon::Error);
}

QString WithBootLoaderAdvice(const char* text)
{
    return QString::fromLatin1(text) + QStringLiteral("\n\n") + QString::fromLatin1(kLeftInBootLoaderText);
}

SRecordOptions RecordOptionsFor(const FirmwareTypeInfo& info, int generation)
{
    SRecordOptions o;
    o.generation = generation;
    o.programDsp = info.type == FirmwareType::Dsp;
    o.markSectors = true;
    o.regionStart = info.address;
    o.regionEnd = info.regionEnd;
    return o;
}

bool WriteLines(const QString& path, const QByteArrayList& lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& line : lines)
        f.write(line + "\r\n");
    return f.commit();
}

// The network board's image over FTP; the mainboard is not touched. The
// unit's versions are forgotten first, so a package image goes in its bare
// form before the named one.
ProgramFileResult ProgramBoardFile(link::DeviceLink& link, config::ConfigImage& image,
                                   const ProgramFileRequest& request, const ChosenFile& chosen)
{
    link::OperatorHost& host = link.host();
    ProgramFileResult r;
    if (!request.ftp) {
        r.message = QStringLiteral("no FTP client");
        return r;
    }
    const std::span<uint8_t> board = image.record(config::Section::BoardInfo);
    std::fill(board.begin(), board.end(), uint8_t(0));
    link.click_disconnect();
    host.clearTerminal();
    if (request.started)
        request.started(chosen.label);
    host.setPagesEnabled(false);
    host.showWait(QString(), false);
    host.showWaitProgress(100, 0, false);
    const uint32_t address =
        link.kind() == link::LinkKind::Tcp ? text::ipv4FromText(link.settings().ipText.toStdString()) : 0;
    const bool fromPackage = chosen.kind == ChosenFile::Kind::PackageEntry;
    QDir().mkpath(request.tempFolder);
    r.ok = ProgramNetworkBoardSingle(*request.ftp, request.account, host, address, chosen.packagePath,
                                     fromPackage ? &chosen.entry : nullptr, true, request.tempFolder,
                                     fromPackage ? QString() : chosen.ownPath, 0, request.pacing);
    r.bytes = r.ok ? (fromPackage ? chosen.entry.dataSize : uint32_t(QFileInfo(chosen.ownPath).size())) : 0;
    request.ftp->CloseFtp(10);
    link.click_disconnect();
    host.hideWaitProgress();
    host.hideWait();
    host.setPagesEnabled(true);
    return r;
}

}  // namespace

const FirmwareTypeInfo& TypeInfo(FirmwareType type) { return kTypes[size_t(type)]; }

std::optional<FirmwareType> FirmwareTypeNamed(const QString& cliName)
{
    for (const FirmwareTypeInfo& t : kTypes)
        if (cliName == QLatin1String(t.cliName))
            return t.type;
    return std::nullopt;
}

ProgressSink HostProgress(link::OperatorHost& host)
{
    ProgressSink sink;
    sink.set = [&host](int maximum, int position) { host.setWaitProgress(maximum, position); };
    sink.abortRequested = [&host] { return host.takeAbortRequest(); };
    return sink;
}

ChosenFile CheckChosenFile(FirmwareType type, const QString& ownPath, link::LinkKind linkKind,
                           const PackageLocation& package, link::OperatorHost& host, int generation)
{
    const FirmwareTypeInfo& info = TypeInfo(type);
    ChosenFile c;
    auto fail = [&](const char* text) {
        c.kind = ChosenFile::Kind::Failed;
        c.failure = QString::fromLatin1(text);
        if (text[0])
            Show(host, c.failure);
        return c;
    };
    if (!ownPath.isEmpty()) {
        const QFileInfo fi(ownPath);
        if (ownPath.size() <= 2 || !fi.exists() || !fi.isFile())
            return fail(single_file::kCannotFindSelected);
        const bool records = fi.suffix().contains(QLatin1String("MOT"), Qt::CaseInsensitive);
        if (records && type == FirmwareType::NetworkBoard)
            return fail(single_file::kBoardMustBeBinary);
        if (records && linkKind == link::LinkKind::Tcp)
            return fail(single_file::kSerialOnly);
        QFile f(ownPath);
        if (!f.open(QIODevice::ReadOnly))
            return fail(single_file::kCannotOpen);
        if (f.size() < single_file::kMinFileBytes)
            return fail(single_file::kCorrupt);
        f.close();
        c.ownPath = fi.absoluteFilePath();
        // Everything that can be checked is checked here, before the unit is
        // asked to leave its application.
        if (records) {
            c.records = LoadSRecordFile(c.ownPath, RecordOptionsFor(info, generation));
            if (!c.records.valid) {
                qCWarning(lcFirmware) << "S-record file refused, line" << c.records.failedLine << c.records.failedRule;
                return fail(single_file::kCorrupt);
            }
            c.kind = ChosenFile::Kind::OwnSRecords;
        } else {
            if (type != FirmwareType::NetworkBoard) {
                if (const QString problem = CheckImage(info.address, c.ownPath, info.regionEnd); !problem.isEmpty()) {
                    qCWarning(lcFirmware) << "image refused:" << problem;
                    return fail(single_file::kCorrupt);
                }
            }
            c.kind = ChosenFile::Kind::OwnBinary;
        }
        c.label = QString::fromLatin1(info.text);
        return c;
    }

    const Package p = package.found() ? ReadPackage(package.path) : Package{};
    if (!package.found() || p.fileCount() == 0) {
        if (package.found())
            qCWarning(lcFirmware) << "package refused:" << p.failedRule;
        return fail(single_file::kCannotFindPackaged);
    }
    for (int i = 0; i < std::min<int>(kPackageEntriesLooked, int(p.files.size())); ++i) {
        const FileEntry& e = p.files[size_t(i)];
        if (!std::equal(e.tag.begin(), e.tag.end(), info.tag))
            continue;
        // The entry must fit its area before anything is extracted or sent.
        if (type != FirmwareType::NetworkBoard &&
            (e.dataSize < flash::kMinImageBytes || uint64_t(info.address) + e.dataSize > info.regionEnd ||
             !e.safeName()))
            return fail(single_file::kCorrupt);
        c.kind = ChosenFile::Kind::PackageEntry;
        c.packagePath = package.path;
        c.entry = e;
        c.entryIndex = i;
        c.label = QString::fromLatin1(info.text) + QStringLiteral(" V") + e.versionText();
        return c;
    }
    return fail("");
}

SRecordRun ProgramSRecords(link::DeviceLink& link, const SRecordCheck& records, const SRecordProgramOptions& options,
                           const ProgressSink& progress)
{
    SRecordRun run;
    if (link.kind() != link::LinkKind::Serial || !records.valid || records.lines.isEmpty()) {
        run.result = kSRecordsEraseFailed;
        return run;
    }
    const int maximum = int(records.lines.size()) + records.markedSectors + 3;
    int position = 0;
    // Each step moves the bar; ABORT is read between two exchanges.
    auto step = [&] {
        ++position;
        if (progress.set)
            progress.set(maximum, std::min(position, maximum));
        if (!run.aborted && progress.abortRequested && progress.abortRequested())
            run.aborted = true;
        return !run.aborted;
    };
    auto finish = [&](int result) {
        run.result = result;
        if (result != kSRecordsOk) {
            qCWarning(lcFirmware) << "S-record programming stopped with" << result << (run.aborted ? "(aborted)" : "");
            AbandonBootLoaderMode(link);
        }
        return run;
    };
    link.setPacketForm(false);

    if (!options.sram) {
        for (const BootFrame& f : EraseFrames(records.sectorMask, options.generation)) {
            const std::vector<uint8_t> reply = Legacy(link, f.bytes, f.extraAttempts, f.timeLimitMs);
            if (f.replyRequired && !Acknowledged(reply))
                return finish(kSRecordsEraseFailed);
            if (!step())
                return finish(kSRecordsEraseFailed);
        }
    }
    if (run.aborted)
        return finish(kSRecordsStoppedAfterErase);
    const auto mode = ProgramModeFrame(options.generation, options.dsp);
    if (!mode || !Acknowledged(Legacy(link, mode->bytes, mode->extraAttempts, mode->timeLimitMs)))
        return finish(kSRecordsProgramFailed);
    if (!step())
        return finish(kSRecordsStoppedAfterErase);

    const qsizetype last = records.lines.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        if (!Acknowledged(Legacy(link, records.lines[i], srec::kExtraAttempts, kRecordMs)))
            return finish(kSRecordsProgramFailed);
        ++run.linesSent;
        if (!step())
            return finish(kSRecordsProgramFailed);
    }
    // The checked list ends with its end record, which closes the mode.
    if (!Acknowledged(Legacy(link, records.lines[last], srec::kExtraAttempts, kEndMs)))
        return finish(kSRecordsProgramFailed);
    ++run.linesSent;
    step();
    run.aborted = false;
    return finish(kSRecordsOk);
}

ProgramFileResult ProgramFirmwareFile(link::DeviceLink& link, config::ConfigImage& image,
                                      const ProgramFileRequest& request)
{
    link::OperatorHost& host = link.host();
    ProgramFileResult r;
    auto say = [&](const QString& text) {
        r.message = text;
        Show(host, text);
    };
    if (link.kind() == link::LinkKind::Modem) {
        say(QString::fromLatin1(single_file::kNoModem));
        return r;
    }
    // An empty path names no file of the operator's (it would otherwise
    // read as the package's).
    const QString ownFile = request.useOwnFile && request.ownFile.isEmpty() ? QStringLiteral(" ") : request.ownFile;
    const ChosenFile chosen = CheckChosenFile(request.type, request.useOwnFile ? ownFile : QString(), link.kind(),
                                              request.package, host, request.generation);
    if (!chosen.ok()) {
        r.message = chosen.failure;
        return r;
    }
    const FirmwareTypeInfo& info = TypeInfo(request.type);
    if (request.type == FirmwareType::NetworkBoard)
        return ProgramBoardFile(link, image, request, chosen);

    const BootTarget target = TargetOf(link);
    link.ConnectClick();
    // A unit that an earlier run left in its boot loader answers no identity;
    // it must still be reachable to be programmed again.
    if (!link.connected() && !BootLoaderAnswers(link, target)) {
        link.click_disconnect();
        say(QString::fromLatin1(single_file::kCannotConnect));
        return r;
    }
    link.click_disconnect();
    host.clearTerminal();
    if (request.started)
        request.started(chosen.label);
    host.setPagesEnabled(false);
    host.showWait(QString(), false);
    host.showWaitProgress(100, 0, false);
    const auto capture = link.SuspendCapture();

    QString imagePath;
    bool extracted = false;
    auto cleanUp = [&] {
        if (extracted)
            QFile::remove(imagePath);
        link.click_disconnect();
        link.setBootLoaderLink(false);
        host.hideWaitProgress();
        host.hideWait();
        host.setPagesEnabled(true);
    };

    if (chosen.kind == ChosenFile::Kind::PackageEntry) {
        QString failure;
        QDir().mkpath(request.tempFolder);
        const uint32_t size = ExtractEntry(chosen.packagePath, chosen.entry, request.tempFolder, &failure);
        imagePath = ExtractedPath(chosen.entry, request.tempFolder);
        extracted = true;
        const QString problem = size >= single_file::kMinFileBytes
                                    ? CheckImage(info.address, imagePath, info.regionEnd)
                                    : QStringLiteral("extracted %1 bytes: %2").arg(size).arg(failure);
        if (!problem.isEmpty()) {
            qCWarning(lcFirmware) << "package entry refused:" << problem;
            cleanUp();
            say(QString::fromLatin1(single_file::kCorrupt));
            return r;
        }
    } else {
        imagePath = chosen.ownPath;
    }

    bool ok = false;
    if (link.kind() == link::LinkKind::Tcp) {
        if (!EnterBootLoader(link, image, target)) {
            r.inBootLoader = link.tcpPortState() > 0;
            cleanUp();
            say(QString::fromLatin1(single_file::kEthernetBootFailed));
            return r;
        }
        r.inBootLoader = true;
        const ProgramImageResult p = ProgramImage(link, info.address, imagePath, target, HostProgress(host));
        ok = p.ok;
        r.aborted = p.aborted;
        r.bytes = ok ? uint32_t(QFileInfo(imagePath).size()) : 0;
    } else {
        link.setBootLoaderLink(true);
        if (!link.ConnectSerialAutoBaud(true)) {
            cleanUp();
            r.message = link.LastStatusTextOr(QString::fromLatin1(single_file::kCannotConnect));
            return r;
        }
        AskForBootLoader(link, kRestartRequestMs);
        r.inBootLoader = true;
        link.setPacketForm(false);
        link.CloseSerialPort();
        if (!link.ConnectSerialAutoBaud(true)) {
            cleanUp();
            say(WithBootLoaderAdvice(single_file::kProgramFailed));
            return r;
        }
        link.setPacketForm(false);
        if (chosen.kind == ChosenFile::Kind::OwnSRecords) {
            const int maximum = int(chosen.records.lines.size()) + chosen.records.markedSectors + 3;
            host.setWaitProgress(maximum, 0);
            const SRecordRun run =
                ProgramSRecords(link, chosen.records, {request.generation, request.type == FirmwareType::Dsp, false},
                                HostProgress(host));
            ok = run.result == kSRecordsOk;
            r.aborted = run.aborted;
            r.bytes = uint32_t(run.linesSent);
        } else {
            const ProgramImageResult p = ProgramImage(link, info.address, imagePath, target, HostProgress(host));
            ok = p.ok;
            r.aborted = p.aborted;
            r.bytes = ok ? uint32_t(QFileInfo(imagePath).size()) : 0;
        }
    }
    cleanUp();
    r.ok = ok;
    if (!ok)
        say(WithBootLoaderAdvice(single_file::kProgramFailed));
    qCInfo(lcFirmware) << info.text << (ok ? "programmed" : "not programmed") << r.bytes;
    return r;
}

bool RebootHardware(link::DeviceLink& link)
{
    link::OperatorHost& host = link.host();
    if (link.kind() == link::LinkKind::Modem)
        return false;
    host.setPagesEnabled(false);
    host.showWait(QString(), false);
    bool answered = false;
    const bool tcp = link.kind() == link::LinkKind::Tcp;
    const bool connected = tcp ? link.OpenTcp(link.settings().ipText, link.settings().tcpPort, kRebootConnectMs)
                               : link.ConnectSerialAutoBaud(true);
    if (connected) {
        const link::CommandFrame reset =
            link.packetForm() ? link::BuildPacket(cmd::kReset, {}, 0, 0) : link::BuildLegacyFrame(cmd::kReset, {});
        answered = !link.Exchange(reset, 0, kResetMs, 1).empty() || answered;
        if (tcp) {
            answered = ResetThroughBootLoader(link, kResetMs) || answered;
        } else {
            answered = Acknowledged(Legacy(link, TextFrame("AUR+|RESET|"), 1, kResetTextMs)) || answered;
        }
    }
    link.click_disconnect();
    host.hideWait();
    host.setPagesEnabled(true);
    return answered;
}

FlashToolFile LoadFlashToolFile(link::OperatorHost& host, const QString& path, const QString& dataPath, bool dsp,
                                bool sram, int generation, const QString& saveFolder)
{
    FlashToolFile f;
    f.dsp = dsp;
    f.sram = sram && !dsp;
    const SRecordOptions options = SRecordOptions::debugTool(generation, dsp, f.sram);
    if (dsp) {
        auto lines = [](const QString& p) {
            QFile file(p);
            if (file.size() > srec::kMaxFileBytes || !file.open(QIODevice::ReadOnly))
                return QByteArrayList{};
            return SRecordLines(file.readAll());
        };
        const auto merged = MergeDspPackage(lines(path), lines(dataPath));
        if (merged) {
            f.records = LoadSRecords(*merged, options);
            if (f.records.valid && !WriteLines(QDir(saveFolder).filePath(single_file::kDspPackageName), *merged))
                qCWarning(lcFirmware) << "cannot save the DSP package in" << saveFolder;
        }
    } else {
        f.records = LoadSRecordFile(path, options);
    }
    if (!f.records.valid) {
        f.records.lines = {QByteArray(single_file::kInvalidSRecord)};
        host.message(QString::fromLatin1(single_file::kInvalidSRecordTitle),
                     QString::fromLatin1(single_file::kInvalidSRecord), Buttons::Ok, Icon::Error);
        return f;
    }
    f.fileName = QFileInfo(path).fileName();
    return f;
}

FlashToolResult ProgramFlashTool(link::DeviceLink& link, const FlashToolFile& file, int generation,
                                 const QString& logFolder)
{
    link::OperatorHost& host = link.host();
    FlashToolResult out;
    if (!file.records.valid)
        return out;
    link.ConnectClick();
    if (link.kind() != link::LinkKind::Serial) {
        link.click_disconnect();
        return out;
    }
    const bool packetForm = link.packetForm();
    host.setPagesEnabled(false);
    const int maximum = int(file.records.lines.size()) + file.records.markedSectors + 3;
    host.showWait(QString(), false);
    host.showWaitProgress(maximum, 0, host.debugPageVisible());
    host.clearTerminal();
    const auto capture = link.SuspendCapture();

    link.setBootLoaderLink(true);
    if (link.portOpen())
        AskForBootLoader(link, kRestartRequestMs);
    link.setPacketForm(false);
    link.CloseSerialPort();
    // The boot loader answers the line's probe but no identity, so the line
    // is opened by its rate negotiation alone.
    if (link.ConnectSerialAutoBaud(true)) {
        link.setPacketForm(false);
        out.run = ProgramSRecords(link, file.records, {generation, file.dsp, file.sram}, HostProgress(host));
    } else {
        out.run.result = kSRecordsEraseFailed;
    }
    link.setPacketForm(packetForm);
    link.setBootLoaderLink(false);

    const char* title = nullptr;
    const char* text = nullptr;
    if (out.run.aborted) {
        title = single_file::kAbortedTitle;
        text = single_file::kAborted;
    } else if (out.run.result == kSRecordsEraseFailed || out.run.result == kSRecordsStoppedAfterErase) {
        title = single_file::kEraseFailedTitle;
        text = single_file::kEraseFailed;
    } else if (out.run.result == kSRecordsProgramFailed) {
        title = single_file::kFlashFailedTitle;
        text = single_file::kFlashFailed;
    }
    host.hideWaitProgress();
    host.hideWait();
    if (text) {
        out.message = WithBootLoaderAdvice(text);
        host.message(QString::fromLatin1(title), out.message, Buttons::Ok,
                     out.run.aborted ? Icon::Warning : Icon::Error);
    }
    QByteArrayList log = host.terminalText().toLatin1().split('\n');
    if (!WriteLines(QDir(logFolder).filePath(single_file::kFlashLogName), log))
        qCWarning(lcFirmware) << "cannot save the FLASH log in" << logFolder;
    host.setPagesEnabled(true);
    return out;
}

}  // namespace tempesta::firmware
