// The settings window with real widgets: its tabs, the currency and sidebar settings, the API keys over an
// in-memory secret store, the cache tab's catalog section against a loopback dump server, the image cache,
// the export and the reset over real store files.
#include "Views/SettingsWindowSupport.h"

#include "CatalogDumps.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogSetPart.h"
#include "Models/PartInventoryEntry.h"
#include "QtPrinters.h"
#include "Services/Exchange/CSVDocument.h"
#include "Services/Exchange/CSVExportImportService.h"
#include "Services/Keychain/KeychainService.h"
#include "ViewModels/CacheSettingsViewModel.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/Common/LinkOpener.h"
#include "Views/Common/Symbols.h"
#include "Views/Main/ContentView.h"
#include "Views/Settings/APIKeysSettingsTab.h"
#include "Views/Settings/AboutSettingsTab.h"
#include "Views/Settings/CacheSettingsTab.h"
#include "Views/Settings/GeneralSettingsTab.h"
#include "Views/Settings/SidebarSettingsTab.h"
#include "Views/Sidebar/SidebarView.h"

#include <KestrovaAPI/PricingProvider.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>

#include <sqlite3.h>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaAPI::PricingCapability;

namespace {

// Fixture for the window tests. Its one helper switches to the cache tab, which is the fourth of
// the five tabs, and lets queued events run before returning, so whatever the tab does on being
// shown has already happened when the caller reads its widgets.
class SettingsWindowTest : public SettingsWindowFixture
{
protected:
    CacheSettingsTab *showCache(SettingsWindow &window)
    {
        window.tabs()->setCurrentIndex(3);
        // Without this drain the tab's labels may still hold what they had before it was shown.
        // The database row below is only refreshed by hiding and showing the tab again.
        drainEvents();
        return window.cacheTab();
    }
};

// Checks the window's shape and its defaults on a fresh settings store, then saves one screenshot
// per tab.
TEST_F(SettingsWindowTest, FiveTabsInOrderWithDefaultsAndScreenshots)
{
    auto window = openSettings();
    QTabWidget *tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 5);
    // expandedTo takes the larger value of each dimension, so the equality holds only when both
    // width and height reach the minimum. For example, 600x400 against a 500x450 minimum expands
    // to 600x450 and fails.
    EXPECT_EQ(tabs->size(), tabs->size().expandedTo(QSize(SettingsWindow::tabWidth, SettingsWindow::tabHeight)));
    // One row per tab, in tab order: the translation id of its title, the symbol name the tab bar
    // keeps as tab data, and the screenshot file name.
    const struct
    {
        const char *key;
        const char *symbol;
        const char *screenshot;
    } expected[] = {
        { "settings.tab.general", "gearshape", "settings-general" },
        { "settings.tab.apiKeys", "key", "settings-api-keys" },
        { "settings.tab.sidebar", "sidebar.left", "settings-sidebar" },
        { "settings.tab.cache", "internaldrive", "settings-cache" },
        { "settings.tab.about", "info.circle", "settings-about" },
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs->tabText(i), qtTrId(expected[i].key));
        // qtTrId hands back the id itself when no translation is found, so a title equal to its
        // key means the translations were not loaded.
        EXPECT_NE(tabs->tabText(i), QString::fromLatin1(expected[i].key)) << "the key has an English text";
        EXPECT_EQ(tabs->tabBar()->tabData(i).toString(), QString::fromLatin1(expected[i].symbol));
        EXPECT_FALSE(tabs->tabIcon(i).isNull()) << expected[i].symbol;
    }
    // USD is the default shown while no currency is stored; the next test checks that the store is
    // still empty at this point.
    EXPECT_EQ(window->generalTab()->currencyPicker()->currentText(), QStringLiteral("USD"));
    for (const auto &toggle : SidebarSettingsTab::toggles())
        EXPECT_TRUE(window->sidebarTab()->toggle(toggle.setting->name)->isChecked());
    EXPECT_TRUE(richTextLabels(window.get()).isEmpty());

    // Each tab is made current before its screenshot, so every capture shows that tab's page
    // rather than the first one.
    for (int i = 0; i < 5; ++i) {
        tabs->setCurrentIndex(i);
        // The cache tab measures the image folder in the background and shows the calculating text
        // until that is done. Waiting here keeps a placeholder out of the screenshot.
        if (i == 3) {
            ASSERT_TRUE(waitUntil(
                [&] { return window->cacheTab()->diskUsageLabel()->text() != SettingsViewModel::calculatingText; }));
        }
        saveScreenshot(window.get(), QString::fromLatin1(expected[i].screenshot));
    }
}

// The picker lists ten currencies in a fixed order and writes the setting only on a choice.
// Reopening shows the stored value, and a later change to the setting moves an open picker.
TEST_F(SettingsWindowTest, CurrencyPickerOffersTenCodesAndWritesTheSetting)
{
    auto window = openSettings();
    QComboBox *picker = window->generalTab()->currencyPicker();
    QStringList codes;
    for (int i = 0; i < picker->count(); ++i)
        codes << picker->itemText(i);
    // The order matters as well as the set, because the key press below relies on EUR being the
    // entry right after USD.
    EXPECT_EQ(codes, QStringList({ "USD", "EUR", "GBP", "CAD", "AUD", "JPY", "CHF", "SEK", "DKK", "NOK" }));
    // Nothing is stored before the first choice, so the USD in the picker comes from the default
    // and not from the store.
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("preferredCurrency")));

    picker->setFocus();
    // Down from USD at index 0 selects EUR at index 1, and the key press emits activated, as a
    // user's choice would.
    QTest::keyClick(picker, Qt::Key_Down); // a user's choice (activated), not a programmatic one
    EXPECT_EQ(Settings::shared().string(QStringLiteral("preferredCurrency")), QStringLiteral("EUR"));
    // setCurrentIndex emits currentIndexChanged but not activated, so activated is emitted by hand
    // to stand for a choice made in the list.
    picker->setCurrentIndex(picker->findText(QStringLiteral("JPY")));
    emit picker->activated(picker->currentIndex());
    EXPECT_EQ(Settings::shared().string(QStringLiteral("preferredCurrency")), QStringLiteral("JPY"));
    // The window is destroyed before reopening, so the reopened picker can only show JPY by
    // reading the stored value.
    window.reset();

    auto reopened = openSettings();
    EXPECT_EQ(reopened->generalTab()->currencyPicker()->currentText(), QStringLiteral("JPY"));
    // Another window changing the setting moves the picker too.
    Settings::shared().setValue(QStringLiteral("preferredCurrency"), QStringLiteral("CHF"));
    EXPECT_EQ(reopened->generalTab()->currencyPicker()->currentText(), QStringLiteral("CHF"));
}

// The wheel over the currency picker while the collector has the focus elsewhere scrolls past it and writes no
// setting; tabbed into, the picker takes the wheel and writes its choice.
TEST_F(SettingsWindowTest, TheWheelOverTheUnfocusedCurrencyPickerWritesNoSetting)
{
    // EUR is stored first so that one wheel step has an entry on either side. A write would then
    // show as a change from EUR, and the focused step below lands on GBP, the next code.
    Settings::shared().setValue(QStringLiteral("preferredCurrency"), QStringLiteral("EUR"));
    auto window = openSettings();
    // The window must be active for focus to move within it; otherwise setFocus on the tab bar
    // would take no effect and the focus check would mean nothing.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTabBar *tabBar = window->tabs()->tabBar();
    // TabFocusReason puts the focus on the tab bar as a keyboard user would, so it is away from
    // the picker when the wheel turns over it.
    tabBar->setFocus(Qt::TabFocusReason);
    QComboBox *picker = window->generalTab()->currencyPicker();

    turnWheel(picker);
    EXPECT_EQ(picker->currentText(), QStringLiteral("EUR"));
    EXPECT_EQ(Settings::shared().string(QStringLiteral("preferredCurrency")), QStringLiteral("EUR"));
    // The wheel passes the unfocused picker by without pulling the focus into it.
    EXPECT_TRUE(tabBar->hasFocus());

    // Tabbing into the picker gives it the focus, and from then on the wheel steps through its
    // entries and writes each choice.
    picker->setFocus(Qt::TabFocusReason);
    turnWheel(picker);
    EXPECT_EQ(Settings::shared().string(QStringLiteral("preferredCurrency")), QStringLiteral("GBP"));
}

