// A vector indexed by the meshes' own signed numbers, for the tests' plain references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class T> class CIndexed : public std::vector<T> {
public:
    using std::vector<T>::vector;
    decltype(auto) operator[](int32_t i)
    {
        return std::vector<T>::operator[](static_cast<std::size_t>(i));
    }
    decltype(auto) operator[](int32_t i) const
    {
        return std::vector<T>::operator[](static_cast<std::size_t>(i));
    }
    decltype(auto) operator[](std::size_t i) { return std::vector<T>::operator[](i); }
    decltype(auto) operator[](std::size_t i) const { return std::vector<T>::operator[](i); }
};
