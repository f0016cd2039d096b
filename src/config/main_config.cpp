#include "config/main_config.h"

#include "common/bytes.h"
#include "common/text.h"

namespace tempesta::config::main_info {

std::string siteName(std::span<const uint8_t> r) { return text::readShortString(r.subspan(kSiteName, 32)); }
void setSiteName(std::span<uint8_t> r, std::string_view n) { text::writeShortString(r.subspan(kSiteName, 32), n); }
uint16_t tcpPort(std::span<const uint8_t> r) { return bytes::le16(r, kTcpPort); }
void setTcpPort(std::span<uint8_t> r, uint16_t p) { bytes::setLe16(r, kTcpPort, p); }
uint32_t ipAddress(std::span<const uint8_t> r) { return bytes::le32(r, kIpAddress); }
void setIpAddress(std::span<uint8_t> r, uint32_t a) { bytes::setLe32(r, kIpAddress, a); }
std::string telephone(std::span<const uint8_t> r) { return text::readShortString(r.subspan(kTelephone, 32)); }
void setTelephone(std::span<uint8_t> r, std::string_view n) { text::writeShortString(r.subspan(kTelephone, 32), n); }
std::string deviceText(std::span<const uint8_t> r) { return text::readShortString(r.subspan(kDeviceText, 128)); }

}  // namespace tempesta::config::main_info

namespace tempesta::config::system_info {

std::string siteName(std::span<const uint8_t> r) { return text::readShortString(r.subspan(kSiteName, 32)); }
void setSiteName(std::span<uint8_t> r, std::string_view n) { text::writeShortString(r.subspan(kSiteName, 32), n); }

}  // namespace tempesta::config::system_info
