#include "app/cli/cli_transfer.h"

#include "app/cli/cli_abort.h"
#include "app/cli/cli_site_link.h"
#include "app/core/workspace.h"
#include "config/config_file.h"
#include "transfer/compare.h"
#include "transfer/program.h"
#include "transfer/retrieve.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace tempesta::cli {

const char kTransferHelp[] =
    "Usage: tempesta-cli [--workspace DIR] config SUBCOMMAND --site NAME [--password-file FILE]\n"
    "\n"
    "  retrieve --yes     read the unit's whole configuration into the site's file\n"
    "  program --yes [--only audio|radios|ip|user-defaults] [--no-backup] [--no-verify]\n"
    "                [--restore-on-failure]\n"
    "                     program the site's configuration into the unit: the unit is\n"
    "                     read first into a backup in Configs/archive (without it\n"
    "                     nothing is sent, unless --no-backup), what was sent is read\n"
    "                     back and compared (unless --no-verify); after a failed run\n"
    "                     the backup goes back only with --restore-on-failure\n"
    "  diff               compare the site's file with the unit, field by field\n"
    "\n"
    "SIGINT or SIGTERM is the ABORT button: the run stops at the next step and\n"
    "cleans up as the window's ABORT does.\n"
    "\n"
    "Exit status: 0 success, 1 failure (program: nothing or not everything sent),\n"
    "2 bad usage or a question the command has no answer for (nothing sent),\n"
    "3 (diff) they differ, 4 (program) programmed but the unit reads back\n"
    "differently, 5 (program) programmed but not verified, 130 aborted.\n";

namespace {

constexpr int kDiffers = 3;
constexpr int kVerifyDiffers = 4;
constexpr int kNotVerified = 5;

constexpr char kOnlyText[] = "--only takes audio, radios, ip or user-defaults (program only)";

const CommandSpec kTransferSpec = {
    "config",
    "config needs a subcommand",
    "unknown config command \"%1\"",
    {{"retrieve"}, {"program"}, {"diff"}},
    {
        {.name = "--site", .arg = Arg::Value, .metavar = "NAME", .requiredBy = "*"},
        {.name = "--password-file", .arg = Arg::Value},
        {.name = "--only",
         .arg = Arg::Value,
         .takenBy = "program",
         .oneOf = "audio|radios|ip|user-defaults",
         .badValue = kOnlyText,
         .misplaced = kOnlyText},
        {.name = "--yes", .takenBy = "retrieve", .ignoredBy = "diff", .confirms = true},
        {.name = "--yes", .takenBy = "program", .confirms = true, .missing = "%1 needs --yes; nothing was sent"},
        {.name = "--no-backup", .takenBy = "program", .ignoredBy = "*"},
        {.name = "--no-verify", .takenBy = "program", .ignoredBy = "*"},
        {.name = "--restore-on-failure",
         .takenBy = "program",
         .excludes = "--only",
         .misplaced = "--restore-on-failure belongs to a whole config program"},
    },
};

QJsonArray Steps(const std::vector<transfer::StepResult>& steps, const char* done)
{
    QJsonArray a;
    for (const transfer::StepResult& s : steps) {
        QJsonObject o;
        o["step"] = QString::fromStdString(s.step);
        o["result"] = s.outcome == transfer::StepResult::Outcome::Done     ? QString::fromLatin1(done)
                      : s.outcome == transfer::StepResult::Outcome::Failed ? QStringLiteral("failed")
                      : s.outcome == transfer::StepResult::Outcome::Warned ? QStringLiteral("warning")
                                                                           : QStringLiteral("skipped");
        a.append(o);
    }
    return a;
}

QJsonArray Warnings(const std::vector<transfer::StepWarning>& warnings, CliOutput& o)
{
    QJsonArray a;
    for (const transfer::StepWarning& w : warnings) {
        QJsonObject x;
        x["step"] = QString::fromStdString(w.step);
        x["message"] = w.message;
        a.append(x);
        o.err += "tempesta-cli: warning: " + QByteArray::fromStdString(w.step) + ": " +
                 w.message.simplified().toLocal8Bit() + '\n';
    }
    return a;
}

QJsonArray SectionNames(const std::vector<config::Section>& sections)
{
    QJsonArray a;
    for (const config::Section s : sections)
        a.append(QString::fromLatin1(config::spec(s).name.data(), qsizetype(config::spec(s).name.size())));
    return a;
}

// Saves what the run changed under the workspace lock, as the window does.
bool SaveSite(SiteLink& site)
{
    // Waits up to ten seconds for the lock and holds it until return, covering the whole write. If
    // another program keeps it that long, nothing is written and the result is false.
    const app::WorkspaceLock lock(site.workspace(), 10000);
    if (!lock.held())
        return false;
    return config::SaveChangedSections(site.image(), site.configPath()).ok;
}

}  // namespace

