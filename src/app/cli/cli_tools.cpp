#include "app/cli/cli_tools.h"

#include "app/cli/cli_site_link.h"
#include "common/text.h"
#include "config/main_config.h"
#include "config/sections.h"
#include "link/device_link.h"
#include "tools/location_sources.h"
#include "tools/memory_dump.h"
#include "tools/rom_builder.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <optional>

namespace tempesta::cli {

const char kToolsHelp[] =
    "Usage: tempesta-cli tools SUBCOMMAND\n"
    "\n"
    "  dump --site NAME --interface app|board|boot-tcp|boot-serial\n"
    "       --address A --length N OUT.bin [--password-file FILE]\n"
    "                     read N bytes from address A (both hexadecimal) of the\n"
    "                     site's unit into OUT.bin: app the main board's\n"
    "                     application, board the network board's application,\n"
    "                     boot-tcp the boot loader over Ethernet (the unit must\n"
    "                     be in it already), boot-serial the boot loader over the\n"
    "                     serial cable (the unit is restarted into it and stays\n"
    "                     there). Through app, boot-tcp and boot-serial the\n"
    "                     range must end at or below FFFFFF. The dump commands\n"
    "                     need no log-on; a password file is read only so the\n"
    "                     site's link opens as for the other unit commands.\n"
    "  rom [--boot F] [--dsp-code F --dsp-data F] [--app F]\n"
    "      [--const F | --rom-const F] OUT.s19\n"
    "                     join the parts' S-record files into one ROM file, each\n"
    "                     record checked against its part's address range:\n"
    "                     --boot the boot loader, --dsp-code/--dsp-data the DSP\n"
    "                     code and data (converted to S2), --app the\n"
    "                     microcontroller application, --const the FLASH\n"
    "                     defaults and tables, --rom-const the ROM defaults and\n"
    "                     tables (these two exclude each other)\n"
    "  fips-source OUT.asm   the location table as assembler source\n"
    "  states-source OUT.asm the state table as assembler source\n";

namespace {

std::optional<tools::DumpInterface> interfaceNamed(const QString& name)
{
    if (name == QLatin1String("app"))
        return tools::DumpInterface::Application;
    if (name == QLatin1String("board"))
        return tools::DumpInterface::NetworkBoard;
    if (name == QLatin1String("boot-tcp"))
        return tools::DumpInterface::BootLoaderTcp;
    if (name == QLatin1String("boot-serial"))
        return tools::DumpInterface::BootLoaderSerial;
    return std::nullopt;
}

// A hexadecimal option: digits only (an optional 0x), at most 8 of them.
std::optional<uint32_t> hexValue(QString text)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const uint32_t v = text.toUInt(&ok, 16);
    if (!ok || text.isEmpty() || text.size() > 8)
        return std::nullopt;
    return v;
}

bool IsHex(const QString& text) { return hexValue(text).has_value(); }
bool IsLength(const QString& text) { return hexValue(text).value_or(0) != 0; }

constexpr char kRangeText[] = "--address and --length take hexadecimal numbers (a length above 0)";

const CommandSpec kToolsSpec = {
    "tools",
    "no tools subcommand given",
    "unknown tools subcommand \"%1\"",
    {
        {"dump", 1, "%1 takes one OUT.bin"},
        {"rom", 1, "%1 takes one OUT.s19"},
        {"fips-source", 1, "%1 takes one OUT.asm"},
        {"states-source", 1, "%1 takes one OUT.asm"},
    },
    {
        // Every subcommand reads every option; those that do not use one ignore it.
        {.name = "--site",
         .arg = Arg::Value,
         .metavar = "NAME",
         .takenBy = "dump",
         .ignoredBy = "*",
         .requiredBy = "*"},
        {.name = "--interface",
         .arg = Arg::Value,
         .takenBy = "dump",
         .ignoredBy = "*",
         .requiredBy = "*",
         .oneOf = "app|board|boot-tcp|boot-serial",
         .missing = "--interface takes app, board, boot-tcp or boot-serial",
         .badValue = "--interface takes app, board, boot-tcp or boot-serial"},
        {.name = "--address",
         .arg = Arg::Value,
         .takenBy = "dump",
         .ignoredBy = "*",
         .requiredBy = "*",
         .accepts = IsHex,
         .missing = kRangeText,
         .badValue = kRangeText},
        {.name = "--length",
         .arg = Arg::Value,
         .takenBy = "dump",
         .ignoredBy = "*",
         .requiredBy = "*",
         .accepts = IsLength,
         .missing = kRangeText,
         .badValue = kRangeText},
        {.name = "--password-file", .arg = Arg::Value, .takenBy = "dump", .ignoredBy = "*"},
        {.name = "--boot", .arg = Arg::Value, .takenBy = "rom", .ignoredBy = "*"},
        {.name = "--dsp-code", .arg = Arg::Value, .takenBy = "rom", .ignoredBy = "*"},
        {.name = "--dsp-data", .arg = Arg::Value, .takenBy = "rom", .ignoredBy = "*"},
        {.name = "--app", .arg = Arg::Value, .takenBy = "rom", .ignoredBy = "*"},
        {.name = "--const",
         .arg = Arg::Value,
         .takenBy = "rom",
         .ignoredBy = "*",
         .excludes = "--rom-const",
         .misplaced = "--const and --rom-const exclude each other"},
        {.name = "--rom-const", .arg = Arg::Value, .takenBy = "rom", .ignoredBy = "*"},
    },
};

int dumpCommand(const QString& root, CliOutput& o, const CommandArgs& a)
{
    const QString site = a.value(QStringLiteral("--site"));
    const auto iface = interfaceNamed(a.value(QStringLiteral("--interface")));
    const auto address = hexValue(a.value(QStringLiteral("--address")));
    const auto length = hexValue(a.value(QStringLiteral("--length")));
    if (const QString why = tools::DumpRangeProblem(*iface, *address, *length); !why.isEmpty())
        return o.usage(why);

    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(root, site, &error);
    if (!siteLink)
        return o.fail(error);
    if (a.values.count(QStringLiteral("--password-file")) &&
        !siteLink->password(a.value(QStringLiteral("--password-file")), &error))
        return o.fail(error);
    link::DeviceLink& device = siteLink->device();

    tools::DumpRequest request;
    request.interface = *iface;
    request.address = *address;
    request.length = *length;
    request.path = QFileInfo(a.words[0]).absoluteFilePath();
    // The boot loader over Ethernet answers where the site's unit does.
    const auto mainInfo = std::as_const(siteLink->image()).record(config::Section::MainInfo);
    request.bootTcpAddress = QString::fromStdString(text::ipv4ToText(config::main_info::ipAddress(mainInfo)));
    request.bootTcpPort = config::main_info::tcpPort(mainInfo);
    const tools::DumpResult result = tools::DumpMemory(device, request);
    siteLink->close();

    QJsonObject json;
    json["site"] = site;
    json["interface"] = a.value(QStringLiteral("--interface"));
    json["address"] = QStringLiteral("0x") + QString::number(*address, 16).toUpper();
    json["length"] = double(*length);
    json["saved"] = double(result.bytesSaved);
    json["file"] = request.path;
    json["complete"] = result.complete;
    json["unitInBootLoader"] = result.unitInBootLoader;
    if (!result.message.isEmpty())
        json["message"] = result.message;
    o.out += QJsonDocument(json).toJson(QJsonDocument::Indented);
    if (!result.complete)
        return o.fail(result.message.isEmpty() ? QStringLiteral("the dump did not complete")
                                               : result.message.section(QLatin1Char('\n'), 0, 0));
    return 0;
}

int romCommand(CliOutput& o, const CommandArgs& a)
{
    const bool code = a.values.count(QStringLiteral("--dsp-code")), data = a.values.count(QStringLiteral("--dsp-data"));
    if (code != data)
        return o.usage(QStringLiteral("--dsp-code and --dsp-data go together"));

    std::array<bool, tools::kRomParts> checked{};
    checked[tools::kBootLoader] = a.values.count(QStringLiteral("--boot"));
    checked[tools::kDspFile] = code;
    checked[tools::kH8File] = a.values.count(QStringLiteral("--app"));
    checked[tools::kFlashDefaults] = a.values.count(QStringLiteral("--const"));
    checked[tools::kRomDefaults] = a.values.count(QStringLiteral("--rom-const"));
    if (std::none_of(checked.begin(), checked.end(), [](bool b) { return b; }))
        return o.usage(QStringLiteral("tools rom needs at least one part"));

    // The files in the order the parts ask for them.
    QStringList files;
    if (checked[tools::kBootLoader])
        files << a.value(QStringLiteral("--boot"));
    if (code)
        files << a.value(QStringLiteral("--dsp-code")) << a.value(QStringLiteral("--dsp-data"));
    if (checked[tools::kH8File])
        files << a.value(QStringLiteral("--app"));
    if (checked[tools::kFlashDefaults])
        files << a.value(QStringLiteral("--const"));
    if (checked[tools::kRomDefaults])
        files << a.value(QStringLiteral("--rom-const"));
    qsizetype next = 0;
    const auto askFile = [&](const QString&) -> std::optional<QString> {
        return next < files.size() ? QFileInfo(files[next++]).absoluteFilePath() : QString();
    };
    const QString out = QFileInfo(a.words[0]).absoluteFilePath();
    const tools::RomResult result = tools::CompileRom(checked, out, askFile);

    QJsonObject json;
    json["file"] = out;
    json["written"] = result.outcome == tools::RomResult::Outcome::Written;
    json["records"] = result.recordsWritten;
    QJsonArray parts;
    for (int p = 0; p < tools::kRomParts; ++p)
        if (checked[size_t(p)])
            parts.append(QString::fromLatin1(tools::kRomPartItems[size_t(p)]));
    json["parts"] = parts;
    json["ranges"] = QJsonArray::fromStringList(result.terminalLines);
    if (result.outcome != tools::RomResult::Outcome::Written) {
        json["error"] = result.message;
        json["errorTitle"] = result.title;
        o.out += QJsonDocument(json).toJson(QJsonDocument::Indented);
        return o.fail(result.message.isEmpty() ? QStringLiteral("the ROM file was not written") : result.message);
    }
    o.out += QJsonDocument(json).toJson(QJsonDocument::Indented);
    return 0;
}

int sourceCommand(CliOutput& o, const CommandArgs& a, bool states)
{
    const QStringList lines = states ? tools::StatesSourceLines() : tools::FipsSourceLines();
    const QString out = QFileInfo(a.words[0]).absoluteFilePath();
    QString error;
    if (!tools::WriteSourceFile(out, lines, &error))
        return o.fail(QStringLiteral("%1: %2").arg(out, error));
    QJsonObject json;
    json["file"] = out;
    json["lines"] = int(lines.size());
    o.out += QJsonDocument(json).toJson(QJsonDocument::Indented);
    return 0;
}

}  // namespace

int toolsCommand(const QString& workspaceRoot, const QStringList& args)
{
    return PrintCollected(
        [&](QByteArray& out, QByteArray& err) { return toolsCommand(workspaceRoot, args, out, err); });
}

int toolsCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kToolsHelp};
    int rc = 0;
    const auto parsed = ParseCommandArgs(kToolsSpec, args, o, rc);
    if (!parsed)
        return rc;
    const QString& sub = parsed->subcommand;
    if (sub == QLatin1String("dump"))
        return dumpCommand(workspaceRoot, o, *parsed);
    if (sub == QLatin1String("rom"))
        return romCommand(o, *parsed);
    return sourceCommand(o, *parsed, sub == QLatin1String("states-source"));
}

}  // namespace tempesta::cli
