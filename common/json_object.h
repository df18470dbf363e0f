// The JSON of the reports: one object, a member per line, lists of numbers on one line
// each, saved through the framework's save piece like every other output.
#pragma once

#include "common/block_writer.h"
#include "framework/save_file.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

// One JSON object, a member per line; lists of numbers on one line each.
class CJsonObject {
public:
    explicit CJsonObject(CBlockWriter& out)
        : m_out(out)
    {
        Put("{");
    }

    void Member(const char* name, const char* text, bool quoted)
    {
        Put(m_members++ == 0 ? "\n  \"" : ",\n  \"");
        Put(name);
        Put(quoted ? "\": \"" : "\": ");
        Put(text);
        if (quoted)
            Put("\"");
    }
    void Text(const char* name, const char* text) { Member(name, text, true); }
    template <class T> void Number(const char* name, T value)
    {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        *result.ptr = '\0';
        Member(name, digits, false);
    }
    // The 1-based numbers of the items [0, count) for which take(i) is true.
    template <class Take> void List(const char* name, int32_t count, Take&& take)
    {
        Member(name, "[", false);
        bool first = true;
        char digits[16];
        for (int32_t i = 0; i < count; ++i) {
            if (!take(i))
                continue;
            if (!first)
                Put(", ");
            first = false;
            const auto result = std::to_chars(digits, digits + sizeof digits, i + 1);
            m_out.Append(digits, static_cast<std::size_t>(result.ptr - digits));
        }
        Put("]");
    }
    void Close() { Put("\n}\n"); }

private:
    void Put(const char* text) { m_out.Append(text, std::strlen(text)); }

    CBlockWriter& m_out;
    int m_members = 0;
};

// Saves the object `fill` writes at `path`: false when the file could not be created,
// write failures raise (see AfxSaveFile).
template <class Fill> bool SaveJson(const std::string& path, Fill&& fill)
{
    return AfxSaveFile(path, [&](CFile& file) {
        CBlockWriter out(file);
        CJsonObject json(out);
        fill(json);
        json.Close();
        out.Drain();
    });
}
