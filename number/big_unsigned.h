// A small unsigned big integer for the exact number paths: the scanner's reference
// conversion and the printer's exact decimal expansion. Deliberately plain (32-bit limbs,
// 64-bit intermediates, schoolbook loops) so that its correctness is evident; the fast
// paths are the ones that are clever, and they are tested against code built on this.
//
// The capacity is fixed, with no heap: the largest value the scanner builds is a
// 349-digit mantissa shifted left by 149 bits, or 10^395 shifted by a few bits (under
// 1340 bits); the printer's largest is a 24-bit mantissa times 5^149 (under 380 bits).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>

class BigUnsigned {
public:
    static constexpr int kMaxLimbs = 48;

    BigUnsigned() = default;
    explicit BigUnsigned(uint64_t value) { Assign(value); }

    void Assign(uint64_t value)
    {
        m_size = 0;
        while (value != 0) {
            Push(static_cast<uint32_t>(value));
            value >>= 32;
        }
    }

    bool IsZero() const { return m_size == 0; }

    int BitLength() const
    {
        if (m_size == 0)
            return 0;
        return 32 * (m_size - 1) + 32 - std::countl_zero(m_limbs[m_size - 1]);
    }

    void MulSmall(uint32_t factor)
    {
        uint64_t carry = 0;
        for (int i = 0; i < m_size; ++i) {
            const uint64_t t = uint64_t { m_limbs[i] } * factor + carry;
            m_limbs[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            Push(static_cast<uint32_t>(carry));
        Trim();
    }

    void AddSmall(uint32_t addend)
    {
        uint64_t carry = addend;
        for (int i = 0; i < m_size && carry != 0; ++i) {
            const uint64_t t = uint64_t { m_limbs[i] } + carry;
            m_limbs[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            Push(static_cast<uint32_t>(carry));
    }

    // Multiplies by base^exponent, in steps of the largest power of base below 2^32.
    void MulPow(uint32_t base, int exponent)
    {
        uint32_t step = 1;
        int stepExponent = 0;
        while (uint64_t { step } * base <= 0xFFFFFFFFu) {
            step *= base;
            ++stepExponent;
        }
        for (; exponent >= stepExponent; exponent -= stepExponent)
            MulSmall(step);
        for (; exponent > 0; --exponent)
            MulSmall(base);
    }

    void ShiftLeft(int bits)
    {
        if (m_size == 0 || bits == 0)
            return;
        const int limbs = bits / 32;
        const int rest = bits % 32;
        if (m_size + limbs + 1 > kMaxLimbs)
            std::abort();
        m_limbs[m_size + limbs] = 0;
        for (int i = m_size - 1; i >= 0; --i) {
            const uint64_t t = uint64_t { m_limbs[i] } << rest;
            m_limbs[i + limbs + 1] |= static_cast<uint32_t>(t >> 32);
            m_limbs[i + limbs] = static_cast<uint32_t>(t);
        }
        for (int i = 0; i < limbs; ++i)
            m_limbs[i] = 0;
        m_size += limbs + 1;
        Trim();
    }

    // Divides in place; returns the remainder. A constant divisor lets the compiler
    // replace the division by a multiplication, which makes decimal conversion cheap.
    template <uint32_t kDivisor> uint32_t DivMod()
    {
        uint64_t remainder = 0;
        for (int i = m_size - 1; i >= 0; --i) {
            const uint64_t t = (remainder << 32) | m_limbs[i];
            m_limbs[i] = static_cast<uint32_t>(t / kDivisor);
            remainder = t % kDivisor;
        }
        Trim();
        return static_cast<uint32_t>(remainder);
    }

    // *this -= other; requires *this >= other.
    void Subtract(const BigUnsigned& other)
    {
        uint64_t borrow = 0;
        for (int i = 0; i < m_size; ++i) {
            const uint64_t subtrahend = (i < other.m_size ? other.m_limbs[i] : 0u) + borrow;
            borrow = m_limbs[i] < subtrahend ? 1 : 0;
            m_limbs[i]
                = static_cast<uint32_t>((uint64_t { m_limbs[i] } | (borrow << 32)) - subtrahend);
        }
        Trim();
    }

    friend int Compare(const BigUnsigned& a, const BigUnsigned& b)
    {
        if (a.m_size != b.m_size)
            return a.m_size < b.m_size ? -1 : 1;
        for (int i = a.m_size - 1; i >= 0; --i) {
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] < b.m_limbs[i] ? -1 : 1;
        }
        return 0;
    }

private:
    void Push(uint32_t limb)
    {
        // Every caller's sizes are bounded above; running out means a broken bound, and
        // stopping beats writing past the array.
        if (m_size == kMaxLimbs)
            std::abort();
        m_limbs[m_size++] = limb;
    }
    void Trim()
    {
        while (m_size > 0 && m_limbs[m_size - 1] == 0)
            --m_size;
    }

    int m_size = 0;
    uint32_t m_limbs[kMaxLimbs] = {};
};
