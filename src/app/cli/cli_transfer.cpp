/*
 * Reads, programs or compares a unit's configuration against a site's saved file, then reports the
 * run as JSON and an exit status. All arguments are checked before the site is opened, so bad
 * usage ends without contacting the unit. After that the password is resolved, the transfer
 * functions work on the device and image that SiteLink owns, and the link is closed before the
 * report is built. Runs that may alter the image save its changed sections before closing. Output
 * is gathered in byte buffers, which the shorter overload prints.
 */
#include "app/cli/cli_transfer.h"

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

// The header's extern declaration gives this array external linkage; without that include a const
// at namespace scope would be private to this file.
const char kTransferHelp[] =
    "Usage: tempesta-cli [--workspace DIR] config SUBCOMMAND --site NAME [--password-file FILE]\n"
    "\n"
    "  retrieve --yes     read the unit's whole configuration into the site's file\n"
    "  program --yes [--only audio|radios|ip|user-defaults] [--no-backup] [--no-verify]\n"
    "                     program the site's configuration into the unit (a backup of\n"
    "                     the unit goes to Configs/archive first; what was sent is read\n"
    "                     back and compared)\n"
    "  diff               compare the site's file with the unit, field by field\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 bad usage, 3 (diff) they differ,\n"
    "4 (program) programmed but the unit reads back differently.\n";

