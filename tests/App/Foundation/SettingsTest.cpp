// Settings over a file of its own: what a write does at once (the value read back, changed(key)) and what it
// leaves for later (the file, written together off the GUI thread, at the latest by flush() or the object's end).
// Then the real binary, started over the lock file that a start killed while it wrote its settings leaves.
#include <Foundation/Settings.h>

#include "Store/StoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <chrono>
#include <filesystem>

using namespace Kestrova;
using namespace KestrovaTest;
namespace fs = std::filesystem;

namespace {

bool holds(const fs::path &file, const std::string &line)
{
    return fs::exists(file) && readFile(file).find(line + "\n") != std::string::npos;
}

// QLockFile takes a lock file that names no running holder (empty, as a kill between its making and its filling
// leaves it) for a live lock until it is this old.
constexpr double staleLockSeconds = 30;

// An empty lock file at `path`, as a write killed while it took the lock leaves it; returns its modification time.
fs::file_time_type leaveEmptyLock(const fs::path &path)
{
    writeFile(path, "");
    return fs::last_write_time(path);
}

double secondsSince(fs::file_time_type time)
{
    return std::chrono::duration<double>(fs::file_time_type::clock::now() - time).count();
}

// Many changes in a row: each is read back and announced at once, none waits for the file; the file takes
// them all afterwards, owner-only whatever the umask.
TEST(SettingsTest, ChangesAreReadBackAtOnceAndReachTheFileTogether)
{
    const ScopedUmask mask(022);
    TempDir dir;
    const fs::path file = dir.file("config") / "settings.ini";
    Settings settings(QString::fromStdString(file.string()));
    QSignalSpy changed(&settings, &Settings::changed);

    for (int i = 0; i < 50; ++i)
        settings.setValue(QStringLiteral("count"), i);
    settings.setValue(QStringLiteral("name"), QStringLiteral("Castle"));
    settings.setValue(QStringLiteral("name"), QStringLiteral("Castle")); // the same value: nothing to announce

    EXPECT_EQ(settings.value(QStringLiteral("count")).toInt(), 49);
    EXPECT_EQ(settings.string(QStringLiteral("name")), QStringLiteral("Castle"));
    EXPECT_EQ(changed.count(), 51);
    EXPECT_FALSE(fs::exists(file)) << "no change waited for the file";

    // The event loop hands them to the writer thread, which writes them without being asked.
    ASSERT_TRUE(waitUntil([&] { return holds(file, "count=49") && holds(file, "name=Castle"); }));
    EXPECT_EQ(modeOf(file), "0600");
    EXPECT_EQ(modeOf(file.parent_path()), "0700");

    settings.remove(QStringLiteral("count"));
    EXPECT_FALSE(settings.contains(QStringLiteral("count")));
    EXPECT_EQ(changed.count(), 52);
    EXPECT_TRUE(settings.flush());
    EXPECT_FALSE(holds(file, "count=49"));
    EXPECT_TRUE(holds(file, "name=Castle"));
    EXPECT_EQ(modeOf(file), "0600");
}

// What was written just before the object goes is in the file for the next one, removals included.
TEST(SettingsTest, ValuesOutliveTheObject)
{
    TempDir dir;
    const QString file = QString::fromStdString(dir.file("settings.ini").string());
    {
        Settings settings(file);
        settings.setValue(QStringLiteral("kept"), 7);
        settings.setValue(QStringLiteral("flag"), false);
        settings.setValue(QStringLiteral("gone"), QStringLiteral("soon"));
    }
    {
        Settings settings(file);
        EXPECT_EQ(settings.value(QStringLiteral("kept")).toInt(), 7);
        EXPECT_EQ(settings.optionalBool(QStringLiteral("flag")), false);
        EXPECT_EQ(settings.string(QStringLiteral("gone")), QStringLiteral("soon"));
        settings.remove(QStringLiteral("gone"));
        settings.setValue(QStringLiteral("kept"), 8);
        // A write under way when the object goes is waited for.
        QCoreApplication::processEvents();
    }
    Settings settings(file);
    EXPECT_EQ(settings.value(QStringLiteral("kept")).toInt(), 8);
    EXPECT_FALSE(settings.contains(QStringLiteral("gone")));
    EXPECT_EQ(settings.optionalBool(QStringLiteral("flag")), false);
}

// A file that cannot be written (a folder stands in its place): the values stay as written, and the next write
// after the cause went takes them all.
TEST(SettingsTest, AFailedWriteKeepsTheChangesForTheNextOne)
{
    TempDir dir;
    const fs::path file = dir.file("settings.ini");
    fs::create_directories(file);
    Settings settings(QString::fromStdString(file.string()));
    settings.setValue(QStringLiteral("first"), 1);
    EXPECT_FALSE(settings.flush());
    settings.setValue(QStringLiteral("second"), 2);
    EXPECT_FALSE(settings.flush());
    EXPECT_EQ(settings.value(QStringLiteral("first")).toInt(), 1);
    EXPECT_EQ(settings.value(QStringLiteral("second")).toInt(), 2);

    fs::remove(file);
    EXPECT_TRUE(settings.flush());
    EXPECT_TRUE(holds(file, "first=1"));
    EXPECT_TRUE(holds(file, "second=2"));
}

// The file's sole writer removes the lock that a killed write left instead of waiting for it to turn stale: both
// the writer thread and flush() (the quit) have the value in the file while the lock is younger than that.
TEST(SettingsTest, TheSoleWriterDoesNotWaitForALockAKilledWriteLeft)
{
    const struct
    {
        const char *by;
        bool flushed;
    } cases[] = { { "by the writer thread", false }, { "by flush()", true } };
    for (const auto &c : cases) {
        TempDir dir;
        const fs::path file = dir.file("settings.ini");
        const fs::file_time_type made = leaveEmptyLock(dir.file("settings.ini.lock"));
        Settings settings(QString::fromStdString(file.string()));
        settings.setSoleWriter();
        settings.setValue(QStringLiteral("kept"), 1);
        if (c.flushed)
            EXPECT_TRUE(settings.flush()) << c.by;
        else // the writer thread's own lock is held until just after the file is in place
            EXPECT_TRUE(
                waitUntil([&] { return holds(file, "kept=1") && !fs::exists(dir.file("settings.ini.lock")); }, 120000))
                << c.by;
        EXPECT_LT(secondsSince(made), staleLockSeconds) << c.by << ": the write waited for the lock to turn stale";
        EXPECT_TRUE(holds(file, "kept=1")) << c.by;
        EXPECT_FALSE(fs::exists(dir.file("settings.ini.lock"))) << c.by;
    }
}

// The application holds its profile alone, so the lock that a start killed while it wrote its settings left is
// not waited for: its first-launch settings reach the file, and a quit (SIGTERM) ends, while the lock is younger
// than its stale time. Its XDG folders and HOME lie in a temporary folder; proxies point at a closed loopback
// port, so that nothing leaves the machine.
TEST(SettingsTest, TheApplicationDoesNotWaitForASettingsLockAKilledStartLeft)
{
    ASSERT_TRUE(QFileInfo(applicationBinary()).isExecutable())
        << "build the kestrova target first: " << qPrintable(applicationBinary());
    TempDir profile;
    const fs::path folder = profile.file("XDG_CONFIG_HOME") / "Kestrova";
    fs::create_directories(folder);
    fs::create_directories(profile.file("XDG_RUNTIME_DIR"));
    fs::permissions(profile.file("XDG_RUNTIME_DIR"), fs::perms::owner_all);
    fs::create_directories(profile.file("HOME"));
    const fs::file_time_type made = leaveEmptyLock(folder / "Kestrova.conf.lock");

    QProcess kestrova;
    kestrova.setProcessEnvironment(isolatedApplicationEnvironment(profile.path()));
    kestrova.setProcessChannelMode(QProcess::MergedChannels);
    kestrova.start(applicationBinary(), {});
    ASSERT_TRUE(kestrova.waitForStarted(30000));

    const fs::path file = folder / "Kestrova.conf";
    const bool written = waitUntil(
        [&] { return holds(file, "hasRegisteredDefaults=true") || kestrova.state() == QProcess::NotRunning; }, 120000);
    kestrova.terminate();
    const bool ended = kestrova.waitForFinished(120000);
    const double age = secondsSince(made);
    const QString output = QString::fromLocal8Bit(kestrova.readAll());
    EXPECT_TRUE(written && holds(file, "hasRegisteredDefaults=true")) << qPrintable(output);
    ASSERT_TRUE(ended) << qPrintable(output);
    EXPECT_EQ(kestrova.exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(kestrova.exitCode(), 0) << qPrintable(output);
    EXPECT_LT(age, staleLockSeconds) << "the start or its quit waited for the lock to turn stale\n"
                                     << qPrintable(output);
    EXPECT_FALSE(fs::exists(folder / "Kestrova.conf.lock"));
}

} // namespace
