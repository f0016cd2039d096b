#pragma once
// StationMessages: the hourly station identification message on the unit's
// character generator. EventTable: the unit's settings for each EAS event, one
// entry per row of the event table, in the same order.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tempesta::config::station_messages {

constexpr size_t kLength = 256;

constexpr size_t kMode = 0;           // u8: 0 disabled, 1 caption, 2 crawl
constexpr size_t kColour = 1;         // u8: the five character generator colours
constexpr size_t kLine = 2;           // u8: 1-11, 12 = default position
constexpr size_t kJustification = 3;  // u8: 0 left, 1 centre, 2 right
constexpr size_t kDuration = 4;       // u8 seconds, 1-240
constexpr size_t kReserved5 = 5;      // 7 bytes, 0
constexpr size_t kText = 12;          // short string of 243
constexpr size_t kTextField = 243;
constexpr size_t kCaptionTextMax = 25;
constexpr size_t kCrawlTextMax = 242;

enum Mode : uint8_t { kDisabled = 0, kCaption = 1, kCrawl = 2 };

std::string text(std::span<const uint8_t> stationMessages);
void setText(std::span<uint8_t> stationMessages, std::string_view text);

void defaults(std::span<uint8_t> stationMessages);
void sanitize(std::span<uint8_t> stationMessages);
QJsonObject fields(std::span<const uint8_t> stationMessages);

// 256 bytes both ways, as the record. Encoding sanitizes a copy first.
QByteArray encode(std::span<const uint8_t> stationMessages);
// False (record unchanged) for data shorter than 256 bytes.
bool decode(std::span<uint8_t> stationMessages, const QByteArray& data);

}  // namespace tempesta::config::station_messages

namespace tempesta::config::event_table {

constexpr size_t kLength = 1536;
constexpr size_t kEntryBytes = 24;
constexpr size_t kEntryCount = 64;  // entries 62 and 63 are always zero
constexpr size_t kUsedEntries = 62;
constexpr size_t kCustomCodeEntries[] = {60, 61};  // LA8, LA9

// Within an entry.
constexpr size_t kCode = 0;  // short string of 3
constexpr size_t kCodeMax = 3;
constexpr size_t kFlags = 4;            // bit 0 enabled, bit 1 send automatically
constexpr size_t kEventClass = 5;       // the row's first default byte
constexpr size_t kDelay = 6;            // minutes 0-60
constexpr size_t kLevel = 7;            // 0 watch, 1 warning, 2 statement, 3 emergency
constexpr size_t kFixed8 = 8;           // 0
constexpr size_t kByte9 = 9;            // low 4 bits kept
constexpr size_t kFixed10 = 10;         // 0
constexpr size_t kScte18Priority = 11;  // 0-15
constexpr size_t kCustomCode = 12;      // 1 = custom event code in use
constexpr size_t kFixedText = 13;       // short string of 10, empty

constexpr uint8_t kEnabled = 0x01;
constexpr uint8_t kSendAutomatically = 0x02;

std::span<uint8_t> entry(std::span<uint8_t> eventTable, size_t index);
std::span<const uint8_t> entry(std::span<const uint8_t> eventTable, size_t index);
std::string code(std::span<const uint8_t> eventTable, size_t index);

void defaults(std::span<uint8_t> eventTable);
void defaultEntry(std::span<uint8_t> eventTable, size_t index);
void sanitize(std::span<uint8_t> eventTable);
void sanitizeEntry(std::span<uint8_t> eventTable, size_t index);
QJsonObject fields(std::span<const uint8_t> eventTable);

// Current units, 1536 bytes both ways. Encoding sanitizes a copy first.
QByteArray encode(std::span<const uint8_t> eventTable);
// False (record unchanged) for data shorter than 1536 bytes.
bool decode(std::span<uint8_t> eventTable, const QByteArray& data);
// Older units: one reply per entry 0-61. False (entry unchanged) when the
// reply is 83 bytes or shorter, or names another event than the entry's row.
bool decodeOlderEntry(std::span<uint8_t> eventTable, size_t index, const QByteArray& reply);

// Older file format: "EVENTSDB", 62 rows of 98 bytes.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

}  // namespace tempesta::config::event_table
