#include "app/cli/cli_srec.h"

#include "app/cli/cli_site_link.h"
#include "firmware/srec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace tempesta::cli {

const char kSrecHelp[] =
    "Usage: tempesta-cli srec SUBCOMMAND\n"
    "\n"
    "  check FILE [--generation 0|1|2] [--dsp] [--sram]\n"
    "                     check an S-record file as the Debug FLASH tool does and\n"
    "                     print what it found as JSON: the records by type, the\n"
    "                     data's address range and the flash sectors it marks\n"
    "                     (exit 1 when the file is refused, with the rule and line)\n"
    "                     --generation  the boot loader generation (default 2);\n"
    "                                   generation 0 marks no sectors\n"
    "                     --dsp         a merged DSP package: every record marks\n"
    "                                   the DSP image's two sectors\n"
    "                     --sram        records for the unit's SRAM window;\n"
    "                                   nothing is marked\n";

namespace {

const CommandSpec kSrecSpec = {
    "srec",
    "no srec subcommand given",
    "unknown srec subcommand \"%1\"",
    {{"check", 1, "%1 takes one FILE"}},
    {
        {.name = "--generation",
         .arg = Arg::Value,
         .min = firmware::srec::kGenerationEarly,
         .max = firmware::srec::kGenerationTagged,
         .fallback = "2",
         .badValue = "--generation takes 0, 1 or 2, not \"%1\""},
        // The tool clears one box when the other is checked; here both at
        // once is more likely a slip than a choice.
        {.name = "--dsp", .excludes = "--sram", .misplaced = "--dsp and --sram exclude each other"},
        {.name = "--sram"},
    },
};

QString hex(uint64_t value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QJsonValue address(const std::optional<uint32_t>& a) { return a ? QJsonValue(hex(*a, 6)) : QJsonValue(); }

QJsonObject checkJson(const firmware::SRecordCheck& c)
{
    QJsonObject o;
    o["valid"] = c.valid;
    o["failedLine"] = c.failedLine;
    if (!c.valid)
        o["failedRule"] = c.failedRule;
    o["lines"] = int(c.lines.size());
    QJsonObject records;
    for (size_t type = 0; type < c.records.size(); ++type)
        records[QStringLiteral("S%1").arg(type)] = c.records[type];
    o["records"] = records;
    o["lowestAddress"] = address(c.lowestAddress);
    o["highestAddress"] = address(c.highestAddress);
    o["sectorMask"] = hex(c.sectorMask, 16);
    o["markedSectors"] = c.markedSectors;
    QJsonArray sectors;
    for (const uint32_t start : c.markedSectorStarts())
        sectors.append(hex(start, 6));
    o["sectors"] = sectors;
    return o;
}

int checkCommand(CliOutput& o, const CommandArgs& a)
{
    const int generation = int(a.number(QStringLiteral("--generation")));
    const bool dsp = a.has(QStringLiteral("--dsp"));
    const bool sram = a.has(QStringLiteral("--sram"));
    const firmware::SRecordCheck c =
        firmware::LoadSRecordFile(a.words[0], firmware::SRecordOptions::debugTool(generation, dsp, sram));
    o.out += QJsonDocument(checkJson(c)).toJson(QJsonDocument::Indented);
    if (!c.valid)
        return o.fail(c.failedLine > 0
                          ? QStringLiteral("%1: line %2: %3").arg(a.words[0]).arg(c.failedLine).arg(c.failedRule)
                          : QStringLiteral("%1: %2").arg(a.words[0], c.failedRule));
    return 0;
}

}  // namespace

int srecCommand(const QString& workspaceRoot, const QStringList& args)
{
    return PrintCollected([&](QByteArray& out, QByteArray& err) { return srecCommand(workspaceRoot, args, out, err); });
}

int srecCommand(const QString&, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kSrecHelp};
    int rc = 0;
    const auto parsed = ParseCommandArgs(kSrecSpec, args, o, rc);
    if (!parsed)
        return rc;
    return checkCommand(o, *parsed);
}

}  // namespace tempesta::cli
