#pragma once
// Payloads of the short unit commands behind the audio page, the utilities
// page's test panels, the GPI group and the debug page. Pure functions of
// what the controls hold, so each is checked against hand-written bytes.
#include "alerts/unit_text.h"

#include <QString>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tempesta::alerts {

// The tone list, in the list's order.
enum class Tone { Att853 = 0, Att960, Fsk1562, Fsk2083, AttentionTone, FskPreamble };

// The record source list: "Mic" sends 12, "Ch n" sends n.
inline constexpr uint8_t kRecordSourceMic = 12;
// The last byte of the record start payload by section kind.
inline constexpr uint8_t kRecordTailEas = 232;
inline constexpr uint8_t kRecordTailUser = 120;

// A check list as a bit mask: bit n for item n; more than 32 items give 0.
uint32_t CheckListMask(std::span<const bool> checked);

// The FSK tone byte for the three tones sent with 0x20009.
std::vector<uint8_t> TonePayload(Tone tone);
// A 16-bit section number (1-4) for playback and record arming.
std::vector<uint8_t> SectionPayload(int sectionNumber);
// 0, section, 0, source, 0, 232 ("EAS") or 120 (a user section).
std::vector<uint8_t> RecordStartPayload(int sectionNumber, uint8_t sourceCode);

// Audio test: item index + 1, mask low byte, mask high byte, 0.
std::vector<uint8_t> AudioTestPayload(int itemIndex, uint32_t outputMask);
inline std::vector<uint8_t> AudioTestStopPayload() { return std::vector<uint8_t>(4, 0); }

enum class CgMode { AlignmentPage = 1, Caption = 2, Crawl = 3 };
enum class CgSelection { AllCgs = 0, InternalOnly = 1, ExternalOnly = 2 };
inline constexpr int kCgCaptionChars = 26;
inline constexpr int kCgCrawlChars = 1023;
// Mode, internal-only flag, attention tone flag, 0, mask high, mask low, the
// text part of the mode, then 0x00. The text is the unit's 8-bit form.
std::vector<uint8_t> CgTestPayload(CgMode mode, CgSelection selection, bool attentionTone, uint32_t outputMask,
                                   const QString& text);
inline std::vector<uint8_t> CgTestStopPayload() { return std::vector<uint8_t>(8, 0); }

// --- GPI board ---------------------------------------------------------------
// The board's text commands: two digits and two spaces.
std::vector<uint8_t> GpiTextCommand(int code);
inline constexpr int kGpiVersionCode = 62;
inline constexpr int kGpiStatesCode = 63;
// What follows "VERSION" and one character in the reply's printable part;
// "ERROR" without a reply or without "VERSION".
QString GpiVersionFromReply(std::span<const uint8_t> reply);
// The first hexadecimal-range character's bits 0-3 as "1, 0, 0, 1";
// "ERROR" when the reply holds none.
QString GpiStatesFromReply(std::span<const uint8_t> reply);

// --- Debug page ----------------------------------------------------------------
// The "Query GPI Board" item's text: the numeric box when 60-64, else 60.
std::vector<uint8_t> GpiQueryItemPayload(int numericBox);
// "Audio File Info": the numeric box as 16 bits when 0-3, else 0.
std::vector<uint8_t> AudioFileInfoPayload(int numericBox);
// The fixed confirmation the unit expects with "INIT CFG FILE": 4 letters,
// 0x1C, 3 letters, from the factory settings.
std::vector<uint8_t> InitConfigConfirmation();
// "AES Bootloader Command": 0x00, the numeric box as one byte, then the
// text when the numeric box is 8.
std::vector<uint8_t> GpiBootLoaderPayload(int numericBox, std::string_view text);
// "Test File Wrap": start code, end code, the numeric box as 16 bits when the
// start code is 1, then the text.
std::vector<uint8_t> FileWrapPayload(uint8_t startCode, uint8_t endCode, int numericBox, std::string_view text);

}  // namespace tempesta::alerts
