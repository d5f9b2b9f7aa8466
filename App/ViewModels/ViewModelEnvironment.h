#pragma once

#include <functional>
#include <memory>

class QThreadPool;

namespace Kestrova {

class NotificationCenter;
class RebrickableCatalog;
class Settings;

// What the view models of a window read besides their store context: the settings, the notification centre,
// the current catalog reader (none while no catalog is open) and the pool their catalog reads run on (the
// catalog database service's searchPool()). The application object fills it with its services; tests fill
// it with their own. The referenced objects must outlive every view model given it. GUI thread only;
// `catalog` may be called from any thread.
struct ViewModelEnvironment
{
    using CatalogProvider = std::function<std::shared_ptr<RebrickableCatalog>()>;

    Settings &settings;
    NotificationCenter &notifications;
    CatalogProvider catalog;
    QThreadPool &catalogPool;
};

} // namespace Kestrova
