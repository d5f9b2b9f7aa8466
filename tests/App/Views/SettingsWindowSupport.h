#pragma once

// The services a settings window works on, for view tests: a keychain over an in-memory secret store whose
// failures a test sets, the application's price adapters, and an image cache in a folder of its own.
// The store, sync service, catalog service and updater come from the view fixture.

#include "CatalogDumps.h"
#include "Services/Keychain/FakeSecretStore.h"
#include "ViewTestSupport.h"

#include "Foundation/Settings.h"
#include "Services/Keychain/KeychainService.h"
#include "Services/Pricing/PricingProviderRegistry.h"
#include "Views/Settings/SettingsWindow.h"

#include <memory>

namespace KestrovaTest {

class SettingsServices
{
public:
    SettingsServices()
    {
        auto store = std::make_unique<FakeSecretStore>();
        secrets = store.get();
        keychain = std::make_unique<Kestrova::KeychainService>(std::move(store));
        registry = std::make_unique<Kestrova::PricingProviderRegistry>(
            *keychain, [](const std::string &, const std::string &) { return std::string("127.0.0.1:9"); });
        images = std::make_unique<Kestrova::ImageCacheService>(
            Kestrova::ImageCacheService::Configuration { QString::fromStdString(imageFolder.path().string()), {},
                QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1:9") });
    }

    ~SettingsServices()
    {
        images->shutdown();
        keychain->waitForBackgroundWork();
    }

    Kestrova::SettingsWindow::Services services(Kestrova::Container &container, Kestrova::CatalogSyncService &sync,
        Kestrova::CatalogDatabaseService &catalogDatabase, Kestrova::AppUpdateService &updater) const
    {
        return { Kestrova::Settings::shared(), *keychain, *registry, catalogDatabase, *images, sync, container, updater,
            QString::fromStdString(imageFolder.path().string()) };
    }

    TempDir imageFolder;
    FakeSecretStore *secrets = nullptr; // owned by the keychain
    std::unique_ptr<Kestrova::KeychainService> keychain;
    std::unique_ptr<Kestrova::PricingProviderRegistry> registry;
    std::unique_ptr<Kestrova::ImageCacheService> images;
};

// The view fixture with the services of a settings window, which it opens shown.
class SettingsWindowFixture : public ViewFixture
{
protected:
    std::unique_ptr<Kestrova::SettingsWindow> openSettings()
    {
        auto window = std::make_unique<Kestrova::SettingsWindow>(
            services.services(*m_container, *m_sync, m_catalogDatabase, m_updater));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        drainEvents();
        return window;
    }

    SettingsServices services;
};

// A settings fixture whose catalog host is a loopback dump server, the sets dump last modified at a fixed
// time and nothing stored from a last build; the data folder is a temporary one.
template <class Base> class WithCatalogSource : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        Kestrova::Settings::shared().remove(Kestrova::SettingKeys::catalogLastModifiedHeader.name);
        source.setLastModified(std::string("Wed, 01 Apr 2026 04:10:12 GMT"));
        source.start();
        Kestrova::Settings::shared().setValue(
            Kestrova::SettingKeys::catalogHost, QString::fromStdString(source.host()));
    }
    void TearDown() override
    {
        Kestrova::Settings::shared().remove(Kestrova::SettingKeys::catalogHost.name);
        Base::TearDown();
    }

    TempDir home;
    DumpSource source;
};

} // namespace KestrovaTest
