/*
 * Finds where two configuration images differ after putting both through the same round trip.
 * UnitView encodes a section into its unit payloads and decodes them over a default record, so
 * bytes the payloads leave out keep their defaults on both sides. Compare checks the resulting
 * bytes first and, where they differ, flattens the JSON fields of both records into maps keyed by
 * dotted path to name each difference. Sections sent in pages also pass through RangeOf, which
 * turns a page's head back into the entries it covers. ToJson and DifferenceLines only format the
 * finished list.
 */
#include "transfer/compare.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/audio_config.h"
#include "config/county_config.h"
#include "config/device_config.h"
#include "config/dvs168_config.h"
#include "config/eas_config.h"
#include "config/ipdev_config.h"
#include "config/nic_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "config/snmp_config.h"
#include "config/system_config.h"
#include "config/user_config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace tempesta::transfer {

namespace {

using config::Section;
namespace nb = config::network_board;
namespace dv = config::dvs168;

// Fifteen significant digits print any 32-bit number in full: 4294967295 stays as it is, with no
// exponent. Null and undefined both give an empty string, so Compare tests for a missing field
// itself and writes "(none)".
QString Text(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// The key a list entry is known by: servers by kind, address and port (the
// unit's own key), everything else by its place.
QString EntryKey(const QString& list, const QJsonObject& entry, int index)
{
    if (list == QLatin1String("servers") && entry.contains(QLatin1String("ipAddress")))
        return QStringLiteral("[%1 %2:%3]")
            .arg(entry.value(QLatin1String("protocolType")).toString(),
                 entry.value(QLatin1String("ipAddress")).toString())
            .arg(entry.value(QLatin1String("tcpPort")).toInteger());
    // With a key by place, an entry inserted ahead of others shifts them, and each is then
    // compared with what the other side holds at its new place.
    return QString::number(index);
}

// Every leaf under `prefix`, keyed by its dotted path; list entries by key.
void Flatten(const QJsonValue& v, const QString& prefix, const QString& name, std::map<QString, QJsonValue>& out)
{
    auto join = [&](const QString& k) { return prefix.isEmpty() ? k : prefix + '.' + k; };
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            Flatten(it.value(), join(it.key()), it.key(), out);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) {
            // The list's name comes down as its own parameter because EntryKey chooses by it,
            // while the prefix holds the whole path. Entries that are plain values go by place.
            const QString key = a[i].isObject() ? EntryKey(name, a[i].toObject(), i) : QString::number(i);
            Flatten(a[i], prefix + '.' + key, QString(), out);
        }
    } else {
        // An empty object or list has no leaf and so leaves nothing in the map. Entries with equal
        // keys share their paths, and the later one's values stand.
        out[prefix] = v;
    }
}

// mid() gives an empty array when the payload is no longer than its head, so a short payload
// reaches the decoder as an empty body.
QByteArray Body(const QByteArray& payload) { return payload.mid(qsizetype(nb::kRangeHeadBytes)); }

// A programming page's range head names where its body goes in the board's
// copy; the same range read answers with that body.
struct PageRange {
    // Both count entries, not bytes, and `first` is relative to the first entry after the list's
    // own head.
    size_t first = 0, n = 0;
};
std::optional<PageRange> RangeOf(const QByteArray& page, size_t entryBytes)
{
    if (size_t(page.size()) < nb::kRangeHeadBytes || entryBytes == 0)
        return std::nullopt;
    // The size check above covers this 8-byte view only while kRangeHeadBytes is at least 8.
    const std::span<const uint8_t> head(reinterpret_cast<const uint8_t*>(page.constData()), 8);
    const size_t length = bytes::be32(head, 0), offset = bytes::be32(head, 4);
    constexpr size_t kListHead = 8;
    // Offset 0 means the page also carries the 8-byte list head, which must come off before
    // dividing; a length below 8 would wrap around in the unsigned subtraction. With 100-byte
    // entries, length 1008 at offset 0 gives entries 0 to 9, and length 1000 at offset 1008 gives
    // first = 10, n = 10.
    if (offset == 0)
        return length < kListHead ? std::nullopt : std::optional<PageRange>({0, (length - kListHead) / entryBytes});
    if (offset < kListHead)
        return std::nullopt;
    return PageRange{(offset - kListHead) / entryBytes, length / entryBytes};
}

