// Bytes on their way to a file, gathered into blocks: one system call per line would cost
// more than producing the line.
#pragma once

#include "framework/file.h"
#include "framework/memory.h"

#include <cstdint>
#include <cstring>
#include <memory>

// Owns one 1 MiB block and borrows the file, which must outlive it. Destruction only frees the
// block, so Drain has to come after the last Append.
class COutputBuffer {
public:
    static constexpr std::size_t kBlockSize = 1u << 20;

    explicit COutputBuffer(CFile& file)
        : m_file(file)
        , m_block(static_cast<char*>(AfxAlloc(kBlockSize)))
    {
    }
    COutputBuffer(const COutputBuffer&) = delete;
    COutputBuffer& operator=(const COutputBuffer&) = delete;

    void Append(const char* text, std::size_t size)
    {
        // Subtracting cannot wrap, as m_used never exceeds the block size; with 1,048,570 bytes
        // held, 6 more still fit.
        if (size > kBlockSize - m_used) {
            Drain();
            // The block is empty by now, so writing long text directly keeps the byte order.
            if (size >= kBlockSize) {
                Write(text, size);
                return;
            }
        }
        std::memcpy(m_block.get() + m_used, text, size);
        m_used += size;
    }
    void Drain()
    {
        Write(m_block.get(), m_used);
        m_used = 0;
    }

private:
    void Write(const char* text, std::size_t size)
    {
        // CFile takes 32-bit counts.
        while (size > 0) {
            // Capping each part makes the cast lossless: 2.5 MiB goes out as 1, 1 and 0.5.
            const std::size_t part = size < kBlockSize ? size : kBlockSize;
            m_file.Write(text, static_cast<uint32_t>(part));
            text += part;
            size -= part;
        }
    }

    struct Deleter {
        void operator()(char* block) const noexcept { AfxFree(block); }
    };
    CFile& m_file;
    std::unique_ptr<char, Deleter> m_block;
    std::size_t m_used = 0;
};
