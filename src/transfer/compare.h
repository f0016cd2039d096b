#pragma once
// Field-by-field differences between two configurations, from the JSON
// fields every section already gives for dumps (secrets are never in them).
#include "config/sections.h"

#include <QJsonArray>
#include <QString>
#include <vector>

namespace tempesta::transfer {

struct Difference {
    QString section;   // the section's name ("CountyTable")
    QString field;     // dotted path of the field ("entries.3.location")
    QString file;      // the value on the first side (the site's file, or what was sent)
    QString unit;      // the value on the second side (the unit)
};

// The configuration sections a unit holds (not MainInfo or BoardInfo).
std::vector<config::Section> UnitSections();

// Compares the sections given, each sanitized on both sides first.
std::vector<Difference> Compare(const config::ConfigImage& file, const config::ConfigImage& unit,
                                const std::vector<config::Section>& sections);
QJsonArray ToJson(const std::vector<Difference>& differences);

}  // namespace tempesta::transfer