// Two main windows are open while the sidebar switches change, to show that every open window
// follows a change without a restart and without its own notification.
TEST_F(SettingsWindowTest, ASidebarToggleChangesEveryOpenWindowAtOnce)
{
    MainWindow *first = makeWindow();
    MainWindow *second = makeWindow();
    auto window = openSettings();
    // Index 2 is the sidebar tab.
    window->tabs()->setCurrentIndex(2);
    drainEvents();
    // With default settings, the retired row is shown in both windows; this is the baseline the
    // click below has to change.
    const SidebarItem retired(SidebarItem::Kind::retired);
    for (MainWindow *main : { first, second })
        ASSERT_TRUE(main->contentView()->sidebarView()->indexOf(retired).isValid());

    QCheckBox *toggle = window->sidebarTab()->toggle(QStringLiteral("sidebar.show.retired"));
    ASSERT_TRUE(toggle);
    // A real mouse click near the left edge, halfway down, where the check box draws its
    // indicator, rather than click(), which would skip the mouse handling.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2));
    EXPECT_FALSE(toggle->isChecked());
    // optionalBool reads false rather than no value, so the choice is stored explicitly instead of
    // the key being removed.
    EXPECT_EQ(Settings::shared().optionalBool(QStringLiteral("sidebar.show.retired")), false);
    for (MainWindow *main : { first, second })
        EXPECT_FALSE(main->contentView()->sidebarView()->indexOf(retired).isValid()) << "hidden without a restart";

    // Turning the switch back on brings the row back to its place in the first section, between
    // the unknown-condition and no-pricing rows, and not at the section's end.
    toggle->click();
    for (MainWindow *main : { first, second }) {
        const QList<SidebarItem> rows = main->contentView()->sidebarView()->sectionItems(0);
        const auto at = rows.indexOf(retired);
        // Requiring an index above 0 both proves that the row is present and that a neighbour
        // exists before it.
        ASSERT_GT(at, 0);
        EXPECT_EQ(rows.at(at - 1), SidebarItem(SidebarItem::Kind::unknownCondition));
        EXPECT_EQ(rows.at(at + 1), SidebarItem(SidebarItem::Kind::noPricing));
    }
    // A change made elsewhere moves the switch.
    Settings::shared().setValue(QStringLiteral("sidebar.show.noPricing"), false);
    // The sidebar tab listens to the setting itself, so a write made outside the tab unchecks its
    // switch.
    EXPECT_FALSE(window->sidebarTab()->toggle(QStringLiteral("sidebar.show.noPricing"))->isChecked());
}

// capabilityLine turns a set of capability bits into an ordered list of items, each made of a
// translation id and a symbol. The condition text always comes last, with no symbol.
TEST(APIKeysCapabilityLine, ItemsFollowTheBits)
{
    using Item = APIKeysSettingsTab::CapabilityItem;
    const Item sold { "settings.apiKeys.soldData", "checkmark.circle.fill" };
    const Item listings { "settings.apiKeys.listingsOnly", "tag" };
    const Item bulk { "settings.apiKeys.bulk", "arrow.down.circle.fill" };
    // Builds an item that carries only text. With an empty key it stands for the empty condition
    // text that ends every line.
    const auto text = [](const char *key) { return Item { QString::fromLatin1(key), QString() }; };
    const struct
    {
        std::int64_t bits;
        QList<Item> items;
    } cases[] = {
        { 55, { sold, text("settings.apiKeys.newAndUsed") } },
        { 1 | 4 | 8, { sold, text("settings.apiKeys.newOnly") } }, // sold data wins over listings
        { 2 | 8 | 128, { listings, bulk, text("settings.apiKeys.usedOnly") } },
        { 16 | 32 | 64, { text("") } }, // no item for range, average, quantity; no condition: an empty text
        { 0, { text("") } },
        { 255, { sold, bulk, text("settings.apiKeys.newAndUsed") } },
    };
    // The bit value is streamed on failure, so a broken case can be told apart from the others.
    for (const auto &c : cases)
        EXPECT_EQ(APIKeysSettingsTab::capabilityLine(PricingCapability(c.bits)), c.items) << c.bits;
}

// The tab builds one group per provider in the registry, each with a password field per credential
// and its capability line.
TEST_F(SettingsWindowTest, APIKeysTabShowsTheRegistrysProviders)
{
    auto window = openSettings();
    window->tabs()->setCurrentIndex(1);
    drainEvents();
    APIKeysSettingsTab *tab = window->apiKeysTab();
    // The registry as it stands offers BrickEconomy alone: one masked field and its capability line.
    const QList<QGroupBox *> sections = tab->findChildren<QGroupBox *>();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections.front()->title(), QStringLiteral("BrickEconomy"));
    // Fields are looked up by the full account name under which the credential is kept in the
    // secret store.
    QLineEdit *token = tab->field(QStringLiteral("pricing.brickeconomy.api_token"));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    // The first widget of the group's layout is the caption label of its one field.
    const QLabel *label = qobject_cast<QLabel *>(sections.front()->layout()->itemAt(0)->widget());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("API Token"));
    QStringList shown;
    for (QLabel *item : tab->capabilityLineWidget(QStringLiteral("brickeconomy"))->findChildren<QLabel *>())
        shown << item->text();
    // The capability line holds labels for the sold-data and new-and-used texts, which matches
    // what capabilityLine gives for a provider with those bits.
    EXPECT_EQ(shown, QStringList({ qtTrId("settings.apiKeys.soldData"), qtTrId("settings.apiKeys.newAndUsed") }));

    // A registry without providers leaves the description alone.
    PricingProviderRegistry empty(
        *services.keychain, [](PricingProviderRegistry &) { return PricingProviderRegistry::ProviderList(); });
    APIKeysSettingsTab bare(std::make_unique<SettingsViewModel>(*services.keychain, empty), empty);
    EXPECT_TRUE(bare.findChildren<QGroupBox *>().isEmpty());
}

TEST_F(SettingsWindowTest, ALoadedKeyShowsAndTypingSavesOnceAfterThePause)
{
    // The in-memory store is keyed by a service and account pair, here the application's service
    // and the provider's token account.
    services.secrets->items.insert({ "com.kestrova.app", "pricing.brickeconomy.api_token" }, "stored-token");
    auto window = openSettings();
    window->tabs()->setCurrentIndex(1);
    APIKeysSettingsTab *tab = window->apiKeysTab();
    QLineEdit *token = tab->field(QStringLiteral("pricing.brickeconomy.api_token"));
    // Keys are loaded asynchronously once the tab is shown, so the field fills only after a while.
    ASSERT_TRUE(waitUntil([&] { return token->text() == QStringLiteral("stored-token"); }));
    // The write count from before typing, so that only the saves caused by typing are counted.
    const int writesBefore = services.secrets->writes;

    // With the stored text selected, the first key typed replaces it, so the five keys leave
    // exactly "new-k" in the field.
    token->selectAll();
    QSignalSpy saved(&tab->viewModel(), &SettingsViewModel::saveFinished);
    QElapsedTimer sinceLastKey;
    // The keys come 100 ms apart. Each one restarts the save delay, which is why the test expects
    // no write during the burst: it relies on 100 ms being shorter than that delay.
    for (const char *key : { "n", "e", "w", "-", "k" }) {
        QTest::keyClicks(token, QString::fromLatin1(key));
        sinceLastKey.start();
        QTest::qWait(100);
    }
    EXPECT_EQ(services.secrets->writes, writesBefore) << "nothing saved while typing";
    ASSERT_TRUE(waitUntil([&] { return saved.count() > 0; }));
    // The save comes at least one delay after the last key. The 20 ms margin absorbs timer
    // imprecision.
    EXPECT_GE(sinceLastKey.elapsed(), SettingsViewModel::saveDelayMilliseconds - 20);
    // After another 300 ms there is still just one save, so the whole burst was written once, with
    // its final text.
    QTest::qWait(300);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(services.secrets->writes, writesBefore + 1);
    EXPECT_EQ(services.secrets->items.value({ "com.kestrova.app", "pricing.brickeconomy.api_token" }), "new-k");
    EXPECT_EQ(tab->saveStatusLabel(QStringLiteral("pricing.brickeconomy.api_token"))->text(),
        qtTrId("settings.apiKeys.saved"));
}

