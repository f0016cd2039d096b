#include "app/cli/cli_log.h"

#include "app/cli/cli_abort.h"
#include "app/cli/cli_site_link.h"
#include "common/terminal_text.h"
#include "eventlog/log_download.h"
#include "eventlog/log_record.h"
#include "eventlog/log_translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace tempesta::cli {

// The extern declaration in the header gives this constant external linkage; without it a
// namespace-scope const would be private to this file.
const char kLogHelp[] =
    "Usage: tempesta-cli [--workspace DIR] log SUBCOMMAND\n"
    "\n"
    "  render FILE        print the text of older-format log records (one per line\n"
    "                     in FILE) exactly as a download appends it; the number of\n"
    "                     invalid records goes to stderr\n"
    "  download --site NAME [--filter all|alert-activity|alert-rxtx|alert-status|system-status]\n"
    "                     download the unit's log into the site's event log file and\n"
    "                     print what was appended\n"
    "  erase --site NAME --yes [--password-file FILE]\n"
    "                     delete the log inside the unit (download it first)\n"
    "  path --site NAME   print the site's event log file\n";

namespace {

// The position in this array is the filterIndex handed to LogDownload, so reordering the names
// changes which filter a name selects.
const char* const kFilterNames[] = {"all", "alert-activity", "alert-rxtx", "alert-status", "system-status"};

const CommandSpec kLogSpec = {
    "log",
    "log needs a subcommand",
    "unknown log command \"%1\"",
    {{"render", 1, "%1 takes one FILE"}, {"download"}, {"erase"}, {"path"}},
    {
        {.name = "--site",
         .arg = Arg::Value,
         .metavar = "NAME",
         .takenBy = "download erase path",
         .ignoredBy = "render",
         .requiredBy = "*"},
        {.name = "--password-file", .arg = Arg::Value, .takenBy = "erase", .ignoredBy = "*"},
        {.name = "--filter",
         .arg = Arg::Value,
         .takenBy = "download erase path",
         .ignoredBy = "render",
         .oneOf = "all|alert-activity|alert-rxtx|alert-status|system-status",
         .fallback = "all",
         .badValue = "unknown filter \"%1\""},
        {.name = "--yes", .takenBy = "erase", .ignoredBy = "*", .confirms = true},
    },
};

int renderCommand(CliOutput& o, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return o.fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    const QByteArray all = f.readAll();
    QList<QByteArray> lines = all.split('\n');
    // A final line break ends the last record; it does not start another.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    eventlog::StringSink sink;
    int invalid = 0;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(line.constData()), size_t(line.size()));
        if (!eventlog::RenderLogRecordText(eventlog::CleanRecordPayload(bytes), sink))
            ++invalid;
    }
    // The records' text comes from a file: controls in it are shown escaped.
    o.out += terminal::SafeBytes(QByteArrayView(sink.text().data(), qsizetype(sink.text().size())));
    if (invalid != 0)
        o.err += QByteArray::number(invalid) + (invalid == 1 ? " invalid record\n" : " invalid records\n");
    return 0;
}

}  // namespace

int logCommand(const QString& workspaceRoot, const QStringList& args)
{
    // The lambda passes four arguments, so it reaches the collecting overload and does not call
    // this one again.
    return PrintCollected([&](QByteArray& out, QByteArray& err) { return logCommand(workspaceRoot, args, out, err); });
}

int logCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kLogHelp};
    int rc = 0;
    const auto parsed = ParseCommandArgs(kLogSpec, args, o, rc);
    if (!parsed)
        return rc;
    const QString site = parsed->value(QStringLiteral("--site"));
    const QString passwordFile = parsed->value(QStringLiteral("--password-file"));
    const QString& command = parsed->subcommand;
    if (command == QLatin1String("render"))
        return renderCommand(o, parsed->words[0]);
    const QString filterName = parsed->value(QStringLiteral("--filter"));
    int filterIndex = 0;
    for (int i = 0; i < int(std::size(kFilterNames)); ++i)
        if (filterName == QLatin1String(kFilterNames[i]))
            filterIndex = i;
    if (const auto refused = parsed->unconfirmed(o, QByteArray(eventlog::logtext::kEraseWarning) + '\n'))
        return *refused;

    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    if (command == QLatin1String("path")) {
        o.out += QFile::encodeName(QFileInfo(siteLink->eventLogPath()).absoluteFilePath()) + '\n';
        return 0;
    }
    CliHost& host = siteLink->host();
    auto lastMessage = [&](const char* fallback) {
        return host.lastText().isEmpty() ? QString::fromLatin1(fallback) : host.lastText();
    };

    if (command == QLatin1String("erase")) {
        const auto password = siteLink->password(passwordFile, &error);
        if (!password)
            return o.fail(error);
        const eventlog::EraseResult r = eventlog::EraseUnitLog(siteLink->device(), *password, true);
        siteLink->close();
        if (r != eventlog::EraseResult::Erased)
            return o.fail(lastMessage(r == eventlog::EraseResult::NotConnected ? "cannot connect to the unit"
                                                                               : "the log was not erased"));
        QJsonObject result;
        result["site"] = site;
        result["erased"] = true;
        o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
        return 0;
    }

    QDir().mkpath(siteLink->workspace().logDir());
    const eventlog::LogDownloadResult r =
        eventlog::LogDownload(siteLink->device(), siteLink->image(), siteLink->eventLogPath(), filterIndex);
    siteLink->close();
    using Outcome = eventlog::LogDownloadResult::Outcome;
    switch (r.outcome) {
    case Outcome::NotConnected:
        return o.fail(lastMessage("cannot connect to the unit"));
    // What was appended is the unit's own text: the file keeps it as sent,
    // the terminal gets its control characters escaped.
    case Outcome::NoNewLogs:
        o.err += terminal::SafeLine(r.message).toLocal8Bit() + '\n';
        return 0;
    case Outcome::Completed:
        o.out += terminal::SafeBytes(r.appended);
        return 0;
    case Outcome::Failed:
        o.out += terminal::SafeBytes(r.appended);
        return o.fail(r.message.isEmpty() ? QStringLiteral("the log download failed") : r.message);
    case Outcome::Aborted:
        // Stopped by ABORT (a signal on the command line): what was stored
        // stays, and the status says it was stopped rather than failed.
        o.out += terminal::SafeBytes(r.appended);
        o.fail(r.message.isEmpty() ? QStringLiteral("the log download was aborted") : r.message);
        return kAbortedExit;
    }
    return 1;
}

}  // namespace tempesta::cli
