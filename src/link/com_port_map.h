#pragma once
// COM port numbers stay what the configuration files store ("Direct to COM7",
// the MODEM's COM number); this map says which device each number opens. It
// lives in the workspace file "comports.txt", one "COMn = path" per line.
// Numbers without a line open /dev/ttyS(n-1); any path may be assigned,
// including a pseudo-terminal.
#include <QByteArray>
#include <QString>
#include <array>

namespace tempesta::link {

class ComPortMap {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 32;
    static constexpr char kFileName[] = "comports.txt";

    // The map file of a workspace (root ends with "/").
    static QString fileIn(const QString& workspaceRoot);
    // /dev/ttyS(n-1); empty for a number outside 1-32.
    static QString defaultPath(int number);

    // Missing file: every port at its default, true. A file that exists but
    // cannot be read: defaults, false. Lines that do not parse are skipped.
    bool load(const QString& file);
    // Writes only the ports that differ from their default.
    bool save(const QString& file) const;
    // What load and save do with the file's content.
    void loadText(const QByteArray& text);
    QByteArray text() const;

    // The device for COM `number`; empty outside 1-32.
    QString path(int number) const;
    // An empty path restores the default. False for a number outside 1-32.
    bool setPath(int number, const QString& path);
    void reset();

private:
    std::array<QString, kLastPort> assigned_{};
};

}  // namespace tempesta::link
