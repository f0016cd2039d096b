#include "eventlog/eas_translation.h"

#include "alerts/eas_events.h"
#include "alerts/eas_fips.h"

namespace tempesta::eventlog {

namespace {

constexpr std::string_view kStart = "ZCZC-";
// One location and an 8-character station make 41 characters with the final
// dash; shorter text is not a header worth translating.
constexpr size_t kShortestHeader = 40;
constexpr size_t kLocationGroup = 7;  // "-PSSCCC"
constexpr std::string_view kUnknownOriginator = "An Unknown Originator";
constexpr std::string_view kLocalAccess = "A Local Authority Initiated a Direct Community Access";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Unsigned decimal of a short all-digit field; anything else reads 0.
uint32_t decimal(std::string_view s)
{
    uint32_t v = 0;
    for (const char c : s) {
        if (!isDigit(c))
            return 0;
        v = v * 10 + uint32_t(c - '0');
    }
    return v;
}

bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

void appendLocation(std::string& out, int subdivision, uint32_t number)
{
    // The scan starts at the group of state SS (the top two digits), which is
    // where the table keeps that state's rows.
    const int index = alerts::FindLocationIndex({}, number);
    if (index < 0)
        return;
    const alerts::LocationRow& row = alerts::kLocationTable[size_t(index)];
    const std::string_view name = alerts::IsMarineArea(row.state) ? alerts::MarineAreaLongName(number) : row.name;
    if (const std::string_view sub = alerts::SubdivisionName(subdivision); !sub.empty()) {
        out += sub;
        out += ' ';
    }
    out += name;
    if (number % 1000 != 0 && !row.abbreviation.empty()) {
        out += ' ';
        out += row.abbreviation;
    }
    out += ", ";
}

}  // namespace

void TranslateEasHeader(std::string_view header, std::string_view expirationTime, std::string_view zone,
                        EasTranslation& out)
{
    out.originatorName = {};
    out.eventName = {};
    out.translation.clear();

    const size_t start = header.find(kStart);
    if (start == std::string_view::npos)
        return;
    const std::string_view h = header.substr(start);
    if (h.size() < kShortestHeader)
        return;

    const int event = alerts::findEvent(h.substr(9, 3));
    if (event < 0)
        return;  // an unknown event leaves nothing worth showing, not even the originator
    const alerts::EventRow& ev = alerts::kEventTable[size_t(event)];

    if (const alerts::OriginatorRow* o = alerts::findOriginator(h.substr(5, 3))) {
        out.originatorName = o->name;
        if (!o->article.empty()) {
            out.translation += o->article;
            out.translation += ' ';
        }
        out.translation += o->name;
    } else {
        out.originatorName = kUnknownOriginator;
        out.translation += kUnknownOriginator;
    }
    out.eventName = ev.name;
    out.translation += " Issued ";
    out.translation += ev.article;
    out.translation += ' ';
    out.translation += ev.name;
    out.translation += " for the following Counties: ";

    std::string_view rest = h.substr(12);
    while (rest.size() >= kLocationGroup && rest[0] == '-') {
        const int subdivision = isDigit(rest[1]) ? rest[1] - '0' : 0;
        appendLocation(out.translation, subdivision, decimal(rest.substr(2, 5)));
        rest.remove_prefix(kLocationGroup);
    }

    if (event < alerts::kFirstLocalAccessEvent) {
        // The list always ends in ", " (or the ": " before an empty list):
        // its comma becomes the sentence's full stop.
        out.translation[out.translation.size() - 2] = '.';
        out.translation += " Effective Until ";
        out.translation += expirationTime;
        out.translation += ' ';
        out.translation += zone;
        out.translation += '.';
    } else {
        out.translation.assign(kLocalAccess);
    }

    // The station identifier: 8 characters after "+TTTT-JJJHHMM-".
    const size_t plus = rest.find('+');
    if (plus == std::string_view::npos)
        return;
    const std::string_view fromPlus = rest.substr(plus);
    if (fromPlus.size() < 20)
        return;
    std::string_view station = fromPlus.substr(14, 8);
    if (!station.empty() && station.back() == '-')
        station.remove_suffix(1);
    while (!station.empty() && isBlankOrControl(station.front()))
        station.remove_prefix(1);
    while (!station.empty() && isBlankOrControl(station.back()))
        station.remove_suffix(1);
    out.translation += ' ';
    out.translation += station;
}

EasTranslation TranslateEasHeader(std::string_view header, std::string_view expirationTime, std::string_view zone)
{
    EasTranslation out;
    TranslateEasHeader(header, expirationTime, zone, out);
    return out;
}

EasTranslation TranslateEasHeader(const ElogEas& eas, std::string_view zone)
{
    return TranslateEasHeader(eas.header, eas.expirationTime, zone);
}

}  // namespace tempesta::eventlog
