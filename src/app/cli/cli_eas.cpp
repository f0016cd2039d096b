#include "app/cli/cli_eas.h"

#include "alerts/eas_events.h"
#include "alerts/eas_fips.h"
#include "alerts/eas_header.h"
#include "app/cli/cli_commands.h"
#include "common/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace tempesta::cli {

namespace {

const char kEasHelp[] =
    "Usage: tempesta-cli eas SUBCOMMAND\n"
    "\n"
    "  location NUMBER            look a location up by its number SSCCC\n"
    "  location \"NAME, AB\"        ... or by its name and state abbreviation\n"
    "  header --event CODE --location SSCCC [SSCCC...] --duration HHMM\n"
    "                             compose and check the header the encoder sends\n";

QString qs(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

int failLine(const QString& message)
{
    // simplified() turns line breaks inside the message into single spaces, which keeps a failure
    // to one line.
    std::fprintf(stderr, "tempesta-cli: %s\n", message.simplified().toLocal8Bit().constData());
    return kFailed;
}

int usageLine(const QString& message)
{
    std::fprintf(stderr, "tempesta-cli: %s\n%s", message.toLocal8Bit().constData(), kEasHelp);
    return kUsage;
}

void print(const QJsonObject& o)
{
    const QByteArray b = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

int location(const QStringList& a)
{
    if (a.size() != 1)
        return usageLine(QStringLiteral("eas location takes one NUMBER or \"NAME, AB\""));
    const QString arg = a[0];
    bool isNumber = false;
    const uint number = arg.toUInt(&isNumber);
    const int index =
        isNumber ? alerts::FindLocationIndex({}, number) : alerts::FindLocationIndex(arg.toLatin1().toStdString(), 0);
    if (index < 0)
        return failLine(QStringLiteral("no location %1").arg(arg));
    const alerts::LocationRow& row = alerts::kLocationTable[size_t(index)];
    QJsonObject o;
    o["row"] = index;
    o["state"] = int(row.state);
    o["number"] = QString::fromStdString(text::dec(row.number, 5));
    o["abbreviation"] = qs(row.abbreviation);
    o["name"] = qs(row.name);
    o["item"] = QString::fromStdString(alerts::LocationItemText(row));
    print(o);
    return kOk;
}

int header(const QStringList& a)
{
    QString event, duration;
    QStringList locations;
    for (int i = 0; i < a.size(); ++i) {
        // An option that is the last word has no value to take, so it falls through to the final
        // else and is reported as unexpected.
        if (a[i] == "--event" && i + 1 < a.size())
            event = a[++i];
        else if (a[i] == "--duration" && i + 1 < a.size())
            duration = a[++i];
        else if (a[i] == "--location") {
            // Takes words up to the next one starting with "--": in "--location 48113 48085
            // --duration 0100" both numbers are collected and --duration is left for the outer
            // loop.
            while (i + 1 < a.size() && !a[i + 1].startsWith("--"))
                locations << a[++i];
        } else
            return usageLine(QStringLiteral("unexpected argument %1").arg(a[i]));
    }
    // Exactly four characters make left(2) and right(2) split without overlap: "0130" gives 1 hour
    // and 30 minutes.
    if (event.isEmpty() || duration.size() != 4)
        return usageLine(QStringLiteral("eas header needs --event CODE and --duration HHMM"));
    bool okH = false, okM = false;
    const int hours = duration.left(2).toInt(&okH);
    const int minutes = duration.right(2).toInt(&okM);
    if (!okH || !okM)
        return usageLine(QStringLiteral("--duration takes four digits HHMM"));

    std::vector<uint32_t> numbers;
    for (const QString& l : locations) {
        bool ok = false;
        const uint n = l.toUInt(&ok);
        // A word that is not a number still takes a place in the list, as 0, and goes on to the
        // composer.
        numbers.push_back(ok ? n : 0);
    }
    const alerts::EncoderHeader composed =
        alerts::ComposeEncoderHeaderFor(event.toLatin1().toStdString(), numbers, hours, minutes);
    // Must come before the table access below, which relies on eventIndex from a composition
    // without a problem.
    if (!composed.problem.empty())
        return failLine(QString::fromStdString(composed.problem));
    const alerts::EventRow& row = alerts::kEventTable[size_t(composed.eventIndex)];
    const std::vector<std::string>& items = composed.items;
    const std::string& text = composed.header;
    QJsonObject o;
    o["event"] = qs(row.code);
    o["eventName"] = qs(row.name);
    QJsonArray items_;
    for (const auto& i : items)
        items_.append(QString::fromStdString(i));
    o["locations"] = items_;
    o["header"] = QString::fromStdString(text);
    print(o);
    return kOk;
}

}  // namespace

int easCommand(const QStringList& args)
{
    // Help wins wherever it appears among the words. A bare "eas" prints the same text but returns
    // kUsage, and this test also guards args[0] below.
    if (args.isEmpty() || args.contains("--help") || args.contains("-h")) {
        std::fputs(kEasHelp, stdout);
        return args.isEmpty() ? kUsage : kOk;
    }
    if (args[0] == "location")
        return location(args.mid(1));
    if (args[0] == "header")
        return header(args.mid(1));
    return usageLine(QStringLiteral("unknown eas command \"%1\"").arg(args[0]));
}

}  // namespace tempesta::cli
