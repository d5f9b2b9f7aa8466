#pragma once

namespace KestrovaNet {

// libcurl's process-wide state for the life of the object. A program makes one
// at the start of main(), before it starts any thread, and keeps it until it
// ends. Without one, the first transfer sets the state up (and it stays).
class GlobalSetup
{
public:
    GlobalSetup();
    ~GlobalSetup();
    GlobalSetup(const GlobalSetup &) = delete;
    GlobalSetup &operator=(const GlobalSetup &) = delete;
};

} // namespace KestrovaNet
