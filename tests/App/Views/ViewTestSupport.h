#pragma once

// Helpers of the view tests: real widgets on the offscreen platform over an in-memory collection store,
// a small catalog as the shared catalog reader, a sync service over both, and a clean slate of settings.

#include "ViewModels/ViewModelTestSupport.h"

#include "Foundation/Settings.h"
#include "KestrovaApp.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/WishlistItem.h"
#include "Services/Catalog/CatalogDatabaseService.h"
#include "Services/Collection/CatalogSyncService.h"
#include "Services/Images/ImageCacheService.h"
#include "Services/Instructions/LegoInstructionsService.h"
#include "Services/Update/AppUpdateService.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/StoreTestSupport.h"
#include "TestSupport.h"
#include "Views/Main/MainWindow.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTreeView>
#include <QUuid>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

#include <optional>
#include <sqlite3.h>

namespace KestrovaTest {

// Every setting of the application's settings removed (the test process has its own XDG folders).
inline void clearAllSettings()
{
    for (const Kestrova::SettingDeclaration &setting : Kestrova::declaredSettings())
        Kestrova::Settings::shared().remove(setting.name);
}

// The small catalog of the catalog tests with its one picture address on a closed loopback port, so that
// no picture load leaves the machine.
inline std::string viewCatalogRows()
{
    std::string rows = kSmallCatalogRows;
    const std::string from = "https://cdn.example/";
    for (auto at = rows.find(from); at != std::string::npos; at = rows.find(from))
        rows.replace(at, from.size(), "https://127.0.0.1:9/");
    return rows;
}

// With KESTROVA_MODELTEST (on by default), every item model of ours below root runs under
// QAbstractItemModelTester for the rest of its life; a broken model contract stops the test process. The
// private models of Qt's item widgets (QListWidget and the like, parented to their view) are left out:
// they reset themselves while their view is half destroyed.
inline void testItemModels(QObject *root)
{
#ifdef KESTROVA_MODELTEST
    for (QAbstractItemModel *model : root->findChildren<QAbstractItemModel *>()) {
        if (!qobject_cast<QAbstractItemView *>(model->parent()))
            new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
    }
#else
    Q_UNUSED(root);
#endif
}

inline Kestrova::ImageCacheService::Configuration imageConfiguration(const TempDir &folder)
{
    Kestrova::ImageCacheService::Configuration configuration;
    configuration.applicationFolder = QString::fromStdString(folder.path().string());
    configuration.brickLinkImageHost = QStringLiteral("127.0.0.1:9");
    configuration.settings = &Kestrova::Settings::shared();
    return configuration;
}

// A fresh store, catalog and settings for each test; the translations and the application's style installed.
class ViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kestrova::KestrovaApp::installTranslations();
        Kestrova::KestrovaApp::installStyle();
        clearAllSettings();
        Kestrova::Settings::shared().setValue(QStringLiteral("images.bricklinkHost"), QStringLiteral("127.0.0.1:9"));
        m_container = openMemoryStore();
        ASSERT_TRUE(m_container);
        m_catalog = std::make_unique<SharedCatalog>(viewCatalogRows());
        makeSync();
    }

    // A sync service over the current store and the shared catalog, without a price provider.
    void makeSync()
    {
        m_sync = std::make_unique<Kestrova::CatalogSyncService>(
            *m_container, [] { return Kestrova::RebrickableCatalog::shared(); },
            [](bool) { return std::shared_ptr<KestrovaAPI::PricingProvider>(); },
            [] { return Kestrova::Settings::shared().catalogHost(); });
    }

    // From now on the store is the file at `path` (another program's connection can then lock it or a trigger
    // refuse its writes), with a sync service over it. The test resets m_container before the file's folder goes.
    void useStoreFile(const QString &path)
    {
        m_sync.reset();
        m_container.reset();
        m_container = openStoreFile(path);
        ASSERT_TRUE(m_container);
        makeSync();
    }

    // The same on a file in a folder of the fixture (storeFilePath()), which outlives the store. For SetUp,
    // before any window is made.
    void useStoreFile()
    {
        m_storeFolder.emplace();
        useStoreFile(storeFilePath());
    }

    QString storeFilePath() const
    {
        return m_storeFolder ? QString::fromStdString(m_storeFolder->file("Kestrova.sqlite").string()) : QString();
    }

    void TearDown() override
    {
        m_windows.clear();
        drainEvents();
        m_sync.reset();
        m_catalog.reset();
        Kestrova::RebrickableCatalog::setShared(nullptr);
    }

    Kestrova::Context &context() { return m_container->viewContext(); }

    // A main window over this fixture's store, shown.
    Kestrova::MainWindow *makeWindow()
    {
        const Kestrova::MainWindow::Services services { *m_container, context(), *m_sync, m_catalogDatabase, m_updater,
            Kestrova::Settings::shared(), m_imageCache, testEnvironment(), m_instructions };
        auto window = std::make_unique<Kestrova::MainWindow>(services);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        testItemModels(window.get());
        window->show();
        drainEvents();
        m_windows.push_back(std::move(window));
        return m_windows.back().get();
    }

    Kestrova::CatalogSet *catalogSet(const QString &number, const QString &name, int year = 2020, int pieces = 100)
    {
        auto *set = context().insert<Kestrova::CatalogSet>();
        set->setSetNumber(number);
        set->setName(name);
        set->setYear(qint16(year));
        set->setPieceCount(pieces);
        return set;
    }

    Kestrova::BrickSet *copyOf(Kestrova::CatalogSet *set, bool trashed = false)
    {
        auto *copy = context().insert<Kestrova::BrickSet>();
        copy->setId(QUuid::createUuid());
        copy->setDateAdded(QDateTime::currentDateTimeUtc());
        copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
        copy->setCatalogSet(set);
        copy->setIsTrashed(trashed);
        return copy;
    }

    void save()
    {
        auto saved = context().save();
        ASSERT_TRUE(saved.has_value());
    }

    // The folder of the store file (useStoreFile()); it goes after the store.
    std::optional<TempDir> m_storeFolder;
    std::unique_ptr<Kestrova::Container> m_container;
    std::unique_ptr<SharedCatalog> m_catalog;
    std::unique_ptr<Kestrova::CatalogSyncService> m_sync;
    Kestrova::CatalogDatabaseService m_catalogDatabase { Kestrova::Settings::shared(),
        Kestrova::NotificationCenter::shared(),
        { [] { return Kestrova::RebrickableCatalog::shared(); }, &Kestrova::RebrickableCatalog::setShared } };
    Kestrova::AppUpdateService m_updater;
    // The windows' own image cache: a folder of the test, and a BrickLink host where nothing answers.
    TempDir m_imageFolder;
    Kestrova::ImageCacheService m_imageCache { imageConfiguration(m_imageFolder) };
    // Booklet look-ups of the views go to a closed loopback port unless a test points them elsewhere.
    Kestrova::LegoInstructionsService m_instructions { QStringLiteral("127.0.0.1:9") };
    std::vector<std::unique_ptr<Kestrova::MainWindow>> m_windows;
};

