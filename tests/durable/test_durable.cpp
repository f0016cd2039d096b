// Configuration files survive the process that writes them: killed at any
// moment of a save, a file holds its old content or its new one, never a
// mixture; a write the disk refuses is reported and leaves the old file
// exactly as it was.
//
// The saving processes are real: this test program re-run as a child that
// saves through app::Tool and config::SaveConfigFile in a loop, and
// tempesta-cli. Kill moments come from a seeded generator; set
// TEMPESTA_DURABLE_SEED to replay a run.
//
// A file write takes microseconds here, so a kill would rarely land inside
// one. The saving child therefore runs on slow storage: its writes to files
// go out in pieces with a pause between, as on a loaded machine or a slow
// disk, and most kills catch a file half written.
#include "app/core/tool.h"
#include "common/wait.h"
#include "config/config_file.h"
#include "config/main_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tempesta;
using config::Section;

namespace {

std::atomic<bool> slowStorage{false};
constexpr size_t kStoragePiece = 8192;
constexpr useconds_t kStoragePauseUs = 1500;

}  // namespace

// Every write of this program passes here; in the saving child, a write to a
// regular file takes one piece and a pause, and the caller writes the rest.
extern "C" ssize_t write(int fd, const void* data, size_t count)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto next = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    if (slowStorage.load(std::memory_order_relaxed) && count > kStoragePiece) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const ssize_t n = next(fd, data, kStoragePiece);
            ::usleep(kStoragePauseUs);
            return n;
        }
    }
    return next(fd, data, count);
}

namespace {

// The child's workspace; set only in the child of the kill test.
constexpr char kChildEnv[] = "TEMPESTA_DURABLE_CHILD";
constexpr char kSeedEnv[] = "TEMPESTA_DURABLE_SEED";
constexpr uint32_t kDefaultSeed = 0x5EED2024;
constexpr int kLoopRounds = 60;
constexpr int kCliRounds = 36;
// The child's save loop, in ports: each save stores the next one.
constexpr uint16_t kFirstMark = 1000;
constexpr uint16_t kLastMark = 60000;
// Generous: a shared machine, sanitizers; only a broken run waits this long.
constexpr int kProcessMs = 120000;
constexpr char kSiteName[] = "Durable";

uint32_t seed()
{
    bool ok = false;
    const uint32_t s = qEnvironmentVariable(kSeedEnv).toUInt(&ok, 0);
    return ok ? s : kDefaultSeed;
}

// Every child dies with the test (even a crashed one), and may run with a
// file-size limit under which a write fails with EFBIG instead of a signal.
void tieToTest(QProcess& p, std::optional<rlim_t> fileSizeLimit = std::nullopt)
{
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent, fileSizeLimit] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        if (fileSizeLimit) {
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
    });
}

struct CliRun {
    int code = -1;
    bool crashed = false;
    QByteArray out, err;
};

CliRun cli(const QStringList& args, std::optional<rlim_t> fileSizeLimit = std::nullopt)
{
    QProcess p;
    tieToTest(p, fileSizeLimit);
    p.start(QStringLiteral(TEMPESTA_CLI_PATH), args);
    CliRun r;
    if (!p.waitForFinished(kProcessMs)) {
        p.kill();
        p.waitForFinished(kProcessMs);
        r.err = "did not finish";
        return r;
    }
    r.code = p.exitCode();
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

std::string show(const CliRun& r)
{
    return "exit " + std::to_string(r.code) + (r.crashed ? " (crashed)" : "") + ", stderr: " + r.err.toStdString();
}

// What a configuration file holds, as the tool loads it; nullopt when the
// file is missing or does not load as the current format.
std::optional<config::ConfigImage> load(const QString& path)
{
    if (config::probeConfigFile(path) != config::FileFormat::Current)
        return std::nullopt;
    config::ConfigImage image;
    if (!config::LoadConfigFile(image, path))
        return std::nullopt;
    return image;
}

uint16_t portOf(const config::ConfigImage& image)
{
    return config::main_info::tcpPort(image.record(Section::MainInfo));
}

QString siteOf(const config::ConfigImage& image)
{
    return QString::fromStdString(config::main_info::siteName(image.record(Section::MainInfo)));
}

// Every configuration file of a workspace: the home file and Configs/*.cfg.
QStringList configFiles(const app::Workspace& ws)
{
    QStringList files{ws.homeConfig()};
    for (const QFileInfo& fi : QDir(ws.configDir()).entryInfoList({QStringLiteral("*.cfg")}, QDir::Files))
        files << fi.absoluteFilePath();
    return files;
}

void expectAllLoad(const app::Workspace& ws)
{
    for (const QString& f : configFiles(ws))
        EXPECT_TRUE(load(f).has_value()) << f.toStdString() << " does not load";
}

// Names and bytes of the files in the workspace folder and in Configs/ (the
// lock file aside: it is no configuration and holds nothing).
std::map<QString, QByteArray> snapshot(const app::Workspace& ws)
{
    std::map<QString, QByteArray> files;
    for (const QString& dir : {ws.root, ws.configDir()}) {
        for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (fi.fileName() == QFileInfo(ws.lockFile()).fileName())
                continue;
            QFile f(fi.absoluteFilePath());
            files[fi.absoluteFilePath()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
    }
    return files;
}

std::string differences(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    std::string out;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end())
            out += " removed " + name.toStdString() + ";";
        else if (it->second != bytes)
            out += " changed " + name.toStdString() + ";";
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name))
            out += " new " + name.toStdString() + ";";
    return out;
}

