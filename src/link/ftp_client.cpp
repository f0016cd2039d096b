#include "link/ftp_client.h"

#include "common/clock.h"
#include "common/logging.h"
#include "common/text.h"
#include "common/wait.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace tempesta::link {

namespace ftp {

int ClampOpenLimitMs(int timeLimitMs) { return std::clamp(timeLimitMs, kMinOpenMs, kMaxOpenMs); }

int GraceMs(int clampedLimitMs)
{
    if (clampedLimitMs >= 2000)
        return 2000;
    if (clampedLimitMs >= 1000)
        return 1000;
    return 200;
}

int ClampCloseLimitMs(int timeLimitMs) { return std::clamp(timeLimitMs, kMinCloseMs, kMaxCloseMs); }

namespace {
// Anything that could end the command line early, add a second command or
// leave the folder the operator meant.
bool hasSteeringText(const QString& s)
{
    for (const QChar c : s)
        if (c == u'\r' || c == u'\n' || c == QChar(0) || c == u'/' || c == u'\\')
            return true;
    return s.contains(QLatin1String(".."));
}
}  // namespace

bool IsSafeRemoteName(const QString& name) { return !name.isEmpty() && !hasSteeringText(name); }

bool IsSafeRemoteFolder(const QString& folder) { return !hasSteeringText(folder); }

}  // namespace ftp

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Extra time an aborted transfer gets to return: libcurl looks at the abort
// flag at least once a second even when nothing moves.
constexpr int kAbortSettleMs = 3000;

// libcurl keeps its upload buffer between these sizes and quietly moves any
// other value into the range; clamping here keeps the log truthful.
constexpr long kMinUploadBuffer = 16 * 1024;
constexpr long kMaxUploadBuffer = 2 * 1024 * 1024;

long secondsCeil(int ms) { return std::max(1L, long((ms + 999) / 1000)); }

// Resources of one upload that must live as long as its perform: the file,
// the command list and what the trace told about the folder.
struct UploadJob {
    std::FILE* file = nullptr;
    curl_slist* commands = nullptr;
    std::string folderCommand;  // "CWD folder\r\n" as it goes on the wire, empty without a folder
    bool awaitingFolderReply = false;
    int folderReply = 0;  // the server's code for the folder change, 0 = not seen
    ~UploadJob()
    {
        if (file)
            std::fclose(file);
        curl_slist_free_all(commands);
    }
};

size_t readFromFile(char* buffer, size_t size, size_t count, void* user)
{
    return std::fread(buffer, size, count, static_cast<UploadJob*>(user)->file);
}

// Only the folder change's answer is looked at. The trace also carries the
// login commands; nothing of it is kept or logged.
int watchFolderReply(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* job = static_cast<UploadJob*>(user);
    if (job->folderCommand.empty())
        return 0;
    if (type == CURLINFO_HEADER_OUT) {
        job->awaitingFolderReply = std::string_view(data, size) == job->folderCommand;
    } else if (type == CURLINFO_HEADER_IN && job->awaitingFolderReply) {
        auto digit = [&](size_t i) { return i < size && data[i] >= '0' && data[i] <= '9' ? data[i] - '0' : -1; };
        if (digit(0) >= 0 && digit(1) >= 0 && digit(2) >= 0)
            job->folderReply = digit(0) * 100 + digit(1) * 10 + digit(2);
        job->awaitingFolderReply = false;
    }
    return 0;
}

// The easy handle and its worker. Shared between the client and the worker
// thread so that a worker that outlives a time limit can be let go: it then
// holds the last reference, and the handle's cleanup (QUIT included) runs on
// that thread when its perform returns, never on a handle already freed.
struct Handle {
    CURL* easy = nullptr;
    std::thread worker;
    std::atomic<bool> busy{false};
    std::atomic<bool> abort{false};
    std::atomic<qint64> sent{0};
    CURLcode result = CURLE_OK;  // written by the worker, read after join
    long responseCode = 0;

    Handle() : easy(curl_easy_init()) {}
    ~Handle()
    {
        if (worker.joinable())
            worker.detach();  // only reached on the worker itself, after its job
        if (easy)
            curl_easy_cleanup(easy);
    }

    // Runs `job` on a fresh worker; `busy` drops when it has returned.
    template <typename Job>
    static void start(const std::shared_ptr<Handle>& h, Job job)
    {
        h->busy.store(true);
        h->worker = std::thread([h, job = std::move(job)]() mutable {
            job(*h);
            h->busy.store(false, std::memory_order_release);
        });
    }

    // Joins a worker that has returned; true when nothing runs any more.
    bool settle()
    {
        if (busy.load(std::memory_order_acquire))
            return false;
        if (worker.joinable())
            worker.join();
        return true;
    }
};

}  // namespace

