#pragma once

namespace KestrovaNet {

// Runs curl_global_init once per process, whichever comes first: a GlobalSetup
// or a transfer.
void ensureGlobalInit();

} // namespace KestrovaNet
