#pragma once
// MainInfo: the tool's own connection settings for a site (never sent to the
// unit), and the site name fields shared with SystemConfig.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tempesta::config::main_info {

constexpr size_t kTcpPort = 10;       // u16
constexpr size_t kIpAddress = 12;     // u32
constexpr size_t kTelephone = 64;     // short string of 31
constexpr size_t kDeviceText = 96;    // short string of 127
constexpr size_t kSiteName = 224;     // short string of 31
constexpr size_t kSiteNameMax = 31;

std::string siteName(std::span<const uint8_t> mainInfo);
void setSiteName(std::span<uint8_t> mainInfo, std::string_view name);
uint16_t tcpPort(std::span<const uint8_t> mainInfo);
void setTcpPort(std::span<uint8_t> mainInfo, uint16_t port);
uint32_t ipAddress(std::span<const uint8_t> mainInfo);
void setIpAddress(std::span<uint8_t> mainInfo, uint32_t address);
std::string telephone(std::span<const uint8_t> mainInfo);
void setTelephone(std::span<uint8_t> mainInfo, std::string_view number);
std::string deviceText(std::span<const uint8_t> mainInfo);

}  // namespace tempesta::config::main_info

namespace tempesta::config::system_info {

constexpr size_t kSiteName = 144;     // short string of 31

std::string siteName(std::span<const uint8_t> systemConfig);
void setSiteName(std::span<uint8_t> systemConfig, std::string_view name);

}  // namespace tempesta::config::system_info
