#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Ostrande {

// A set (sets table); setNum keeps its variant suffix ("21166-1"); imgURL is the full image address.
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class RebrickableSet
{
public:
    RebrickableSet(std::string setNum, std::string name, std::int64_t year, std::int64_t themeID, std::int64_t numParts,
        std::optional<std::string> imgURL)
        : m_setNum(std::move(setNum))
        , m_name(std::move(name))
        , m_year(year)
        , m_themeID(themeID)
        , m_numParts(numParts)
        , m_imgURL(std::move(imgURL))
    {
    }

    const std::string &setNum() const { return m_setNum; }
    const std::string &name() const { return m_name; }
    std::int64_t year() const { return m_year; }
    std::int64_t themeID() const { return m_themeID; }
    std::int64_t numParts() const { return m_numParts; }
    const std::optional<std::string> &imgURL() const { return m_imgURL; }
    // The record's identity: its setNum.
    const std::string &id() const { return m_setNum; }

    friend bool operator==(const RebrickableSet &, const RebrickableSet &) = default;
    std::size_t hash() const { return hashValues(m_setNum, m_name, m_year, m_themeID, m_numParts, m_imgURL); }

private:
    std::string m_setNum;
    std::string m_name;
    std::int64_t m_year;
    std::int64_t m_themeID;
    std::int64_t m_numParts;
    std::optional<std::string> m_imgURL;
};

} // namespace Ostrande
