// GoogleTest main for the application's tests: a QApplication on the offscreen
// platform (the default here too, since test discovery runs without the test's
// environment).
#include <KestrovaNet/GlobalSetup.h>
#include <QApplication>
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, the store and caches of the tests never touch the user's own:
    // every test process gets fresh XDG folders (a test may point them
    // elsewhere itself).
    KestrovaTest::TempDir home;
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        const auto folder = home.file(name);
        std::filesystem::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    const KestrovaNet::GlobalSetup network;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("KestrovaTests"));
    return RUN_ALL_TESTS();
}
