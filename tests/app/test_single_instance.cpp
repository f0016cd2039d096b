// Where the window's single-instance lock may live: only in a folder that is
// this user's alone, so that no other user can take the lock first.
#include "app/core/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tempesta;

namespace {

// Sets (or unsets) the variables the runtime folder comes from for one test.
class RuntimeEnv {
public:
    RuntimeEnv(std::optional<QString> xdg, const QString& tmp)
    {
        // Both variables are saved before either is changed. An unset one is kept as nullopt, so
        // that the destructor removes it again instead of leaving it set to an empty value.
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
            saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        if (xdg)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(*xdg));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    ~RuntimeEnv()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// lstat looks at a link itself and not at its target. Gives the permission bits only, or 0 if the
// path can't be examined.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QString fallbackIn(const QString& tmp)
{
    // Qt's own fallback: the temporary folder's "runtime-" + the user's name.
    const passwd* user = ::getpwuid(::getuid());
    return tmp + "/runtime-" + QString::fromLocal8Bit(user ? user->pw_name : "");
}

// prepare runs before the environment is changed, and its result becomes XDG_RUNTIME_DIR. The
// reason is compared only when usable is false.
struct Case {
    const char* name;
    // Prepares the folders under `tmp`; returns XDG_RUNTIME_DIR (nothing: unset).
    std::function<std::optional<QString>(const QString& tmp)> prepare;
    bool usable;
    const char* reason;  // part of the refusal's text
};

TEST(SingleInstance, TheLockLivesOnlyInAFolderThatIsTheUsersAlone)
{
    const std::vector<Case> cases = {
        {"a private XDG_RUNTIME_DIR",
         [](const QString& tmp) {
             // mkpath leaves the mode to the process's umask, so chmod sets the exact mode that
             // the case is about.
             QDir().mkpath(tmp + "/xdg");
             ::chmod(QFile::encodeName(tmp + "/xdg").constData(), 0700);
             return std::optional(tmp + "/xdg");
         },
         true, ""},
        {"an XDG_RUNTIME_DIR others may write to",
         [](const QString& tmp) {
             QDir().mkpath(tmp + "/shared");
             ::chmod(QFile::encodeName(tmp + "/shared").constData(), 0777);
             return std::optional(tmp + "/shared");
         },
         false, "open to other users"},
        {"an XDG_RUNTIME_DIR others may read",
         [](const QString& tmp) {
             QDir().mkpath(tmp + "/readable");
             ::chmod(QFile::encodeName(tmp + "/readable").constData(), 0755);
             return std::optional(tmp + "/readable");
         },
         false, "open to other users"},
        {"an XDG_RUNTIME_DIR that is a link to a private folder",
         [](const QString& tmp) {
             // The target has mode 0700 and would pass if named directly, so the refusal has to
             // come from the link itself.
             QDir().mkpath(tmp + "/real");
             ::chmod(QFile::encodeName(tmp + "/real").constData(), 0700);
             QFile::link(tmp + "/real", tmp + "/link");
             return std::optional(tmp + "/link");
         },
         false, "not a folder"},
        {"an XDG_RUNTIME_DIR that does not exist", [](const QString& tmp) { return std::optional(tmp + "/missing"); },
         false, "does not exist"},
        {"no XDG_RUNTIME_DIR: the fallback is made private", [](const QString&) { return std::optional<QString>(); },
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const std::optional<QString> xdg = c.prepare(tmp.path());
        // Declared after tmp, so the variables are restored before the folder they point to is
        // removed.
        const RuntimeEnv env(xdg, tmp.path());
        QString error;
        auto first = app::acquireSingleInstance("tempesta-test-instance", &error);
        if (!c.usable) {
            EXPECT_FALSE(first);
            EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
            // A refused folder must not have been written to. The folder that doesn't exist lists
            // as empty too.
            if (xdg) {
                EXPECT_TRUE(QDir(*xdg).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no lock was left there";
            }
            continue;
        }
        ASSERT_TRUE(first) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        const QString dir = QFileInfo(first->fileName()).absolutePath();
        EXPECT_EQ(dir, QFileInfo(xdg ? *xdg : fallbackIn(tmp.path())).absoluteFilePath());
        // In the fallback case prepare creates nothing, so the folder and its mode 0700 come from
        // acquireSingleInstance.
        EXPECT_EQ(modeOf(dir), mode_t(0700));
        // first still holds the lock here. After the reset the same name can be taken again; that
        // last lock is a temporary and goes at the end of its statement.
        EXPECT_FALSE(app::acquireSingleInstance("tempesta-test-instance")) << "a second instance is refused";
        first.reset();
        EXPECT_TRUE(app::acquireSingleInstance("tempesta-test-instance"));
    }
}

// The folder has the accepted mode 0700 but a different owner, so the owner alone must lead to the
// refusal. XDG_RUNTIME_DIR is unset to send the lookup to this fallback path.
TEST(SingleInstance, AFallbackFolderAnotherUserMadeFirstIsRefused)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString fallback = fallbackIn(tmp.path());
    ASSERT_TRUE(QDir().mkpath(fallback));
    ::chmod(QFile::encodeName(fallback).constData(), 0700);
    // Only the superuser can give a folder away.
    if (::chown(QFile::encodeName(fallback).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving the folder to another user needs the superuser";
    const RuntimeEnv env(std::nullopt, tmp.path());
    QString error;
    EXPECT_FALSE(app::acquireSingleInstance("tempesta-test-instance", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(fallback).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
