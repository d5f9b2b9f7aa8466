#pragma once

namespace Kestrova {

// The attribute types of the store and how each is kept (see StoredValue.h):
//   string                         TEXT
//   integer16/32/64, boolean       INTEGER NOT NULL DEFAULT 0 (a new object starts at 0 / false)
//   date                           INTEGER, milliseconds since 1970-01-01 UTC
//   decimal                        TEXT, canonical decimal text ("45.5"); never binary floating point
//   uuid                           TEXT, lower case without braces
enum class AttributeType { string, integer16, integer32, integer64, boolean, date, decimal, uuid };

// Whether an object-valued attribute (string, date, decimal, uuid) may be absent. Integers and Booleans are
// plain values and always present.
enum class Presence { required, optional };

enum class PropertyKind { attribute, toOne, toMany };

// What deleting an object does to the objects on the other end of a relationship.
//   nullify   they stay; their inverse reference is cleared
//   cascade   they are deleted too (and their own rules apply)
enum class DeleteRule { nullify, cascade };

constexpr bool isScalar(AttributeType type)
{
    switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean:
        return true;
    default:
        return false;
    }
}

} // namespace Kestrova
