/*
 * Gathers output in one block and passes it to the file in order, whether text is copied in or
 * written straight from its place. Both routes add to one count of bytes written, from which the
 * write-back and flush points follow.
 */
#include "common/block_writer.h"

#include "framework/memory.h"

#include <algorithm>
#include <cstring>

CBlockWriter::CBlockWriter(CFile& file)
    : m_file(file)
    , m_block(static_cast<char*>(AfxAlloc(kBlockSize)))
{
}

void CBlockWriter::Append(const char* text, std::size_t size)
{
    while (size > 0) {
        // A block filled exactly stays until more text comes; draining it here leaves room, so
        // each turn copies at least one byte.
        if (m_used == kBlockSize)
            Drain();
        const std::size_t part = std::min(size, kBlockSize - m_used);
        std::memcpy(m_block.get() + m_used, text, part);
        m_used += part;
        text += part;
        size -= part;
    }
}

void CBlockWriter::Drain()
{
    if (m_used > 0)
        m_file.Write(m_block.get(), static_cast<uint32_t>(m_used));
    m_drained += m_used;
    m_used = 0;
    Pace();
}

void CBlockWriter::WriteThrough(const char* text, std::size_t size)
{
    Drain();
    if (size == 0)
        return;
    m_file.Write(text, static_cast<uint32_t>(size));
    m_drained += size;
    Pace();
}

void CBlockWriter::Pace()
{
    // In full 1 MiB blocks, every eighth drain starts write-back and every sixteenth also flushes.
    if (m_drained - m_sentOn >= kWriteBackStep) {
        m_file.StartWriteBack(m_sentOn, m_drained - m_sentOn);
        m_sentOn = m_drained;
    }
    if (m_drained - m_flushed >= kFlushStep) {
        m_file.Flush();
        m_flushed = m_drained;
    }
}

void CBlockWriter::Deleter::operator()(char* block) const noexcept
{
    AfxFree(block);
}
