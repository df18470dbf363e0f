// Byte-for-byte equality of two arrays of plain records, for the fuzz targets' verdicts.
#pragma once

#include "framework/array.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class T> bool SameElements(const CArray<T>& a, const CArray<T>& b)
{
    return a.GetCount() == b.GetCount()
        && (a.GetCount() == 0
            || std::memcmp(
                   a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetCount()) * sizeof(T))
                == 0);
}

// Element-wise equality, for records with padding between their members.
template <class T> bool EqualElements(const CArray<T>& a, const CArray<T>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        if (!(a.GetData()[i] == b.GetData()[i]))
            return false;
    }
    return true;
}
