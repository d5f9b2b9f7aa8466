#pragma once

// The inventory tab over a collection store file, for the tests of the tab and of its copy editor.

#include "Views/ViewTestSupport.h"

#include "Store/PendingChanges.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "ViewModels/InventoryViewModel.h"
#include "Views/Common/DateField.h"
#include "Views/Detail/Inventory/InventoryEditor.h"
#include "Views/Detail/Inventory/InventoryTab.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QListView>

#include <functional>
#include <memory>
#include <vector>

namespace KestrovaTest {

using namespace Kestrova;

// The tab over a collection store file, so that a test can make the store refuse a save with a trigger.
class InventoryTabFixture : public KestrovaTest::ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        m_sync.reset();
        m_container.reset();
        auto opened = Container::open(CollectionModel::model(), storePath());
        ASSERT_TRUE(opened.has_value());
        m_container = std::move(*opened);
        Settings::shared().setValue(QStringLiteral("preferredCurrency"), QStringLiteral("EUR"));
        m_set = catalogSet(QStringLiteral("10497-1"), QStringLiteral("Galaxy Explorer"));
    }

    void TearDown() override
    {
        m_tabs.clear();
        ViewFixture::TearDown();
        m_container.reset(); // before the folder of its file goes
    }

    QString storePath() const { return QString::fromStdString(m_dir.file("Kestrova.sqlite").string()); }

    void execOnStore(const char *sql) { execOnStoreFile(storePath(), sql); }

    void refuseCopyUpdates()
    {
        execOnStore(R"(CREATE TRIGGER refuse BEFORE UPDATE ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    }

    // A stored copy of the set, added `daysAgo` days ago.
    BrickSet *storedCopy(int daysAgo, const std::function<void(BrickSet *)> &fill = {})
    {
        BrickSet *copy = copyOf(m_set);
        copy->setDateAdded(QDateTime::currentDateTimeUtc().addDays(-daysAgo));
        if (fill)
            fill(copy);
        save();
        return copy;
    }

    // The copy as the store holds it, read in a context of its own.
    struct Stored
    {
        std::unique_ptr<Context> context;
        BrickSet *copy = nullptr;
        BrickSet *operator->() const { return copy; }
    };
    Stored stored(const ObjectID &id)
    {
        Stored s { m_container->newBackgroundContext() };
        s.copy = s.context->existingObject<BrickSet>(id);
        EXPECT_TRUE(s.copy);
        return s;
    }

    InventoryTab *makeTab(BrickSet *shown)
    {
        auto tab = std::make_unique<InventoryTab>(
            std::make_unique<InventoryViewModel>(*m_container, Settings::shared(), shown->objectID()));
        tab->resize(900, 700);
        testItemModels(tab.get());
        tab->show();
        EXPECT_TRUE(waitUntil([&] { return tab->isEditorReady(); }));
        drainEvents();
        m_tabs.push_back(std::move(tab));
        return m_tabs.back().get();
    }

    static void selectRow(InventoryTab *tab, int row)
    {
        click(tab->listView(), tab->listView()->model()->index(row, 0));
        drainEvents();
    }

    // Waits out the editor's save delay (and a margin), letting the saved change merge.
    // Past the editor's save delay, then until the save it started off the GUI thread has been handed back.
    void waitPastSaveDelay()
    {
        QTest::qWait(InventoryEditorViewModel::saveDelayMs + 200);
        ASSERT_TRUE(waitUntil([this] { return m_container->pendingChanges().isSettled(); }));
        drainEvents();
    }

    TempDir m_dir;
    CatalogSet *m_set = nullptr;
    std::vector<std::unique_ptr<InventoryTab>> m_tabs;
};

// Types each character as a key press carrying that text (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Picks the day in the field's calendar popup, as the collector does: opens it, moves to the day, Enter.
inline void pickFromCalendar(DateField *field, const QDate &day)
{
    field->showCalendar();
    QCalendarWidget *calendar = field->calendar();
    ASSERT_TRUE(calendar);
    calendar->setSelectedDate(day);
    auto *days = calendar->findChild<QAbstractItemView *>();
    ASSERT_TRUE(days);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(field->calendar()) << "the popup closes with the pick";
}

} // namespace KestrovaTest