// A refused write keeps the typed value and shows the cause in words at the field, laid out so
// that the field keeps its width. The message stays until a later save succeeds.
TEST_F(SettingsWindowTest, AFailedSaveIsShownUntilASaveSucceeds)
{
    auto window = openSettings();
    window->tabs()->setCurrentIndex(1);
    APIKeysSettingsTab *tab = window->apiKeysTab();
    QLineEdit *token = tab->field(QStringLiteral("pricing.brickeconomy.api_token"));
    // From now on the in-memory store answers every write with this status; the test never reads
    // the number itself.
    services.secrets->writeStatus = -25293;
    QSignalSpy saved(&tab->viewModel(), &SettingsViewModel::saveFinished);
    QTest::keyClicks(token, QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    using KeychainError = KeychainService::KeychainError;
    EXPECT_EQ(token->text(), QStringLiteral("abc")) << "the typed value stays";
    QLabel *status = tab->saveStatusLabel(QStringLiteral("pricing.brickeconomy.api_token"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(status->text().contains(QStringLiteral("status"))) << "the cause in words, not a code";
    // arg with an empty string fills the placeholder with nothing, which leaves the fixed prefix
    // of the message. The shown text must start with that prefix and carry the cause after it.
    EXPECT_TRUE(status->text().startsWith(qtTrId("settings.apiKeys.notSaved").arg(QString())))
        << "at the field: " << qPrintable(status->text());
    EXPECT_TRUE(status->text().contains(KeychainError { KeychainError::Code::saveFailed, -25293 }.userText()))
        << "the cause in words at the field: " << qPrintable(status->text());
    // The failure text takes lines of its own; the key field keeps the width of its row.
    drainEvents();
    const QGroupBox *section = tab->findChild<QGroupBox *>(QStringLiteral("provider.brickeconomy"));
    ASSERT_TRUE(section);
    // Half the group's content width is the bound here: a failure text placed beside the field
    // would squeeze it below that, so the message has to wrap on lines of its own.
    EXPECT_GE(token->width(), section->contentsRect().width() / 2)
        << token->width() << " of " << section->contentsRect().width();
    EXPECT_LE(status->geometry().right(), section->contentsRect().right()) << "the whole failure text is shown";

    // The store accepts writes again, so the next typed key can succeed and clear the failure.
    services.secrets->writeStatus = SecretStore::statusSuccess;
    QTest::keyClicks(token, QStringLiteral("d"));
    // The failure text is cleared at the key press itself, not when the save ends, so an old error
    // is never shown next to a newer edit.
    EXPECT_EQ(status->text(), QString()) << "nothing to tell while the edit waits for its save";
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
    EXPECT_EQ(services.secrets->items.value({ "com.kestrova.app", "pricing.brickeconomy.api_token" }), "abcd");
    EXPECT_EQ(status->text(), qtTrId("settings.apiKeys.saved"));

    // Blanks typed or pasted around a key are not sent: the key is saved without them.
    token->clear();
    QTest::keyClicks(token, QStringLiteral("  key-with-blanks  "));
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 3; }));
    EXPECT_EQ(
        services.secrets->items.value({ "com.kestrova.app", "pricing.brickeconomy.api_token" }), "key-with-blanks");
    // Trimming happens on the value sent to the store; the field's own text keeps the blanks that
    // were typed.
    EXPECT_EQ(token->text(), QStringLiteral("  key-with-blanks  ")) << "the field keeps what was typed";
    EXPECT_EQ(status->text(), qtTrId("settings.apiKeys.saved"));
}