struct FtpClient::Session {
    std::shared_ptr<Handle> handle;
    std::string host;
    std::string entryPath;       // where the login left off, from PWD; empty when the server kept it to itself
    bool awayFromEntry = false;  // an upload changed the folder on the connection
};

namespace {

int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto* h = static_cast<Handle*>(user);
    h->sent.store(qint64(ulnow), std::memory_order_relaxed);
    return h->abort.load(std::memory_order_relaxed) ? 1 : 0;
}

void performJob(Handle& h)
{
    h.result = curl_easy_perform(h.easy);
    curl_easy_getinfo(h.easy, CURLINFO_RESPONSE_CODE, &h.responseCode);
}

// Settings every perform of the session shares.
void setCommonOptions(Handle& h)
{
    CURL* e = h.easy;
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, 0L);  // older boards answer EPSV badly, PASV well
    curl_easy_setopt(e, CURLOPT_FTPPORT, nullptr);  // passive
    curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, 0L);  // binary
    curl_easy_setopt(e, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &h);
}

QString curlErrorText(const char* what, CURLcode code, long responseCode)
{
    QString s = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLatin1(curl_easy_strerror(code)));
    if (responseCode > 0)
        s += QStringLiteral(" (server reply %1)").arg(responseCode);
    return s;
}

// Lets go of a handle: a worker still running gets the abort and is left to
// end by itself (it then frees the handle); otherwise the cleanup, which
// sends QUIT, runs on a worker while this thread pumps, within `limitMs`.
void retire(std::shared_ptr<Handle> h, uint32_t start, int limitMs)
{
    h->abort.store(true);
    auto remaining = [&] {
        const uint32_t spent = clock::elapsedMs(start);
        return spent >= uint32_t(limitMs) ? 1u : uint32_t(limitMs) - spent;
    };
    waitUntil([&] { return !h->busy.load(std::memory_order_acquire); }, {remaining(), {}});
    if (!h->settle()) {
        qCWarning(lcLink) << "ftp: the transfer did not stop within" << limitMs << "ms; it ends on its own";
        h->worker.detach();
        return;
    }
    Handle::start(h, [](Handle& self) {
        curl_easy_cleanup(self.easy);
        self.easy = nullptr;
    });
    waitUntil([&] { return !h->busy.load(std::memory_order_acquire); }, {remaining(), {}});
    if (!h->settle()) {
        qCDebug(lcLink) << "ftp: no answer to QUIT within" << limitMs << "ms";
        h->worker.detach();
    }
}

}  // namespace

FtpClient::FtpClient() { initCurlOnce(); }

FtpClient::~FtpClient()
{
    if (!session_)
        return;
    // No event pumping while the owner is being torn down: a worker still
    // running is aborted and frees the handle itself when it returns;
    // otherwise the QUIT goes out from here.
    std::shared_ptr<Handle> h = std::move(session_->handle);
    h->abort.store(true);
    if (!h->settle())
        h->worker.detach();
}

