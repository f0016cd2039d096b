// tempesta-cli as a script would run it.
#include "config/config_file.h"
#include "config/main_config.h"
#include "support/file_builders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;

namespace {

// The two streams stay apart so that JSON can be parsed from `out` alone while error text is
// checked in `err`.
struct CliRun {
    int code;
    QByteArray out, err;
};

// Runs the program to its end and collects both streams. A code of -1 means it did not finish
// within 60 seconds or could not be started; the tests here expect only 0, 1 or 2, so -1 fails
// whichever exit code check it meets.
CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TEMPESTA_CLI_PATH), args);
    if (!p.waitForFinished(60000))
        return {-1, {}, "timed out"};
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Does not look at the exit code. Output that is not a JSON object yields an empty object, whose
// lookups give empty strings and zeros, so a broken run shows up as a mismatch in the values
// compared.
QJsonObject json(const CliRun& r) { return QJsonDocument::fromJson(r.out).object(); }

}  // namespace

// Pins the exit code contract scripts depend on: 0 for success, including help, 2 for a command
// line that is wrong in itself, and 1 for a well-formed command that could not be carried out.
TEST(Cli, UsageAndHelp)
{
    struct Case {
        QStringList args;
        int code;
    };
    // The two `config dump` rows show the split between 2 and 1: with no file argument the usage
    // is wrong, while naming a file that does not exist is a failed operation.
    for (const Case& c : std::vector<Case>{{{"--help"}, 0},
                                           {{}, 2},
                                           {{"bogus"}, 2},
                                           {{"sites", "--help"}, 0},
                                           {{"config", "--help"}, 0},
                                           {{"sites", "frobnicate"}, 2},
                                           {{"config", "dump"}, 2},
                                           {{"--workspace"}, 2},
                                           {{"config", "dump", "/nonexistent/file.cfg"}, 1}}) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        // A failed operation must explain itself in exactly one line on stderr. Usage errors are
        // not held to this.
        if (c.code == 1) {
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        }
    }
}