// Keys that cannot be read are not simply missing: the tab says why (the Secret Service not running, or
// locked) until a load reads them all.
TEST_F(SettingsWindowTest, AFailedKeyLoadIsShownInWords)
{
    using KeychainError = KeychainService::KeychainError;
    // Each case pairs a read status with a fragment of words the message must hold for it.
    struct Case
    {
        qint32 status;
        const char *words;
    };
    const Case cases[] = {
        { SecretStore::statusNoBackend, "is not running" },
        { SecretStore::statusAccessDenied, "Unlock it" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Every read now fails with this status, so the load started by showing the tab fails.
        services.secrets->readStatus = c.status;
        auto window = openSettings();
        window->tabs()->setCurrentIndex(1);
        APIKeysSettingsTab *tab = window->apiKeysTab();
        // The load runs in the background; the error label appears only once its result is back.
        ASSERT_TRUE(waitUntil([&] { return tab->loadErrorLabel()->isVisible(); }));
        const QString shown = tab->loadErrorLabel()->text();
        EXPECT_TRUE(shown.contains(KeychainError { KeychainError::Code::loadFailed, c.status }.userText()))
            << qPrintable(shown);
        EXPECT_TRUE(shown.contains(QLatin1String(c.words))) << qPrintable(shown);
        EXPECT_FALSE(shown.contains(QStringLiteral("status"))) << "the cause in words, not a code";

        // The store answers again: the next showing of the tab reads the keys and the line goes.
        services.secrets->readStatus = SecretStore::statusSuccess;
        QSignalSpy loaded(&tab->viewModel(), &SettingsViewModel::credentialsLoaded);
        // Showing another tab and then this one again starts a new load. This time it succeeds and
        // hides the label.
        window->tabs()->setCurrentIndex(0);
        window->tabs()->setCurrentIndex(1);
        ASSERT_TRUE(waitUntil([&] { return loaded.count() >= 1; }));
        EXPECT_FALSE(tab->loadErrorLabel()->isVisible());
    }
}

// Closing right after typing, before the save delay has passed, still writes the typed key.
TEST_F(SettingsWindowTest, ClosingTheWindowAtOnceSavesWhatWasTyped)
{
    auto window = openSettings();
    window->tabs()->setCurrentIndex(1);
    QTest::keyClicks(window->apiKeysTab()->field(QStringLiteral("pricing.brickeconomy.api_token")),
        QStringLiteral("typed-then-closed"));
    // The close comes while the save is still waiting out its delay, so only a save made on
    // closing can have written the value.
    window->close();
    window.reset();
    // The write may still be running after the window is gone. Waiting on the keychain's
    // background work makes the check below see its result.
    services.keychain->waitForBackgroundWork();
    EXPECT_EQ(
        services.secrets->items.value({ "com.kestrova.app", "pricing.brickeconomy.api_token" }), "typed-then-closed");
}

// Each credential is read under its current account first, then under an older account name.
// Providers that are not registered are read too.
TEST_F(SettingsWindowTest, LoadingFallsBackToOlderAccountsAndReadsEveryProvider)
{
    const auto item = [](const char *account) { return FakeSecretStore::Key("com.kestrova.app", account); };
    services.secrets->items.insert(item("bricklink_consumer_key"), "old-consumer");
    // An empty value under the current account does not count as found, so the older account's
    // non-empty value is used instead.
    services.secrets->items.insert(item("pricing.bricklink.consumer_secret"), ""); // empty hides nothing
    services.secrets->items.insert(item("bricklink_consumer_secret"), "old-secret");
    // When both accounts hold a value, the current one wins and the older one is ignored.
    services.secrets->items.insert(item("pricing.bricklink.token_value"), "new-token");
    services.secrets->items.insert(item("bricklink_token_value"), "old-token");
    services.secrets->items.insert(item("brickset_api_key"), "old-brickset");
    services.secrets->items.insert(item("pricing.ebay.client_id"), "ebay-client"); // a provider not listed

    SettingsViewModel model(*services.keychain, *services.registry);
    QSignalSpy loaded(&model, &SettingsViewModel::credentialsLoaded);
    model.loadCredentials();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    // Every credential appears under its current account name, whichever account it was read from.
    const QMap<QString, QString> expected = {
        { "pricing.bricklink.consumer_key", "old-consumer" },
        { "pricing.bricklink.consumer_secret", "old-secret" },
        { "pricing.bricklink.token_value", "new-token" },
        { "pricing.brickset.api_key", "old-brickset" },
        { "pricing.ebay.client_id", "ebay-client" },
    };
    EXPECT_EQ(model.providerCredentials(), expected);

    // Nothing stored anywhere: the map stays empty; a failed read is no value and the load goes on.
    SettingsServices nothing;
    SettingsViewModel empty(*nothing.keychain, *nothing.registry);
    QSignalSpy emptyLoaded(&empty, &SettingsViewModel::credentialsLoaded);
    // Every read fails, yet the load still ends with a single credentialsLoaded and an empty map
    // rather than stopping at the first failure.
    nothing.secrets->readStatus = -5;
    empty.loadCredentials();
    ASSERT_TRUE(waitUntil([&] { return emptyLoaded.count() == 1; }));
    EXPECT_TRUE(empty.providerCredentials().isEmpty());
}

// An empty value deletes the key under its current account and under its older one. A delete that
// the store refuses is reported like a failed save.
TEST_F(SettingsWindowTest, ClearingAFieldRemovesTheKeyAndItsOlderAccount)
{
    const auto item = [](const char *account) { return FakeSecretStore::Key("com.kestrova.app", account); };
    services.secrets->items.insert(item("pricing.bricklink.consumer_key"), "current");
    services.secrets->items.insert(item("bricklink_consumer_key"), "legacy");
    SettingsViewModel model(*services.keychain, *services.registry);
    QSignalSpy saved(&model, &SettingsViewModel::saveFinished);
    // An empty value is a delete, and it is scheduled like any other save.
    model.setCredential(QStringLiteral("pricing.bricklink.consumer_key"), QString());
    // The save counts as pending as soon as the value is set, before the delay has run out.
    EXPECT_TRUE(model.hasPendingSave(QStringLiteral("pricing.bricklink.consumer_key")));
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_FALSE(services.secrets->items.contains(item("pricing.bricklink.consumer_key")));
    EXPECT_FALSE(services.secrets->items.contains(item("bricklink_consumer_key")));
    // The loaders find nothing to fall back to.
    EXPECT_EQ(services.registry->loadBrickLinkCredential("consumer_key"), std::nullopt);

    // A delete the store refuses is a failed save.
    services.secrets->items.insert(item("pricing.brickeconomy.api_token"), "kept");
    // Deletes now fail with this status, so the one below leaves the stored value in place.
    services.secrets->removeStatus = -5;
    model.setCredential(QStringLiteral("pricing.brickeconomy.api_token"), QString());
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
    using KeychainError = KeychainService::KeychainError;
    // saveError holds the words for a delete failure with the store's status, the same text
    // KeychainError produces for it.
    EXPECT_EQ(model.saveError(), (KeychainError { KeychainError::Code::deleteFailed, -5 }.userText()));
    EXPECT_TRUE(services.secrets->items.contains(item("pricing.brickeconomy.api_token")));
}

// The cache tab: the catalog's size and date.
TEST_F(SettingsWindowTest, DatabaseRowShowsSizeAndDate)
{
    // Sizes use decimal units with one decimal place: 512000 bytes is 0.512 MB, shown as 0.5 MB,
    // and 1500000000 bytes is 1.5 GB. Zero is shown without a decimal.
    EXPECT_EQ(CacheSettingsViewModel::sizeText(512000), QStringLiteral("0.5 MB"));
    EXPECT_EQ(CacheSettingsViewModel::sizeText(1500000000), QStringLiteral("1.5 GB"));
    EXPECT_EQ(CacheSettingsViewModel::sizeText(0), QStringLiteral("0 MB"));

    TempDir home;
    // With the data home pointed at an empty folder, no catalog file is found and the row reads
    // "not downloaded".
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    Settings::shared().remove(SettingKeys::catalogLastBuildDate.name);
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    EXPECT_EQ(tab->databaseLabel()->text(), qtTrId("settings.cache.notDownloaded"));

    // resize gives the file its size without writing any data, which is all the row reads.
    QFile file(QDir(m_catalogDatabase.supportDirectory()).filePath(QStringLiteral("rebrickable.sqlite")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(512000));
    file.close();
    // The row is read again only when the tab is shown, so hiding and showing it picks up the new
    // file.
    tab->hide();
    tab->show();
    EXPECT_EQ(tab->databaseLabel()->text(), QStringLiteral("0.5 MB"));

    const QDateTime built(QDate(2026, 3, 5), QTime(12, 0));
    // The date is stored in UTC. The label shows the local built time formatted by mediumDate,
    // after the size.
    Settings::shared().setValue(SettingKeys::catalogLastBuildDate.name, built.toUTC());
    tab->hide();
    tab->show();
    EXPECT_EQ(tab->databaseLabel()->text(),
        qtTrId("settings.cache.databaseSizeAndDate.%@.%@")
            .arg(QStringLiteral("0.5 MB"), Formatters::mediumDate(built)));
    // The settings store is shared across tests, so the date is removed to keep it out of later
    // tests.
    Settings::shared().remove(SettingKeys::catalogLastBuildDate.name);
}

// "Show Data Folder" opens the application's folder in the file manager; when none can, the user is told
// where the folder is.
TEST_F(SettingsWindowTest, ShowDataFolderTellsWhenNothingCanOpenIt)
{
    // The button asks the link opener to open the image folder as a local file URL. An alert
    // giving the folder's path follows only if opening fails.
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    const QString folder = QString::fromStdString(services.imageFolder.path().string());
    for (bool opens : { true, false }) {
        QList<QUrl> asked;
        // setHandler returns the handler it replaces. That handler is put back right after the
        // click, before the assertions that may end the loop early.
        const LinkOpener::Handler previous = LinkOpener::setHandler([&](const QUrl &url) {
            asked.append(url);
            return opens;
        });
        tab->showFolderButton()->click();
        drainEvents();
        LinkOpener::setHandler(previous);
        EXPECT_EQ(asked, QList<QUrl> { QUrl::fromLocalFile(folder) });
        QMessageBox *alert = nullptr;
        // Takes the last visible message box among the tab's children, so a hidden box left over
        // from an earlier alert is not mistaken for a new one.
        for (QMessageBox *box : tab->findChildren<QMessageBox *>())
            if (box->isVisible())
                alert = box;
        if (opens) {
            EXPECT_FALSE(alert);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), qtTrId("link.openFailed.title"));
        // The folder's path is shown with the platform's own separators, at the end of the
        // explanation.
        EXPECT_TRUE(alert->informativeText().endsWith(QDir::toNativeSeparators(folder)));
        alert->accept();
        drainEvents();
    }
}

// The catalog section against a loopback dump server.
class CacheTabCatalogTest : public WithCatalogSource<SettingsWindowTest>
{
};

// A check shows progress and swaps Check for Cancel. When it ends, the up-to-date row is shown
// only if nothing newer was found.
TEST_F(CacheTabCatalogTest, ACheckShowsProgressThenTheUpToDateRow)
{
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    EXPECT_FALSE(tab->upToDateRow()->isVisible());
    EXPECT_TRUE(tab->checkButton()->isVisible());
    EXPECT_FALSE(tab->cancelButton()->isVisible());

    // Newer data (nothing stored): no up-to-date row.
    tab->checkButton()->click();
    EXPECT_TRUE(tab->progressBar()->isVisible());
    EXPECT_EQ(tab->progressBar()->value(), 0);
    EXPECT_EQ(tab->statusLabel()->text(), QStringLiteral("Checking for updates..."));
    EXPECT_TRUE(tab->cancelButton()->isVisible());
    EXPECT_FALSE(tab->checkButton()->isVisible());
    // updateCheckResult has no value until the check ends. True means the server has newer data
    // than the last build.
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().updateCheckResult().has_value(); }));
    EXPECT_TRUE(*tab->viewModel().updateCheckResult());
    EXPECT_FALSE(tab->upToDateRow()->isVisible());
    EXPECT_TRUE(tab->checkButton()->isVisible());

    // The same data as the last build: up to date; the row goes at once when the next check starts.
    Settings::shared().setValue(
        SettingKeys::catalogLastModifiedHeader.name, QStringLiteral("Wed, 01 Apr 2026 04:10:12 GMT"));
    tab->checkButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().updateCheckResult().has_value(); }));
    EXPECT_TRUE(tab->upToDateRow()->isVisible());
    // Starting another check hides the up-to-date row at once, before any answer comes.
    tab->checkButton()->click();
    EXPECT_FALSE(tab->upToDateRow()->isVisible());
    // Cancel while a check runs does not stop it: its answer still comes.
    tab->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().updateCheckResult().has_value(); }));
    EXPECT_TRUE(tab->upToDateRow()->isVisible());

    EXPECT_FALSE(tab->catalogNoticeLabel()->isVisible());

    // A failed check is not "up to date": it says why, until the next check starts.
    source.answer("sets", [](const httplib::Request &, httplib::Response &r) { r.status = 500; });
    tab->checkButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().updateCheckResult().has_value(); }));
    EXPECT_FALSE(tab->upToDateRow()->isVisible());
    EXPECT_TRUE(tab->catalogNoticeLabel()->isVisible());
    EXPECT_TRUE(tab->catalogNoticeLabel()->text().startsWith(qtTrId("settings.cache.checkFailed").arg(QString())))
        << qPrintable(tab->catalogNoticeLabel()->text());
    // The notice must be longer than its bare template, so the failure's reason has been added
    // after the prefix.
    EXPECT_GT(tab->catalogNoticeLabel()->text().size(), qtTrId("settings.cache.checkFailed").size())
        << "the reason follows";
    // A last check is started, and awaited, to show that the notice goes at the start of a check.
    // Waiting also stops the check from outliving the test, and the stored header is removed
    // afterwards.
    tab->checkButton()->click();
    EXPECT_FALSE(tab->catalogNoticeLabel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().updateCheckResult().has_value(); }));
    Settings::shared().remove(SettingKeys::catalogLastModifiedHeader.name);
}