// These three words are the ones transferCommand can tell apart: it tests for diff and retrieve
// and treats what remains as program, so a new subcommand needs a branch there as well as a word
// here.
bool isTransferCommand(const QString& subcommand)
{
    return subcommand == QLatin1String("retrieve") || subcommand == QLatin1String("program") ||
           subcommand == QLatin1String("diff");
}

int transferCommand(const QString& workspaceRoot, const QStringList& args)
{
    return PrintCollected(
        [&](QByteArray& out, QByteArray& err) { return transferCommand(workspaceRoot, args, out, err); });
}

int transferCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kTransferHelp};
    int rc = 0;
    const auto parsed = ParseCommandArgs(kTransferSpec, args, o, rc);
    if (!parsed)
        return rc;
    const QString& command = parsed->subcommand;
    const QString site = parsed->value(QStringLiteral("--site"));
    const QString only = parsed->value(QStringLiteral("--only"));
    const bool yes = parsed->has(QStringLiteral("--yes"));
    const QByteArray warning =
        command == QLatin1String("retrieve") ? QByteArray(transfer::retrieve_text::kConfirm) + '\n' : QByteArray();
    if (const auto refused = parsed->unconfirmed(o, warning))
        return *refused;

    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    // Older units are read without a session, so no password is no refusal
    // yet: the logon says so when one is needed.
    const QString passwordFile = parsed->value(QStringLiteral("--password-file"));
    const auto given = siteLink->password(passwordFile, &error);
    if (!given && !passwordFile.isEmpty())
        return o.fail(error);
    const std::optional<QString> password = given.value_or(QString());
    link::DeviceLink& device = siteLink->device();
    config::ConfigImage& image = siteLink->image();
    CliHost& host = siteLink->host();
    host.answerAs({QStringLiteral("config ") + command, yes, parsed->has(QStringLiteral("--restore-on-failure"))});
    InstallAbortSignals();
    QJsonObject result;
    result["site"] = site;

    if (command == QLatin1String("diff")) {
        // The same read and comparison as a program's verify.
        config::ConfigImage unit = transfer::FreshImageFor(image);
        bool board = false;
        const bool read = transfer::ReadUnit(device, unit, *password, &error, &board, true);
        siteLink->close();
        if (AbortRequested()) {
            o.fail(QStringLiteral("aborted; nothing was compared"));
            return kAbortedExit;
        }
        if (!read)
            return o.fail(error);
        std::vector<config::Section> notReadBack;
        const auto sections = transfer::SectionsReadBack(unit, board, &notReadBack);
        const auto differences = transfer::Compare(image, unit, sections);
        result["differences"] = transfer::ToJson(differences);
        result["notReadBack"] = SectionNames(notReadBack);
        result["derivedFieldsExcluded"] = QJsonArray::fromStringList(transfer::DerivedFieldNames());
        o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
        return differences.empty() ? 0 : kDiffers;
    }

    if (command == QLatin1String("retrieve")) {
        transfer::RetrieveOptions options;
        options.confirmed = true;
        const transfer::RetrieveResult r = transfer::RetrieveConfiguration(device, image, *password, options);
        const bool saved = SaveSite(*siteLink);
        siteLink->close();
        result["sections"] = Steps(r.steps, "read");
        result["warnings"] = Warnings(r.warnings, o);
        result["saved"] = saved;
        o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
        if (r.outcome == transfer::RetrieveResult::Outcome::Aborted) {
            o.err += "tempesta-cli: " + r.message.toLocal8Bit() + '\n';
            return kAbortedExit;
        }
        if (r.outcome != transfer::RetrieveResult::Outcome::Succeeded)
            return o.fail(r.message.isEmpty() ? QStringLiteral("the configuration was not retrieved") : r.message);
        return saved ? 0 : o.fail(QStringLiteral("the configuration was read but the site's file was not saved"));
    }

    transfer::ProgramResult r;
    if (only == QLatin1String("audio") || only == QLatin1String("radios")) {
        r = transfer::ProgramAudioPart(device, image, *password,
                                       only == QLatin1String("audio") ? transfer::AudioPart::General
                                                                      : transfer::AudioPart::Receivers,
                                       [&] { SaveSite(*siteLink); });
    } else if (only == QLatin1String("ip")) {
        r = transfer::ProgramIpSettings(device, image);
    } else if (only == QLatin1String("user-defaults")) {
        r = transfer::ProgramUserDefaults(device, *password, true);
    } else {
        transfer::ProgramOptions options;
        options.backup = !parsed->has(QStringLiteral("--no-backup"));
        // The same read shows what will change; --yes answers the question.
        options.preview = options.backup;
        options.verify = !parsed->has(QStringLiteral("--no-verify"));
        options.backupFolder = siteLink->workspace().configDir() + QStringLiteral("archive");
        options.siteName = site;
        options.save = [&] { SaveSite(*siteLink); };
        r = transfer::ProgramConfiguration(device, image, *password, options);
    }
    SaveSite(*siteLink);
    siteLink->close();
    const bool whole = only.isEmpty();
    result["steps"] = Steps(r.steps, "sent");
    result["warnings"] = Warnings(r.warnings, o);
    result["backup"] = r.backupPath.isEmpty() ? QJsonValue() : QJsonValue(r.backupPath);
    if (r.backupPath.isEmpty())
        result["backupSkipped"] = whole ? r.backupSkipped : QStringLiteral("a partial program takes no backup");
    if (whole)
        result["changes"] = QJsonArray::fromStringList(r.changes);
    QJsonObject verify;
    verify["ran"] = r.verified;
    verify["differences"] = transfer::ToJson(r.differences);
    verify["notReadBack"] = SectionNames(r.notReadBack);
    verify["derivedFieldsExcluded"] = QJsonArray::fromStringList(transfer::DerivedFieldNames());
    if (!r.verified)
        verify["reason"] = whole ? r.verifyError : QStringLiteral("a partial program is not read back");
    result["verify"] = verify;
    result["restored"] = r.restored;
    result["restoreSteps"] = Steps(r.restoreSteps, "sent");
    o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
    using Outcome = transfer::ProgramResult::Outcome;
    const bool nothingSent = r.steps.empty();
    if (!host.unanswered().empty() && nothingSent)
        return o.unanswered(host);
    if (r.outcome == Outcome::Aborted || (AbortRequested() && r.outcome != Outcome::Succeeded)) {
        o.err += "tempesta-cli: aborted; " +
                 QByteArray(nothingSent ? "nothing was sent" : "the unit may be partly programmed") + '\n';
        return kAbortedExit;
    }
    if (r.outcome != Outcome::Succeeded)
        return o.fail(r.message.isEmpty() ? QStringLiteral("the unit was not programmed") : r.message);
    if (!r.differences.empty()) {
        for (const QString& line : transfer::DifferenceLines(r.differences, 20))
            o.err += "tempesta-cli: differs: " + line.toLocal8Bit() + '\n';
        return kVerifyDiffers;
    }
    if (whole && !r.verified && !parsed->has(QStringLiteral("--no-verify"))) {
        o.err += "tempesta-cli: programmed, not verified: " + r.verifyError.simplified().toLocal8Bit() + '\n';
        return kNotVerified;
    }
    return 0;
}

}  // namespace tempesta::cli