// A list the board keeps in order: its pages decoded as the range reads
// that answer them, the places past the head's count cleared.
template <typename Codec>
void PagedView(std::span<const uint8_t> sent, std::span<uint8_t> out, size_t entryBytes, size_t maxCount)
{
    // The count starts at 0, so if no first page is decoded, clearFrom below clears the list from
    // its first place.
    Codec::defaults(out);
    size_t count = 0;
    for (const QByteArray& page : Codec::encodePages(sent)) {
        const auto range = RangeOf(page, entryBytes);
        // A list without entries sends its head alone.
        if (!range || range->n == 0)
            continue;
        // Only the page that starts at entry 0 carries the list head, so only its result is taken
        // as the count. The cap keeps a larger count from reaching clearFrom.
        const auto held = Codec::decodePage(out, range->first, range->n, Body(page));
        if (range->first == 0 && held)
            count = std::min<size_t>(*held, maxCount);
    }
    // This has to follow the last page, since a later page could otherwise fill places that were
    // already cleared.
    Codec::clearFrom(out, count);
}

// Gives the overlay functions the names PagedView calls; here clearing the tail is
// resetDevicesFrom.
struct OverlayCodec {
    static void defaults(std::span<uint8_t> r) { config::overlay::defaults(r); }
    static std::vector<QByteArray> encodePages(std::span<const uint8_t> r) { return config::overlay::encodePages(r); }
    static std::optional<uint32_t> decodePage(std::span<uint8_t> r, size_t first, size_t n, const QByteArray& reply)
    {
        return config::overlay::decodePage(r, first, n, reply);
    }
    static void clearFrom(std::span<uint8_t> r, size_t count) { config::overlay::resetDevicesFrom(r, count); }
};

// The same four names for the SCTE-18 list, so both lists share PagedView's handling of ranges and
// counts.
struct Scte18Codec {
    static void defaults(std::span<uint8_t> r) { config::scte18::defaults(r); }
    static std::vector<QByteArray> encodePages(std::span<const uint8_t> r) { return config::scte18::encodePages(r); }
    static std::optional<uint32_t> decodePage(std::span<uint8_t> r, size_t first, size_t n, const QByteArray& reply)
    {
        return config::scte18::decodePage(r, first, n, reply);
    }
    static void clearFrom(std::span<uint8_t> r, size_t count) { config::scte18::clearFrom(r, count); }
};

// The servers of each kind in the order the unit answers them (its three
// lists one after another), each list sorted by address and port: the unit
// keys them so, and their places in the file mean nothing to it.
void SortServers(std::span<uint8_t> r)
{
    using Key = std::tuple<int, uint32_t, uint32_t>;
    // The entries are copied out whole because the sorted list is written back into the same
    // record; sorting views of it would overwrite entries not yet moved.
    std::vector<std::pair<Key, std::vector<uint8_t>>> servers;
    for (size_t i = 0; i < dv::kEntryCount; ++i) {
        const auto e = dv::entry(std::span<const uint8_t>(r), i);
        if (!dv::inUse(e))
            continue;
        const uint32_t address = bytes::le32(e, dv::kAddress);
        servers.push_back({{int(dv::kindOf(e)), nb::hostOrder(address), bytes::le32(e, dv::kPort)},
                           std::vector<uint8_t>(e.begin(), e.end())});
    }
    // Kind comes first in the key, then address, then port. Entries with equal keys keep the order
    // they had in the record.
    std::stable_sort(servers.begin(), servers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < dv::kEntryCount; ++i) {
        auto e = dv::entry(r, i);
        if (i < servers.size())
            std::copy(servers[i].second.begin(), servers[i].second.end(), e.begin());
        else
            dv::defaultEntry(e);
    }
    // Runs last, on a record whose used entries stand at the front and whose remaining places hold
    // default entries.
    dv::compact(r);
}

void ServersView(const config::ConfigImage& image, std::span<uint8_t> out)
{
    // No count is taken from the pages here, unlike in PagedView: places that no page fills simply
    // keep these defaults.
    dv::defaults(out);
    // The pages are built from a sanitized copy, as programming sends them.
    const auto sent = image.record(Section::Dvs168Config);
    for (const dv::ServerKind kind :
         {dv::ServerKind::EacEvertz, dv::ServerKind::DcmSplicer, dv::ServerKind::TextProtocol}) {
        for (const QByteArray& page : dv::encodePages(sent, kind)) {
            // The entry size depends on the kind, so the range must be worked out with the size of
            // the kind being sent; another kind's size would give wrong places.
            const auto range = RangeOf(page, dv::unitEntryBytes(kind));
            if (range && range->n > 0)
                dv::decodePage(out, kind, range->first, range->n, Body(page));
        }
    }
    // Sanitizing comes before sorting, so that SortServers reads its keys and the in-use state
    // from the cleaned entries.
    dv::sanitize(out);
    SortServers(out);
}