// Cancel is disabled and reads "stopping" as soon as it is pressed, and it stays that way until
// the build reports its end. Afterwards the cancelled notice shows until the next rebuild.
TEST_F(CacheTabCatalogTest, CancelShowsItIsStoppingUntilTheBuildHasEnded)
{
    std::atomic<bool> release { false };
    // The parts download blocks for up to 500 × 20 ms, about 10 s, or until released, and then
    // fails. This keeps the build running while Cancel is pressed.
    source.answer("parts", [&](const httplib::Request &, httplib::Response &r) {
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r.status = 503;
    });
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    QSignalSpy finished(&m_catalogDatabase, &CatalogDatabaseService::updateFinished);
    tab->rebuildButton()->click();
    // The build has reached the parts download and is held there by the handler above.
    ASSERT_TRUE(
        waitUntil([&] { return m_catalogDatabase.state().status == QStringLiteral("Downloading parts.csv..."); }));
    EXPECT_TRUE(tab->cancelButton()->isVisible());
    EXPECT_TRUE(tab->cancelButton()->isEnabled());
    EXPECT_FALSE(tab->rebuildButton()->isVisible());

    tab->cancelButton()->click();
    // The button is disabled at the press, even though the build is still blocked in the download.
    EXPECT_FALSE(tab->cancelButton()->isEnabled()) << "the press was heard";
    EXPECT_EQ(tab->cancelButton()->text(), qtTrId("settings.cache.stopping"));
    // Letting the download answer allows the build to notice the cancel and end.
    release = true;
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }));
    drainEvents();
    EXPECT_FALSE(tab->cancelButton()->isVisible());
    EXPECT_TRUE(tab->rebuildButton()->isVisible());
    EXPECT_TRUE(tab->catalogNoticeLabel()->isVisible());
    EXPECT_EQ(tab->catalogNoticeLabel()->text(), qtTrId("settings.cache.rebuildCancelled"));
    // A new rebuild hides the notice and gives Cancel back its normal text and its enabled state.
    tab->rebuildButton()->click();
    EXPECT_FALSE(tab->catalogNoticeLabel()->isVisible());
    EXPECT_TRUE(tab->cancelButton()->isEnabled());
    EXPECT_EQ(tab->cancelButton()->text(), qtTrId("settings.cache.cancel"));
    // The second build is cancelled on the service itself and awaited, so that it has ended before
    // the test ends.
    m_catalogDatabase.cancelUpdate();
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 1; }));
}

TEST_F(SettingsWindowTest, DiskUsageIsCalculatingUntilMeasuredAndClearingEmptiesTheCache)
{
    // Four files of 500000 bytes each, 2000000 bytes in all, which the tab shows as "2 MB".
    const QString folder = services.images->diskCacheFolder();
    QDir().mkpath(folder);
    for (int i = 0; i < 4; ++i) {
        QFile file(QDir(folder).filePath(QString::number(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(500000, 'x'));
    }
    auto window = openSettings();
    window->tabs()->setCurrentIndex(3);
    CacheSettingsTab *tab = window->cacheTab();
    // Read right after switching tabs, without letting events run: the background measurement
    // cannot have finished yet.
    EXPECT_EQ(tab->diskUsageLabel()->text(), QStringLiteral("Calculating..."));
    ASSERT_TRUE(waitUntil([&] { return tab->diskUsageLabel()->text() == QStringLiteral("2 MB"); }));

    tab->clearImagesButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab->diskUsageLabel()->text() == QStringLiteral("0 MB"); }));
    // Clearing removes the files but keeps the folder itself.
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::Files));
}

// The export and the reset over a store file, so that a second connection can refuse a step.
class CacheTabDataTest : public SettingsWindowTest
{
protected:
    // Replaces the fixture's container with one over a store file in a temporary folder, then
    // seeds one catalog set with a price guide and a part, two copies of it (one in the trash)
    // with a part count on the first, and one wish.
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        // The sync service below takes the new container by reference, so the old windows and
        // service are dropped before the container is replaced.
        m_windows.clear();
        m_sync.reset();
        auto opened = Container::open(CollectionModel::model(), storePath());
        ASSERT_TRUE(opened);
        m_container = std::move(*opened);
        // The pricing provider factory returns an empty pointer, which is why the price refreshes
        // later find no configured provider.
        m_sync = std::make_unique<CatalogSyncService>(
            *m_container, [] { return RebrickableCatalog::shared(); },
            [](bool) { return std::shared_ptr<KestrovaAPI::PricingProvider>(); },
            [] { return Settings::shared().catalogHost(); });