bool FtpClient::OpenFtp(uint32_t address, const QString& user, const QString& password, int timeLimitMs)
{
    lastError_.clear();
    if (address == 0 || user.isEmpty() || password.isEmpty()) {
        lastError_ = address == 0 ? QStringLiteral("FTP login: no address") : QStringLiteral("FTP login: no account");
        qCWarning(lcLink).noquote() << "ftp:" << lastError_;
        return false;
    }
    if (port_ == 0) {
        lastError_ = QStringLiteral("FTP login: no port");
        qCWarning(lcLink).noquote() << "ftp:" << lastError_;
        return false;
    }
    const int limit = ftp::ClampOpenLimitMs(timeLimitMs);
    const int grace = ftp::GraceMs(limit);
    if (connected() || session_)
        CloseFtp(ftp::kMinCloseMs);

    state_ = ftp::kStateLoggingIn;
    auto session = std::make_unique<Session>();
    session->host = text::ipv4ToText(address);
    session->handle = std::make_shared<Handle>();
    Handle& h = *session->handle;
    if (!h.easy) {
        lastError_ = QStringLiteral("FTP login: libcurl could not start a session");
        qCWarning(lcLink).noquote() << "ftp:" << lastError_;
        state_ = ftp::kStateDisconnected;
        return false;
    }
    setCommonOptions(h);
    // The account goes in its own options, never into the URL, so the URL
    // can be logged and libcurl's own texts never carry it. The board keeps
    // account texts as single bytes.
    const std::string url = "ftp://" + session->host + ':' + std::to_string(port_) + '/';
    const QByteArray userBytes = user.toLatin1(), passwordBytes = password.toLatin1();
    curl_easy_setopt(h.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h.easy, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(h.easy, CURLOPT_PASSWORD, passwordBytes.constData());
    // Without a body the perform connects, logs in and stops; libcurl keeps
    // the logged-in connection in the handle for the upload that follows.
    curl_easy_setopt(h.easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h.easy, CURLOPT_CONNECTTIMEOUT_MS, long(limit));
    curl_easy_setopt(h.easy, CURLOPT_TIMEOUT_MS, long(limit));

    qCInfo(lcLink).noquote()
        << QStringLiteral("ftp: logging in at %1:%2").arg(QString::fromStdString(session->host)).arg(port_);
    const uint32_t start = clock::stamp();
    std::shared_ptr<Handle> handle = session->handle;
    Handle::start(handle, performJob);
    const WaitResult waited =
        waitUntil([&] { return !handle->busy.load(std::memory_order_acquire); }, {uint32_t(limit + grace), {}});
    if (waited != WaitResult::Done || !handle->settle()) {
        lastError_ = QStringLiteral("FTP login: no answer within %1 ms").arg(limit);
        qCWarning(lcLink).noquote() << "ftp:" << lastError_;
        retire(std::move(session->handle), clock::stamp(), ftp::kMinCloseMs);
        state_ = ftp::kStateDisconnected;
        return false;
    }
    if (handle->result != CURLE_OK) {
        lastError_ = curlErrorText("FTP login", handle->result, handle->responseCode);
        qCWarning(lcLink).noquote() << "ftp:" << lastError_ << "after" << clock::elapsedMs(start) << "ms";
        session->handle.reset();
        retire(std::move(handle), clock::stamp(), ftp::kMinCloseMs);
        state_ = ftp::kStateDisconnected;
        return false;
    }
    // The login's limits must not cut the uploads short.
    curl_easy_setopt(h.easy, CURLOPT_TIMEOUT_MS, 0L);
    curl_easy_setopt(h.easy, CURLOPT_NOBODY, 0L);
    const char* entry = nullptr;
    if (curl_easy_getinfo(h.easy, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
        session->entryPath = entry;
    session_ = std::move(session);
    state_ = ftp::kStateLoggedIn;
    qCInfo(lcLink) << "ftp: logged in after" << clock::elapsedMs(start) << "ms";
    return true;
}

bool FtpClient::SendFtpFile(const QString& localPath, const QString& remoteName, const QString& remoteFolder,
                            const Progress& progress)
{
    lastError_.clear();
    auto fail = [this](const QString& why) {
        lastError_ = why;
        qCWarning(lcLink).noquote() << "ftp:" << why;
        return false;
    };
    const QFileInfo info(localPath);
    if (localPath.isEmpty())
        return fail(QStringLiteral("FTP upload: no file given"));
    if (!info.isFile())
        return fail(QStringLiteral("FTP upload: %1 is not there").arg(localPath));
    if (state_ != ftp::kStateLoggedIn || !session_ || !session_->handle)
        return fail(QStringLiteral("FTP upload: not logged in"));
    const QString name = remoteName.isEmpty() ? info.fileName() : remoteName;
    if (!ftp::IsSafeRemoteName(name))
        return fail(QStringLiteral("FTP upload: the remote name is not usable"));
    if (!ftp::IsSafeRemoteFolder(remoteFolder))
        return fail(QStringLiteral("FTP upload: the remote folder is not usable"));

    std::shared_ptr<Handle> h = session_->handle;
    // An upload left running by an earlier wait (the operator closed the
    // session from inside it, say) still owns the handle.
    if (!h->settle())
        return fail(QStringLiteral("FTP upload: the previous transfer is still ending"));

    auto job = std::make_shared<UploadJob>();
    job->file = std::fopen(QFile::encodeName(localPath).constData(), "rb");
    if (!job->file)
        return fail(QStringLiteral("FTP upload: %1 cannot be read").arg(localPath));
    const qint64 total = info.size();

    // libcurl believes the connection is still where the login left it and
    // never changes back by itself, so an earlier upload's folder would
    // carry over: go back first, and fail rather than store in the wrong
    // place. Then the folder, whose failure is only noted ("*" makes libcurl
    // go on): the file then lands in the login folder rather than nowhere.
    const bool goBack = session_->awayFromEntry && !session_->entryPath.empty() &&
                        session_->entryPath.find_first_of("\r\n") == std::string::npos;
    if (session_->awayFromEntry && !goBack)
        qCWarning(lcLink) << "ftp: the login folder is unknown; the upload goes where the last one went";
    if (goBack)
        job->commands = curl_slist_append(job->commands, ("CWD " + session_->entryPath).c_str());
    if (!remoteFolder.isEmpty()) {
        const std::string folder = remoteFolder.toUtf8().toStdString();
        job->commands = curl_slist_append(job->commands, ("*CWD " + folder).c_str());
        job->folderCommand = "CWD " + folder + "\r\n";
    }

    CURL* e = h->easy;
    const QByteArray nameBytes = name.toUtf8();
    char* escaped = curl_easy_escape(e, nameBytes.constData(), int(nameBytes.size()));
    const std::string url = "ftp://" + session_->host + ':' + std::to_string(port_) + '/' + (escaped ? escaped : "");
    curl_free(escaped);
    const long uploadBuffer = std::clamp(long(sendBufferBytes_), kMinUploadBuffer, kMaxUploadBuffer);
    const int readTimeout = std::max(1, readTimeoutMs_);

    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_APPEND, 0L);
    curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 0L);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(total));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(e, CURLOPT_READDATA, job.get());
    curl_easy_setopt(e, CURLOPT_QUOTE, job->commands);
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, uploadBuffer);
    // The read timeout is the longest the board may stay silent: on the
    // control connection, for the data connection, and while data moves.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(readTimeout));
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, secondsCeil(readTimeout));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, secondsCeil(readTimeout));
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, watchFolderReply);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, job.get());
    h->abort.store(false);
    h->sent.store(0);

    const QString inFolderText = remoteFolder.isEmpty() ? QString() : QStringLiteral(" in folder ") + remoteFolder;
    qCInfo(lcLink).noquote() << QStringLiteral("ftp: sending %1 (%2 bytes) to %3%4")
                                    .arg(info.fileName())
                                    .arg(total)
                                    .arg(QString::fromStdString(url), inFolderText);
    const uint32_t start = clock::stamp();
    Handle::start(h, [job](Handle& self) {
        performJob(self);
        // The handle outlives this upload's file and command list.
        curl_easy_setopt(self.easy, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(self.easy, CURLOPT_READFUNCTION, nullptr);
        curl_easy_setopt(self.easy, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(self.easy, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(self.easy, CURLOPT_DEBUGFUNCTION, nullptr);
        curl_easy_setopt(self.easy, CURLOPT_DEBUGDATA, nullptr);
        curl_easy_setopt(self.easy, CURLOPT_UPLOAD, 0L);
    });

    qint64 reported = -1;
    auto report = [&] {
        const qint64 now = h->sent.load(std::memory_order_relaxed);
        if (now != reported && progress.sent) {
            reported = now;
            progress.sent(now, total);
        }
    };
    const WaitResult waited = waitUntil(
        [&] {
            report();
            return !h->busy.load(std::memory_order_acquire);
        },
        {0, progress.abortRequested});
    if (waited == WaitResult::Cancelled) {
        h->abort.store(true);
        qCInfo(lcLink) << "ftp: upload aborted by the operator after" << clock::elapsedMs(start) << "ms";
        const uint32_t settleMs = uint32_t(readTimeout + kAbortSettleMs);
        waitUntil([&] { return !h->busy.load(std::memory_order_acquire); }, {settleMs, {}});
    }
    if (!h->settle())
        return fail(QStringLiteral("FTP upload: aborted; the transfer is still ending"));
    report();
    const bool inFolder = !remoteFolder.isEmpty() && job->folderReply >= 200 && job->folderReply < 300;
    // A failed upload may have stopped before the way back; one CWD too many
    // costs less than a file in the wrong folder. The operator may have
    // closed the session from inside the wait.
    if (session_)
        session_->awayFromEntry = inFolder || (session_->awayFromEntry && h->result != CURLE_OK);

    if (h->result != CURLE_OK) {
        return fail(h->result == CURLE_ABORTED_BY_CALLBACK
                        ? QStringLiteral("FTP upload: aborted after %1 of %2 bytes").arg(h->sent.load()).arg(total)
                        : curlErrorText("FTP upload", h->result, h->responseCode));
    }
    if (!remoteFolder.isEmpty() && !inFolder)
        qCInfo(lcLink).noquote() << "ftp: folder" << remoteFolder << "not usable (reply" << job->folderReply
                                 << "); the file went to the login folder";
    lastRemotePath_ = inFolder ? remoteFolder + u'/' + name : name;
    qCInfo(lcLink).noquote() << "ftp: stored" << lastRemotePath_ << "after" << clock::elapsedMs(start) << "ms";
    return true;
}

void FtpClient::CloseFtp(int timeLimitMs)
{
    const int limit = ftp::ClampCloseLimitMs(timeLimitMs);
    const uint32_t start = clock::stamp();
    if (session_ && session_->handle) {
        std::shared_ptr<Handle> h = std::move(session_->handle);
        session_.reset();
        retire(std::move(h), start, limit);
        qCInfo(lcLink) << "ftp: session closed after" << clock::elapsedMs(start) << "ms";
    }
    session_.reset();
    state_ = ftp::kStateDisconnected;
}

}  // namespace tempesta::link
