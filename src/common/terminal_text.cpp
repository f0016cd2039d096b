#include "common/terminal_text.h"

namespace tempesta::terminal {

namespace {

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

QByteArray SafeBytes(QByteArrayView latin1)
{
    QByteArray out;
    out.reserve(latin1.size());
    for (qsizetype i = 0; i < latin1.size(); ++i) {
        const auto c = uint8_t(latin1[i]);
        const bool lineBreak = c == '\n' || c == '\t' || (c == '\r' && i + 1 < latin1.size() && latin1[i + 1] == '\n');
        if (lineBreak || !isControl(c)) {
            out += char(c);
            continue;
        }
        out += "\\x";
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0xF];
    }
    return out;
}

QString SafeLine(const QString& text)
{
    const QString simple = text.simplified();
    QString out;
    out.reserve(simple.size());
    for (const QChar ch : simple) {
        const char16_t c = ch.unicode();
        if (!isControl(c)) {
            out += ch;
            continue;
        }
        out += QLatin1String("\\x");
        out += QLatin1Char(kHexDigits[(c >> 4) & 0xF]);
        out += QLatin1Char(kHexDigits[c & 0xF]);
    }
    return out;
}

}  // namespace tempesta::terminal
