// Growable array of plain records with the framework's semantics: 32-bit signed count,
// checked element access, and the framework's growth rule, whose capacities are observable
// (1, 5, 9, 13, ... then count/8, at most 1024 more at a time).
#pragma once

#include "framework/exceptions.h"
#include "framework/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

template <class T> class CArray {
    static_assert(std::is_trivially_copyable_v<T>, "CArray holds plain records only");

public:
    CArray() = default;
    ~CArray() { AfxFree(m_pData); }
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    int32_t GetCount() const { return m_nSize; }
    int32_t GetSize() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize == 0; }
    // Exposed for tests of the growth rule.
    int32_t GetCapacity() const { return m_nMaxSize; }

    // Checked access: an index below 0 or not below the count raises CInvalidArgException.
    T& operator[](int32_t index)
    {
        Check(index);
        return m_pData[index];
    }
    const T& operator[](int32_t index) const
    {
        Check(index);
        return m_pData[index];
    }
    const T& GetAt(int32_t index) const { return (*this)[index]; }
    T& ElementAt(int32_t index) { return (*this)[index]; }

    // Unchecked contiguous view for loops that have validated their indices themselves.
    const T* GetData() const { return m_pData; }
    T* GetData() { return m_pData; }

    // Appends at index GetCount() and returns that index.
    int32_t Add(const T& element)
    {
        const int32_t index = m_nSize;
        if (index < m_nMaxSize) {
            // Room left: the zero fill that SetSize would do is overwritten at once.
            m_pData[index] = element;
            m_nSize = index + 1;
            return index;
        }
        if (index == std::numeric_limits<int32_t>::max())
            AfxThrowMemoryException();
        SetSize(index + 1);
        m_pData[index] = element;
        return index;
    }

    // Add for lists whose length is not known ahead: the capacity doubles when it is
    // full, where the growth rule would copy a long list over and over.
    int32_t AddDoubling(const T& element)
    {
        if (m_nSize == m_nMaxSize && m_nSize > 0) {
            constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
            Reserve(m_nSize > kMax / 2 ? kMax : 2 * m_nSize);
        }
        return Add(element);
    }

    // Count 0, storage released.
    void RemoveAll() { SetSize(0); }

    // Room for `capacity` elements without changing the count, for callers that know how
    // many they will append: avoids the quadratic copying of the step-wise growth.
    void Reserve(int32_t capacity)
    {
        if (capacity <= m_nMaxSize)
            return;
        Reallocate(capacity);
    }

    // Count `newSize` in fresh storage whose contents are left undefined, for callers that
    // write every element straight away: the zero fill SetSize does would be wasted. The
    // old contents are dropped; the array is unchanged when the allocation fails.
    void SetSizeForOverwrite(int32_t newSize)
    {
        if (newSize < 0)
            AfxThrowInvalidArgException();
        T* data = newSize == 0 ? nullptr : static_cast<T*>(AfxAlloc(Bytes(newSize)));
        AfxFree(m_pData);
        m_pData = data;
        m_nSize = m_nMaxSize = newSize;
    }

    // Count `newSize`, at most the capacity and not below the count, without the zero fill
    // of the new elements, for callers that write each of them straight away (on several
    // threads, so that the first touch of fresh pages is spread too). The capacity stays.
    void GrowForOverwrite(int32_t newSize)
    {
        if (newSize < m_nSize || newSize > m_nMaxSize)
            AfxThrowInvalidArgException();
        m_nSize = newSize;
    }

    void SetSize(int32_t newSize)
    {
        if (newSize < 0)
            AfxThrowInvalidArgException();
        if (newSize == 0) {
            AfxFree(m_pData);
            m_pData = nullptr;
            m_nSize = m_nMaxSize = 0;
            return;
        }
        if (m_pData == nullptr) {
            m_pData = static_cast<T*>(AfxAllocZeroed(Bytes(newSize)));
            m_nSize = m_nMaxSize = newSize;
            return;
        }
        if (newSize > m_nMaxSize) {
            const int32_t step = std::clamp<int32_t>(m_nSize / 8, 4, 1024);
            const int64_t grown = static_cast<int64_t>(m_nMaxSize) + step;
            const int32_t newMax = grown > newSize ? static_cast<int32_t>(std::min<int64_t>(
                                       grown, std::numeric_limits<int32_t>::max()))
                                                   : newSize;
            Reallocate(newMax);
        }
        if (newSize > m_nSize)
            std::memset(static_cast<void*>(m_pData + m_nSize), 0, Bytes(newSize - m_nSize));
        m_nSize = newSize;
    }

private:
    static std::size_t Bytes(int32_t count)
    {
        return AfxCheckedBytes(static_cast<std::size_t>(count), sizeof(T));
    }

    void Check(int32_t index) const
    {
        if (index < 0 || index >= m_nSize)
            AfxThrowInvalidArgException();
    }

    // Leaves the array unchanged when the allocation fails.
    void Reallocate(int32_t newMax)
    {
        T* data = static_cast<T*>(AfxAlloc(Bytes(newMax)));
        if (m_nSize > 0)
            std::memcpy(static_cast<void*>(data), m_pData, Bytes(m_nSize));
        AfxFree(m_pData);
        m_pData = data;
        m_nMaxSize = newMax;
    }

    T* m_pData = nullptr;
    int32_t m_nSize = 0;
    int32_t m_nMaxSize = 0;
};
