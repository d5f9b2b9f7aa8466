/*
 * Declares the collection store's data model in one place: its version, an accessor for the built
 * model, forward declarations of the nine entity classes, and one X-macro per entity. Each X-macro
 * takes the row macros ATTRIBUTE, TO_ONE and TO_MANY as parameters and only lists rows, so whoever
 * expands it decides what code each row becomes. The entity headers pass these lists to
 * KESTROVA_ENTITY_CLASS, their sources pass them to KESTROVA_ENTITY_DEFINITIONS, and
 * CollectionModel.cpp passes them to KESTROVA_DESCRIBE_ENTITY. Every relationship appears on both
 * of its ends, each naming the other as its inverse, so the two rows must change together.
 */
#pragma once

// The data model "Kestrova" of the collection store, declared once. Each list below is the declaration
// of one entity (see Store/EntityMacros.h for the row forms); the schema, the migration and the entity
// classes' accessors are made from it.
//
// Storage: integers and Booleans are plain values (0 / false on a new object); dates are milliseconds
// since 1970 UTC; money is a KestrovaCore::Decimal kept as canonical text; UUIDs are text. Enum
// attributes keep the raw strings of KestrovaCore's vocabulary (ConditionVocabulary.h); the typed
// readers of the entity classes read a text that is no raw string as no value.
//
// Delete rules (what deleting an object does on the other end):
//   BrickSet         catalogSet: nullify (the catalog set stays); partInventoryEntries: cascade (a copy's
//                    owned part counts go with it)
//   CatalogSet       catalogSetParts, cachedPriceGuides, cachedInstructions: cascade (they describe only
//                    this set); brickSets: nullify (owned copies are never deleted with catalog data)
//   CatalogSetPart   partInventoryEntries: cascade (a count of a line that is gone means nothing);
//                    catalogSet, catalogPart, catalogColor: nullify
//   CatalogPart, CatalogColor
//                    catalogSetParts: nullify (a line keeps its set and quantity)
//   PartInventoryEntry, CachedPriceGuide, CachedInstructionURL
//                    every to-one: nullify
//
// Model versions: version 1. A later version may add entities and optional attributes (row field
// `since`); a store of an older version is migrated when it opens.

#include <Store/EntityMacros.h>

namespace Kestrova {

// Only declared here because model() returns a reference; this header need not include
// Store/ManagedObjectModel.h, and CollectionModel.cpp includes it to build the instance.
class ManagedObjectModel;

namespace CollectionModel {

// Passed to the ManagedObjectModel constructor in model(). Every row below has 1 as its last
// field, so all rows belong to this first version.
inline constexpr int kVersion = 1;

// The model, built on first use (thread-safe) and alive until the process ends.
const ManagedObjectModel &model();

} // namespace CollectionModel

// The rows below name these classes as relationship targets, and entity headers such as
// CatalogSet.h declare pointers to BrickSet, CachedPriceGuide and CachedInstructionURL with only
// this header included; the matching .cpp files include the full headers before calling through
// those pointers.
class BrickSet;
class CachedInstructionURL;
class CachedPriceGuide;
class CatalogColor;
class CatalogPart;
class CatalogSet;
class CatalogSetPart;
class PartInventoryEntry;
class WishlistItem;

} // namespace Kestrova

