#pragma once
// The location and state tables as assembler source text, from which the
// unit's firmware build takes its location database: "fips_vxxxx.txt" (one
// record per location) and "states614.txt" (one record per state number,
// pointing at the state's first location record).
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace tempesta::tools {

inline constexpr char kFipsSourceName[] = "fips_vxxxx.txt";
inline constexpr char kStatesSourceName[] = "states614.txt";

// The ".sdata" operand: the 2-byte abbreviation (or two zero bytes) and the
// name, zero-terminated below 40 characters.
std::string SourceTextField(std::string_view abbreviation, std::string_view name);

QStringList FipsSourceLines();
QStringList StatesSourceLines();

// Writes the lines, each ended by CR LF (the firmware build's own line
// ends), replacing the file only once the whole text is written. False with
// `error` set when the file cannot be written.
bool WriteSourceFile(const QString& path, const QStringList& lines, QString* error = nullptr);

}  // namespace tempesta::tools
