// `tempesta-cli config dump` on a whole configuration: every section shows
// its decoded fields, and no password, PIN or access text leaves the tool in
// clear - neither as text nor as the hexadecimal bytes of a record.
#include "whole_image.h"

#include "config/config_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta::config;
using namespace wholetest;

namespace {

struct Dump {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Dump runDump(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral(TEMPESTA_CLI_PATH), {"config", "dump", file});
    Dump d;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(10000);
        return d;
    }
    d.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    d.out = p.readAllStandardOutput();
    d.err = p.readAllStandardError();
    return d;
}

}  // namespace

TEST(WholeDump, EverySectionHasFieldsAndNoSecretIsShown)
{
    QTemporaryDir dir;
    ConfigImage image;
    ASSERT_NO_FATAL_FAILURE(buildWholeImage(image));
    const QString file = dir.filePath("site.cfg");
    ASSERT_TRUE(SaveConfigFile(image, file));

    const Dump d = runDump(file);
    ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(d.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = doc.object();
    EXPECT_EQ(root["format"].toString(), "current");
    const QJsonArray sections = root["sections"].toArray();
    const char* const names[15] = {"MainInfo",     "BoardInfo",          "SystemConfig",  "AudioConfig",
                                   "DeviceConfig", "StationMessages",    "EventTable",    "CountyTable",
                                   "UserAccounts", "NetworkBoardConfig", "Dvs168Config",  "OverlayConfig",
                                   "Scte18Config", "SnmpConfig",         "IpSwitchConfig"};
    ASSERT_EQ(sections.size(), 15);
    for (int i = 0; i < 15; ++i) {
        const QJsonObject s = sections[i].toObject();
        EXPECT_EQ(s["name"].toString(), names[i]);
        EXPECT_TRUE(s["present"].toBool()) << names[i];
        EXPECT_TRUE(s["fields"].isObject()) << names[i];
        EXPECT_FALSE(s["fields"].toObject().isEmpty()) << names[i];
        EXPECT_EQ(s["bytes"].toString().size(), 2 * qsizetype(kBlocks[size_t(i)].length)) << names[i];
    }

    // The dump does show the records, as fields and as bytes: names and
    // other texts that lie right beside the secrets are there.
    for (const char* shown :
         {"Whole Site", "Night Desk", "Chief Operator", "Evertz Main", "ftpdrop", "Lobby", "Headend East", "Relay A"}) {
        EXPECT_TRUE(d.out.contains(shown)) << shown;
        EXPECT_TRUE(d.out.contains(QByteArray(shown).toHex())) << shown << " as hex";
    }

    // Secrets: the remembered password, the accounts' PINs and passwords, a
    // server's password, and the overlay device's access texts (the tried
    // text and the factory values that replace it).
    std::vector<std::string> secrets = {kRememberedPassword, kAdminPin,       kAdminPassword,   kUserPin,
                                        kUserPassword,       kServerPassword, kOverlayAccessTry};
    for (const char* key : {"overlay.access1", "overlay.access2"}) {
        const std::string v = tempesta::factory::value(key);
        ASSERT_GE(v.size(), 4u) << key;
        secrets.push_back(v);
    }
    for (const std::string& secret : secrets) {
        const QByteArray text = QByteArray::fromStdString(secret);
        EXPECT_FALSE(d.out.contains(text)) << secret;
        EXPECT_FALSE(d.out.contains(text.toHex())) << secret << " as hex";
        EXPECT_FALSE(d.out.contains(text.toHex().toUpper())) << secret << " as upper-case hex";
    }
}