// The row forms used here are ATTRIBUTE(reader, writer, storage type, required or optional,
// since), TO_ONE(reader, writer, target entity, inverse on the target, delete rule, since) and
// TO_MANY(reader, target entity, inverse on the target, delete rule, since). A to-many row names
// no writer, and CachedPriceGuide::make links through the to-one setCatalogSet instead. BrickSet's
// `id` is a required uuid that CollectionModel.cpp indexes. The eight texts with typed vocabulary
// accessors in BrickSet.h are optional strings here. pricePaid and disposalPrice are decimals,
// each stored next to its own currency text.
#define KESTROVA_ENTITY_BrickSet(ATTRIBUTE, TO_ONE, TO_MANY)                                                           \
    ATTRIBUTE(id, setId, uuid, required, 1)                                                                            \
    ATTRIBUTE(dateAdded, setDateAdded, date, required, 1)                                                              \
    ATTRIBUTE(isFavorite, setIsFavorite, boolean, required, 1)                                                         \
    ATTRIBUTE(notes, setNotes, string, optional, 1)                                                                    \
    ATTRIBUTE(rating, setRating, integer16, required, 1)                                                               \
    ATTRIBUTE(acquisitionType, setAcquisitionType, string, optional, 1)                                                \
    ATTRIBUTE(pricePaid, setPricePaid, decimal, optional, 1)                                                           \
    ATTRIBUTE(priceCurrency, setPriceCurrency, string, optional, 1)                                                    \
    ATTRIBUTE(acquisitionDate, setAcquisitionDate, date, optional, 1)                                                  \
    ATTRIBUTE(acquisitionSource, setAcquisitionSource, string, optional, 1)                                            \
    ATTRIBUTE(overallCondition, setOverallCondition, string, optional, 1)                                              \
    ATTRIBUTE(boxCondition, setBoxCondition, string, optional, 1)                                                      \
    ATTRIBUTE(instructionsCondition, setInstructionsCondition, string, optional, 1)                                    \
    ATTRIBUTE(builtStatus, setBuiltStatus, string, optional, 1)                                                        \
    ATTRIBUTE(stickerStatus, setStickerStatus, string, optional, 1)                                                    \
    ATTRIBUTE(completeness, setCompleteness, string, optional, 1)                                                      \
    ATTRIBUTE(isDisposed, setIsDisposed, boolean, required, 1)                                                         \
    ATTRIBUTE(disposalType, setDisposalType, string, optional, 1)                                                      \
    ATTRIBUTE(isTrashed, setIsTrashed, boolean, required, 1)                                                           \
    ATTRIBUTE(trashedDate, setTrashedDate, date, optional, 1)                                                          \
    ATTRIBUTE(disposalDate, setDisposalDate, date, optional, 1)                                                        \
    ATTRIBUTE(disposalPrice, setDisposalPrice, decimal, optional, 1)                                                   \
    ATTRIBUTE(disposalCurrency, setDisposalCurrency, string, optional, 1)                                              \
    ATTRIBUTE(disposalNotes, setDisposalNotes, string, optional, 1)                                                    \
    TO_ONE(catalogSet, setCatalogSet, CatalogSet, brickSets, nullify, 1)                                               \
    TO_MANY(partInventoryEntries, PartInventoryEntry, brickSet, cascade, 1)

// pdfURL is required, so a look-up that found no booklet still stores a value;
// CatalogSet::availableInstructions() drops the rows whose pdfURL equals "none". descriptionText
// is optional and sorts as the empty text there.
#define KESTROVA_ENTITY_CachedInstructionURL(ATTRIBUTE, TO_ONE, TO_MANY)                                               \
    ATTRIBUTE(pdfURL, setPdfURL, string, required, 1)                                                                  \
    ATTRIBUTE(descriptionText, setDescriptionText, string, optional, 1)                                                \
    ATTRIBUTE(coverImageURL, setCoverImageURL, string, optional, 1)                                                    \
    ATTRIBUTE(lastFetchDate, setLastFetchDate, date, optional, 1)                                                      \
    TO_ONE(catalogSet, setCatalogSet, CatalogSet, cachedInstructions, nullify, 1)

