/*
 * Generates both an entity class and its description from one list macro by expanding that list
 * several times with different per-kind macros. One expansion makes the Property enumerators.
 * Another makes the typed accessors in the class. A third makes the out-of-line relationship
 * bodies in the .cpp. A fourth makes the chained EntityDescription calls. Every expansion walks
 * the list in the same order, and each describe call appends exactly one property. So
 * Property::name equals that property's index in a description that starts with no properties.
 */
#pragma once

// Builds an entity class and its description from one declaration list, so that the schema, the
// migration and the typed accessors cannot disagree. A declaration list is a macro taking three macros:
//
//   #define KESTROVA_ENTITY_Item(ATTRIBUTE, TO_ONE, TO_MANY)
//       ATTRIBUTE(name, setName, string, optional, 1)              name, setter, type, presence, since
//       TO_ONE(owner, setOwner, Owner, items, nullify, 1)          name, setter, destination, inverse, rule, since
//       TO_MANY(parts, Part, item, cascade, 1)                     name, destination, inverse, rule, since
//
// In the class:       KESTROVA_ENTITY_CLASS(Item, KESTROVA_ENTITY_Item)
// In its .cpp:        KESTROVA_ENTITY_DEFINITIONS(Item, KESTROVA_ENTITY_Item, entityLookup)
// In the model:       KESTROVA_DESCRIBE_ENTITY(description, KESTROVA_ENTITY_Item)
//
// Attributes read and write the types of AttributeTraits.h (std::optional for optional object values);
// a to-one reads as a pointer (null when absent) and a to-many as a list in no particular order.

#include "AttributeTraits.h"
#include "EntityDescription.h"
#include "FetchRequest.h"
#include "ManagedObject.h"
#include "ManagedObjectModel.h"

#include <QList>

namespace Kestrova {

// Its signature matches EntityDescription::Factory. It is the one outside function that the friend
// declaration in KESTROVA_ENTITY_CLASS lets reach the class's private default constructor.
template <typename T> ManagedObject *createEntityObject()
{
    return new T;
}

} // namespace Kestrova

// Each kind expands to its name and a comma, so the list becomes Property's enumerators in
// declaration order. The trailing count then equals the number of listed properties: for example,
// two attributes and one to-many give 0, 1, 2 and count 3.
#define KESTROVA_PROPERTY_ENUM_ATTRIBUTE(name, setter, type, presence, since) name,
#define KESTROVA_PROPERTY_ENUM_TO_ONE(name, setter, Destination, inverse, rule, since) name,
#define KESTROVA_PROPERTY_ENUM_TO_MANY(name, Destination, inverse, rule, since) name,

// The getter's return type and the setter's parameter are spelled by this one macro, so they
// cannot drift apart.
#define KESTROVA_ATTRIBUTE_VALUE(type, presence)                                                                       \
    ::Kestrova::AttributeValue<::Kestrova::AttributeType::type, ::Kestrova::Presence::presence>

// Attribute accessors are defined inline. Type and presence are fixed at compile time from the
// list, and the property's enumerator is the index passed to the attribute and setAttribute
// templates.
#define KESTROVA_ATTRIBUTE_ACCESSORS(name, setter, type, presence, since)                                              \
    KESTROVA_ATTRIBUTE_VALUE(type, presence) name() const                                                              \
    {                                                                                                                  \
        return attribute<::Kestrova::AttributeType::type, ::Kestrova::Presence::presence>(Property::name);             \
    }                                                                                                                  \
    void setter(const KESTROVA_ATTRIBUTE_VALUE(type, presence) & value)                                                \
    {                                                                                                                  \
        setAttribute<::Kestrova::AttributeType::type, ::Kestrova::Presence::presence>(Property::name, value);          \
    }
// Relationship accessors are only declared in the class, so the header needs the destination class
// merely declared. The bodies, which convert to Destination *, come from
// KESTROVA_ENTITY_DEFINITIONS in the .cpp.
#define KESTROVA_TO_ONE_DECLARATION(name, setter, Destination, inverse, rule, since)                                   \
    Destination *name() const;                                                                                         \
    void setter(Destination *target);
#define KESTROVA_TO_MANY_DECLARATION(name, Destination, inverse, rule, since) QList<Destination *> name() const;

