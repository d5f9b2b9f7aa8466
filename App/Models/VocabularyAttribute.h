#pragma once

// Typed access to text attributes that keep a raw string of KestrovaCore's vocabulary.

#include <KestrovaCore/ConditionVocabulary.h>

#include <QString>

#include <optional>

namespace Kestrova {

// The case whose raw string the text is exactly; no value for an absent text or any other text.
template <typename E> std::optional<E> vocabularyValue(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    return KestrovaCore::fromRawValue<E>(raw->toStdString());
}

template <typename E> QString rawString(E value)
{
    const std::string_view raw = KestrovaCore::rawValue(value);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

} // namespace Kestrova

// getter(): the stored raw string as a case (no value for an absent or unknown string);
// setter(E): stores the case's raw string (never an absent value).
#define KESTROVA_VOCABULARY_ACCESSORS(attribute, rawSetter, Enum, getter, setter)                                      \
    std::optional<KestrovaCore::Enum> getter() const                                                                   \
    {                                                                                                                  \
        return ::Kestrova::vocabularyValue<KestrovaCore::Enum>(attribute());                                           \
    }                                                                                                                  \
    void setter(KestrovaCore::Enum value)                                                                              \
    {                                                                                                                  \
        rawSetter(::Kestrova::rawString(value));                                                                       \
    }