void NetworkBoardView(const config::ConfigImage& image, std::span<uint8_t> out)
{
    const auto src = image.record(Section::NetworkBoardConfig);
    nb::defaults(out);
    // The zone is read from the same image's system section, so that section has to be filled in
    // even when only the network board is compared. UnitView later puts the record's own time zone
    // field back to its default.
    const uint16_t zone = bytes::le16(image.record(Section::SystemConfig), config::system_info::kTimeZone);
    // Each of the four payloads is decoded into the same record, one after another, on top of the
    // defaults set above.
    nb::decodeCommunications(out, Body(nb::encodeCommunications(src)));
    nb::decodeNetwork(out, Body(nb::encodeNetwork(src)));
    nb::decodeSntp(out, Body(nb::encodeSntp(src, zone)));
    nb::decodeDigitalAudio(out, Body(nb::encodeDigitalAudio(src)));
}

QString SectionName(Section s)
{
    // The length is passed along with the pointer, so the name needs no terminating zero.
    return QString::fromLatin1(config::spec(s).name.data(), qsizetype(config::spec(s).name.size()));
}

}  // namespace

const std::vector<DerivedField>& DerivedFields()
{
    // Each row is used in two ways: UnitView resets the bytes at offset and length, and Compare
    // drops the field by name. The name must therefore match the dotted path Flatten builds, and
    // the offset must point to the same field.
    static const std::vector<DerivedField> fields = {
        {Section::NetworkBoardConfig, "audioTcpPort", nb::kAudioTcpPort, 4,
         "the unit reports the port its audio service listens on, whatever was sent"},
        {Section::NetworkBoardConfig, "timeZone", nb::kTimeZone, 4,
         "the board's SNTP zone is the system section's time zone on both sides"},
    };
    return fields;
}

QStringList DerivedFieldNames()
{
    QStringList names;
    for (const DerivedField& d : DerivedFields())
        names << SectionName(d.section) + ' ' + QLatin1String(d.field);
    return names;
}

std::vector<Section> UnitSections()
{
    // Each section here has its own case in UnitView. One added without a case would fall to the
    // default branch and be compared byte for byte, file-only bytes included.
    return {Section::SystemConfig,  Section::AudioConfig,   Section::DeviceConfig, Section::StationMessages,
            Section::EventTable,    Section::CountyTable,   Section::UserAccounts, Section::NetworkBoardConfig,
            Section::Dvs168Config,  Section::OverlayConfig, Section::Scte18Config, Section::SnmpConfig,
            Section::IpSwitchConfig};
}

std::vector<uint8_t> UnitView(const config::ConfigImage& image, Section s)
{
    config::ConfigImage view;
    view.setDefaults(s);
    const auto src = image.record(s);
    // `out` is a view into `view`, so the decoders, sanitize and the reset of derived fields all
    // work on the same bytes.
    const auto out = view.record(s);
    switch (s) {
    case Section::SystemConfig:
        config::system_info::decode(out, config::system_info::encode(src));
        break;
    case Section::AudioConfig:
        config::audio_info::decode(out, config::audio_info::encode(src));
        break;
    case Section::DeviceConfig:
        config::device_info::decode(out, config::device_info::encode(src));
        break;
    case Section::StationMessages:
        config::station_messages::decode(out, config::station_messages::encode(src));
        break;
    case Section::EventTable:
        config::event_table::decode(out, config::event_table::encode(src));
        break;
    case Section::CountyTable:
        config::county_table::decode(out, config::county_table::encode(src));
        break;
    case Section::UserAccounts:
        // The accounts travel in two blocks of 16, entries 0 to 15 and 16 to 31; both must be
        // decoded or the second half would stay at defaults.
        for (const size_t start : {size_t(0), size_t(16)})
            config::user_accounts::decode(out, start, 16, config::user_accounts::encode(src, start, 16));
        break;
    case Section::NetworkBoardConfig:
        NetworkBoardView(image, out);
        break;
    case Section::Dvs168Config:
        ServersView(image, out);
        break;
    case Section::OverlayConfig:
        PagedView<OverlayCodec>(src, out, config::overlay::kUnitEntryBytes, 2 * config::overlay::kDevicesPerPage);
        break;
    case Section::Scte18Config:
        PagedView<Scte18Codec>(src, out, config::scte18::kUnitBytes, config::scte18::kEntryCount);
        break;
    case Section::SnmpConfig:
        config::snmp::decode(out, Body(config::snmp::encode(src)));
        break;
    case Section::IpSwitchConfig: {
        // The switches' own post-read step runs on both sides before they go.
        config::ConfigImage copy;
        std::copy(src.begin(), src.end(), copy.record(s).begin());
        // The hook changes the image it is given and the caller's image is const, hence the
        // scratch copy holding just this section.
        config::ip_switch::postReadHook(copy);
        config::ip_switch::decode(out, 0, 8, config::ip_switch::encode(copy.record(s), 0, 8));
        break;
    }
    default:
        std::copy(src.begin(), src.end(), out.begin());
        break;
    }
    view.sanitize(s);
    // Derived fields: the defaults on both sides.
    config::ConfigImage defaults;
    // Comes after sanitize, so the derived bytes end up exactly at their defaults and cannot make
    // two views differ.
    defaults.setDefaults(s);
    for (const DerivedField& d : DerivedFields())
        if (d.section == s)
            std::copy_n(defaults.record(s).begin() + ptrdiff_t(d.offset), d.length, out.begin() + ptrdiff_t(d.offset));
    // The bytes are copied out because `view` ends with this function.
    return {out.begin(), out.end()};
}

