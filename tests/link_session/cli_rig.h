/*
 * Gives each test a fresh temporary workspace and a simulated unit listening on TCP. A test first
 * writes a site file, which takes the unit's current port, then runs a command through runWith,
 * which passes the workspace root and captures both output streams. The exit status is returned,
 * while out and err keep the text of the latest run for json and errLines to read.
 */
#pragma once
// A workspace with sites that point at an in-process simulated unit, and the
// command line's commands run in this process so the unit answers from the
// same event loop.
#include "app/cli/cli_site_link.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "sim_unit.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace clirig {

using namespace tempesta;

class CliRig : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<sim::SimUnit> unit;
    QByteArray out, err;

    void SetUp() override
    {
        // A password left in the surrounding environment would change which source a command uses,
        // so it is cleared before and after each test.
        qunsetenv(cli::kPasswordEnv);
        QDir().mkpath(dir.path() + "/Configs");
        QDir().mkpath(dir.path() + "/Logs");
        unit = std::make_unique<sim::SimUnit>();
        ASSERT_TRUE(unit->listenTcp());
    }
    void TearDown() override { qunsetenv(cli::kPasswordEnv); }

    QString root() const { return dir.path() + "/"; }
    QString configPath(const QString& site) const { return root() + "Configs/" + site + ".cfg"; }

    // The assertion at the end returns from this helper only; the calling test carries on after a
    // failed save.
    void writeSite(const QString& site, const std::string& deviceText, const std::string& remembered = {})
    {
        config::ConfigImage image;
        config::SetAllDefaults(image);
        const auto mi = image.record(config::Section::MainInfo);
        config::main_info::setDeviceText(mi, deviceText);
        // The first octet sits in the lowest byte: 0x7F is 127 and the top byte 0x01 is the final
        // 1.
        config::main_info::setIpAddress(mi, 0x0100007F);  // 127.0.0.1
        config::main_info::setTcpPort(mi, unit->tcpPort());
        if (!remembered.empty()) {
            config::main_info::setRememberPassword(mi, true);
            config::main_info::setPassword(mi, remembered);
        }
        ASSERT_TRUE(config::SaveConfigFile(image, configPath(site)));
    }

    // One command: (workspace root, arguments, stdout, stderr) -> exit status.
    using Command = std::function<int(const QString&, const QStringList&, QByteArray&, QByteArray&)>;
    int runWith(const Command& command, const QStringList& args)
    {
        out.clear();
        err.clear();
        return command(root(), args, out, err);
    }
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
    // Counts line ends, so a last line without one is not counted.
    int errLines() const { return int(err.count('\n')); }
};

}  // namespace clirig
