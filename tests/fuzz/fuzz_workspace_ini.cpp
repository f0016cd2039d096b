// A workspace's tempesta.ini: any bytes, written to a fresh workspace beside
// a password file "ftp.pw" (the settings are read from the file only). A
// setting is its trimmed value or the fallback, never empty when a fallback
// is given; the converter is always named; the FTP port is the file's when
// it is 1-65535 and 21 otherwise; the password comes from the file the
// setting names, else it is the factory's.
#include "app/core/workspace.h"
#include "common/factory.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using tempesta::app::Workspace;

FUZZ_INITIALIZE_QUIET_QT

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What a setting may be: the fallback, or a value with nothing to trim.
void checkSetting(const Workspace& ws, const QString& key, const QString& fallback)
{
    const QString v = ws.setting(key, fallback);
    FUZZ_REQUIRE(v == fallback || (!v.isEmpty() && v == v.trimmed()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new folder for each input: the settings of a file once read are kept
    // by path and would otherwise be taken for the next input's.
    static int serial = 0;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tempesta-ini-%1-XXXXXX").arg(++serial));
    FUZZ_REQUIRE(dir.isValid());
    const Workspace ws = Workspace::at(dir.path());
    FUZZ_REQUIRE(writeFile(ws.settingsFile(), fuzzsupport::qbytes({data, size})));
    FUZZ_REQUIRE(writeFile(ws.root + QStringLiteral("ftp.pw"), "  s3cret word \r\nsecond line\n"));

    const QString keys[] = {QStringLiteral("audio/converter"), QStringLiteral("ftp/user"), QStringLiteral("ftp/port"),
                            QStringLiteral("ftp/password-file")};
    for (const QString& key : keys) {
        checkSetting(ws, key, QString());
        checkSetting(ws, key, QStringLiteral("fallback"));
    }
    const QString converter = ws.audioConverter();
    FUZZ_REQUIRE(!converter.isEmpty());
    FUZZ_REQUIRE(converter == ws.setting(QStringLiteral("audio/converter"), QStringLiteral("sox")));

    // The password file may name any file; only one inside the workspace is
    // read here (a device or a file elsewhere is the operator's business).
    const QString passwordFile = ws.setting(QStringLiteral("ftp/password-file"));
    const QString resolved = QDir::cleanPath(QDir(ws.root).absoluteFilePath(passwordFile));
    if (!passwordFile.isEmpty() && !resolved.startsWith(ws.root))
        return 0;
    const tempesta::link::BoardFtpSettings ftp = ws.boardFtp();
    FUZZ_REQUIRE(ftp.port >= 1);
    bool ok = false;
    const uint port = ws.setting(QStringLiteral("ftp/port")).toUInt(&ok);
    FUZZ_REQUIRE(ftp.port == (ok && port >= 1 && port <= 65535 ? port : 21u));
    FUZZ_REQUIRE(ftp.user ==
                 ws.setting(QStringLiteral("ftp/user"), QString::fromStdString(tempesta::factory::value("ftp.user"))));
    // The password file's own rules are another target's; here only that
    // the setting picks the file, or the factory's password without one.
    if (passwordFile.isEmpty())
        FUZZ_REQUIRE(ftp.password == QString::fromStdString(tempesta::factory::value("ftp.password")));
    else if (QDir(ws.root).absoluteFilePath(passwordFile) == ws.root + QStringLiteral("ftp.pw"))
        FUZZ_REQUIRE(ftp.password == QStringLiteral("s3cret word"));
    return 0;
}
