#pragma once
// Secrets of the configuration records, blanked in copies that are shown or
// printed (the command-line dump); the records themselves keep them.
#include <cstdint>
#include <span>

namespace tempesta::config::redaction {

void mainInfo(std::span<uint8_t> record);
void userAccounts(std::span<uint8_t> record);
void dvs168(std::span<uint8_t> record);
void overlay(std::span<uint8_t> record);

}  // namespace tempesta::config::redaction