// It opens with public so Property, entity(), fetchRequest() and the accessors are reachable. It
// ends with public again so that members written after the macro are not silently private.
// entity() is defined by KESTROVA_ENTITY_DEFINITIONS: it looks the class's own name up in the
// model once and keeps the result in a function-local static.
#define KESTROVA_ENTITY_CLASS(Class, LIST)                                                                             \
public:                                                                                                                \
    struct Property                                                                                                    \
    {                                                                                                                  \
        enum : int {                                                                                                   \
            LIST(KESTROVA_PROPERTY_ENUM_ATTRIBUTE, KESTROVA_PROPERTY_ENUM_TO_ONE, KESTROVA_PROPERTY_ENUM_TO_MANY)      \
                count                                                                                                  \
        };                                                                                                             \
    };                                                                                                                 \
    static const ::Kestrova::EntityDescription &entity();                                                              \
    static ::Kestrova::FetchRequest fetchRequest()                                                                     \
    {                                                                                                                  \
        return ::Kestrova::FetchRequest(entity());                                                                     \
    }                                                                                                                  \
    LIST(KESTROVA_ATTRIBUTE_ACCESSORS, KESTROVA_TO_ONE_DECLARATION, KESTROVA_TO_MANY_DECLARATION)                      \
                                                                                                                       \
private:                                                                                                               \
    friend ::Kestrova::ManagedObject * ::Kestrova::createEntityObject<Class>();                                        \
    Class() = default;                                                                                                 \
                                                                                                                       \
public:

// Attribute accessors are already inline in the class, so attributes contribute nothing to the
// .cpp expansion.
#define KESTROVA_NO_ATTRIBUTE_DEFINITION(name, setter, type, presence, since)
// The per-property macros receive only the list's arguments, never the class, so the class name
// comes from KESTROVA_CURRENT_ENTITY, which must be defined before the expansion. The getter uses
// static_cast, so whatever is stored in this to-one has to be of Destination's class.
#define KESTROVA_TO_ONE_DEFINITION(name, setter, Destination, inverse, rule, since)                                    \
    Destination *KESTROVA_CURRENT_ENTITY::name() const                                                                 \
    {                                                                                                                  \
        return static_cast<Destination *>(toOne(int(Property::name)));                                                 \
    }                                                                                                                  \
    void KESTROVA_CURRENT_ENTITY::setter(Destination *target)                                                          \
    {                                                                                                                  \
        setToOne(int(Property::name), target);                                                                         \
    }
// The conversion of each element to Destination * is left to toManyAs, keyed by the property's
// enumerator.
#define KESTROVA_TO_MANY_DEFINITION(name, Destination, inverse, rule, since)                                           \
    QList<Destination *> KESTROVA_CURRENT_ENTITY::name() const                                                         \
    {                                                                                                                  \
        return toManyAs<Destination>(Property::name);                                                                  \
    }

// Defines entity() (looked up by name in the model that `modelFunction()` returns) and the relationship
// accessors. KESTROVA_CURRENT_ENTITY must name the class.
#define KESTROVA_ENTITY_DEFINITIONS(Class, LIST, modelFunction)                                                        \
    const ::Kestrova::EntityDescription &Class::entity()                                                               \
    {                                                                                                                  \
        static const ::Kestrova::EntityDescription *const description = modelFunction().entity(u"" #Class);            \
        return *description;                                                                                           \
    }                                                                                                                  \
    LIST(KESTROVA_NO_ATTRIBUTE_DEFINITION, KESTROVA_TO_ONE_DEFINITION, KESTROVA_TO_MANY_DEFINITION)

// On the description side each kind becomes one chained call with its names stringized. The setter
// argument is dropped because only accessors use it. A destination or inverse token therefore has
// to match the entity or property name exactly as the model declares it.
#define KESTROVA_DESCRIBE_ATTRIBUTE(name, setter, type, presence, since)                                               \
    .attribute(QStringLiteral(#name), ::Kestrova::AttributeType::type, ::Kestrova::Presence::presence, since)
#define KESTROVA_DESCRIBE_TO_ONE(name, setter, Destination, inverse, rule, since)                                      \
    .toOne(QStringLiteral(#name), QStringLiteral(#Destination), QStringLiteral(#inverse),                              \
        ::Kestrova::DeleteRule::rule, since)
#define KESTROVA_DESCRIBE_TO_MANY(name, Destination, inverse, rule, since)                                             \
    .toMany(QStringLiteral(#name), QStringLiteral(#Destination), QStringLiteral(#inverse),                             \
        ::Kestrova::DeleteRule::rule, since)

// Adds the list's properties to an EntityDescription expression: description KESTROVA_DESCRIBE_...
#define KESTROVA_DESCRIBE_ENTITY(description, LIST)                                                                    \
    description LIST(KESTROVA_DESCRIBE_ATTRIBUTE, KESTROVA_DESCRIBE_TO_ONE, KESTROVA_DESCRIBE_TO_MANY)
