#pragma once

// Helpers of the CSV exchange tests: a store file with a view context, snapshots of stored objects, and a
// capture of log lines. (A fixed local time zone is LocalTimeZone of the shared test support.)

#include "Store/StoreTestSupport.h"

#include "QtPrinters.h"

#include <Models/WishlistItem.h>
#include <Services/Exchange/CSVExportImportService.h>
#include <Store/EntityDescription.h>

#include <QStringList>

namespace KestrovaTest {

// Collects the messages logged while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines = QStringList();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            s_lines.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Every attribute of an object as "name=value" (dates as milliseconds, decimals and UUIDs as stored text);
// a to-one link is shown by the target's first attribute (a catalog set by its set number), so that
// snapshots of two stores compare.
inline QString describe(const Kestrova::ManagedObject &object)
{
    QStringList parts;
    auto text = [](const Kestrova::StoredValue &value) {
        if (const auto *n = std::get_if<qint64>(&value))
            return QString::number(*n);
        if (const auto *t = std::get_if<QString>(&value))
            return QStringLiteral("'%1'").arg(*t);
        return QStringLiteral("nil");
    };
    for (const auto &property : object.entity().properties()) {
        if (property.isAttribute()) {
            parts.append(property.name + u'=' + text(object.storedValue(property.index)));
        } else if (property.isToOne()) {
            const Kestrova::ManagedObject *target = object.toOne(property.index);
            parts.append(property.name + u'=' + (target ? text(target->storedValue(0)) : QStringLiteral("nil")));
        }
    }
    return parts.join(QStringLiteral(", "));
}

// The descriptions of every stored object of an entity, sorted, read in a fresh context.
inline QStringList snapshot(Kestrova::Container &container, const Kestrova::EntityDescription &entity)
{
    auto context = container.newBackgroundContext();
    auto objects = context->fetch(Kestrova::FetchRequest(entity));
    EXPECT_TRUE(objects.has_value());
    QStringList described;
    if (objects)
        for (const Kestrova::ManagedObject *object : *objects)
            described.append(describe(*object));
    described.sort();
    return described;
}

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

inline QDateTime localMidnight(int y, int mo, int d)
{
    return QDateTime(QDate(y, mo, d), QTime(0, 0), Qt::LocalTime);
}

// A store file in a temporary folder, opened, with import helpers.
class CSVStoreFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        m_container = openStore();
        ASSERT_TRUE(m_container);
    }

    Kestrova::Context &view() { return m_container->viewContext(); }

    // An owned copy with every attribute set, and its catalog set.
    // An owned copy with every attribute set, and its catalog set "6080-1", saved.
    Kestrova::BrickSet *makeFullCopy(const QUuid &id)
    {
        Kestrova::CatalogSet *set = makeCatalogSet(view(), "6080-1", "King's Castle");
        set->setYear(1984);
        set->setThemeName(QStringLiteral("Castle"));
        set->setPieceCount(410);
        set->setImageURL(QStringLiteral("https://img.example/6080-1.jpg"));
        set->setDateLastAvailable(localMidnight(1986, 12, 31));
        auto *copy = view().insert<Kestrova::BrickSet>();
        copy->setId(id);
        copy->setCatalogSet(set);
        copy->setDateAdded(utc(2020, 5, 6, 7, 8, 9));
        copy->setIsFavorite(true);
        copy->setRating(5);
        copy->setNotes(QStringLiteral("Gift, from \"Ann\""));
        copy->setAcquisitionType(QStringLiteral("purchased"));
        copy->setAcquisitionDate(utc(2019, 1, 2));
        copy->setAcquisitionSource(QStringLiteral("Fair"));
        copy->setPricePaid(KestrovaCore::Decimal::parse("99.950"));
        copy->setPriceCurrency(QStringLiteral("GBP"));
        copy->setOverallCondition(QStringLiteral("used"));
        copy->setBoxCondition(QStringLiteral("poor"));
        copy->setInstructionsCondition(QStringLiteral("good"));
        copy->setBuiltStatus(QStringLiteral("built"));
        copy->setStickerStatus(QStringLiteral("applied"));
        copy->setCompleteness(QStringLiteral("incomplete"));
        copy->setIsDisposed(true);
        copy->setDisposalType(QStringLiteral("sold"));
        copy->setDisposalDate(utc(2021, 3, 4));
        copy->setDisposalPrice(KestrovaCore::Decimal::parse("120.00"));
        copy->setDisposalCurrency(QStringLiteral("GBP"));
        copy->setDisposalNotes(QStringLiteral("eBay"));
        copy->setIsTrashed(true);
        copy->setTrashedDate(utc(2022, 8, 9));
        saveOrFail(view());
        return copy;
    }

    // Runs the import in a fresh context of the GUI thread, which is dropped afterwards.
    KestrovaCore::Expected<Kestrova::CSVExportImportService::ImportResult,
        Kestrova::CSVExportImportService::ImportFailure>
    importText(const QString &csv, const std::shared_ptr<Kestrova::RebrickableCatalog> &catalog = nullptr)
    {
        auto context = m_container->newBackgroundContext();
        return Kestrova::CSVExportImportService::importCSV(csv, *context, catalog);
    }

    // The import's result; fails the test when the import failed.
    Kestrova::CSVExportImportService::ImportResult importOrFail(
        const QString &csv, const std::shared_ptr<Kestrova::RebrickableCatalog> &catalog = nullptr)
    {
        auto result = importText(csv, catalog);
        EXPECT_TRUE(result.has_value()) << (result
                ? ""
                : qPrintable(Kestrova::CSVExportImportService::description(result.error())));
        return result ? *result : Kestrova::CSVExportImportService::ImportResult {};
    }

    std::unique_ptr<Kestrova::Container> m_container;
};

// The export's text; fails the test when the export failed.
inline QString exportOrFail(const QList<Kestrova::BrickSet *> &copies, const QList<Kestrova::WishlistItem *> &items)
{
    auto text = Kestrova::CSVExportImportService::exportCSV(copies, items);
    EXPECT_TRUE(text.has_value()) << (text ? "" : qPrintable(text.error().userInfoText()));
    return text ? *text : QString();
}

template <typename T> QList<T *> fetchAll(Kestrova::Context &context)
{
    auto objects = context.fetch<T>(T::fetchRequest());
    EXPECT_TRUE(objects.has_value());
    return objects ? *objects : QList<T *>();
}

inline Kestrova::BrickSet *copyWithId(Kestrova::Context &context, const QUuid &id)
{
    Kestrova::FetchRequest request = Kestrova::BrickSet::fetchRequest();
    request.setPredicate(Kestrova::key(QStringLiteral("id")) == id);
    auto copies = context.fetch<Kestrova::BrickSet>(request);
    return copies && copies->size() == 1 ? copies->first() : nullptr;
}

} // namespace KestrovaTest
