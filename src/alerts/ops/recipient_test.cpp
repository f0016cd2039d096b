#include "alerts/ops/recipient_test.h"

#include "common/bytes.h"
#include "config/county_config.h"
#include "config/dvs168_config.h"
#include "config/ipdev_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "link/session.h"

namespace tempesta::alerts {

namespace {

namespace recipients = config::recipients;
using link::OperatorHost;

constexpr RecipientTestTexts kOverlayTexts{
    "Error, a valid Panorific must be selected.\nSelect a valid Panorific from the list above and try again",
    "An error occurred while testing the Panorific", "Test Panorific Failed "};
constexpr RecipientTestTexts kEacDcmTexts{
    "Error, a valid EAC/Evertz/DCM server must be selected.\nSelect a valid EAC/Evertz/DCM Server from the list "
    "above and try again",
    "An error occurred while testing the EAC/Evertz/DCM Server", "Test EAC/Evertz/DCM Server Failed "};
constexpr RecipientTestTexts kScte18Texts{
    "Error, a valid SCTE-18 device must be selected.\nSelect a valid SCTE-18 device from the list above and try "
    "again.",
    "An error occurred while testing the SCTE-18 Device", "Test SCTE-18 Device Failed "};
constexpr RecipientTestTexts kIpSwitchTexts{
    "Error, a valid IP Switch device must be selected.\nSelect a valid IP Switch device from the list above and "
    "try again.",
    "An error occurred while testing the IP Switch", "Test IP Swich Failed "};

// The address travels in its dotted order, which is the stored byte order.
void putAddress(std::vector<uint8_t>& out, size_t at, uint32_t stored)
{
    bytes::setLe32(std::span<uint8_t>(out), at, stored);
}

// Without a recipient there is nothing to test, yet the frame around it is
// the session's: the operator sees the link come up and go down again.
void reportNoSelection(link::DeviceLink& link, const RecipientTestTexts& texts)
{
    OperatorHost& host = link.host();
    const bool pagesWere = host.pagesEnabled();
    host.setPagesEnabled(false);
    host.showWait(QString(), false);
    host.message(QString(), QString::fromLatin1(texts.selectionError), OperatorHost::Buttons::Ok,
                 OperatorHost::Icon::Error);
    if (link.kind() == link::LinkKind::Tcp)
        link.click_disconnect();
    host.hideWait();
    host.setPagesEnabled(pagesWere);
}

}  // namespace

const RecipientTestTexts& TestTexts(RecipientList list)
{
    switch (list) {
    case RecipientList::Overlay:
        return kOverlayTexts;
    case RecipientList::EacDcm:
        return kEacDcmTexts;
    case RecipientList::Scte18:
        return kScte18Texts;
    case RecipientList::IpSwitch:
        break;
    }
    return kIpSwitchTexts;
}

link::CommandId TestCommand(RecipientList list)
{
    return list == RecipientList::IpSwitch ? link::cmd::kIpSwitchTest : link::cmd::kRecipientTest;
}

std::vector<uint8_t> TestPayload(RecipientList list, const RecipientTarget& t)
{
    if (list == RecipientList::IpSwitch) {
        std::vector<uint8_t> p(8, 0);
        putAddress(p, 0, t.address);
        bytes::setBe32(std::span<uint8_t>(p), 4, t.outputsOn ? kOutputsOnValue : 0);
        return p;
    }
    std::vector<uint8_t> p(16, 0);
    const std::span<uint8_t> s(p);
    bytes::setBe32(s, 0, t.kind);
    putAddress(p, 4, t.address);
    bytes::setBe32(s, 8, t.port);
    bytes::setBe32(s, 12, t.location);
    return p;
}

bool TestRecipient(link::DeviceLink& link, const QString& password, RecipientList list,
                   std::optional<RecipientTarget> target)
{
    const RecipientTestTexts& texts = TestTexts(list);
    if (!target) {
        link.ConnectClick();
        if (link.connected())
            reportNoSelection(link, texts);
        return false;
    }
    link::SessionOperation operation;
    operation.failureTitle = QString::fromLatin1(texts.failureTitle);
    operation.fallbackMessage = QString::fromLatin1(texts.failureText);
    const std::vector<uint8_t> payload = TestPayload(list, *target);
    const link::CommandId command = TestCommand(list);
    const link::SessionResult result = link::RunSession(link, password, operation, [&](link::Session& s) {
        return !s.Send(command, payload, 0, kRecipientTestMs, 0).empty();
    });
    return result == link::SessionResult::Succeeded;
}

uint32_t TestLocation(std::span<const uint8_t> values, uint32_t count, std::span<const uint8_t> countyTable)
{
    if (count >= 1 && values.size() >= 4) {
        const uint32_t first = bytes::le32(values, 0);
        if (config::county_table::validLocation(first))
            return first;
    }
    if (countyTable.size() < config::county_table::kLength)
        return 0;
    return config::county_table::locationNumber(countyTable, 0);
}

RecipientTarget OverlayTarget(std::span<const uint8_t> d, std::span<const uint8_t> countyTable)
{
    namespace ov = config::overlay;
    RecipientTarget t;
    t.kind = kRecipientOverlay;
    t.address = bytes::le32(d, ov::kAddress);
    t.port = bytes::le32(d, ov::kPort);
    t.location =
        TestLocation(d.subspan(ov::kList, recipients::kListBytes), bytes::le32(d, ov::kListCount), countyTable);
    return t;
}

RecipientTarget EacDcmTarget(std::span<const uint8_t> e, std::span<const uint8_t> countyTable)
{
    namespace dvs = config::dvs168;
    RecipientTarget t;
    // An entry marked both middleware and DCM counts as middleware, as the
    // board's lists and the editor take it.
    switch (dvs::kindOf(e)) {
    case dvs::ServerKind::TextProtocol:
        t.kind = kRecipientMiddleware;
        break;
    case dvs::ServerKind::DcmSplicer:
        t.kind = kRecipientDcmSplicer;
        break;
    default:
        t.kind = kRecipientEacEvertz;
        break;
    }
    t.address = bytes::le32(e, dvs::kAddress);
    t.port = bytes::le32(e, dvs::kPort);
    t.location =
        TestLocation(e.subspan(dvs::kList, recipients::kListBytes), bytes::le32(e, dvs::kListCount), countyTable);
    return t;
}

RecipientTarget Scte18Target(std::span<const uint8_t> e, std::span<const uint8_t> countyTable)
{
    namespace sc = config::scte18;
    RecipientTarget t;
    t.kind = kRecipientScte18;
    t.address = bytes::le32(e, sc::kAddress);
    t.port = bytes::le16(e, sc::kPort);
    t.location = TestLocation(e.subspan(sc::kList, recipients::kListBytes), e[sc::kListCount], countyTable);
    return t;
}

RecipientTarget IpSwitchTarget(std::span<const uint8_t> ipSwitchConfig, size_t place, bool outputsOn)
{
    const config::ip_switch::Device d = config::ip_switch::device(ipSwitchConfig, place);
    RecipientTarget t;
    t.address = d.address;
    t.port = d.port;
    t.outputsOn = outputsOn;
    return t;
}

}  // namespace tempesta::alerts
