#pragma once
// What the unit holds against what was sent (or is about to be sent), in the
// unit's own terms.
//
// Each side is first put into the form the unit keeps: the section's unit
// payloads, decoded into a record that starts from the defaults. Bytes that
// only the site's file keeps never reach the comparison, and bytes the
// unit never answers cannot be compared with themselves. The unit keeps its
// server lists grouped by kind and keyed by address and port, so their order
// in the file is no difference. A few fields the unit sets itself, or that are
// copied from another section on both sides, stay out; they are declared once
// (DerivedFields) and the report names them.
#include "config/sections.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

namespace tempesta::transfer {

struct Difference {
    QString section;  // the section's name ("CountyTable")
    QString field;    // dotted path of the field ("counties.3.parts"); list entries by key
    QString file;     // the value on the first side (the site's file, or what was sent)
    QString unit;     // the value on the second side (the unit)
};

// A field left out of every comparison, with the reason.
struct DerivedField {
    config::Section section;
    const char* field;  // its name in the section's fields
    size_t offset;      // its bytes in the record
    size_t length;
    const char* why;
};
const std::vector<DerivedField>& DerivedFields();
// "NetworkBoardConfig audioTcpPort" ..., for reports.
QStringList DerivedFieldNames();

// The configuration sections a unit holds (not MainInfo or BoardInfo).
std::vector<config::Section> UnitSections();

// `image`'s section as the unit would hold it after being programmed with it:
// the unit payloads decoded into a record that starts from the defaults,
// server lists in the unit's order, derived fields at their defaults.
std::vector<uint8_t> UnitView(const config::ConfigImage& image, config::Section section);

// Compares the sections given, each side in its unit view.
std::vector<Difference> Compare(const config::ConfigImage& file, const config::ConfigImage& unit,
                                const std::vector<config::Section>& sections);
QJsonArray ToJson(const std::vector<Difference>& differences);

// At most `limit` lines "Section field: "file" / "unit"", then "and N more".
QStringList DifferenceLines(const std::vector<Difference>& differences, int limit);

}  // namespace tempesta::transfer
