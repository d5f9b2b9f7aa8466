/*
 * Ties libcurl's global setup to GlobalSetup's lifetime, with a once flag so that a GlobalSetup or
 * a first transfer runs init only once per process.
 */
#include "KestrovaNet/GlobalSetup.h"

#include "KestrovaNet/GlobalSetup_p.h"

#include <curl/curl.h>

#include <mutex>

namespace KestrovaNet {

namespace {

std::once_flag initialised;

} // namespace

void ensureGlobalInit()
{
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

GlobalSetup::GlobalSetup()
{
    ensureGlobalInit();
}

GlobalSetup::~GlobalSetup()
{
    curl_global_cleanup();
}

} // namespace KestrovaNet
