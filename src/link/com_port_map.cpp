/*
 * Turns COM numbers into device paths through an array where an empty slot means the default, so
 * path() supplies the default on reading and text() writes assigned slots only.
 */
#include "link/com_port_map.h"

#include <QRegularExpression>

namespace tempesta::link {

// Devices count from 0 and COM numbers from 1, so COM7 opens /dev/ttyS6.
QString ComPortMap::defaultPath(int number)
{
    if (number < kFirstPort || number > kLastPort)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

void ComPortMap::loadText(const QByteArray& text)
{
    reset();
    static const QRegularExpression line(QStringLiteral("^\\s*COM(\\d{1,2})\\s*=\\s*(.*?)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& raw : text.split('\n')) {
        const auto m = line.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;  // comments, blank lines and anything else
        // The pattern lets COM0 and COM33 to COM99 through, and setPath refuses them; a port
        // listed twice keeps its last path.
        setPath(m.captured(1).toInt(), m.captured(2));
    }
}

QByteArray ComPortMap::text() const
{
    QByteArray out = "# COM port numbers of the sites and the devices they open (COMn = path)\n";
    for (int n = kFirstPort; n <= kLastPort; ++n)
        if (!assigned_[size_t(n - 1)].isEmpty())
            out += QStringLiteral("COM%1 = %2\n").arg(n).arg(assigned_[size_t(n - 1)]).toUtf8();
    return out;
}

QString ComPortMap::path(int number) const
{
    if (number < kFirstPort || number > kLastPort)
        return {};
    const QString& p = assigned_[size_t(number - 1)];
    return p.isEmpty() ? defaultPath(number) : p;
}

bool ComPortMap::setPath(int number, const QString& path)
{
    if (number < kFirstPort || number > kLastPort)
        return false;
    const QString p = path.trimmed();
    // A path equal to the default is stored as empty: COM3 set to /dev/ttyS2 clears slot 2, and
    // text() leaves it out.
    assigned_[size_t(number - 1)] = p == defaultPath(number) ? QString() : p;
    return true;
}

void ComPortMap::reset()
{
    for (QString& p : assigned_)
        p.clear();
}

}  // namespace tempesta::link
