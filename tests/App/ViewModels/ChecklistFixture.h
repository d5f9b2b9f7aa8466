#pragma once

// A small catalog of parts inventories and an owned copy over it, for the checklist and parts-tab tests.
//
// Set 1000-1 (newest inventory version 2, by part number): 3001 Red x2 (and the same as a spare), 3001 Blue
// x8, 3003 Dark Red x4, 3020 Red x4 (a plate), 3039 Black x1 (a slope), 3710 White x0 (a plate whose name
// starts with a small letter), 9999 in colour -1 x3 (neither part nor colour in the catalog). Set 2000-1 has
// spare lines only; set 3000-1 lists 3001 Red twice as a regular line; set 10-1 has parts 10, 9, 3001 and 3001a.

#include "ViewModelTestSupport.h"

#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "ViewModels/PartsChecklistViewModel.h"

#include <QUuid>

namespace KestrovaTest {

inline const std::string kChecklistCatalogRows = R"(
INSERT INTO themes VALUES (1, 'Town', NULL);
INSERT INTO colors VALUES (0, 'Black', '05131D', 0), (1, 'Blue', '0055BF', 0), (4, 'Red', 'C91A09', 0),
  (15, 'White', 'FFFFFF', 0), (320, 'Dark Red', '720E0F', 0);
INSERT INTO part_categories VALUES (11, 'Bricks'), (14, 'Plates'), (3, 'Bricks Sloped');
INSERT INTO parts VALUES ('3001', 'Brick 2 x 4', 11, 'Plastic'), ('3003', 'Brick 2 x 2', 11, 'Plastic'),
  ('3020', 'Plate 2 x 4', 14, 'Plastic'), ('3039', 'Slope 45 2 x 2', 3, 'Plastic'),
  ('3710', 'plate 1 x 4', 14, 'Plastic'), ('10', 'Tile 10', 11, 'Plastic'), ('9', 'Tile 9', 11, 'Plastic'),
  ('3001a', 'brick 2 X 4', 11, 'Plastic');
INSERT INTO sets VALUES ('1000-1', 'Checklist Station', 2020, 1, 22, NULL), ('2000-1', 'Spare Kit', 2020, 1, 1, NULL),
  ('3000-1', 'Twin Lines', 2020, 1, 5, NULL), ('10-1', 'Numbers', 2020, 1, 3, NULL);
INSERT INTO inventories VALUES (1, 1, '1000-1'), (2, 2, '1000-1'), (3, 1, '2000-1'), (4, 1, '3000-1'), (5, 1, '10-1');
INSERT INTO inventory_parts VALUES
  (1, '3001', 4, 50, 0, NULL),
  (2, '3001', 4, 2, 0, NULL),
  (2, '3001', 4, 1, 1, NULL),
  (2, '3001', 1, 8, 0, 'https://127.0.0.1:9/parts/3001-blue.png'),
  (2, '3003', 320, 4, 0, NULL),
  (2, '3020', 4, 4, 0, NULL),
  (2, '3039', 0, 1, 0, NULL),
  (2, '3710', 15, 0, 0, NULL),
  (2, '9999', -1, 3, 0, NULL),
  (3, '3001', 4, 1, 1, NULL),
  (3, '3003', 0, 2, 1, NULL),
  (4, '3001', 4, 2, 0, NULL),
  (4, '3001', 4, 3, 0, NULL),
  (5, '9', 0, 1, 0, NULL),
  (5, '10', 0, 1, 0, NULL),
  (5, '3001a', 0, 1, 0, NULL),
  (5, '3001', 0, 1, 0, NULL);
)";

// An owned copy of a catalog set (or of none), saved in the view context.
inline Kestrova::BrickSet *makeCopy(Kestrova::Context &context, const QString &setNumber)
{
    auto *copy = context.insert<Kestrova::BrickSet>();
    copy->setId(QUuid::createUuid());
    copy->setDateAdded(QDateTime::currentDateTimeUtc());
    if (!setNumber.isEmpty()) {
        auto *set = context.insert<Kestrova::CatalogSet>();
        set->setSetNumber(setNumber);
        set->setName(QStringLiteral("Set ") + setNumber);
        copy->setCatalogSet(set);
    }
    EXPECT_TRUE(context.save().has_value());
    return copy;
}

// Loads the checklist and waits for its lines, which it reads on the catalog pool; false when they never come.
inline bool loadChecklist(Kestrova::PartsChecklistViewModel &checklist)
{
    checklist.load();
    return waitUntil([&] { return !checklist.isLoading(); });
}

} // namespace KestrovaTest
