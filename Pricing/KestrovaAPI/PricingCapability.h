#pragma once

#include <cstdint>
#include <initializer_list>

namespace KestrovaAPI {

// What a price provider can deliver: a bit set over a signed raw value. Any
// combination of bits may be held; `all` is the seven data bits and does not
// include `bulk`. contains(x) means every bit of x is set.
class PricingCapability
{
public:
    using RawValue = std::int64_t;

    static const PricingCapability newCondition; // 1: figures for new sets
    static const PricingCapability usedCondition; // 2: figures for used sets
    static const PricingCapability soldData; // 4: figures from completed sales
    static const PricingCapability listings; // 8: figures from current offers
    static const PricingCapability priceRange; // 16: lowest and highest prices
    static const PricingCapability averagePrice; // 32: an average price
    static const PricingCapability soldQuantity; // 64: the number of items sold
    static const PricingCapability bulk; // 128: one download serves many sets
    static const PricingCapability all; // 127

    constexpr PricingCapability() = default;
    constexpr explicit PricingCapability(RawValue rawValue)
        : m_rawValue(rawValue)
    {
    }
    constexpr PricingCapability(std::initializer_list<PricingCapability> members)
    {
        for (const auto &m : members)
            m_rawValue |= m.m_rawValue;
    }

    constexpr RawValue rawValue() const { return m_rawValue; }

    constexpr PricingCapability unionWith(PricingCapability other) const
    {
        return PricingCapability(m_rawValue | other.m_rawValue);
    }
    constexpr PricingCapability intersection(PricingCapability other) const
    {
        return PricingCapability(m_rawValue & other.m_rawValue);
    }
    constexpr PricingCapability symmetricDifference(PricingCapability other) const
    {
        return PricingCapability(m_rawValue ^ other.m_rawValue);
    }
    constexpr PricingCapability subtracting(PricingCapability other) const
    {
        return PricingCapability(m_rawValue & ~other.m_rawValue);
    }
    constexpr void insert(PricingCapability member) { m_rawValue |= member.m_rawValue; }
    constexpr void remove(PricingCapability member) { m_rawValue &= ~member.m_rawValue; }

    constexpr bool contains(PricingCapability member) const
    {
        return (m_rawValue & member.m_rawValue) == member.m_rawValue;
    }
    constexpr bool isSubset(PricingCapability other) const { return other.contains(*this); }
    constexpr bool isDisjoint(PricingCapability other) const { return (m_rawValue & other.m_rawValue) == 0; }
    constexpr bool isEmpty() const { return m_rawValue == 0; }

    friend constexpr bool operator==(PricingCapability, PricingCapability) = default;

private:
    RawValue m_rawValue = 0;
};

inline constexpr PricingCapability PricingCapability::newCondition { 1 };
inline constexpr PricingCapability PricingCapability::usedCondition { 2 };
inline constexpr PricingCapability PricingCapability::soldData { 4 };
inline constexpr PricingCapability PricingCapability::listings { 8 };
inline constexpr PricingCapability PricingCapability::priceRange { 16 };
inline constexpr PricingCapability PricingCapability::averagePrice { 32 };
inline constexpr PricingCapability PricingCapability::soldQuantity { 64 };
inline constexpr PricingCapability PricingCapability::bulk { 128 };
inline constexpr PricingCapability PricingCapability::all { 127 };

} // namespace KestrovaAPI
