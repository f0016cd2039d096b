#include "tools/location_sources.h"

#include "alerts/eas_fips.h"

#include <QSaveFile>

#include <algorithm>

namespace tempesta::tools {

namespace {

constexpr size_t kNameField = 40;
constexpr int kStateNumbers = 100;

QString Line(int tabs, const char* directive, int gap, const std::string& operand)
{
    return QString(tabs, QLatin1Char('\t')) + QLatin1String(directive) + QString(gap, QLatin1Char('\t')) +
           QString::fromLatin1(operand.data(), qsizetype(operand.size()));
}

bool ListedLocation(const alerts::LocationRow& row) { return row.number >= 1 && row.number <= 99999; }

// Water areas sort apart from the states, territories after them: the
// firmware's lists key on these first characters.
char NamePrefix(int state)
{
    constexpr int kWater[] = {57, 58, 59, 61, 65, 73, 75, 77, 91, 92, 93, 94, 96, 97, 98};
    constexpr int kTerritories[] = {60, 64, 66, 68, 69, 70, 72, 74, 78};
    if (std::find(std::begin(kWater), std::end(kWater), state) != std::end(kWater))
        return ' ';
    if (std::find(std::begin(kTerritories), std::end(kTerritories), state) != std::end(kTerritories))
        return '_';
    return 0;
}

}  // namespace

std::string SourceTextField(std::string_view abbreviation, std::string_view name)
{
    std::string field;
    if (abbreviation.size() == 2)
        field = "\"" + std::string(abbreviation) + std::string(name);
    else
        field = "<0>,<0>,\"" + std::string(name);
    field += name.size() < kNameField ? "\",<0>" : "\"";
    return field;
}

QStringList FipsSourceLines()
{
    QStringList lines;
    for (size_t j = 0; j < alerts::kLocationTable.size(); ++j) {
        const alerts::LocationRow& row = alerts::kLocationTable[j];
        if (!ListedLocation(row))
            continue;
        lines << Line(4, ".data.w", 2, std::to_string(row.state));
        lines << Line(4, ".data.l", 2, std::to_string(row.number));
        lines << Line(4, ".sdata", 2, SourceTextField(row.abbreviation, row.name));
        lines << Line(5, ".org", 1, "_dbFIPS + (fpsSIZ * " + std::to_string(j + 1) + ")");
    }
    return lines;
}

QStringList StatesSourceLines()
{
    QStringList lines;
    const auto& table = alerts::kLocationTable;
    for (int s = 0; s < kStateNumbers; ++s) {
        // The first unbroken run of the state's listed rows.
        size_t first = 0, n = 0;
        for (size_t j = 0; j < table.size(); ++j) {
            const bool member = int(table[j].state) == s && ListedLocation(table[j]);
            if (member) {
                if (n == 0)
                    first = j;
                ++n;
            } else if (n > 0) {
                break;
            }
        }
        std::string abbreviation, name;
        for (const alerts::StateRow& state : alerts::kStateTable) {
            if (int(state.number) == s && !state.name.empty()) {
                abbreviation = std::string(state.abbreviation);
                name = std::string(state.name);
            }
        }
        if (const char prefix = NamePrefix(s)) {
            name.insert(name.begin(), prefix);
            name.resize(std::min(name.size(), kNameField));
        }
        lines << Line(4, ".data.w", 2, std::to_string(s) + ", " + std::to_string(n));
        if (n == 0) {
            lines << Line(4, ".data.l", 2, "0, 0");
        } else {
            lines << Line(4, ".data.l", 2, "_dbFIPS + (fpsSIZ * " + std::to_string(first) + ")");
            lines << Line(4, ".sdata", 2, SourceTextField(abbreviation, name));
        }
        lines << Line(5, ".org", 1, "_States + (sttSIZ * " + std::to_string(s + 1) + ")");
    }
    return lines;
}

bool WriteSourceFile(const QString& path, const QStringList& lines, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    for (const QString& line : lines)
        file.write(line.toLatin1() + "\r\n");
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace tempesta::tools