// Reads what a child said so far and holds it line by line.
struct ChildLines {
    QByteArray pending;
    std::vector<QByteArray> lines;
    void take(QProcess& p)
    {
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
            lines.push_back(pending.left(nl));
            pending.remove(0, nl + 1);
        }
    }
    // Lines "<tag> <number>" of the save protocol; gtest's own lines are skipped.
    std::vector<std::pair<char, int>> marks() const
    {
        static const QRegularExpression re(QStringLiteral("^([RBDF]) (\\d+)$"));
        std::vector<std::pair<char, int>> out;
        for (const QByteArray& l : lines)
            if (const auto m = re.match(QString::fromLatin1(l)); m.hasMatch())
                out.emplace_back(m.captured(1).at(0).toLatin1(), m.captured(2).toInt());
        return out;
    }
};

void say(char tag, int value)
{
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%c %d\n", tag, value);
    // Straight to the pipe: a kill must not eat what was already said.
    [[maybe_unused]] const ssize_t w = ::write(STDOUT_FILENO, line, size_t(n));
}

// Which files a save of `mark` writes: every save writes the site's file;
// the in-place saves (even marks) also write MainInfo into the home file.
bool writesHome(int mark) { return mark % 2 == 0; }

}  // namespace

// The child of the kill test: saves without end, telling the parent before
// ("B mark") and after ("D mark", or "F mark" on failure) each save. Every
// save stores its mark as the site's TCP port. Outside the kill test it has
// nothing to do.
TEST(DurableChild, SaveLoop)
{
    const QString root = qEnvironmentVariable(kChildEnv);
    if (root.isEmpty())
        GTEST_SKIP() << "the saving child of DurableSaves.KilledWhileSaving";
    app::Tool tool(app::Workspace::at(root));
    tool.formCreate();
    tool.formShow();
    ASSERT_EQ(tool.siteName(), kSiteName);
    slowStorage = true;
    say('R', config::main_info::tcpPort(tool.image().record(Section::MainInfo)));
    for (int mark = kFirstMark; mark <= kLastMark; ++mark) {
        config::main_info::setTcpPort(tool.image().record(Section::MainInfo), uint16_t(mark));
        say('B', mark);
        bool ok = false;
        if (writesHome(mark)) {
            // Changed sections in place, the site's file and the home file.
            tool.markEdited(Section::MainInfo);
            ok = tool.saveChanges().ok;
        } else {
            // The whole file rewritten.
            ok = config::SaveConfigFile(tool.image(), tool.configPath());
        }
        say(ok ? 'D' : 'F', mark);
    }
}

