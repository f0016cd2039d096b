#pragma once
// COM port numbers stay what the configuration files store ("Direct to COM7",
// the MODEM's COM number); this map says which device each number opens. Its
// text is one "COMn = path" per line; the workspace keeps it in a file
// (app::Workspace::comPortsFile, loadComPorts and saveComPorts in
// app/core/workspace.h). Numbers without a line open /dev/ttyS(n-1); any path
// may be assigned, including a pseudo-terminal.
#include <QByteArray>
#include <QString>
#include <array>

namespace tempesta::link {

class ComPortMap {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 32;

    // /dev/ttyS(n-1); empty for a number outside 1-32.
    static QString defaultPath(int number);

    // The map from its text: every port at its default, then one per line
    // that parses; other lines are skipped.
    void loadText(const QByteArray& text);
    // The text: only the ports that differ from their default.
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
