#include "app/cli/cli_firmware.h"

#include "app/cli/cli_site_link.h"
#include "common/text.h"
#include "firmware/boot_loader.h"
#include "firmware/package.h"
#include "firmware/single_file.h"
#include "firmware/upgrade.h"
#include "link/ftp_client.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tempesta::cli {

const char kFirmwareHelp[] =
    "Usage: tempesta-cli firmware SUBCOMMAND\n"
    "\n"
    "  inspect PACKAGE    validate a firmware package and print its files and\n"
    "                     texts as JSON (exit 1 when it is not valid; the first\n"
    "                     rule it breaks is printed on stderr)\n"
    "  extract PACKAGE TAG DIR\n"
    "                     write the file tagged TAG (four characters, case\n"
    "                     matters) into DIR and check it by reading it back\n"
    "  program-file --site NAME FILE --type boot|app|dsp|fips|board --yes\n"
    "               [--generation 0|1|2] [--password-file FILE]\n"
    "                     program one firmware file into the site's unit as the\n"
    "                     advanced panel does: a binary image over TCP or serial,\n"
    "                     an S-record file (.mot) over serial only (--generation:\n"
    "                     its boot loader's generation, default 2). The file is\n"
    "                     checked whole before the unit is touched; the unit then\n"
    "                     waits in its boot loader until \"firmware reboot\"\n"
    "  reboot --site NAME --yes\n"
    "                     Reboot Hardware: restart a unit waiting in its boot loader\n"
    "  plan --site NAME [--package FILE]\n"
    "                     what the guided upgrade would program into the site's\n"
    "                     unit and why: the unit's and the package's versions and\n"
    "                     the link decision (the unit is only asked, not changed)\n"
    "  upgrade --site NAME [--package FILE] [--only boot,app,dsp,fips,board] --yes\n"
    "          [--wait-second-ms N]\n"
    "                     the guided upgrade: the memo's lines go to stderr as JSON\n"
    "                     lines as they come, the report to stdout. --only programs\n"
    "                     exactly those components (as the Advanced panel does);\n"
    "                     --wait-second-ms shortens the install and restart waits\n"
    "                     (for the simulated unit)\n"
    "The package is FILE, else the first of tempesta_upgrade_once.dat,\n"
    "tempesta_upgrade.dat and tempesta_upgrade_app.dat in the workspace, else the\n"
    "one appended to the program.\n";

