#include "app/cli/cli_firmware.h"

#include "app/cli/cli_site_link.h"
#include "firmware/package.h"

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
    "                     matters) into DIR and check it by reading it back\n";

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

}  // namespace

int firmwareCommand(const QString& workspaceRoot, const QStringList& args)
{
    return PrintCollected([&](QByteArray& out, QByteArray& err) { return firmwareCommand(workspaceRoot, args, out, err); });
}

int firmwareCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    Q_UNUSED(workspaceRoot);
    CliOutput o{outBytes, errBytes, kFirmwareHelp};
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        o.out += kFirmwareHelp;
        return 0;
    }
    int rc = 0;
    const auto parsed = ParseCommandArgs(args, {}, {}, o, rc);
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
    return o.usage(QStringLiteral("unknown firmware subcommand \"%1\"").arg(sub));
}

}  // namespace tempesta::cli