        CatalogSet *kept = catalogSet(QStringLiteral("10001-1"), QStringLiteral("Kept Set"));
        auto *guide = context().insert<CachedPriceGuide>();
        guide->setCatalogSet(kept);
        guide->setConditionType(QStringLiteral("new"));
        guide->setGuideType(QStringLiteral("sold"));
        auto *part = context().insert<CatalogSetPart>();
        part->setCatalogSet(kept);
        BrickSet *copy = copyOf(kept);
        // The second copy is in the trash. It is still stored and counted, and the export includes
        // it.
        copyOf(kept, true); // in the trash
        auto *count = context().insert<PartInventoryEntry>();
        count->setBrickSet(copy);
        count->setCatalogSetPart(part);
        auto *wish = context().insert<WishlistItem>();
        wish->setSetNumber(QStringLiteral("20002-1"));
        wish->setDateAdded(QDateTime::currentDateTimeUtc());
        wish->setYear(2020);
        save();
    }

    // The store file's path, which execOnStore opens with a connection of its own.
    QString storePath() const { return QString::fromStdString(dir.file("Kestrova.sqlite").string()); }

    void execOnStore(const char *sql) { KestrovaTest::execOnStoreFile(storePath(), sql); }

    struct Counts
    {
        int copies, counts, wishes, sets, guides, parts;
        friend bool operator==(const Counts &, const Counts &) = default;
    };
    // Counts are read through a new background context, so they reflect what is in the store
    // rather than the view context's objects.
    Counts stored()
    {
        auto reader = m_container->newBackgroundContext();
        return { storeCount(*reader, BrickSet::fetchRequest()), storeCount(*reader, PartInventoryEntry::fetchRequest()),
            storeCount(*reader, WishlistItem::fetchRequest()), storeCount(*reader, CatalogSet::fetchRequest()),
            storeCount(*reader, CachedPriceGuide::fetchRequest()),
            storeCount(*reader, CatalogSetPart::fetchRequest()) };
    }

    // Presses Reset and returns the confirmation box the tab holds, which is null when none is
    // open.
    QMessageBox *confirm(CacheSettingsTab *tab)
    {
        tab->resetButton()->click();
        drainEvents();
        return tab->resetConfirmation();
    }

    // The confirmation's buttons are found by object name, given by the tab's choice constants.
    static void choose(QMessageBox *box, const char *name)
    {
        auto *button = box->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        button->click();
        drainEvents();
    }

    // Answers the open save dialog with a path.
    static void saveAs(CacheSettingsTab *tab, const QString &path, bool checkedByDialog = true)
    {
        // The save dialog opens after the click, asynchronously, so it is awaited rather than read
        // at once.
        ASSERT_TRUE(waitUntil([&] { return tab->exportDialog() != nullptr; }));
        QFileDialog *dialog = tab->exportDialog();
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), QStringList(CSVDocument::fileNameFilter()));
        EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), CacheSettingsViewModel::exportFileName);
        // The user types the name; a path the dialog would refuse (its folder gone) is typed as it is.
        const QFileInfo target(path);
        // When the dialog's own checks are skipped, the target's folder does not exist. Its parent
        // becomes the current directory and the missing folder is typed as part of the name, for
        // example "vanished-folder/export.csv".
        const QString folder
            = checkedByDialog ? target.absolutePath() : QFileInfo(target.absolutePath()).absolutePath();
        dialog->setDirectory(folder);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(QDir(folder).relativeFilePath(path));
        EXPECT_EQ(dialog->selectedFiles(), QStringList(path));
        // Through QDialog: QFileDialog's own are protected. done() skips the dialog's checks of the path, as
        // when a folder vanishes between the choice and the write.
        if (checkedByDialog)
            static_cast<QDialog *>(dialog)->accept();
        else
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        drainEvents();
    }

    TempDir dir;
    // Matches the seed above, in Counts' field order: two copies, one part count, one wish, one
    // set, one guide and one part.
    const Counts before { 2, 1, 1, 1, 1, 1 };
};

// Rejecting the confirmation changes nothing. Choosing reset deletes the copies, the part counts
// and the wishes but keeps the catalog data, and the view context sees the deletion.
TEST_F(CacheTabDataTest, ResetWithConfirmAndCancel)
{
    ASSERT_EQ(stored(), before);
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    EXPECT_EQ(tab->resetButton()->toolTip(), qtTrId("settings.cache.resetCollectionHelp"));

    QMessageBox *box = confirm(tab);
    ASSERT_TRUE(box);
    box->reject();
    drainEvents();
    EXPECT_FALSE(tab->resetConfirmation());
    EXPECT_EQ(stored(), before);

    QSignalSpy finished(&tab->viewModel(), &CacheSettingsViewModel::resetFinished);
    choose(confirm(tab), CacheSettingsTab::resetChoice);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    // resetFinished carries an error text, which is empty on success.
    EXPECT_EQ(finished.front().front().toString(), QString());
    EXPECT_EQ(stored(), (Counts { 0, 0, 0, 1, 1, 1 })) << "the catalog objects and their guides stay";
    drainEvents();
    auto copies = context().fetch(BrickSet::fetchRequest());
    ASSERT_TRUE(copies);
    EXPECT_TRUE(copies->isEmpty()) << "the view context learnt of the deletion";
    // A successful reset shows no alert; the status line tells that it has finished.
    EXPECT_FALSE(tab->alert());
    EXPECT_TRUE(tab->dataStatusLabel()->isVisible()) << "the reset says it has finished";
    EXPECT_EQ(tab->dataStatusLabel()->text(), qtTrId("settings.cache.resetDone"));
}

// The refresh of every price shows that it runs and then what it did; without a configured provider, why
// nothing was refreshed.
TEST_F(CacheTabDataTest, RefreshAllPricesTellsItsProgressAndResult)
{
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    EXPECT_FALSE(tab->dataStatusLabel()->isVisible());
    QSignalSpy statuses(&tab->viewModel(), &CacheSettingsViewModel::dataStatusChanged);
    tab->refreshPricesButton()->click();
    // The button stays enabled while a refresh runs.
    EXPECT_TRUE(tab->refreshPricesButton()->isEnabled()) << "a press may start another refresh";
    EXPECT_TRUE(tab->dataStatusLabel()->isVisible());
    // Waits until no refresh is running. The drain after it lets the final status reach the label.
    ASSERT_TRUE(waitUntil([&] { return !tab->viewModel().isRefreshingPrices(); }));
    drainEvents();
    EXPECT_TRUE(tab->refreshPricesButton()->isEnabled());
    const QString noProvider = QStringLiteral("No pricing provider with valid credentials configured");
    // The seeded sync service's provider factory yields no provider, so the refresh fails with
    // this reason.
    EXPECT_EQ(tab->dataStatusLabel()->text(), qtTrId("settings.cache.refreshFailed").arg(noProvider));
    QStringList shown;
    for (const QList<QVariant> &signal : statuses)
        shown.append(signal.front().toString());
    // Every status text emitted along the way is collected. A progress line of 0 of 1 must be
    // among them, not only the final result.
    EXPECT_TRUE(shown.contains(CacheSettingsViewModel::refreshProgressText(0, 1))) << qPrintable(shown.join(u'|'));
}

