#pragma once

#include "Ostrande/RecordHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Ostrande {

// A minifigure (minifigs table); imgURL is the full image address, when there is one.
// An immutable value: every field is fixed by the constructor; equality and
// hashing cover all fields in order.
class Minifig
{
public:
    Minifig(std::string figNum, std::string name, std::int64_t numParts, std::optional<std::string> imgURL)
        : m_figNum(std::move(figNum))
        , m_name(std::move(name))
        , m_numParts(numParts)
        , m_imgURL(std::move(imgURL))
    {
    }

    const std::string &figNum() const { return m_figNum; }
    const std::string &name() const { return m_name; }
    std::int64_t numParts() const { return m_numParts; }
    const std::optional<std::string> &imgURL() const { return m_imgURL; }
    // The record's identity: its figNum.
    const std::string &id() const { return m_figNum; }

    friend bool operator==(const Minifig &, const Minifig &) = default;
    std::size_t hash() const { return hashValues(m_figNum, m_name, m_numParts, m_imgURL); }

private:
    std::string m_figNum;
    std::string m_name;
    std::int64_t m_numParts;
    std::optional<std::string> m_imgURL;
};

} // namespace Ostrande
