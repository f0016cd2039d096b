#pragma once
// This program's own version: the window caption, the log download heading
// and the firmware-upgrade log text all show it.
namespace tempesta {
inline constexpr int kToolVersionMajor = 8;
inline constexpr int kToolVersionMinor = 5;
inline constexpr char kToolVersionText[] = "8.05";
}  // namespace tempesta