// Each press of Refresh All Prices starts one more refresh, also while the one before still runs; the
// status line tells the latest press's progress and result.
TEST_F(CacheTabDataTest, EachPressStartsOneMoreRefresh)
{
    // Each refresh asks for the provider once: a source that counts the asks and holds the first until the
    // test lets it go, so the second press comes while the first refresh runs.
    struct Gate
    {
        // Guards open and asks. The provider factory runs on the refresh's thread while the test
        // reads and changes these fields.
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        int asks = 0;
    };
    // The gate is shared with the sync service's factory, so it lives as long as either of them
    // holds it.
    auto gate = std::make_shared<Gate>();
    m_windows.clear();
    m_sync = std::make_unique<CatalogSyncService>(
        *m_container, [] { return RebrickableCatalog::shared(); },
        [gate](bool) {
            std::unique_lock lock(gate->mutex);
            // Only the first ask blocks, for at most 60 s, until the gate opens. Later asks return
            // at once, so the second refresh can end while the first waits.
            if (++gate->asks == 1)
                gate->released.wait_for(lock, std::chrono::seconds(60), [&] { return gate->open; });
            return std::shared_ptr<KestrovaAPI::PricingProvider>();
        },
        [] { return Settings::shared().catalogHost(); });
    const auto asks = [gate] {
        std::lock_guard lock(gate->mutex);
        return gate->asks;
    };
    const auto letGo = [gate] {
        {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->released.notify_all();
    };
    // Opens the gate on every way out of the test, failed assertions included, so the first
    // refresh is never left blocked until its timeout.
    const auto openAtTheEnd = qScopeGuard(letGo);

    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    tab->refreshPricesButton()->click();
    ASSERT_TRUE(waitUntil([&] { return asks() == 1; })) << "the first refresh runs";
    EXPECT_TRUE(tab->refreshPricesButton()->isEnabled());
    tab->refreshPricesButton()->click();
    ASSERT_TRUE(waitUntil([&] { return asks() == 2; })) << "the second press started a refresh of its own";
    // The second refresh has already asked for its provider, while the first is still held at the
    // gate.
    EXPECT_TRUE(tab->viewModel().isRefreshingPrices()) << "the first still runs";
    letGo();
    ASSERT_TRUE(waitUntil([&] { return !tab->viewModel().isRefreshingPrices(); }));
    drainEvents();
    EXPECT_TRUE(tab->refreshPricesButton()->isEnabled());
    const QString noProvider = QStringLiteral("No pricing provider with valid credentials configured");
    EXPECT_EQ(tab->dataStatusLabel()->text(), qtTrId("settings.cache.refreshFailed").arg(noProvider));
    // The window goes first, then the sync service, whose destruction waits for its threads while
    // the gate still exists.
    window.reset();
    m_sync.reset(); // waits for its threads before the gate goes
}

TEST(CacheSettingsRefreshReport, SaysHowManySetsWereRefreshedAndWhyTheFirstFailed)
{
    // The expected texts are in English, so the translations are installed first.
    KestrovaApp::installTranslations();
    using Report = CatalogSyncService::RefreshReport;
    const struct
    {
        Report report;
        const char *text;
    } cases[] = {
        { Report { 12, 11, 1, QStringLiteral("HTTP 500"), QStringLiteral("HTTP 503"), false },
            "Prices of 11 sets refreshed. 1 failed: HTTP 500" },
        { Report { 1, 1, 0, {}, {}, false }, "Prices of 1 set refreshed." },
        { Report { 3, 0, 3, QStringLiteral("No provider"), QStringLiteral("No provider"), false },
            "Prices could not be refreshed: No provider" },
        { Report { 0, 0, 0, QStringLiteral("disk I/O error"), QStringLiteral("disk I/O error"), false },
            "Prices could not be refreshed: disk I/O error" },
        { Report { 0, 0, 0, {}, {}, false }, "Every price is up to date." },
        { Report { 4, 1, 0, {}, {}, true }, "The price refresh was cancelled." },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CacheSettingsViewModel::refreshReportText(c.report), QString::fromUtf8(c.text));
    EXPECT_EQ(CacheSettingsViewModel::refreshProgressText(3, 12), QStringLiteral("Refreshing prices: 3 of 12"));
}

TEST_F(CacheTabDataTest, AFailureDuringTheResetLeavesTheStoreUnchanged)
{
    // The trigger aborts every delete of a wish, so the reset fails at that step, after the part
    // counts and copies are already deleted.
    execOnStore(R"(CREATE TRIGGER refuse BEFORE DELETE ON "WishlistItem" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    QSignalSpy finished(&tab->viewModel(), &CacheSettingsViewModel::resetFinished);
    choose(confirm(tab), CacheSettingsTab::resetChoice);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    // An aborted write is reported with the writeRefused cause in words.
    EXPECT_TRUE(finished.front().front().toString().contains(StoreError::causeText(StoreError::Cause::writeRefused)));
    EXPECT_EQ(stored(), before) << "the part counts and copies deleted first came back with the rollback";
    ASSERT_TRUE(tab->alert());
    EXPECT_EQ(tab->alert()->text(), qtTrId("settings.cache.resetFailed"));
    EXPECT_TRUE(tab->alert()->informativeText().contains(StoreError::causeText(StoreError::Cause::writeRefused)));
    // The view context still holds both copies: it learnt of no deletion from the rolled-back
    // reset.
    auto copies = context().fetch(BrickSet::fetchRequest());
    ASSERT_TRUE(copies);
    EXPECT_EQ(copies->size(), 2);
}

TEST_F(CacheTabDataTest, ExportFirstThenResetOnlyAfterASuccessfulExport)
{
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);

    // A failed export: an alert with the reason, no confirmation again, nothing deleted.
    choose(confirm(tab), CacheSettingsTab::exportFirstChoice);
    // The target lies in a folder that does not exist. The dialog's own check is skipped, so the
    // export itself has to fail.
    saveAs(tab, QString::fromStdString(dir.file("vanished-folder/export.csv").string()), false);
    ASSERT_TRUE(tab->alert());
    EXPECT_EQ(tab->alert()->text(), qtTrId("settings.cache.exportFailed"));
    EXPECT_FALSE(tab->alert()->informativeText().isEmpty());
    // After a failed export the confirmation is not offered again.
    EXPECT_FALSE(tab->resetConfirmation());
    tab->alert()->accept();
    drainEvents();
    EXPECT_EQ(stored(), before);

    // A successful export: the file holds everything, trash included; the confirmation comes back, and only
    // its reset button resets.
    const QString path = QString::fromStdString(dir.file("export.csv").string());
    choose(confirm(tab), CacheSettingsTab::exportFirstChoice);
    saveAs(tab, path);
    EXPECT_FALSE(tab->alert());
    EXPECT_EQ(tab->dataStatusLabel()->text(), qtTrId("settings.cache.exported").arg(path))
        << "the export says it has finished";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Splitting on newlines gives exactly four parts, so the file holds a header and three rows
    // with no newline after the last one.
    ASSERT_EQ(lines.size(), 4) << "header, two copies (one in the trash), one wish";
    EXPECT_EQ(lines.front(), CSVExportImportService::columnNames().join(QLatin1Char(',')));
    EXPECT_EQ(stored(), before) << "exporting resets nothing";
    // After a successful export the confirmation opens again, and resetting still needs its reset
    // button.
    ASSERT_TRUE(tab->resetConfirmation());
    QSignalSpy finished(&tab->viewModel(), &CacheSettingsViewModel::resetFinished);
    choose(tab->resetConfirmation(), CacheSettingsTab::resetChoice);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(stored(), (Counts { 0, 0, 0, 1, 1, 1 }));

    // With nothing left, the export is the header line alone; a cancelled dialog writes nothing.
    const QString emptyPath = QString::fromStdString(dir.file("empty.csv").string());
    tab->exportButton()->click();
    saveAs(tab, emptyPath);
    QFile emptyFile(emptyPath);
    ASSERT_TRUE(emptyFile.open(QIODevice::ReadOnly));
    // With nothing left to export, the file is exactly the header line, with no newline after it.
    EXPECT_EQ(QString::fromUtf8(emptyFile.readAll()), CSVExportImportService::columnNames().join(QLatin1Char(',')));
    tab->exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab->exportDialog() != nullptr; }));
    // A file is selected and the dialog is then rejected; nothing is written to that path.
    tab->exportDialog()->selectFile(QString::fromStdString(dir.file("cancelled.csv").string()));
    tab->exportDialog()->reject();
    drainEvents();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("cancelled.csv").string())));
}