std::vector<Difference> Compare(const config::ConfigImage& file, const config::ConfigImage& unit,
                                const std::vector<Section>& sections)
{
    std::vector<Difference> out;
    for (const Section s : sections) {
        const auto a = UnitView(file, s);
        const auto b = UnitView(unit, s);
        // Equal bytes settle the section without building any JSON. Past this point it adds at
        // least one difference, if need be the general entry at the end of the loop.
        if (a == b)
            continue;
        const auto fields = config::body(s).fields;
        const QString name = SectionName(s);
        QStringList derived;
        for (const DerivedField& d : DerivedFields())
            if (d.section == s)
                derived << QLatin1String(d.field);
        // Paths sort as text, so "counties.10" comes before "counties.2" in the result. For a
        // section without a fields function both maps stay empty.
        std::map<QString, QJsonValue> left, right;
        if (fields) {
            Flatten(fields(a), QString(), QString(), left);
            Flatten(fields(b), QString(), QString(), right);
        }
        for (const QString& d : derived) {
            left.erase(d);
            right.erase(d);
        }
        bool named = false;
        for (const auto& [key, value] : left) {
            const auto it = right.find(key);
            const QJsonValue other = it == right.end() ? QJsonValue() : it->second;
            if (it == right.end() || value != other) {
                out.push_back({name, key, Text(value), it == right.end() ? QStringLiteral("(none)") : Text(other)});
                named = true;
            }
        }
        // The first pass walked the left side's keys, so fields found only on the right are still
        // to be added. With three counties on the right and two on the left, the paths under
        // "counties.2" are reported here.
        for (const auto& [key, value] : right)
            if (!left.count(key)) {
                out.push_back({name, key, QStringLiteral("(none)"), Text(value)});
                named = true;
            }
        // Bytes that differ in no field shown (reserved or secret bytes).
        if (!named)
            out.push_back({name, QStringLiteral("(bytes not shown as fields)"), QString(), QString()});
    }
    return out;
}

QJsonArray ToJson(const std::vector<Difference>& differences)
{
    QJsonArray a;
    for (const Difference& d : differences) {
        QJsonObject o;
        o["section"] = d.section;
        o["field"] = d.field;
        o["file"] = d.file;
        o["unit"] = d.unit;
        a.append(o);
    }
    return a;
}

QStringList DifferenceLines(const std::vector<Difference>& differences, int limit)
{
    QStringList lines;
    for (const Difference& d : differences) {
        // A negative limit never equals the size, so it lists everything, and the check below then
        // adds no closing line. With 25 differences and a limit of 20, the result is 20 lines and
        // "and 5 more".
        if (lines.size() == limit)
            break;
        // All four texts go into one arg() call, so a "%1" inside a field's value is left as it
        // is.
        lines << QStringLiteral("%1 %2: sent \"%3\", the unit holds \"%4\"").arg(d.section, d.field, d.file, d.unit);
    }
    if (int(differences.size()) > limit && limit >= 0)
        lines << QStringLiteral("and %1 more").arg(int(differences.size()) - limit);
    return lines;
}

}  // namespace tempesta::transfer
