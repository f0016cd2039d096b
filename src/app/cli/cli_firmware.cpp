#include "app/cli/cli_firmware.h"

#include "app/cli/cli_site_link.h"
#include "firmware/boot_loader.h"
#include "firmware/package.h"
#include "firmware/single_file.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    "  program-file --site NAME FILE --type boot|app|dsp|fips --yes\n"
    "               [--generation 0|1|2] [--password-file FILE]\n"
    "                     program one firmware file into the site's unit as the\n"
    "                     advanced panel does: a binary image over TCP or serial,\n"
    "                     an S-record file (.mot) over serial only (--generation:\n"
    "                     its boot loader's generation, default 2). The file is\n"
    "                     checked whole before the unit is touched; the unit then\n"
    "                     waits in its boot loader until \"firmware reboot\"\n"
    "  reboot --site NAME --yes\n"
    "                     Reboot Hardware: restart a unit waiting in its boot loader\n";

namespace {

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
    if (words.size() != 1)
        return o.usage(QStringLiteral("firmware inspect takes one PACKAGE"));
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
    if (words.size() != 3)
        return o.usage(QStringLiteral("firmware extract takes PACKAGE, TAG and DIR"));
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
    if (a.words.size() != 1)
        return o.usage(QStringLiteral("firmware program-file takes one FILE"));
    const QString typeName = a.value(QStringLiteral("--type"));
    const auto type = firmware::FirmwareTypeNamed(typeName);
    if (!type || *type == firmware::FirmwareType::NetworkBoard)
        return o.usage(QStringLiteral("--type takes boot, app, dsp or fips"));
    const QString generationText = a.value(QStringLiteral("--generation"), QStringLiteral("2"));
    bool isNumber = false;
    const int generation = generationText.toInt(&isNumber);
    if (!isNumber || generation < firmware::srec::kGenerationEarly || generation > firmware::srec::kGenerationTagged)
        return o.usage(QStringLiteral("--generation takes 0, 1 or 2, not \"%1\"").arg(generationText));
    const QString site = a.value(QStringLiteral("--site"));
    if (site.isEmpty())
        return o.usage(QStringLiteral("firmware program-file needs --site NAME"));
    if (!a.has(QStringLiteral("--yes"))) {
        o.err += "This puts the Encoder/Decoder into its boot loader and rewrites its firmware: it stays off air "
                 "until restarted.\n";
        return o.usage(QStringLiteral("firmware program-file needs --yes"));
    }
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
        json["next"] = r.ok ? QStringLiteral("the unit waits in its boot loader: run \"tempesta-cli firmware reboot --site "
                                             "%1 --yes\" to start the new firmware").arg(site)
                            : QString::fromLatin1(firmware::kLeftInBootLoaderText);
    print(o, json);
    if (!r.ok)
        return o.fail(r.message.isEmpty() ? QStringLiteral("the firmware was not programmed")
                                          : r.message.section(QLatin1Char('\n'), 0, 0));
    return 0;
}

int rebootCommand(CliOutput& o, const QString& workspaceRoot, const CommandArgs& a)
{
    if (!a.words.isEmpty())
        return o.usage(QStringLiteral("firmware reboot takes no further words"));
    const QString site = a.value(QStringLiteral("--site"));
    if (site.isEmpty())
        return o.usage(QStringLiteral("firmware reboot needs --site NAME"));
    if (!a.has(QStringLiteral("--yes"))) {
        o.err += "This restarts the Encoder/Decoder: alerts on air stop.\n";
        return o.usage(QStringLiteral("firmware reboot needs --yes"));
    }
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

}  // namespace

int firmwareCommand(const QString& workspaceRoot, const QStringList& args)
{
    return PrintCollected([&](QByteArray& out, QByteArray& err) { return firmwareCommand(workspaceRoot, args, out, err); });
}

int firmwareCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kFirmwareHelp};
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        o.out += kFirmwareHelp;
        return 0;
    }
    int rc = 0;
    const auto parsed = ParseCommandArgs(args,
                                         {QStringLiteral("--site"), QStringLiteral("--type"),
                                          QStringLiteral("--generation"), QStringLiteral("--password-file")},
                                         {QStringLiteral("--yes")}, o, rc);
    if (!parsed)
        return rc;
    if (parsed->words.isEmpty())
        return o.usage(QStringLiteral("no firmware subcommand given"));
    const QString sub = parsed->words[0];
    const QStringList rest = parsed->words.mid(1);
    if (sub == QLatin1String("inspect"))
        return inspectCommand(o, rest);
    if (sub == QLatin1String("extract"))
        return extractCommand(o, rest);
    CommandArgs withRest = *parsed;
    withRest.words = rest;
    if (sub == QLatin1String("program-file"))
        return programFileCommand(o, workspaceRoot, withRest);
    if (sub == QLatin1String("reboot"))
        return rebootCommand(o, workspaceRoot, withRest);
    return o.usage(QStringLiteral("unknown firmware subcommand \"%1\"").arg(sub));
}

}  // namespace tempesta::cli