// Every label below `root` that shows text: none may interpret it as rich text.
inline QList<QLabel *> richTextLabels(QWidget *root)
{
    QList<QLabel *> found;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->textFormat() != Qt::PlainText && !label->text().isEmpty())
            found.append(label);
    return found;
}

// Saves a picture of the widget as <name>.png in the build folder's "screenshots" (beside the folder of the
// test binary), to be looked at after the run.
inline void saveScreenshot(QWidget *widget, const QString &name)
{
    drainEvents();
    QDir folder(QCoreApplication::applicationDirPath());
    folder.cdUp();
    const QString path = folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << qPrintable(path);
    EXPECT_TRUE(widget->grab().save(path)) << qPrintable(path);
}

// A rectangle of the widget in the coordinates of `central`.
inline QRect within(const QWidget *widget, const QRect &rect, const QWidget *central)
{
    return QRect(widget->mapTo(central, rect.topLeft()), rect.size());
}

// The last row an item view shows (in a tree, the last row of the last open branch), or the content of a
// scroll area, in its viewport.
inline QRect lastRow(QAbstractScrollArea *area)
{
    if (auto *scroll = qobject_cast<QScrollArea *>(area))
        return scroll->widget()->geometry();
    auto *view = qobject_cast<QAbstractItemView *>(area);
    const QAbstractItemModel *model = view->model();
    QModelIndex last = model->index(model->rowCount() - 1, 0);
    auto *tree = qobject_cast<QTreeView *>(view);
    while (tree && tree->isExpanded(last) && model->rowCount(last) > 0)
        last = model->index(model->rowCount(last) - 1, 0, last);
    return view->visualRect(last);
}

inline void click(QAbstractItemView *view, const QModelIndex &index)
{
    const QRect rect = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// Turns the mouse wheel one notch towards the collector (down a page; -1: away) with the pointer over the middle
// of `widget`, as the platform delivers a wheel: to the deepest widget there, which gives the focus to a
// wheel-focus widget on the way and hands the wheel up its parents until one takes it. True when one took it.
inline bool turnWheel(QWidget *widget, int notches = 1)
{
    QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, widget->rect().center());
    QWidget *under = window->childAt(inWindow);
    if (!under)
        under = window;
    const QPointF at = under->mapFrom(window, inWindow);
    QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep * notches),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Straight to notify(), as QTest delivers its key events: sendEvent() marks the wheel as the application's
    // own, which Qt delivers to the receiver alone.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
    return wheel.isAccepted();
}

} // namespace KestrovaTest