namespace {

constexpr int kDiffers = 3;
constexpr int kVerifyDiffers = 4;

// Turns step results into JSON objects in the order they ran. The caller picks the word for a
// finished step, "read" or "sent", so one function serves both directions; an outcome that is
// neither Done nor Failed becomes "skipped".
QJsonArray Steps(const std::vector<transfer::StepResult>& steps, const char* done)
{
    QJsonArray a;
    for (const transfer::StepResult& s : steps) {
        QJsonObject o;
        o["step"] = QString::fromStdString(s.step);
        o["result"] = s.outcome == transfer::StepResult::Outcome::Done     ? QString::fromLatin1(done)
                      : s.outcome == transfer::StepResult::Outcome::Failed ? QStringLiteral("failed")
                                                                           : QStringLiteral("skipped");
        a.append(o);
    }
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
    return PrintCollected([&](QByteArray& out, QByteArray& err) { return transferCommand(workspaceRoot, args, out, err); });
}

int transferCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kTransferHelp};
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        o.out += kTransferHelp;
        return 0;
    }
    int rc = 0;
    const auto parsed = ParseCommandArgs(
        args, {QStringLiteral("--site"), QStringLiteral("--password-file"), QStringLiteral("--only")},
        {QStringLiteral("--yes"), QStringLiteral("--no-backup"), QStringLiteral("--no-verify")}, o, rc);
    if (!parsed)
        return rc;
    // value(0) yields an empty string when no word was given, so the count can be checked
    // afterwards and the message still built.
    const QString command = parsed->words.value(0);
    if (parsed->words.size() != 1)
        return o.usage(QStringLiteral("config %1 takes no further words").arg(command));
    const QString site = parsed->value(QStringLiteral("--site"));
    if (site.isEmpty())
        return o.usage(QStringLiteral("config %1 needs --site NAME").arg(command));
    const QString only = parsed->value(QStringLiteral("--only"));
    // An option that names a part makes sense only when programming, so "diff --only ip" is bad
    // usage, just as "program --only video" is.
    if (!only.isEmpty() && (command != QLatin1String("program") ||
                            !QStringList{"audio", "radios", "ip", "user-defaults"}.contains(only)))
        return o.usage(QStringLiteral("--only takes audio, radios, ip or user-defaults (program only)"));
    const bool yes = parsed->has(QStringLiteral("--yes"));
    if (command == QLatin1String("retrieve") && !yes) {
        o.err += QByteArray(transfer::retrieve_text::kConfirm) + '\n';
        return o.usage(QStringLiteral("config retrieve needs --yes"));
    }
    if (command == QLatin1String("program") && !yes)
        return o.usage(QStringLiteral("config program needs --yes; nothing was sent"));

    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    // Older units are read without a session, so no password is no refusal
    // yet: the logon says so when one is needed.
    const QString passwordFile = parsed->value(QStringLiteral("--password-file"));
    // A missing password is an error only when --password-file was given: the user then expects
    // that file to be used, and going on without it would hide the mistake.
    const auto given = siteLink->password(passwordFile, &error);
    if (!given && !passwordFile.isEmpty())
        return o.fail(error);
    // This optional holds a value in every case, an empty string when no password was found, so
    // the dereferences below are valid.
    const std::optional<QString> password = given.value_or(QString());
    link::DeviceLink& device = siteLink->device();
    config::ConfigImage& image = siteLink->image();
    QJsonObject result;
    result["site"] = site;

    if (command == QLatin1String("diff")) {
        // The unit is read into a second image, leaving the site's own untouched as the other side
        // of the comparison. This is also why the diff path has no SaveSite call.
        config::ConfigImage unit = image;
        bool board = false;
        const bool read = transfer::ReadUnit(device, unit, *password, &error, &board);
        // The link is closed before the read is judged, so a failed read does not leave it open.
        siteLink->close();
        if (!read)
            return o.fail(error);
        std::vector<config::Section> sections;
        // Without a board, the sections from NetworkBoardConfig onwards in enum order are left
        // out; comparing them would set the file against values that were not read. The test
        // depends on the order of the Section enum.
        for (const config::Section s : transfer::UnitSections())
            if (board || s < config::Section::NetworkBoardConfig)
                sections.push_back(s);
        const auto differences = transfer::Compare(image, unit, sections);
        result["differences"] = transfer::ToJson(differences);
        o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
        return differences.empty() ? 0 : kDiffers;
    }

    if (command == QLatin1String("retrieve")) {
        transfer::RetrieveOptions options;
        options.confirmed = true;
        const transfer::RetrieveResult r = transfer::RetrieveConfiguration(device, image, *password, options);
        // Saving comes before the outcome is examined, so sections changed by a run that later
        // failed are still written. The report likewise goes to stdout on failure, with the reason
        // on stderr.
        const bool saved = SaveSite(*siteLink);
        siteLink->close();
        result["sections"] = Steps(r.steps, "read");
        result["saved"] = saved;
        o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
        if (r.outcome != transfer::RetrieveResult::Outcome::Succeeded)
            return o.fail(r.message.isEmpty() ? QStringLiteral("the configuration was not retrieved") : r.message);
        return saved ? 0 : o.fail(QStringLiteral("the configuration was read but the site's file was not saved"));
    }

    // Each branch fills the same result type, so saving, reporting and exit status are shared
    // below. The save callbacks capture siteLink by reference, which is valid because it outlives
    // these calls.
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
        options.verify = !parsed->has(QStringLiteral("--no-verify"));
        options.backupFolder = siteLink->workspace().configDir() + QStringLiteral("archive");
        options.siteName = site;
        options.save = [&] { SaveSite(*siteLink); };
        r = transfer::ProgramConfiguration(device, image, *password, options);
    }
    SaveSite(*siteLink);
    siteLink->close();
    result["steps"] = Steps(r.steps, "sent");
    // JSON null marks a run that made no backup, which keeps the key present for whoever parses
    // the report.
    result["backup"] = r.backupPath.isEmpty() ? QJsonValue() : QJsonValue(r.backupPath);
    QJsonObject verify;
    verify["ran"] = r.verified;
    verify["differences"] = transfer::ToJson(r.differences);
    result["verify"] = verify;
    result["restored"] = r.restored;
    o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
    if (r.outcome != transfer::ProgramResult::Outcome::Succeeded)
        return o.fail(r.message.isEmpty() ? QStringLiteral("the unit was not programmed") : r.message);
    // Tested after the outcome, so status 4 means the programming itself succeeded but the
    // read-back differed; a failed run returns 1 even if differences were recorded.
    if (!r.differences.empty())
        return kVerifyDiffers;
    return 0;
}

}  // namespace tempesta::cli
