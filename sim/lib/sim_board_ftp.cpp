#include "sim_board_ftp.h"

#include "common/bytes.h"
#include "common/factory.h"
#include "common/logging.h"
#include "common/wait.h"
#include "sim_boot_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <span>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef TEMPESTA_SIM_FTP_SCRIPT
#error "TEMPESTA_SIM_FTP_SCRIPT must name sim/scripts/board_ftp_server.py"
#endif

namespace {
// The script in the source tree, else where an install puts it beside the
// program (<prefix>/share/tempesta/).
QString ScriptPath()
{
    const QString built = QStringLiteral(TEMPESTA_SIM_FTP_SCRIPT);
    if (QFileInfo::exists(built))
        return built;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tempesta/board_ftp_server.py");
}
}  // namespace

namespace tempesta::sim {

namespace {

// The system's interpreter: the FTP library comes from the distribution's
// packages, which another python3 on PATH need not see.
constexpr char kPython[] = "/usr/bin/python3";
constexpr uint32_t kStartLimitMs = 20000;
constexpr int kStopStepMs = 3000;
constexpr qsizetype kStartErrorsKept = 2000;

// One line, readable and writable by the owner alone from the moment it exists.
bool WritePrivate(const QString& path, const std::string& text)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string line = text + '\n';
    size_t at = 0;
    while (at < line.size()) {
        const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        at += size_t(n);
    }
    return ::close(fd) == 0;
}

// What the server said before it failed, without the account in it.
QString Redacted(QByteArray text, const std::string& user, const std::string& password)
{
    for (const std::string& secret : {user, password})
        if (!secret.empty())
            text.replace(QByteArray::fromStdString(secret), "***");
    return QString::fromLocal8Bit(text.right(kStartErrorsKept)).trimmed();
}

std::optional<uint32_t> ImageVersion(std::span<const uint8_t> image)
{
    if (image.size() < image_head::kBytes)
        return std::nullopt;
    const uint32_t version = bytes::be32(image, image_head::kVersionOffset);
    const auto head = ImageHead(kBoardImageTag, version, uint32_t(image.size()));
    if (!std::equal(head.begin(), head.end(), image.begin()))
        return std::nullopt;
    return version;
}

}  // namespace

std::optional<uint32_t> BoardImageVersion(const QString& name, const QByteArray& bytes)
{
    const std::span<const uint8_t> all(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    constexpr size_t kTagBytes = sizeof kBoardImageTag - 1;
    if (bytes.startsWith(kBoardImageTag))
        return ImageVersion(all.subspan(kTagBytes));
    if (name == QLatin1String(kBoardBareName))
        return ImageVersion(all);
    return std::nullopt;
}

BoardFtpServer::BoardFtpServer(QObject* parent) : QObject(parent) {}

BoardFtpServer::~BoardFtpServer() { stop(); }

bool BoardFtpServer::start(QString* error)
{
    if (running())
        return true;
    stop();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        qCWarning(lcFirmware) << "sim board: the FTP server did not start:" << why;
        stop();
        return false;
    };

    const std::string user = factory::value("ftp.user");
    const std::string password = factory::value("ftp.password");
    if (user.empty())
        return fail(QStringLiteral("the factory values name no FTP user"));

    // Two folders: what the account may reach over FTP, and the account
    // itself, which must never be within its reach.
    root_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tempesta-board-ftp-XXXXXX"));
    secrets_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tempesta-board-account-XXXXXX"));
    if (!root_->isValid() || !secrets_->isValid())
        return fail(QStringLiteral("cannot make the server's temporary folders"));
    QFile::setPermissions(secrets_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString userFile = secrets_->filePath(QStringLiteral("user"));
    const QString passwordFile = secrets_->filePath(QStringLiteral("password"));
    if (!WritePrivate(userFile, user) || !WritePrivate(passwordFile, password))
        return fail(QStringLiteral("cannot write the account for the server"));

    process_ = new QProcess(this);
    const pid_t parent = ::getpid();
    // The server must not outlive the unit, even when the unit's process is
    // killed; a parent already gone before the request took hold counts too.
    // A parent that blocks SIGTERM (tempesta-sim reads it from a signalfd)
    // would hand the block down, and the server would never see the signal.
    process_->setChildProcessModifier([parent] {
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGTERM, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
    });
    connect(process_, &QProcess::readyReadStandardOutput, this, &BoardFtpServer::readOutput);
    // The server logs every login with its user name: kept only until it
    // listens, to explain a failure to start, and never passed on.
    connect(process_, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray bytes = process_->readAllStandardError();
        if (!port_)
            startErrors_ = (startErrors_ + bytes).right(kStartErrorsKept);
    });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (port_)
            qCWarning(lcFirmware) << "sim board: the FTP server ended" << code
                                  << (status == QProcess::CrashExit ? "(crashed)" : "");
        port_ = 0;
    });
    process_->start(QString::fromLatin1(kPython),
                    {ScriptPath(), QStringLiteral("--user-file"), userFile, QStringLiteral("--root"), root_->path(),
                     QStringLiteral("--password-file"), passwordFile, QStringLiteral("--host"),
                     QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")});
    waitUntil([this] { return port_ != 0 || process_->state() == QProcess::NotRunning; }, {kStartLimitMs, {}});
    if (!port_) {
        QString why = process_->state() == QProcess::NotRunning
                          ? QStringLiteral("the server ended before it listened (%1)").arg(process_->errorString())
                          : QStringLiteral("the server did not listen within %1 ms").arg(kStartLimitMs);
        startErrors_ += process_->readAllStandardError();
        const QString said = Redacted(startErrors_, user, password);
        if (!said.isEmpty())
            why += QStringLiteral(": ") + said;
        return fail(why);
    }
    startErrors_.clear();
    // Both files were read before the server listened.
    secrets_.reset();
    qCInfo(lcFirmware) << "sim board: the FTP server listens on 127.0.0.1 port" << port_;
    return true;
}

void BoardFtpServer::stop()
{
    if (process_) {
        // Nothing it says from here on may reach a unit that is going away.
        process_->disconnect(this);
        if (process_->state() != QProcess::NotRunning) {
            process_->closeWriteChannel();
            if (!process_->waitForFinished(kStopStepMs)) {
                process_->terminate();
                if (!process_->waitForFinished(kStopStepMs)) {
                    process_->kill();
                    process_->waitForFinished(kStopStepMs);
                }
            }
        }
        delete process_;
        process_ = nullptr;
    }
    port_ = 0;
    pending_.clear();
    startErrors_.clear();
    secrets_.reset();
    root_.reset();
}

bool BoardFtpServer::running() const { return process_ && process_->state() == QProcess::Running && port_; }

qint64 BoardFtpServer::processId() const { return running() ? process_->processId() : 0; }

QString BoardFtpServer::rootPath() const { return root_ ? root_->path() : QString(); }

void BoardFtpServer::readOutput()
{
    pending_ += process_->readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        QByteArray text = pending_.left(end);
        pending_.remove(0, end + 1);
        if (text.endsWith('\r'))
            text.chop(1);
        line(text);
    }
}