// Dumps one file of each kind, current, legacy and unrecognised, and expects the same
// fifteen-section layout from all three; only the format name and the `present` flags differ.
TEST(Cli, DumpShowsFormatAndSectionsInStorageOrder)
{
    QTemporaryDir dir;
    config::ConfigImage image;
    config::main_info::setSiteName(image.record(config::Section::MainInfo), "Dumped");
    ASSERT_TRUE(config::SaveConfigFile(image, dir.filePath("cur.cfg")));

    testsupport::Bytes legacy = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 0, 2);
    testsupport::Bytes mainInfo;
    mainInfo.u16(6).u16(0x5A).fill(265);
    testsupport::legacyEntry(legacy, "MAININFO", mainInfo.d);
    testsupport::legacyEntry(legacy, "CHARGENR", QByteArray(5, '\0'));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("old.cfg"), legacy.d));
    // Matches neither format. The dump must still exit with 0 and report the format as "none"
    // instead of failing.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("junk.cfg"), QByteArray(200, 'j')));

    struct Case {
        const char* file;
        const char* format;
    };
    for (const Case& c : std::vector<Case>{{"cur.cfg", "current"}, {"old.cfg", "legacy"}, {"junk.cfg", "none"}}) {
        const CliRun r = cli({"config", "dump", dir.filePath(c.file)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject o = json(r);
        EXPECT_EQ(o["format"].toString(), c.format);
        const QJsonArray sections = o["sections"].toArray();
        ASSERT_EQ(sections.size(), 15);
        for (int i = 0; i < 15; ++i) {
            const QJsonObject s = sections[i].toObject();
            // Checked by index, so reordering `kSections` without the dump following it, or the
            // reverse, fails here.
            EXPECT_EQ(s["name"].toString().toStdString(), config::kSections[size_t(i)].name);
            EXPECT_EQ(s["length"].toInt(), int(config::kSections[size_t(i)].length));
            // The bytes are written as hex, two digits for each byte, so a section of 10 bytes
            // needs a string of 20 characters.
            EXPECT_EQ(s["bytes"].toString().size(), 2 * s["length"].toInt());
            // Only the current format counts as having its sections present. The legacy file does
            // hold MAININFO and CHARGENR entries, yet all its sections are expected to be reported
            // as absent.
            EXPECT_EQ(s["present"].toBool(), std::string(c.format) == "current");
        }
    }
    const QJsonObject cur = json(cli({"config", "dump", dir.filePath("cur.cfg")}));
    const QByteArray mainBytes =
        QByteArray::fromHex(cur["sections"].toArray()[0].toObject()["bytes"].toString().toLatin1());
    // The site name is stored at offset 224 as a length byte followed by its characters: 6, then
    // "Dumped", seven bytes in all. The literal is split because a hex escape takes in as many hex
    // digits as follow, so "\x06D" would be read as the single character 0x6D.
    EXPECT_EQ(mainBytes.mid(224, 7), QByteArray("\x06"
                                                "Dumped"));
}

// The commands after the resave check share one workspace and build on each other, so their order
// matters: each step relies on the sites and the selection left by those before it.
TEST(Cli, ResaveAndSiteCommands)
{
    QTemporaryDir dir;
    const QString ws = dir.filePath("ws");
    config::ConfigImage image;
    config::main_info::setTelephone(image.record(config::Section::MainInfo), "5550100");
    ASSERT_TRUE(config::SaveConfigFile(image, dir.filePath("in.cfg")));
    ASSERT_EQ(cli({"config", "resave", dir.filePath("in.cfg"), dir.filePath("out.cfg")}).code, 0);
    const auto a = json(cli({"config", "dump", dir.filePath("in.cfg")}));
    const auto b = json(cli({"config", "dump", dir.filePath("out.cfg")}));
    // Equal but for the scramble keys, which every save draws afresh.
    auto withoutKeys = [](const QJsonObject& dump) {
        // Rebuilds the section list with the key bytes zeroed. Each replacement has the same
        // length as what it replaces, so later offsets do not shift and the rest is still compared
        // byte for byte.
        QJsonArray out;
        for (const auto& v : dump["sections"].toArray()) {
            QJsonObject s = v.toObject();
            QByteArray bytes = QByteArray::fromHex(s["bytes"].toString().toLatin1());
            if (s["name"] == "MainInfo")
                bytes.replace(16, 2, QByteArray(2, '\0'));
            // The accounts are 32 entries of 128 bytes after a 4-byte lead, with the key in the
            // last 4 bytes of each. Entry 0 has its key at 4 + 124 = 128, and entry 31 at 4 + 3968
            // + 124 = 4096.
            if (s["name"] == "UserAccounts")
                for (int e = 0; e < 32; ++e)
                    bytes.replace(4 + 128 * e + 124, 4, QByteArray(4, '\0'));
            s["bytes"] = QString::fromLatin1(bytes.toHex());
            out.append(s);
        }
        return out;
    };
    EXPECT_EQ(withoutKeys(a), withoutKeys(b));
    EXPECT_EQ(cli({"config", "resave", dir.filePath("nothing.cfg"), dir.filePath("x.cfg")}).code, 1);

    EXPECT_EQ(cli({"--workspace", ws, "sites", "add", "Main.Office/1"}).code, 0);
    // The dot and slash were dropped when the first site was added, so this name collides with it
    // and is refused. The select below finds the site under the reduced name.
    EXPECT_EQ(cli({"--workspace", ws, "sites", "add", "MainOffice1"}).code, 1);
    EXPECT_EQ(cli({"--workspace", ws, "sites", "add", "Second"}).code, 0);
    EXPECT_EQ(cli({"--workspace", ws, "sites", "select", "MainOffice1"}).code, 0);
    // Takes only the new name and acts on the selected site, so it has to come after the select.
    EXPECT_EQ(cli({"--workspace", ws, "sites", "rename", "Renamed"}).code, 0);
    EXPECT_EQ(cli({"--workspace", ws, "config", "import", dir.filePath("in.cfg")}).code, 0);
    const CliRun exported = cli({"--workspace", ws, "config", "export", dir.filePath("copy.txt")});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    // The export replaces the .txt ending with .cfg and prints the path it really wrote, which is
    // how a script learns the name.
    EXPECT_EQ(exported.out.trimmed(), dir.filePath("copy.cfg").toUtf8());
    config::ConfigImage copy;
    ASSERT_TRUE(config::LoadConfigFile(copy, dir.filePath("copy.cfg")));
    EXPECT_EQ(config::main_info::telephone(copy.record(config::Section::MainInfo)), "5550100");
    // in.cfg was saved without setting a site name, so the exported name comes from the site
    // itself, while the telephone number above comes from the import.
    EXPECT_EQ(config::main_info::siteName(copy.record(config::Section::MainInfo)), "Renamed");

    EXPECT_EQ(cli({"--workspace", ws, "sites", "delete", "Nope"}).code, 1);
    EXPECT_EQ(cli({"--workspace", ws, "sites", "delete", "Second"}).code, 0);
    const QJsonObject list = json(cli({"--workspace", ws, "sites", "list"}));
    EXPECT_EQ(list["current"].toString(), "Renamed");
    // The default site was not added by this test but is listed as well. The parentheses around
    // the array keep the preprocessor from splitting the macro argument at the comma.
    EXPECT_EQ(list["sites"].toArray(), (QJsonArray{"Renamed", "default_tempesta_config"}));
}

TEST(Cli, EasLookupsAndHeaders)
{
    const QJsonObject lake = json(cli({"eas", "location", "98000"}));
    EXPECT_EQ(lake["row"].toInt(), 3368);
    EXPECT_EQ(lake["name"].toString(), "St Lawrence River above St Regis");
    // The lookup also takes a county and state in lower case. The number is compared as a string
    // because its leading zero would be lost in an integer.
    const QJsonObject baldwin = json(cli({"eas", "location", "baldwin, al"}));
    EXPECT_EQ(baldwin["number"].toString(), "01003");
    EXPECT_EQ(cli({"eas", "location", "3000"}).code, 1);

    const CliRun ok = cli({"eas", "header", "--event", "RWT", "--location", "18097", "18000", "--duration", "0015"});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    // Locations keep the order they were given in, and each five-digit number gains a leading
    // zero: 18097 becomes 018097.
    EXPECT_EQ(json(ok)["header"].toString(), "RWT-018097-018000+0015-");

    struct Case {
        QStringList args;
        int code;
        const char* errStart;
    };
    // `--location` comes last so that the numbers appended below all belong to it. Seven items are
    // in the list before the loop, which adds the odd numbers 18001 to 18063: 32 locations, one
    // over the limit of 31.
    QStringList many{"eas", "header", "--event", "TOR", "--duration", "0100", "--location"};
    for (int c = 1; c <= 63 && many.size() < 7 + 32; c += 2)
        many << QString::number(18000 + c);
    // Each row should break one rule only. The row without a county uses 0630, which is accepted
    // below once a location is given, so its error can only come from the missing county. Leaving
    // out `--duration` altogether is a usage error, hence 2.
    for (const Case& c : std::vector<Case>{
             {{"eas", "header", "--event", "RWT", "--location", "18097", "--duration", "0115"},
              1,
              "Invalid EAS Duration."},
             {{"eas", "header", "--event", "RWT", "--location", "18097", "--duration", "0000"},
              1,
              "Invalid EAS Duration."},
             {{"eas", "header", "--event", "RWT", "--duration", "0630"}, 1, "Invalid EAS Message - No County Selected"},
             {{"eas", "header", "--event", "EAN", "--location", "18097", "--duration", "0030"}, 1, "EAN is not"},
             {many, 1, "A Maximum of 31 Counties are Allowed."},
             {{"eas", "header", "--event", "RWT"}, 2, ""}}) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        // Only the start of the message is fixed. With an empty `errStart` the check comes down to
        // the program name prefix.
        EXPECT_TRUE(r.err.startsWith(QByteArray("tempesta-cli: ") + c.errStart)) << r.err.toStdString();
    }
    EXPECT_EQ(cli({"eas", "header", "--event", "RWT", "--location", "18097", "--duration", "0630"}).code, 0);
    // A quarter-hour step is accepted below one hour, whereas 0115 above is refused.
    EXPECT_EQ(cli({"eas", "header", "--event", "RWT", "--location", "18097", "--duration", "0045"}).code, 0);
}

// The CLI takes the file names the window's dialogs would: the whole chosen
// name counts, so a short file name in a folder is fine, as it is there.
TEST(Cli, ImportAndExportAcceptWhatTheWindowAccepts)
{
    QTemporaryDir dir;
    const QString ws = dir.filePath("ws");
    QProcess p;
    // The relative names "ab" and "ab.cfg" resolve against this folder. `cli()` has no way to set
    // it, so the test drives its own process.
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(TEMPESTA_CLI_PATH), {"--workspace", ws, "config", "export", "ab"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The two-letter name gains the .cfg ending, and the workspace needs no site added before it
    // can export.
    EXPECT_EQ(config::probeConfigFile(dir.filePath("ab.cfg")), config::FileFormat::Current);

    // The same process object is started again and keeps its working directory; this is possible
    // only because the first run has finished.
    p.start(QStringLiteral(TEMPESTA_CLI_PATH), {"--workspace", ws, "config", "import", "ab.cfg"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
