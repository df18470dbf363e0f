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
        if (m_used == kBlockSize)
            Drain();
        const std::size_t part = std::min(size, kBlockSize - m_used);
        std::memcpy(m_block.get() + m_used, text, part);
        m_used += part;
        text += part;
        size -= part;
    }
}

void CBlockWriter::Pass(const char* bytes, std::size_t size)
{
    if (size < kBlockSize - m_used) {
        Append(bytes, size);
        return;
    }
    Drain();
    // Drained a block at a time, so that the file is sent on and synced as Drain does it.
    while (size > 0) {
        const std::size_t part = std::min(size, kBlockSize);
        m_file.Write(bytes, static_cast<uint32_t>(part));
        m_drained += part;
        bytes += part;
        size -= part;
        Drain();
    }
}

void CBlockWriter::Drain()
{
    if (m_used > 0)
        m_file.Write(m_block.get(), static_cast<uint32_t>(m_used));
    m_drained += m_used;
    m_used = 0;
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