void BoardFtpServer::line(const QByteArray& text)
{
    if (text.startsWith("port ")) {
        bool ok = false;
        const uint n = text.mid(5).toUInt(&ok);
        if (ok && n > 0 && n <= 65535)
            port_ = quint16(n);
        return;
    }
    if (!text.startsWith("received ") || !root_)
        return;
    const QString path = QFile::decodeName(text.mid(9));
    const QString name = QDir(root_->path()).relativeFilePath(path);
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    else
        qCWarning(lcFirmware) << "sim board: cannot read the upload" << name;
    emit fileReceived(name, bytes);
}

BoardFirmware::BoardFirmware(Options& options, std::function<void()> dropConnections, QObject* parent)
    : QObject(parent), opt_(options), dropConnections_(std::move(dropConnections))
{
    restartTimer_.setSingleShot(true);
    connect(&restartTimer_, &QTimer::timeout, this, [this] {
        restarting_ = false;
        qCInfo(lcFirmware) << "sim board: restarted";
    });
}

BoardFirmware::~BoardFirmware() = default;

bool BoardFirmware::startServer(QString* error)
{
    if (server_ && server_->running())
        return true;
    server_ = std::make_unique<BoardFtpServer>();
    connect(server_.get(), &BoardFtpServer::fileReceived, this,
            [this](const QString& name, const QByteArray& bytes) { uploaded(name, bytes); });
    if (!server_->start(error)) {
        server_.reset();
        return false;
    }
    return true;
}

void BoardFirmware::uploaded(const QString& name, const QByteArray& bytes)
{
    const size_t index = uploads_.size();
    uploads_.push_back({name, bytes, BoardImageVersion(name, bytes), false});
    const BoardUpload& upload = uploads_.back();
    if (!upload.version) {
        // The board leaves what it cannot use where it landed.
        qCWarning(lcFirmware).noquote()
            << QStringLiteral("sim board: ignored the upload \"%1\" (%2 bytes): not an image the board can use")
                   .arg(name)
                   .arg(bytes.size());
        return;
    }
    qCInfo(lcFirmware) << "sim board: installing" << name << "version" << Qt::hex << *upload.version << "in" << Qt::dec
                       << opt_.boardInstallMs << "ms";
    QTimer::singleShot(std::max(0, opt_.boardInstallMs), Qt::PreciseTimer, this, [this, index] { install(index); });
}

void BoardFirmware::install(size_t index)
{
    BoardUpload& upload = uploads_[index];
    opt_.identity.networkBoardVersion = *upload.version;
    upload.installed = true;
    ++installs_;
    qCInfo(lcFirmware) << "sim board: installed version" << Qt::hex << *upload.version << "and restarting";
    // The board's restart takes the unit's network side with it: what is
    // open closes, and for a while whatever comes in is dropped.
    restarting_ = true;
    restartTimer_.start(std::max(0, opt_.boardRestartMs));
    dropConnections_();
    emit installed(*upload.version);
}

}  // namespace tempesta::sim