// conditionType and guideType are required strings, which CatalogSet compares with the raw texts
// "new", "used" and "sold". quantitySold is integer32, and that is why CachedPriceGuide::make
// clamps the count it receives. providerName is optional and groups under "unknown" when absent.
// lastFetchDate is optional and counts as the distant past in latestPriceGuide(). forecastsJSON
// and growthRatesJSON are plain strings to the store; only CachedPriceGuide encodes and decodes
// them.
#define KESTROVA_ENTITY_CachedPriceGuide(ATTRIBUTE, TO_ONE, TO_MANY)                                                   \
    ATTRIBUTE(conditionType, setConditionType, string, required, 1)                                                    \
    ATTRIBUTE(guideType, setGuideType, string, required, 1)                                                            \
    ATTRIBUTE(avgPrice, setAvgPrice, decimal, optional, 1)                                                             \
    ATTRIBUTE(minPrice, setMinPrice, decimal, optional, 1)                                                             \
    ATTRIBUTE(maxPrice, setMaxPrice, decimal, optional, 1)                                                             \
    ATTRIBUTE(quantitySold, setQuantitySold, integer32, required, 1)                                                   \
    ATTRIBUTE(currency, setCurrency, string, optional, 1)                                                              \
    ATTRIBUTE(lastFetchDate, setLastFetchDate, date, optional, 1)                                                      \
    ATTRIBUTE(providerName, setProviderName, string, optional, 1)                                                      \
    ATTRIBUTE(forecastsJSON, setForecastsJSON, string, optional, 1)                                                    \
    ATTRIBUTE(growthRatesJSON, setGrowthRatesJSON, string, optional, 1)                                                \
    TO_ONE(catalogSet, setCatalogSet, CatalogSet, cachedPriceGuides, nullify, 1)

// colorID is a required integer32 and is the look-up key indexed in CollectionModel.cpp. The only
// relationship is the inverse of CatalogSetPart.catalogColor, so a colour reaches a set only
// through that set's parts lines.
#define KESTROVA_ENTITY_CatalogColor(ATTRIBUTE, TO_ONE, TO_MANY)                                                       \
    ATTRIBUTE(colorID, setColorID, integer32, required, 1)                                                             \
    ATTRIBUTE(name, setName, string, optional, 1)                                                                      \
    ATTRIBUTE(hexCode, setHexCode, string, optional, 1)                                                                \
    ATTRIBUTE(isTransparent, setIsTransparent, boolean, required, 1)                                                   \
    TO_MANY(catalogSetParts, CatalogSetPart, catalogColor, nullify, 1)

// partNumber is a required string and is the indexed look-up key; name, categoryName and imageURL
// are optional. Like CatalogColor, it reaches sets only through CatalogSetPart lines, as the
// inverse of their catalogPart.
#define KESTROVA_ENTITY_CatalogPart(ATTRIBUTE, TO_ONE, TO_MANY)                                                        \
    ATTRIBUTE(partNumber, setPartNumber, string, required, 1)                                                          \
    ATTRIBUTE(name, setName, string, optional, 1)                                                                      \
    ATTRIBUTE(categoryName, setCategoryName, string, optional, 1)                                                      \
    ATTRIBUTE(imageURL, setImageURL, string, optional, 1)                                                              \
    TO_MANY(catalogSetParts, CatalogSetPart, catalogPart, nullify, 1)

// setNumber is the required, indexed look-up key. WishlistItem keeps its own setNumber text
// instead of a relationship to this entity. year is integer16 and pieceCount is integer32, both
// required. lastSyncDate and partsSyncDate are kept as separate optional dates. Of the four
// to-many relationships, only brickSets uses nullify; the other three cascade.
#define KESTROVA_ENTITY_CatalogSet(ATTRIBUTE, TO_ONE, TO_MANY)                                                         \
    ATTRIBUTE(setNumber, setSetNumber, string, required, 1)                                                            \
    ATTRIBUTE(name, setName, string, optional, 1)                                                                      \
    ATTRIBUTE(themeGroup, setThemeGroup, string, optional, 1)                                                          \
    ATTRIBUTE(themeName, setThemeName, string, optional, 1)                                                            \
    ATTRIBUTE(year, setYear, integer16, required, 1)                                                                   \
    ATTRIBUTE(pieceCount, setPieceCount, integer32, required, 1)                                                       \
    ATTRIBUTE(imageURL, setImageURL, string, optional, 1)                                                              \
    ATTRIBUTE(thumbnailURL, setThumbnailURL, string, optional, 1)                                                      \
    ATTRIBUTE(retailPrice, setRetailPrice, decimal, optional, 1)                                                       \
    ATTRIBUTE(retailPriceCurrency, setRetailPriceCurrency, string, optional, 1)                                        \
    ATTRIBUTE(dateFirstAvailable, setDateFirstAvailable, date, optional, 1)                                            \
    ATTRIBUTE(dateLastAvailable, setDateLastAvailable, date, optional, 1)                                              \
    ATTRIBUTE(lastSyncDate, setLastSyncDate, date, optional, 1)                                                        \
    ATTRIBUTE(partsSyncDate, setPartsSyncDate, date, optional, 1)                                                      \
    TO_MANY(catalogSetParts, CatalogSetPart, catalogSet, cascade, 1)                                                   \
    TO_MANY(cachedInstructions, CachedInstructionURL, catalogSet, cascade, 1)                                          \
    TO_MANY(cachedPriceGuides, CachedPriceGuide, catalogSet, cascade, 1)                                               \
    TO_MANY(brickSets, BrickSet, catalogSet, nullify, 1)

