/*
 * Turns the differences found by Compare into lines an operator can read, naming the page and
 * control and showing the unit's value followed by the file's. PreviewLines splits each dotted
 * path, replaces a list entry's key with "#" and looks the result up in kCaptions. Fields without
 * a row get a name made from the path by Words, and EntryName supplies the name of the list entry.
 * LimitedLines shortens a finished list and works on any lines.
 */
#include "transfer/preview.h"

#include <QRegularExpression>

#include <array>

namespace tempesta::transfer {

namespace {

using config::Section;

// The page that shows each section.
struct PageOf {
    const char* section;
    const char* page;
};
// The section names must match those in Difference::section exactly. A section without a row is
// shown under its own name.
constexpr std::array<PageOf, 13> kPages = {{
    {"SystemConfig", "General"},
    {"AudioConfig", "Audio"},
    {"DeviceConfig", "Interfaces"},
    {"StationMessages", "General › Station ID Message"},
    {"EventTable", "Events"},
    {"CountyTable", "Counties"},
    {"UserAccounts", "Users"},
    {"NetworkBoardConfig", "Interfaces"},
    {"Dvs168Config", "IP Devices › EAC/Evertz/DCM"},
    {"OverlayConfig", "IP Devices › Panorific"},
    {"Scte18Config", "IP Devices › SCTE-18"},
    {"SnmpConfig", "Management"},
    {"IpSwitchConfig", "IP Devices › Switches"},
}};

// Captions of the controls that show a field. "%1" stands for the list
// entry's own name (a county's, a server's key). Fields without a row here
// are named from their field name.
struct Caption {
    const char* section;
    const char* field;  // a pattern over the dotted path; "#" stands for a list entry's key
    const char* caption;
};
// A row with an empty caption and a missing row mean different things: the first drops the
// difference from the preview, the second shows it under a generated name. Without their empty
// rows, "partsText" and the others would appear as lines of their own.
constexpr std::array<Caption, 40> kCaptions = {{
    {"SystemConfig", "timeZone", "Time Zone"},
    {"SystemConfig", "clockCorrection", "Clock Correction"},
    {"SystemConfig", "analogPlaybackDelay", "Analog Delay"},
    {"SystemConfig", "customMessages", "Enable Custom Messages"},
    {"SystemConfig", "capAlerts", "Enable CAP Alerts"},
    {"SystemConfig", "logUserActivity", "Log User Activity"},
    {"SystemConfig", "logNetworkDevices", "Log Network Devices"},
    {"SystemConfig", "language", "Language"},
    {"SystemConfig", "eanText", "EAN Text"},
    {"SystemConfig", "eanChannel", "EAN Channel"},
    {"SystemConfig", "stationIdentifier", "Station ID"},
    {"SystemConfig", "localAreaName", "Local Area"},
    {"SystemConfig", "originator", "Originator"},
    {"SystemConfig", "automaticRwt", "Automatic RWT"},
    {"SystemConfig", "rwtEarliestDay", "Automatic RWT › Earliest Day"},
    {"SystemConfig", "rwtLatestDay", "Automatic RWT › Latest Day"},
    {"SystemConfig", "rwtEarliestHour", "Automatic RWT › Earliest Hour"},
    {"SystemConfig", "rwtLatestHour", "Automatic RWT › Latest Hour"},
    {"SystemConfig", "operatingMode", "Automatic / Manual Mode"},
    {"SystemConfig", "firstMannedDay", "First Manned Day"},
    {"SystemConfig", "lastMannedDay", "Last Manned Day"},
    {"SystemConfig", "firstMannedHour", "First Manned Hour"},
    {"SystemConfig", "lastMannedHour", "Last Manned Hour"},
    {"SystemConfig", "siteName", "Site Name"},
    {"CountyTable", "countyOfLicense", "County of License"},
    {"CountyTable", "counties.#.parts", "Subdivisions of %1"},
    {"CountyTable", "counties.#.partsText", ""},
    {"CountyTable", "counties.#.locationNumber", ""},
    {"CountyTable", "counties.#.stateNumber", ""},
    {"CountyTable", "counties.#.name", "County"},
    {"CountyTable", "counties.#.index", ""},
    {"NetworkBoardConfig", "ipAddress", "IP Address"},
    {"NetworkBoardConfig", "subnetMask", "Subnet Mask"},
    {"NetworkBoardConfig", "defaultGateway", "Default Gateway"},
    {"NetworkBoardConfig", "dnsServer1", "DNS Server 1"},
    {"NetworkBoardConfig", "dnsServer2", "DNS Server 2"},
    {"NetworkBoardConfig", "sntpEnabled", "Enable SNTP"},
    {"NetworkBoardConfig", "primaryNtpServer", "Primary NTP Server"},
    {"NetworkBoardConfig", "secondaryNtpServer", "Secondary NTP Server"},
    {"StationMessages", "text", "Message Text"},
}};

// "rwtEarliestHour" -> "Rwt Earliest Hour".
QString Words(const QString& name)
{
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (i == 0)
            out += c.toUpper();
        else if (c.isUpper() && !name[i - 1].isUpper())
            out += QLatin1Char(' ') + c;
        else
            out += c;
    }
    return out;
}

// The entry's name as the page shows it, from either side's fields.
QString EntryName(const QString& section, const QString& list, const QString& key, const config::ConfigImage& file,
                  const config::ConfigImage& unit)
{
    // A bracketed key already names its entry, so only the brackets come off.
    if (key.startsWith(QLatin1Char('[')))
        return key.mid(1, key.size() - 2);
    if (section == QLatin1String("CountyTable") && list == QLatin1String("counties")) {
        bool ok = false;
        const int index = key.toInt(&ok);
        // The file is searched before the unit, so a county whose name differs between them is
        // called by the file's name. One that only the unit holds is still found in the second
        // round.
        if (ok)
            for (const config::ConfigImage* image : {&file, &unit}) {
                const QJsonObject o = config::body(Section::CountyTable).fields(image->record(Section::CountyTable));
                for (const QJsonValue& c : o.value(QLatin1String("counties")).toArray())
                    if (c.toObject().value(QLatin1String("index")).toInt() == index)
                        return c.toObject().value(QLatin1String("name")).toString();
            }
    }
    // The fallback joins the list's name, less a final "s", with the key: entry 7 of a list called
    // "devices" reads "Device 7".
    return QStringLiteral("%1 %2").arg(Words(list).chopped(list.endsWith(QLatin1Char('s')) ? 1 : 0), key);
}

// The dotted path's parts; a list entry's key in brackets may hold dots of its own.
QStringList PathParts(const QString& path)
{
    QStringList parts;
    QString part;
    int depth = 0;
    for (const QChar c : path) {
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            --depth;
        if (c == QLatin1Char('.') && depth == 0) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no dot after it and is added here, so even an empty path gives one part
    // and parts[0] exists.
    parts << part;
    return parts;
}

// "(empty)" marks a value that is there but blank; a field missing on one side arrives as "(none)"
// and passes through unchanged.
QString Shown(const QString& v) { return v.isEmpty() ? QStringLiteral("(empty)") : v; }

}  // namespace

QStringList PreviewLines(const std::vector<Difference>& differences, const config::ConfigImage& file,
                         const config::ConfigImage& unit)
{
    QStringList lines;
    for (const Difference& d : differences) {
        QString page = d.section;
        for (const PageOf& p : kPages)
            if (d.section == QLatin1String(p.section))
                page = QString::fromUtf8(p.page);
        // The entry part of the path: "counties.3.parts" -> list "counties", key "3".
        const QStringList parts = PathParts(d.field);
        QString pattern = d.field, list, key;
        // Three parts or more are taken as list, key and field. "counties.3.parts" becomes the
        // pattern "counties.#.parts", while "counties.3.parts.0" becomes "counties.#.parts.0",
        // matches no row and gets a generated name.
        if (parts.size() >= 3) {
            list = parts[0];
            key = parts[1];
            pattern = list + QStringLiteral(".#.") + parts.mid(2).join(QLatin1Char('.'));
        }
        QString caption;
        bool known = false;
        for (const Caption& c : kCaptions)
            if (d.section == QLatin1String(c.section) && pattern == QLatin1String(c.field)) {
                caption = QString::fromUtf8(c.caption);
                known = true;
            }
        // `known` is needed beside the caption because an empty caption alone could also mean that
        // no row matched.
        if (known && caption.isEmpty())
            continue;  // shown by another line of the same entry
        const QString name = list.isEmpty() ? QString() : EntryName(d.section, list, key, file, unit);
        // A captioned list field names its entry only where the caption holds "%1"; a generated
        // one always puts the entry's name in front.
        if (!known)
            caption = list.isEmpty() ? Words(d.field)
                                     : name + QStringLiteral(" › ") + Words(parts.mid(2).join(QLatin1Char(' ')));
        else if (caption.contains(QLatin1String("%1")))
            caption = caption.arg(name);
        // The unit's value stands on the left and the file's on the right, so the arrow runs from
        // what is there now to what would be sent.
        lines << QStringLiteral("%1 › %2: %3 → %4").arg(page, caption, Shown(d.unit), Shown(d.file));
    }
    return lines;
}

QStringList LimitedLines(const QStringList& lines, int limit)
{
    // The closing line comes on top of the limit: 12 lines with a limit of 10 give 10 lines and
    // "and 2 more", 11 in all.
    if (lines.size() <= limit)
        return lines;
    QStringList out = lines.mid(0, limit);
    out << QStringLiteral("and %1 more").arg(lines.size() - limit);
    return out;
}

}  // namespace tempesta::transfer
