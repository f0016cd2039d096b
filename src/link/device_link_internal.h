/*
 * Shares short names for the host's flag, button and icon types, the RECEIVE heading, and
 * conversions between Qt byte arrays and byte spans.
 */
#pragma once
// What the source files of DeviceLink share; included by them alone.
#include "link/operator_host.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

namespace tempesta::link::device_link_internal {

using Flag = link::OperatorHost::TerminalFlag;
using Buttons = link::OperatorHost::Buttons;
using Icon = link::OperatorHost::Icon;

inline const QString kReceiveHeading = QStringLiteral("************** RECEIVE **************");

inline QByteArray toBytes(std::span<const uint8_t> b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// The span borrows the array's storage, so the array must outlive it and stay unmodified.
inline std::span<const uint8_t> spanOf(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

}  // namespace tempesta::link::device_link_internal
