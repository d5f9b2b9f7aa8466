// The application's folders and the settings file are made readable by the owner only, whatever the umask;
// what exists already is left as it is.

#include "Store/StoreTestSupport.h"

#include <Foundation/AppPaths.h>
#include <Foundation/Settings.h>

#include "QtPrinters.h"

#include <QSettings>

using namespace Kestrova;
using namespace KestrovaTest;
namespace fs = std::filesystem;

namespace {

QString qstr(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

TEST(PrivateFilesTest, FoldersAreMadeForTheOwnerOnlyAndExistingOnesStayAsTheyAre)
{
    const ScopedUmask mask(022);
    TempDir dir;
    fs::create_directories(dir.file("open"));
    fs::permissions(dir.file("open"),
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    writeFile(dir.file("plain"), "a file");

    const struct
    {
        fs::path folder;
        bool made;
        std::vector<std::pair<fs::path, const char *>> modes;
    } cases[] = {
        { dir.file("a") / "b" / "c", true,
            { { dir.file("a"), "0700" }, { dir.file("a") / "b", "0700" }, { dir.file("a") / "b" / "c", "0700" } } },
        { dir.file("open") / "Kestrova", true,
            { { dir.file("open"), "0755" }, { dir.file("open") / "Kestrova", "0700" } } },
        { dir.file("open"), true, { { dir.file("open"), "0755" } } },
        { dir.file("d") / ".." / "e", true, { { dir.file("e"), "0700" } } },
        { dir.file("plain") / "Kestrova", false, { { dir.file("plain") / "Kestrova", "missing" } } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AppPaths::makePrivateFolder(qstr(c.folder)), c.made) << c.folder;
        for (const auto &[path, mode] : c.modes)
            EXPECT_EQ(modeOf(path), mode) << path;
    }
}

TEST(PrivateFilesTest, TheApplicationFolderIsTheOwnersOnly)
{
    const ScopedUmask mask(022);
    TempDir dir;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir.file("missing") / "share").string()));
    const QString folder = AppPaths::applicationFolder();
    qputenv("XDG_DATA_HOME", previous);

    EXPECT_EQ(folder, qstr(dir.file("missing") / "share" / "Kestrova"));
    for (const fs::path &path :
        { dir.file("missing"), dir.file("missing") / "share", dir.file("missing") / "share" / "Kestrova" })
        EXPECT_EQ(modeOf(path), "0700") << path;
}

// The settings file is made when the first change goes to it, and each later write (which replaces the file) keeps
// it private.
TEST(PrivateFilesTest, TheSettingsFileAndItsFolderAreTheOwnersOnly)
{
    const ScopedUmask mask(022);
    const fs::path file = QSettings(QStringLiteral("Kestrova"), QStringLiteral("Kestrova")).fileName().toStdString();
    fs::remove_all(file.parent_path());

    Settings::shared().setValue(QStringLiteral("privateFilesTest"), 1);
    ASSERT_TRUE(Settings::shared().flush());
    EXPECT_EQ(modeOf(file.parent_path()), "0700");
    EXPECT_EQ(modeOf(file), "0600");
    Settings::shared().setValue(QStringLiteral("privateFilesTest"), 2);
    ASSERT_TRUE(Settings::shared().flush());
    EXPECT_EQ(modeOf(file), "0600");
    EXPECT_EQ(Settings::shared().value(QStringLiteral("privateFilesTest")).toInt(), 2);
    Settings::shared().remove(QStringLiteral("privateFilesTest"));
    ASSERT_TRUE(Settings::shared().flush());
    EXPECT_EQ(modeOf(file), "0600");
}

} // namespace