TEST(DurableSaves, KilledWhileSavingLeavesEveryFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const app::Workspace ws = app::Workspace::at(dir.path());
    {
        app::Tool tool(ws);
        tool.formCreate();
        tool.formShow();
        ASSERT_EQ(tool.addSite(kSiteName), app::Tool::AddResult::Added);
    }
    const QString sitePath = ws.configDir() + kSiteName + ".cfg";
    const uint32_t s = seed();
    std::mt19937 rng(s);
    // Up to a little longer than a handful of saves take on a quiet machine.
    std::uniform_int_distribution<int> killAfterMs(0, 120);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, ws.root);
    env.remove(QStringLiteral("GTEST_OUTPUT"));  // the parent's report is the parent's
    int killedMidSave = 0, saves = 0;
    for (int round = 0; round < kLoopRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " (" + kSeedEnv + "=" + std::to_string(s) + ")");
        const std::optional<config::ConfigImage> siteBefore = load(sitePath), homeBefore = load(ws.homeConfig());
        ASSERT_TRUE(siteBefore && homeBefore);

        QProcess child;
        tieToTest(child);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DurableChild.SaveLoop")});
        ChildLines said;
        const bool ready = waitUntil(
                               [&] {
                                   said.take(child);
                                   return !said.marks().empty() || child.state() == QProcess::NotRunning;
                               },
                               {kProcessMs, {}}) == WaitResult::Done;
        ASSERT_TRUE(ready && !said.marks().empty() && said.marks().front().first == 'R')
            << "the child did not start saving: " << said.pending.toStdString()
            << child.readAllStandardError().toStdString();

        // The fault: a kill at a random moment of the save loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng)));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(kProcessMs));
        said.take(child);

        // What the site's and the home file may hold now: what they held
        // before this child, the last save the child finished, the one it
        // was inside when it died.
        std::set<int> siteMay{portOf(*siteBefore)}, homeMay{portOf(*homeBefore)};
        std::optional<int> inside;
        for (const auto& [tag, mark] : said.marks()) {
            if (tag == 'B') {
                inside = mark;
            } else if (tag == 'D') {
                inside.reset();
                ++saves;
                siteMay = {mark};
                if (writesHome(mark))
                    homeMay = {mark};
            } else if (tag == 'F') {
                ADD_FAILURE() << "save " << mark << " failed in the child";
            }
        }
        if (inside) {
            ++killedMidSave;
            siteMay.insert(*inside);
            if (writesHome(*inside))
                homeMay.insert(*inside);
        }

        expectAllLoad(ws);
        const auto site = load(sitePath);
        const auto home = load(ws.homeConfig());
        ASSERT_TRUE(site && home) << "a file no longer loads";
        EXPECT_TRUE(siteMay.count(portOf(*site))) << "the site's file holds mark " << portOf(*site);
        EXPECT_TRUE(homeMay.count(portOf(*home))) << "the home file holds mark " << portOf(*home);
        EXPECT_EQ(siteOf(*home), kSiteName);
    }
    std::printf("[ durable  ] %d rounds, %d saves finished, %d kills inside a save (seed %u)\n", kLoopRounds, saves,
                killedMidSave, s);
    // Kills that all landed between saves would prove nothing.
    EXPECT_GT(killedMidSave, 0);
}

