// The API keys tab and its view model over the real Secret Service (run through with-secret-service.sh):
// what the user types reaches the keychain after the pause, also when the tab goes at once, and an emptied
// field removes the key and the older account the loaders fall back to.
#include "KestrovaApp.h"
#include "SecretServiceSupport.h"
#include "Services/Keychain/KeychainService.h"
#include "Services/Pricing/PricingProviderRegistry.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/Settings/APIKeysSettingsTab.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Kestrova;

namespace {

bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// How many items the Secret Service holds for the account, as another client (secret-tool) sees them.
int itemsOutside(const QString &account)
{
    return SecretServiceSupport::lookOutside(account).items;
}

class SettingsKeychainTest : public ::testing::Test
{
protected:
    void SetUp() override { KestrovaApp::installTranslations(); }

    // What a new keychain service (empty cache) reads.
    static std::optional<QString> stored(const QString &account)
    {
        KeychainService fresh = SecretServiceSupport::freshKeychain();
        const auto loaded = fresh.load(account);
        EXPECT_TRUE(loaded) << loaded.error().description().toStdString();
        return loaded ? *loaded : std::nullopt;
    }

    KeychainService keychain = SecretServiceSupport::freshKeychain();
    PricingProviderRegistry registry { keychain,
        [](const std::string &, const std::string &) { return std::string("127.0.0.1:9"); } };
};

TEST_F(SettingsKeychainTest, ATypedKeyIsSavedAfterThePauseAndSurvivesClosingAtOnce)
{
    const QString account = QStringLiteral("pricing.brickeconomy.api_token");
    auto tab = std::make_unique<APIKeysSettingsTab>(std::make_unique<SettingsViewModel>(keychain, registry), registry);
    tab->show();
    QSignalSpy loaded(&tab->viewModel(), &SettingsViewModel::credentialsLoaded);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() > 0; }));
    QLineEdit *field = tab->field(account);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->text().isEmpty());

    QSignalSpy saved(&tab->viewModel(), &SettingsViewModel::saveFinished);
    QTest::keyClicks(field, QStringLiteral("first-"));
    QTest::qWait(200);
    QTest::keyClicks(field, QStringLiteral("tøken"));
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    ASSERT_TRUE(waitUntil([&] { return saved.count() > 0; }));
    EXPECT_GE(sinceLastKey.elapsed(), SettingsViewModel::saveDelayMilliseconds - 20);
    EXPECT_EQ(saved.count(), 1) << "one save for the whole burst";
    EXPECT_EQ(saved.front().at(1).toString(), QString());
    EXPECT_EQ(stored(account), QStringLiteral("first-tøken"));
    EXPECT_EQ(itemsOutside(account), 1);

    // Typed, then the tab goes before the pause ends: the save still happens.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("second"));
    tab.reset();
    keychain.waitForBackgroundWork();
    EXPECT_EQ(stored(account), QStringLiteral("second"));

    // A new tab shows what is stored.
    APIKeysSettingsTab again(std::make_unique<SettingsViewModel>(keychain, registry), registry);
    again.show();
    ASSERT_TRUE(waitUntil([&] { return again.field(account)->text() == QStringLiteral("second"); }));
}

TEST_F(SettingsKeychainTest, ClearingAFieldRemovesTheKeyAndItsOlderAccount)
{
    const QString account = QStringLiteral("pricing.brickset.api_key");
    ASSERT_TRUE(keychain.save(account, QStringLiteral("current")));
    ASSERT_TRUE(keychain.save(
        KeychainService::rawValue(KeychainService::KeychainKey::bricksetAPIKey), QStringLiteral("legacy")));
    SettingsViewModel model(keychain, registry);
    QSignalSpy loaded(&model, &SettingsViewModel::credentialsLoaded);
    model.loadCredentials();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(model.credential(account), QStringLiteral("current"));

    QSignalSpy saved(&model, &SettingsViewModel::saveFinished);
    model.setCredential(account, QString());
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_EQ(saved.front().at(1).toString(), QString());
    EXPECT_EQ(itemsOutside(account), 0);
    EXPECT_EQ(itemsOutside(QStringLiteral("brickset_api_key")), 0);
    EXPECT_EQ(stored(account), std::nullopt);
    EXPECT_EQ(registry.loadBricksetCredential("api_key"), std::nullopt) << "no fallback to the old secret";

    // A later load finds nothing.
    SettingsViewModel later(keychain, registry);
    QSignalSpy laterLoaded(&later, &SettingsViewModel::credentialsLoaded);
    later.loadCredentials();
    ASSERT_TRUE(waitUntil([&] { return laterLoaded.count() == 1; }));
    EXPECT_FALSE(later.providerCredentials().contains(account));
}

} // namespace