// A line links one set, one part and one colour through three to-ones, which are indexed together
// as the (set, part, colour) key. quantity is a required integer32 and isSpare is a required flag
// on the line itself.
#define KESTROVA_ENTITY_CatalogSetPart(ATTRIBUTE, TO_ONE, TO_MANY)                                                     \
    ATTRIBUTE(quantity, setQuantity, integer32, required, 1)                                                           \
    ATTRIBUTE(isSpare, setIsSpare, boolean, required, 1)                                                               \
    TO_ONE(catalogSet, setCatalogSet, CatalogSet, catalogSetParts, nullify, 1)                                         \
    TO_ONE(catalogPart, setCatalogPart, CatalogPart, catalogSetParts, nullify, 1)                                      \
    TO_ONE(catalogColor, setCatalogColor, CatalogColor, catalogSetParts, nullify, 1)                                   \
    TO_MANY(partInventoryEntries, PartInventoryEntry, catalogSetPart, cascade, 1)

// Joins one owned copy (brickSet) to one catalog line (catalogSetPart); quantityOwned is the count
// for that pair and partCondition is an optional raw text. Both parents cascade to it, so an entry
// lasts only as long as both its copy and its catalog line exist.
#define KESTROVA_ENTITY_PartInventoryEntry(ATTRIBUTE, TO_ONE, TO_MANY)                                                 \
    ATTRIBUTE(quantityOwned, setQuantityOwned, integer32, required, 1)                                                 \
    ATTRIBUTE(partCondition, setPartCondition, string, optional, 1)                                                    \
    ATTRIBUTE(notes, setNotes, string, optional, 1)                                                                    \
    TO_ONE(brickSet, setBrickSet, BrickSet, partInventoryEntries, nullify, 1)                                          \
    TO_ONE(catalogSetPart, setCatalogSetPart, CatalogSetPart, partInventoryEntries, nullify, 1)

// The only entity with no relationships: setNumber, setName, year, pieceCount, imageURL and
// themeName are its own attributes instead of a link to a CatalogSet. So a wished set needs no
// catalog row, and deleting catalog data leaves it unchanged. Its required setNumber is indexed
// for look-ups in CollectionModel.cpp.
#define KESTROVA_ENTITY_WishlistItem(ATTRIBUTE, TO_ONE, TO_MANY)                                                       \
    ATTRIBUTE(setNumber, setSetNumber, string, required, 1)                                                            \
    ATTRIBUTE(setName, setSetName, string, optional, 1)                                                                \
    ATTRIBUTE(year, setYear, integer16, required, 1)                                                                   \
    ATTRIBUTE(pieceCount, setPieceCount, integer32, required, 1)                                                       \
    ATTRIBUTE(imageURL, setImageURL, string, optional, 1)                                                              \
    ATTRIBUTE(themeName, setThemeName, string, optional, 1)                                                            \
    ATTRIBUTE(dateAdded, setDateAdded, date, required, 1)                                                              \
    ATTRIBUTE(notes, setNotes, string, optional, 1)
