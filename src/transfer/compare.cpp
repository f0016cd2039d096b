/*
 * Lists where two configuration images differ, section by section, as text ready for display. Each
 * record is sanitized in a copy and compared as bytes first; only a section that differs is turned
 * into JSON fields, flattened to dotted paths and compared path by path. ToJson turns the
 * resulting list into an array of objects.
 */
#include "transfer/compare.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <map>

namespace tempesta::transfer {

namespace {

using config::Section;

QString Text(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Up to 15 significant digits and no padding, so 57600 gives "57600" and 0.5 gives "0.5".
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 15);
    case QJsonValue::Null:
    case QJsonValue::Undefined: return {};
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// Every leaf under `prefix`, keyed by its dotted path.
void Flatten(const QJsonValue& v, const QString& prefix, std::map<QString, QJsonValue>& out)
{
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            Flatten(it.value(), prefix.isEmpty() ? it.key() : prefix + '.' + it.key(), out);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i)
            Flatten(a[i], prefix + '.' + QString::number(i), out);
    } else {
        // {"a":{"b":[5,6]}} ends up as "a.b.0" = 5 and "a.b.1" = 6. An empty object or array never
        // gets here and so leaves no key.
        out[prefix] = v;
    }
}

std::vector<uint8_t> Sanitized(const config::ConfigImage& image, Section s)
{
    // Works in a scratch image because sanitize changes the record in place, and the images being
    // compared are const.
    config::ConfigImage copy;
    const auto from = image.record(s);
    std::copy(from.begin(), from.end(), copy.record(s).begin());
    copy.sanitize(s);
    const auto r = copy.record(s);
    return {r.begin(), r.end()};
}

}  // namespace

std::vector<Section> UnitSections()
{
    return {Section::SystemConfig, Section::AudioConfig,        Section::DeviceConfig, Section::StationMessages,
            Section::EventTable,   Section::CountyTable,        Section::UserAccounts, Section::NetworkBoardConfig,
            Section::Dvs168Config, Section::OverlayConfig,      Section::Scte18Config, Section::SnmpConfig,
            Section::IpSwitchConfig};
}

std::vector<Difference> Compare(const config::ConfigImage& file, const config::ConfigImage& unit,
                                const std::vector<Section>& sections)
{
    std::vector<Difference> out;
    for (const Section s : sections) {
        const auto a = Sanitized(file, s);
        const auto b = Sanitized(unit, s);
        // Equal bytes need no field work, so the JSON is built only for sections that differ.
        if (a == b)
            continue;
        const auto fields = config::body(s).fields;
        const QString name = QString::fromLatin1(config::spec(s).name.data(), qsizetype(config::spec(s).name.size()));
        std::map<QString, QJsonValue> left, right;
        if (fields) {
            Flatten(fields(a), QString(), left);
            Flatten(fields(b), QString(), right);
        }
        bool named = false;
        for (const auto& [key, value] : left) {
            const auto it = right.find(key);
            // A path the second side lacks is compared as null, and Text shows it as an empty
            // string.
            const QJsonValue other = it == right.end() ? QJsonValue() : it->second;
            if (value != other) {
                out.push_back({name, key, Text(value), Text(other)});
                named = true;
            }
        }
        // The first loop walks only the left paths, so those found on the right alone are picked
        // up here, with an empty first value.
        for (const auto& [key, value] : right)
            if (!left.count(key)) {
                out.push_back({name, key, QString(), Text(value)});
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

}  // namespace tempesta::transfer
