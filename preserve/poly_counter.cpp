/*
 * Tallies the statements of each run line by line. After a run that ends far enough past the last
 * cut, it stores that offset with the tallies so far, so that parsing can start there knowing how
 * much of everything comes before.
 */
#include "preserve/poly_counter.h"

#include "preserve/statement.h"

CPolyCounter::CPolyCounter(uint64_t partSize)
    : m_partSize(partSize)
{
    m_parts.push_back({ 0, {} });
}

// Inline: it runs for every line of the file, and a call per line was a fifth of the count.
inline void CPolyCounter::CountLine(const ObjSourceLine& line)
{
    m_counts.lines += line.physical.physicalLines;
    const char* rest = nullptr;
    switch (ClassifyObjStatement(line.text, line.textEnd, &rest)) {
    case ObjKeyword::kPosition:
        ++m_counts.positions;
        break;
    case ObjKeyword::kTexCoord:
        ++m_counts.texCoords;
        break;
    case ObjKeyword::kNormal:
        ++m_counts.normals;
        break;
    case ObjKeyword::kFace:
        ++m_counts.faces;
        m_counts.corners += CountObjTokens(rest, line.textEnd);
        break;
    case ObjKeyword::kLine:
    case ObjKeyword::kOther:
        break;
    }
}

void CPolyCounter::Count(const CObjRun& run, uint64_t size)
{
    run.ForEachLine([&](const ObjSourceLine& line) {
        CountLine(line);
        m_unterminated = line.physical.next == line.physical.contentEnd;
    });
    const uint64_t runEnd = run.EndOffset();
    // With a part size of 100, runs ending at 60, 130 and 200 of 300 bytes cut only at 130.
    if (runEnd < size && runEnd - m_parts.back().offset >= m_partSize)
        m_parts.push_back({ runEnd, m_counts });
}
