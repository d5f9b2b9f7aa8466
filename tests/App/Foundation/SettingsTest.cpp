// Settings over a file of its own: what a write does at once (the value read back, changed(key)) and what it
// leaves for later (the file, written together off the GUI thread, at the latest by flush() or the object's end).
#include <Foundation/Settings.h>

#include "Store/StoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <filesystem>

using namespace Kestrova;
using namespace KestrovaTest;
namespace fs = std::filesystem;

namespace {

bool holds(const fs::path &file, const std::string &line)
{
    return fs::exists(file) && readFile(file).find(line + "\n") != std::string::npos;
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

} // namespace
