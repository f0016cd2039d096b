#pragma once
// Text that came from a unit (or from a file) on its way to a terminal:
// control characters would move the cursor, rewrite lines, retitle the
// window or reprogram the terminal, so they are printed as \xNN instead.
// Only what is printed changes; files keep their bytes as written.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tempesta::terminal {

// 8-bit text (the unit's Latin-1): every byte below 32, DEL and 128-159 as
// \xNN (upper-case), except TAB, LF and a CR directly before LF, so that
// lines stay lines. A backslash stays as it is.
QByteArray SafeBytes(QByteArrayView latin1);

// One line of a message: line breaks and other white space become single
// spaces (as QString::simplified does), then every remaining control
// character (C0, DEL, C1) is written as \xNN.
QString SafeLine(const QString& text);

}  // namespace tempesta::terminal
