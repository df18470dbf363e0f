// Reads the fuzz input as a stream of small decisions; past its end every read yields
// zero, so any input, however short, decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte();
        return value;
    }
    // A value in [0, count).
    uint32_t Below(uint32_t count) { return count == 0 ? 0 : Byte() % count; }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The bytes in a heap block of exactly their size, so that AddressSanitizer reports a
// read one past the end (libFuzzer's own buffer may have slack after it).
class ExactCopy {
public:
    ExactCopy(const uint8_t* data, std::size_t size)
        : m_size(size)
        , m_bytes(new char[size + (size == 0)])
    {
        if (size > 0)
            std::memcpy(m_bytes, data, size);
    }
    ~ExactCopy() { delete[] m_bytes; }
    ExactCopy(const ExactCopy&) = delete;
    ExactCopy& operator=(const ExactCopy&) = delete;

    char* Begin() { return m_bytes; }
    char* End() { return m_bytes + m_size; }
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_size;
    char* m_bytes;
};

// Stops the run with a message that libFuzzer reports as a crash with its input saved.
[[noreturn]] void FuzzFail(const char* what);