// Values the export cannot read fail it with the reason and leave no file, for Export Data… and for Export
// Data First… (which then offers no reset).
TEST_F(CacheTabDataTest, ExportThatCannotReadAValueWritesNoFile)
{
    {
        // Saved elsewhere, so that the export reads it from the store.
        auto other = m_container->newBackgroundContext();
        // This wish is saved through a background context, so only a read from the store can bring
        // it into the export.
        auto *wish = other->insert<WishlistItem>();
        wish->setSetNumber(QStringLiteral("30003-1"));
        wish->setDateAdded(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(other->save());
    }
    auto window = openSettings();
    CacheSettingsTab *tab = showCache(*window);
    const QString path = QString::fromStdString(dir.file("export.csv").string());
    // With the column renamed, reading a wish's set number from the store fails, and the export
    // with it.
    execOnStore("ALTER TABLE \"WishlistItem\" RENAME COLUMN \"setNumber\" TO \"away\"");
    // The same failure goes through both the Export Data button and the Export Data First choice
    // of the confirmation.
    for (const bool first : { false, true }) {
        SCOPED_TRACE(first ? "Export Data First" : "Export Data");
        if (first)
            choose(confirm(tab), CacheSettingsTab::exportFirstChoice);
        else
            tab->exportButton()->click();
        saveAs(tab, path);
        ASSERT_TRUE(tab->alert());
        EXPECT_EQ(tab->alert()->text(), qtTrId("settings.cache.exportFailed"));
        // The reason shown is the text for the "other" cause, and no file is left at the path.
        EXPECT_EQ(tab->alert()->informativeText(), StoreError::causeText(StoreError::Cause::other));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(tab->resetConfirmation());
        tab->alert()->accept();
        drainEvents();
    }
    // Renaming the column back lets the same export succeed, and the wish saved elsewhere appears
    // in the file.
    execOnStore("ALTER TABLE \"WishlistItem\" RENAME COLUMN \"away\" TO \"setNumber\"");
    tab->exportButton()->click();
    saveAs(tab, path);
    EXPECT_FALSE(tab->alert());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The set number is surrounded by commas, so it is written as a field between other columns.
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral(",30003-1,")));
    EXPECT_EQ(stored().wishes, 2);
}

TEST(AboutSettingsTabVersion, FallsBackForMissingOrNonTextEntries)
{
    // versionString uses a value only when it is a non-empty string. Otherwise the version falls
    // back to 1.0 and the build to 1, each one separately.
    const struct
    {
        QVariant shortVersion, build;
        const char *expected;
    } cases[] = {
        { QStringLiteral("2.1"), QStringLiteral("45"), "2.1 (45)" },
        { QVariant(), QVariant(), "1.0 (1)" },
        { QStringLiteral("2.1"), QVariant(), "2.1 (1)" },
        { QStringLiteral("2.1"), QVariant(45), "2.1 (1)" }, // a number is no text
        { QStringLiteral("2.1"), QString(), "2.1 (1)" },
        { QVariant(2.1), QStringLiteral("45"), "1.0 (45)" },
        { QString(), QStringLiteral("7"), "1.0 (7)" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(AboutSettingsTab::versionString(c.shortVersion, c.build), QString::fromLatin1(c.expected));
}

// The running application's version line: its version with the build a packager gave, or with build 1.
TEST(AboutSettingsTabVersion, TheApplicationsBuildOrOne)
{
    // The application's version and build property are changed below and put back by the scope
    // guard on every way out.
    QCoreApplication *app = QCoreApplication::instance();
    ASSERT_TRUE(app);
    const QString version = QCoreApplication::applicationVersion();
    const QVariant build = app->property(AboutSettingsTab::buildProperty);
    const auto restore = qScopeGuard([&] {
        QCoreApplication::setApplicationVersion(version);
        app->setProperty(AboutSettingsTab::buildProperty, build);
    });
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2"));
    // Without a build property, the running application's line reads its version with build 1.
    app->setProperty(AboutSettingsTab::buildProperty, QVariant());
    EXPECT_EQ(AboutSettingsTab::versionString(), QStringLiteral("3.2 (1)"));
    app->setProperty(AboutSettingsTab::buildProperty, QStringLiteral("318"));
    EXPECT_EQ(AboutSettingsTab::versionString(), QStringLiteral("3.2 (318)"));
}

// The about tab shows Kestrova's own icon and each data source's description whole, wrapped over as many
// lines as it needs within the fixed-size window.
TEST_F(SettingsWindowTest, AboutTabShowsTheIconAndWholeDescriptions)
{
    auto window = openSettings();
    window->tabs()->setCurrentIndex(4);
    drainEvents();
    AboutSettingsTab *about = window->aboutTab();
    auto *icon = about->findChild<QLabel *>(QStringLiteral("appIcon"));
    ASSERT_TRUE(icon);
    // The icon is taken from the label's pixmap; an empty image would leave a gap where it
    // belongs.
    const QImage shown = icon->pixmap().toImage();
    ASSERT_FALSE(shown.isNull()) << "no empty gap where the icon belongs";
    EXPECT_EQ(shown.size(), QSize(64, 64));
    // The centre pixel is fully opaque, so something was drawn there.
    EXPECT_EQ(shown.pixelColor(32, 32).alpha(), 255) << "the icon is drawn, not blank";

    for (const char *key : { "settings.about.source.rebrickable", "settings.about.source.lego" }) {
        QLabel *description = nullptr;
        // Finds the label by its translated text; with several matches, the last one is kept.
        for (QLabel *label : about->findChildren<QLabel *>())
            if (label->text() == qtTrId(key))
                description = label;
        ASSERT_TRUE(description) << key;
        EXPECT_TRUE(description->isVisible()) << key;
        // The label is at least as tall as its text needs at its width, so wrapped lines are not
        // cut off.
        EXPECT_GE(description->height(), description->heightForWidth(description->width()))
            << key << ": the whole text fits, not its first line";
        // The label's bottom edge, mapped into the tab, lies inside the tab, so the text is not
        // pushed out of the fixed-size window.
        EXPECT_LE(description->mapTo(about, QPoint(0, description->height())).y(), about->height())
            << key << ": inside the tab";
    }
    saveScreenshot(window.get(), QStringLiteral("settings-about-tab"));
}

TEST_F(SettingsWindowTest, AboutTabChecksForUpdatesEvenWhenTheMenuCannot)
{
    auto window = openSettings();
    window->tabs()->setCurrentIndex(4);
    drainEvents();
    AboutSettingsTab *about = window->aboutTab();
    EXPECT_EQ(
        about->versionLabel()->text(), qtTrId("settings.about.version.%@").arg(AboutSettingsTab::versionString()));
    int checks = 0;
    // Counts each check that the updater starts.
    QObject::connect(&m_updater, &AppUpdateService::checkStarted, [&] { ++checks; });
    // Before startUpdater the updater refuses checks, yet the tab's button is enabled anyway.
    ASSERT_FALSE(m_updater.canCheckForUpdates()) << "the menu item is disabled";
    EXPECT_TRUE(about->checkForUpdatesButton()->isEnabled());
    // Once started, the button's press starts exactly one check.
    m_updater.startUpdater();
    about->checkForUpdatesButton()->click();
    EXPECT_EQ(checks, 1);
    // The button stays enabled while a check runs, because a second press has a use of its own.
    EXPECT_TRUE(about->checkForUpdatesButton()->isEnabled()) << "it does not follow the updater's state";
    // A second press while the check's window is open asks for that window, not for a second check.
    int raised = 0;
    QObject::connect(&m_updater, &AppUpdateService::checkRaised, [&] { ++raised; });
    // The second press raises the open check's window instead of starting a new check.
    about->checkForUpdatesButton()->click();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(raised, 1);
    // Ends the check so that no check is left open after the test.
    m_updater.endCheck();
    // Collects every label text on the tab, so that the source names can be looked for among them.
    const QStringList names = [&] {
        QStringList texts;
        for (QLabel *label : about->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }();
    EXPECT_TRUE(names.contains(QStringLiteral("Rebrickable")));
    EXPECT_TRUE(names.contains(qtTrId("settings.about.source.lego.name")));
}

} // namespace
