#include "firmware/network_board.h"

#include "common/logging.h"
#include "common/wait.h"

#include <QFile>
#include <QFileInfo>

namespace tempesta::firmware {

namespace {

using Buttons = link::OperatorHost::Buttons;
using Icon = link::OperatorHost::Icon;

constexpr int kCloseMs = 10;

void Prepare(link::FtpClient& ftp, const UpgradePacing& pacing)
{
    ftp.CloseFtp(kCloseMs);
    pumpFor(uint32_t(pacing.logoutPauseMs));
    ftp.setSendBufferBytes(board::kSendBufferBytes);
    ftp.setReadTimeoutMs(board::kReadTimeoutMs);
}

bool Login(link::FtpClient& ftp, const BoardFtpSettings& account, uint32_t address)
{
    ftp.setPort(account.port);
    return ftp.OpenFtp(address, account.user, account.password, board::kLoginMs);
}

// Extracts the entry (bare or named) and hands back its path; the size is
// the data's, the tag prefix not counted. Nothing is left on failure.
struct Extracted {
    QString path;
    uint32_t size = 0;
    bool usable() const { return size > board::kMaxRejectedBytes; }
    void remove() const
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

Extracted Extract(const QString& packagePath, const FileEntry& entry, const QString& tempFolder)
{
    Extracted x;
    QString failure;
    x.size = ExtractEntry(packagePath, entry, tempFolder, &failure);
    x.path = ExtractedPath(entry, tempFolder);
    if (x.size == 0)
        qCWarning(lcFirmware) << "network board image not extracted:" << failure;
    return x;
}

// A bar that steps up to its maximum.
struct Bar {
    int maximum = 0;
    int position = 0;
    std::function<void(int, int)> show;
    void step()
    {
        position = std::min(position + 1, maximum);
        if (show)
            show(maximum, position);
    }
    void set(int max, int pos)
    {
        maximum = max;
        position = std::min(pos, max);
        if (show)
            show(maximum, position);
    }
    // The board installs what it took and restarts; the bar shows the time.
    void waitFull(const UpgradePacing& pacing)
    {
        while (position < maximum) {
            pumpFor(uint32_t(pacing.secondMs));
            step();
        }
    }
};

}  // namespace

FileEntry BareFormOf(const FileEntry& entry)
{
    FileEntry bare = entry;
    bare.name = board::kBareName;
    bare.nameLength = uint8_t(bare.name.size());
    bare.flags = 0;
    return bare;
}

int ProgramNetworkBoardRun(link::FtpClient& ftp, const BoardFtpSettings& account, const QString& packagePath,
                           const FileEntry& entry, int entryIndex, uint32_t boardVersion, const QString& tempFolder,
                           uint32_t address, const BoardRunSink& sink, const UpgradePacing& pacing,
                           std::vector<BoardUploadRecord>* uploads)
{
    if (entryIndex < 0 || entryIndex > 7 || entry.versionValue() == 0 || address == 0 || address == 0xFFFFFFFF)
        return kBoardUploadFailed;
    Prepare(ftp, pacing);
    Bar bar{0, 0, sink.stepBar};
    bar.set(board::kBareBarMax, 0);
    const QString text = QString::fromLatin1(board::kProgrammingText) + entry.versionText();
    if (sink.stepLabel)
        sink.stepLabel(text);
    if (sink.insertLine)
        sink.insertLine(QStringLiteral("... ") + text);

    auto attempt = [&](bool bare) {
        const FileEntry form = bare ? BareFormOf(entry) : entry;
        const Extracted x = Extract(packagePath, form, tempFolder);
        auto done = [&](int status) {
            x.remove();
            return status;
        };
        if (!x.usable())
            return done(kBoardExtractFailed);
        bar.step();
        if (!Login(ftp, account, address))
            return done(kBoardLoginFailed);
        bar.step();
        BoardUploadRecord record{bare, form.nameText(), QFile(x.path).size(), false};
        record.ok = ftp.SendFtpFile(x.path, QString(), QString());
        if (uploads)
            uploads->push_back(record);
        if (!record.ok) {
            qCWarning(lcFirmware) << "network board upload failed:" << ftp.lastError();
            return done(kBoardUploadFailed);
        }
        bar.step();
        bar.step();
        return done(kBoardProgrammed);
    };

    int status = kBoardUploadFailed;
    if (boardVersion < board::kNamedFormFrom) {
        status = attempt(true);
        ftp.CloseFtp(kCloseMs);
        pumpFor(uint32_t(pacing.logoutPauseMs));
    }
    if (status == kBoardUploadFailed) {
        bar.set(board::kNamedBarMax, bar.position);
        status = attempt(false);
    }
    ftp.CloseFtp(kCloseMs);
    if (status != kBoardProgrammed) {
        const char* reason = status == kBoardExtractFailed ? board::kCouldNotExtract
                             : status == kBoardLoginFailed ? board::kCouldNotConnect
                                                           : board::kCouldNotProgram;
        if (sink.insertLine)
            sink.insertLine(QString::fromLatin1(board::kErrorPrefix) + QString::fromLatin1(reason));
        return status;
    }
    bar.waitFull(pacing);
    return status;
}

bool ProgramNetworkBoardSingle(link::FtpClient& ftp, const BoardFtpSettings& account, link::OperatorHost& host,
                               uint32_t address, const QString& packagePath, const FileEntry* entry, bool showMessages,
                               const QString& tempFolder, const QString& filePath, uint32_t boardVersion,
                               const UpgradePacing& pacing, std::vector<BoardUploadRecord>* uploads)
{
    auto say = [&](const char* text) {
        if (showMessages)
            host.message(QString(), QString::fromLatin1(text), Buttons::Ok, Icon::Error);
        return false;
    };
    if (!entry && filePath.size() < 3)
        return say(board::kCannotFindFile);
    if (address == 0 || address == 0xFFFFFFFF)
        return say(board::kEthernetOnly);
    Prepare(ftp, pacing);
    Bar bar{0, 0, [&](int max, int pos) {
                if (showMessages)
                    host.setWaitProgress(max, pos);
            }};
    bar.set(board::kSingleBarMax, 1);
    auto stop = [&](const char* text) {
        ftp.CloseFtp(kCloseMs);
        return say(text);
    };
    if (!Login(ftp, account, address))
        return stop(board::kCannotLogin);
    bar.step();

    auto upload = [&](const QString& path, bool bare) {
        BoardUploadRecord record{bare, QFileInfo(path).fileName(), QFile(path).size(), false};
        record.ok = ftp.SendFtpFile(path, QString(), QString());
        if (uploads)
            uploads->push_back(record);
        return record.ok;
    };

    bool uploaded = false;
    const bool bareFirst =
        filePath.toUpper().contains(QLatin1String("IMAGE.BIN")) || (entry && boardVersion < board::kNamedFormFrom);
    if (bareFirst) {
        QString path = filePath;
        Extracted x;
        if (entry) {
            x = Extract(packagePath, BareFormOf(*entry), tempFolder);
            if (!x.usable()) {
                x.remove();
                return stop(board::kCorrupt);
            }
            path = x.path;
        }
        bar.step();
        uploaded = upload(path, true);
        bar.step();
        x.remove();
    }
    if (!uploaded) {
        bar.set(board::kSingleNamedBarMax, bar.position);
        ftp.CloseFtp(kCloseMs);
        pumpFor(uint32_t(pacing.logoutPauseMs));
        if (!Login(ftp, account, address))
            return stop(board::kCannotLogin);
        bar.step();
        QString path = filePath;
        Extracted x;
        if (entry) {
            x = Extract(packagePath, *entry, tempFolder);
            if (!x.usable()) {
                x.remove();
                return stop(board::kCorrupt);
            }
            path = x.path;
        }
        bar.step();
        if (!upload(path, false)) {
            x.remove();
            return stop(board::kUpgradeFailed);
        }
        ftp.CloseFtp(kCloseMs);
        bar.step();
        x.remove();
    }
    bar.waitFull(pacing);
    ftp.CloseFtp(kCloseMs);
    return true;
}

bool SendFileToBoard(link::FtpClient& ftp, const BoardFtpSettings& account, link::OperatorHost& host, uint32_t address,
                     const QString& filePath)
{
    if (filePath.isEmpty() || !QFileInfo::exists(filePath))
        return false;
    ftp.setSendBufferBytes(board::kSendFileBufferBytes);
    ftp.setReadTimeoutMs(board::kSendFileReadTimeoutMs);
    const bool ok = Login(ftp, account, address) && ftp.SendFtpFile(filePath, QString(), QString());
    ftp.CloseFtp(kCloseMs);
    host.message(QString(), QString::fromLatin1(ok ? board::kTransferOk : board::kTransferFailed), Buttons::Ok,
                 ok ? Icon::Information : Icon::Error);
    return ok;
}

}  // namespace tempesta::firmware