namespace {

constexpr char kTypeText[] = "--type takes boot, app, dsp, fips or board";

bool IsFirmwareType(const QString& name) { return firmware::FirmwareTypeNamed(name).has_value(); }

const CommandSpec kFirmwareSpec = {
    "firmware",
    "no firmware subcommand given",
    "unknown firmware subcommand \"%1\"",
    {
        {"inspect", 1, "%1 takes one PACKAGE"},
        {"extract", 3, "%1 takes PACKAGE, TAG and DIR"},
        {"program-file", 1, "%1 takes one FILE"},
        {"reboot"},
        {"plan"},
        {"upgrade"},
    },
    {
        // Every subcommand reads every option; those that do not use one ignore it.
        {.name = "--type",
         .arg = Arg::Value,
         .takenBy = "program-file",
         .ignoredBy = "*",
         .requiredBy = "*",
         .accepts = IsFirmwareType,
         .missing = kTypeText,
         .badValue = kTypeText},
        {.name = "--generation",
         .arg = Arg::Value,
         .takenBy = "program-file",
         .ignoredBy = "*",
         .min = firmware::srec::kGenerationEarly,
         .max = firmware::srec::kGenerationTagged,
         .fallback = "2",
         .badValue = "--generation takes 0, 1 or 2, not \"%1\""},
        {.name = "--site",
         .arg = Arg::Value,
         .metavar = "NAME",
         .takenBy = "program-file reboot plan upgrade",
         .ignoredBy = "*",
         .requiredBy = "*"},
        // The help names it for program-file, but no subcommand reads it.
        {.name = "--password-file", .arg = Arg::Value, .takenBy = nullptr, .ignoredBy = "*"},
        {.name = "--package", .arg = Arg::Value, .takenBy = "plan upgrade", .ignoredBy = "*"},
        {.name = "--only", .arg = Arg::Value, .takenBy = "upgrade", .ignoredBy = "*"},
        {.name = "--wait-second-ms", .arg = Arg::Value, .takenBy = "upgrade", .ignoredBy = "*", .min = 0, .max = 1000},
        {.name = "--yes", .takenBy = "program-file reboot upgrade", .ignoredBy = "*", .confirms = true},
    },
};

void print(CliOutput& o, const QJsonObject& json) { o.out += QJsonDocument(json).toJson(QJsonDocument::Indented); }

QJsonObject entryJson(const firmware::FileEntry& e)
{
    QJsonObject o;
    o["tag"] = e.tagText();
    o["name"] = e.nameText();
    o["safeName"] = e.safeName();
    o["version"] = e.versionText();
    o["versionValue"] = qint64(e.versionValue());
    o["unitType"] = int(e.unitType);
    o["flags"] = int(e.flags);
    o["extraLength"] = int(e.extraLength);
    o["dataSize"] = qint64(e.dataSize);
    o["dataOffset"] = qint64(e.dataOffset);
    o["dataChecksum"] = qint64(e.dataChecksum);
    return o;
}

int inspectCommand(CliOutput& o, const QStringList& words)
{
    const firmware::Package p = firmware::ReadPackage(words[0]);
    QJsonObject json;
    json["valid"] = p.valid();
    if (!p.valid())
        json["failedRule"] = p.failedRule;
    QJsonArray entries;
    for (const firmware::FileEntry& e : p.files)
        entries.append(entryJson(e));
    json["entries"] = entries;
    QJsonArray messages;
    for (const firmware::Message& m : p.messages)
        messages.append(QJsonObject{{"kind", qint64(m.kind)}, {"text", QString::fromLatin1(m.text)}});
    json["messages"] = messages;
    print(o, json);
    if (!p.valid())
        return o.fail(QStringLiteral("%1: invalid firmware package: %2").arg(words[0], p.failedRule));
    return 0;
}

int extractCommand(CliOutput& o, const QStringList& words)
{
    const QString path = words[0];
    const firmware::Package p = firmware::ReadPackage(path);
    if (!p.valid())
        return o.fail(QStringLiteral("%1: invalid firmware package: %2").arg(path, p.failedRule));
    const firmware::FileEntry* e = p.file(words[1].toLatin1());
    if (!e)
        return o.fail(QStringLiteral("%1 has no file tagged \"%2\"").arg(path, words[1]));
    if (!e->safeName())
        return o.fail(QStringLiteral("the file tagged \"%1\" has an unsafe name \"%2\"").arg(words[1], e->nameText()));
    const QString folder = QFileInfo(words[2]).absoluteFilePath();
    QString failure;
    const uint32_t written = firmware::ExtractEntry(path, *e, folder, &failure);
    if (written == 0)
        return o.fail(QStringLiteral("cannot extract \"%1\": %2").arg(words[1], failure));
    const QString target = firmware::ExtractedPath(*e, folder);
    QJsonObject json;
    json["tag"] = e->tagText();
    json["name"] = e->nameText();
    json["path"] = target;
    json["dataSize"] = qint64(written);
    json["bytesWritten"] = QFileInfo(target).size();
    print(o, json);
    return 0;
}

int programFileCommand(CliOutput& o, const QString& workspaceRoot, const CommandArgs& a)
{
    const auto type = firmware::FirmwareTypeNamed(a.value(QStringLiteral("--type")));
    const int generation = int(a.number(QStringLiteral("--generation")));
    const QString site = a.value(QStringLiteral("--site"));
    if (const auto refused = a.unconfirmed(o,
                                           "This puts the Encoder/Decoder into its boot loader and rewrites its "
                                           "firmware: it stays off air until restarted.\n"))
        return *refused;
    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    CliHost& host = siteLink->host();
    firmware::ProgramFileRequest rq;
    rq.type = *type;
    rq.useOwnFile = true;
    rq.ownFile = QFileInfo(a.words[0]).absoluteFilePath();
    rq.tempFolder = siteLink->workspace().root + QLatin1String(firmware::single_file::kTempFolderName) + '/';
    rq.generation = generation;
    link::FtpClient ftp;
    rq.ftp = &ftp;
    rq.account = siteLink->workspace().boardFtp();
    const firmware::ProgramFileResult r = firmware::ProgramFirmwareFile(siteLink->device(), siteLink->image(), rq);
    siteLink->close();

    QJsonObject json;
    json["site"] = site;
    json["type"] = QString::fromLatin1(firmware::TypeInfo(*type).text);
    json["file"] = rq.ownFile;
    json["ok"] = r.ok;
    json["aborted"] = r.aborted;
    json["inBootLoader"] = r.inBootLoader;
    json["bytes"] = qint64(r.bytes);
    json["messages"] = host.messages();
    if (r.inBootLoader)
        json["next"] = r.ok ? QStringLiteral(
                                  "the unit waits in its boot loader: run \"tempesta-cli firmware reboot --site "
                                  "%1 --yes\" to start the new firmware")
                                  .arg(site)
                            : QString::fromLatin1(firmware::kLeftInBootLoaderText);
    print(o, json);
    if (!r.ok)
        return o.fail(r.message.isEmpty() ? QStringLiteral("the firmware was not programmed")
                                          : r.message.section(QLatin1Char('\n'), 0, 0));
    return 0;
}

int rebootCommand(CliOutput& o, const QString& workspaceRoot, const CommandArgs& a)
{
    const QString site = a.value(QStringLiteral("--site"));
    if (const auto refused = a.unconfirmed(o, "This restarts the Encoder/Decoder: alerts on air stop.\n"))
        return *refused;
    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    const bool answered = firmware::RebootHardware(siteLink->device());
    siteLink->close();
    print(o, QJsonObject{{"site", site}, {"answered", answered}});
    if (!answered)
        return o.fail(QStringLiteral("the unit answered neither reset"));
    return 0;
}

QJsonObject versionsJson(const firmware::UnitVersions& v)
{
    QJsonObject o;
    for (const firmware::Component c : firmware::kListOrder) {
        const uint32_t value = v.of(c);
        o[QString::fromLatin1(firmware::InfoOf(c).cliName)] = QJsonObject{
            {"value", qint64(value)}, {"text", firmware::VersionText(uint8_t(value >> 16), uint8_t(value & 0xFFFF))}};
    }
    return o;
}

firmware::PackageLocation packageFor(const SiteLink& siteLink, const QString& given)
{
    if (!given.isEmpty()) {
        firmware::PackageLocation l;
        l.path = QFileInfo(given).absoluteFilePath();
        if (!QFileInfo::exists(l.path))
            l.path.clear();
        l.applicationAlways = QFileInfo(given).fileName() == QLatin1String(firmware::package::kApplicationFileName);
        return l;
    }
    const app::Workspace& ws = siteLink.workspace();
    return firmware::LocatePackage(ws.root,
                                   ws.programFile.isEmpty() ? QCoreApplication::applicationFilePath() : ws.programFile);
}

// Start and the connection check, as the upgrade panel's first two screens.
struct Planned {
    firmware::UpgradeStart start;
    firmware::ConnectionCheck check;
};
std::optional<Planned> planUpgrade(CliOutput& o, SiteLink& siteLink, link::FtpClient& ftp, const QString& package,
                                   int& rc)
{
    Planned p;
    link::DeviceLink& device = siteLink.device();
    p.start = firmware::StartUpgrade(device, siteLink.image(), packageFor(siteLink, package), false);
    if (!p.start.ok) {
        rc = o.fail(p.start.message.simplified());
        return std::nullopt;
    }
    p.check = firmware::CheckConnectionsAndSelect(device, siteLink.image(), ftp, siteLink.workspace().boardFtp(),
                                                  p.start, device.settings().ipText, device.settings().tcpPort);
    if (!p.check.ok) {
        device.click_disconnect();
        rc = o.fail(p.check.message.simplified());
        return std::nullopt;
    }
    return p;
}

QJsonObject planJson(const Planned& p)
{
    const firmware::UpgradePlan& plan = p.start.plan;
    const firmware::UnitVersions& unit = p.start.unit;
    QJsonObject json;
    json["unit"] = versionsJson(unit);
    json["package"] = p.start.location.path;
    json["applicationAlways"] = plan.applicationAlways;
    QString why;
    if (!plan.useSerial)
        why = QStringLiteral("boot loader 3.00 or later and network board 2.00 or later: Ethernet for everything");
    else
        why = plan.ethernetAllowed ? QStringLiteral("the mainboard needs a serial port; Ethernet for the network board")
                                   : QStringLiteral("the mainboard needs a serial port; no Ethernet");
    json["link"] = QJsonObject{{"useSerial", plan.useSerial}, {"ethernetAllowed", plan.ethernetAllowed}, {"why", why}};
    QJsonArray entries;
    for (size_t i = 0; i < p.start.package.files.size(); ++i) {
        const firmware::FileEntry& e = p.start.package.files[i];
        entries.append(QJsonObject{{"index", int(i)},
                                   {"tag", e.tagText()},
                                   {"version", e.versionText()},
                                   {"looked", int(i) < firmware::upgrade::kEntriesLooked}});
    }
    json["entries"] = entries;
    QJsonArray components;
    for (const firmware::Component c : firmware::kListOrder) {
        const int index = plan.indexOf(c);
        QJsonObject o{{"component", QString::fromLatin1(firmware::InfoOf(c).cliName)},
                      {"selected", plan.isSelected(c)},
                      {"index", index},
                      {"unitVersion", versionsJson(unit)[QString::fromLatin1(firmware::InfoOf(c).cliName)]}};
        QString reason;
        if (index < 0)
            reason = c == firmware::Component::NetworkBoard && !plan.ethernetAllowed
                         ? QStringLiteral("the network board needs Ethernet")
                         : QStringLiteral("not among the package's first five entries");
        else if (plan.isSelected(c) && c == firmware::Component::Application && plan.applicationAlways)
            reason = QStringLiteral("application-always package");
        else
            reason = plan.isSelected(c) ? QStringLiteral("newer than the unit's")
                                        : QStringLiteral("not newer than the unit's");
        if (index >= 0)
            o["packageVersion"] = p.start.package.files[size_t(index)].versionText();
        o["reason"] = reason;
        components.append(o);
    }
    json["components"] = components;
    json["selected"] = plan.selected;
    json["memo"] = p.check.memo;
    return json;
}

int planCommand(CliOutput& o, const QString& workspaceRoot, const CommandArgs& a)
{
    const QString site = a.value(QStringLiteral("--site"));
    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    link::FtpClient ftp;
    int rc = 0;
    const auto planned = planUpgrade(o, *siteLink, ftp, a.value(QStringLiteral("--package")), rc);
    siteLink->device().click_disconnect();
    siteLink->close();
    if (!planned)
        return rc;
    QJsonObject json = planJson(*planned);
    json["site"] = site;
    print(o, json);
    return 0;
}

int upgradeCommand(CliOutput& o, const QString& workspaceRoot, const CommandArgs& a)
{
    const QString site = a.value(QStringLiteral("--site"));
    std::optional<std::array<bool, firmware::kComponents>> only;
    if (const QString list = a.value(QStringLiteral("--only")); !list.isEmpty()) {
        only.emplace();
        only->fill(false);
        for (const QString& name : list.split(QLatin1Char(','))) {
            bool known = false;
            for (int k = 0; k < firmware::kComponents; ++k)
                if (name.trimmed() == QLatin1String(firmware::InfoOf(firmware::Component(k)).cliName)) {
                    (*only)[size_t(k)] = true;
                    known = true;
                }
            if (!known)
                return o.usage(QStringLiteral("--only takes boot, app, dsp, fips and board, not \"%1\"").arg(name));
        }
    }
    firmware::UpgradePacing pacing;
    if (!a.value(QStringLiteral("--wait-second-ms")).isEmpty())
        pacing.secondMs = int(a.number(QStringLiteral("--wait-second-ms")));
    if (const auto refused = a.unconfirmed(o,
                                           "This rewrites the Encoder/Decoder's firmware: it is off air while it "
                                           "restarts, and an interrupted upgrade can leave it waiting in its boot "
                                           "loader.\n"))
        return *refused;
    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    link::FtpClient ftp;
    int rc = 0;
    auto planned = planUpgrade(o, *siteLink, ftp, a.value(QStringLiteral("--package")), rc);
    if (!planned) {
        siteLink->close();
        return rc;
    }
    firmware::UpgradePlan& plan = planned->start.plan;
    if (only)
        firmware::AcceptAdvanced(plan, planned->start.package, *only);

    link::DeviceLink& device = siteLink->device();
    firmware::UpgradeRequest rq;
    rq.plan = plan;
    rq.package = planned->start.package;
    rq.location = planned->start.location;
    rq.address = text::ipv4FromText(device.settings().ipText.toStdString());
    rq.port = device.settings().tcpPort;
    rq.tempFolder = siteLink->workspace().extractDir();
    rq.account = siteLink->workspace().boardFtp();
    rq.pacing = pacing;
    firmware::UpgradeSinks sinks;
    // Progress as it happens: one JSON line per memo line, oldest first.
    sinks.insertLine = [](const QString& line) {
        const QByteArray json = QJsonDocument(QJsonObject{{"memo", line}}).toJson(QJsonDocument::Compact);
        std::fprintf(stderr, "%s\n", json.constData());
        std::fflush(stderr);
    };
    const firmware::UpgradeReport r = firmware::RunUpgrade(device, siteLink->image(), ftp, rq, sinks);
    siteLink->close();

    auto names = [](const std::vector<firmware::Component>& list) {
        QJsonArray out;
        for (const firmware::Component c : list)
            out.append(QString::fromLatin1(firmware::InfoOf(c).cliName));
        return out;
    };
    QJsonObject json;
    json["site"] = site;
    json["ok"] = r.errors == 0;
    json["filesDone"] = r.filesDone;
    json["errors"] = r.errors;
    json["programmed"] = names(r.programmed);
    json["notProgrammed"] = names(r.notProgrammed);
    json["skipped"] = names(r.skipped);
    json["refusedBeforeStart"] = r.refusedBeforeStart;
    json["mayBeInBootLoader"] = r.mayBeInBootLoader;
    if (!r.nextStep.isEmpty())
        json["next"] = r.nextStep;
    json["before"] = versionsJson(planned->start.unit);
    json["after"] = versionsJson(r.after);
    json["memo"] = QJsonArray::fromStringList(r.lines);
    print(o, json);
    if (r.errors > 0)
        return o.fail(QStringLiteral("the upgrade stopped with %1 error(s); see the memo").arg(r.errors));
    return 0;
}

}  // namespace

int firmwareCommand(const QString& workspaceRoot, const QStringList& args)
{
    return PrintCollected(
        [&](QByteArray& out, QByteArray& err) { return firmwareCommand(workspaceRoot, args, out, err); });
}

int firmwareCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kFirmwareHelp};
    int rc = 0;
    const auto parsed = ParseCommandArgs(kFirmwareSpec, args, o, rc);
    if (!parsed)
        return rc;
    const QString& sub = parsed->subcommand;
    if (sub == QLatin1String("inspect"))
        return inspectCommand(o, parsed->words);
    if (sub == QLatin1String("extract"))
        return extractCommand(o, parsed->words);
    if (sub == QLatin1String("program-file"))
        return programFileCommand(o, workspaceRoot, *parsed);
    if (sub == QLatin1String("reboot"))
        return rebootCommand(o, workspaceRoot, *parsed);
    if (sub == QLatin1String("plan"))
        return planCommand(o, workspaceRoot, *parsed);
    return upgradeCommand(o, workspaceRoot, *parsed);
}

}  // namespace tempesta::cli
