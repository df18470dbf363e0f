/*
 * Enlarges the buffer when a single line fills it, keeping the bytes already read.
 */
#include "common/line_blocks.h"

void CLineBlocks::Grow(uint32_t held, uint32_t limit)
{
    // In 64 bits, as doubling 2 GiB would wrap to 0.
    const uint64_t doubled = 2 * static_cast<uint64_t>(m_capacity);
    const auto capacity = static_cast<uint32_t>(doubled < limit ? doubled : limit);
    char* larger = static_cast<char*>(AfxAlloc(capacity));
    std::memcpy(larger, m_buffer, held);
    AfxFree(m_buffer);
    m_buffer = larger;
    m_capacity = capacity;
}