TEST(DurableSaves, CommandLineKilledWhileSavingLeavesEveryFileWhole)
{
    QTemporaryDir dir, elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const app::Workspace ws = app::Workspace::at(dir.path());
    const QString w = ws.root;
    ASSERT_EQ(cli({"--workspace", w, "sites", "add", "Site0"}).code, 0);
    // An import source from another workspace.
    ASSERT_EQ(cli({"--workspace", elsewhere.path(), "sites", "add", "Source"}).code, 0);
    const QString source = app::Workspace::at(elsewhere.path()).configDir() + "Source.cfg";
    ASSERT_TRUE(load(source).has_value());

    // The kill window: about as long as one whole run of the program here.
    QElapsedTimer timer;
    timer.start();
    const CliRun listed = cli({"--workspace", w, "sites", "list"});
    ASSERT_EQ(listed.code, 0) << show(listed);
    const int windowMs = std::max<int>(20, int(timer.elapsed() * 3 / 2));

    const uint32_t s = seed();
    std::mt19937 rng(s);
    std::uniform_int_distribution<int> killAfterMs(0, windowMs);
    QString current = QStringLiteral("Site0");
    int killed = 0;
    for (int round = 1; round <= kCliRounds; ++round) {
        const uint16_t port = uint16_t(2000 + round);
        QStringList args{"--workspace", w};
        switch (round % 3) {
        case 0:
            args << "sites"
                 << "connection" << current << "--tcp" << QStringLiteral("10.0.0.1:%1").arg(port);
            break;
        case 1:
            args << "config"
                 << "import" << source;
            break;
        default:
            args << "sites"
                 << "rename" << QStringLiteral("Site%1").arg(round);
            break;
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": " + args.mid(2).join(' ').toStdString() + " (" + kSeedEnv +
                     "=" + std::to_string(s) + ")");
        const QString sitePath = ws.configDir() + current + ".cfg";
        const auto before = load(sitePath);
        ASSERT_TRUE(before.has_value());

        QProcess p;
        tieToTest(p);
        p.start(QStringLiteral(TEMPESTA_CLI_PATH), args);
        ASSERT_TRUE(p.waitForStarted(kProcessMs));
        // The fault: a kill at a random moment of the run, unless it is over by then.
        if (!p.waitForFinished(killAfterMs(rng))) {
            ::kill(pid_t(p.processId()), SIGKILL);
            ++killed;
        }
        ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(kProcessMs));

        expectAllLoad(ws);
        if (round % 3 == 0) {
            const auto after = load(sitePath);
            ASSERT_TRUE(after.has_value());
            EXPECT_TRUE(portOf(*after) == portOf(*before) || portOf(*after) == port)
                << "the site's file holds port " << portOf(*after);
        }
        // The workspace stays usable: the next run starts, and the home file
        // names a site whose file loads.
        const CliRun list = cli({"--workspace", w, "sites", "list"});
        ASSERT_EQ(list.code, 0) << show(list);
        current = QJsonDocument::fromJson(list.out).object()["current"].toString();
        ASSERT_FALSE(current.isEmpty());
        const auto home = load(ws.homeConfig());
        ASSERT_TRUE(home.has_value());
        EXPECT_EQ(siteOf(*home), current);
        EXPECT_TRUE(load(ws.configDir() + current + ".cfg").has_value()) << current.toStdString();
    }
    std::printf("[ durable  ] %d command-line runs, %d killed, window %d ms (seed %u)\n", kCliRounds, killed, windowMs,
                s);
}

TEST(DurableSaves, RefusedWriteIsReportedAndLeavesTheOldFiles)
{
    QTemporaryDir dir, elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const app::Workspace ws = app::Workspace::at(dir.path());
    const QString w = ws.root;
    for (const QStringList& setup : {QStringList{"sites", "add", "Bravo"}, QStringList{"sites", "add", "Alpha"},
                                     QStringList{"sites", "connection", "Alpha", "--tcp", "10.1.2.3:4000"}}) {
        const CliRun r = cli(QStringList{"--workspace", w} + setup);
        ASSERT_EQ(r.code, 0) << setup.join(' ').toStdString() << ": " << show(r);
    }
    ASSERT_EQ(cli({"--workspace", elsewhere.path(), "sites", "add", "Source"}).code, 0);
    const QString source = app::Workspace::at(elsewhere.path()).configDir() + "Source.cfg";

    // Smaller than any configuration file, so that no whole file fits.
    const std::map<QString, QByteArray> initial = snapshot(ws);
    qint64 smallest = std::numeric_limits<qint64>::max();
    for (const QString& f : configFiles(ws))
        smallest = std::min(smallest, QFileInfo(f).size());
    ASSERT_GT(smallest, 256);
    const rlim_t limit = rlim_t(smallest / 2);

    struct Case {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"import over the site", {"config", "import", source}},
        {"connection saved in place", {"sites", "connection", "Alpha", "--tcp", "10.9.9.9:5000"}},
        {"rename", {"sites", "rename", "Gamma"}},
        {"add", {"sites", "add", "Delta"}},
        {"select", {"sites", "select", "Bravo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = cli(QStringList{"--workspace", w} + c.args, limit);
        EXPECT_FALSE(r.crashed) << show(r);
        EXPECT_EQ(r.code, 1) << show(r);
        // The program's own one-line message comes last, after any log lines.
        const QList<QByteArray> lines = r.err.trimmed().split('\n');
        EXPECT_TRUE(lines.last().startsWith("tempesta-cli: ")) << "no message: " << r.err.toStdString();
        EXPECT_EQ(differences(initial, snapshot(ws)), "");
    }
    // Nothing was lost: without the limit the workspace works as before.
    const CliRun list = cli({"--workspace", w, "sites", "list"});
    ASSERT_EQ(list.code, 0) << show(list);
    EXPECT_EQ(QJsonDocument::fromJson(list.out).object()["current"].toString(), "Alpha");
    const auto alpha = load(ws.configDir() + "Alpha.cfg");
    ASSERT_TRUE(alpha.has_value());
    EXPECT_EQ(portOf(*alpha), 4000);
}
