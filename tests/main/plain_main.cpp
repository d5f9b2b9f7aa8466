// GoogleTest main for the Qt-free modules.
#include <KestrovaNet/GlobalSetup.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Loopback servers only: a proxy of the machine must never catch them.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    const KestrovaNet::GlobalSetup network;
    return RUN_ALL_TESTS();
}
