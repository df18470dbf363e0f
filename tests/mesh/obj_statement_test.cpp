#include "mesh/obj_statement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The inline keyword test decides the common spellings itself: on every short line over
// the bytes that matter, it must say what the full one says.
TEST(ObjStatementTest, FastKeywordTestAgreesWithTheFullOne)
{
    const std::string alphabet = "vtnfx \t\r";
    std::string line;
    for (int length = 0; length <= 4; ++length) {
        std::size_t combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= alphabet.size();
        for (std::size_t code = 0; code < combinations; ++code) {
            line.clear();
            for (std::size_t c = code, i = 0; i < static_cast<std::size_t>(length); ++i) {
                line += alphabet[c % alphabet.size()];
                c /= alphabet.size();
            }
            SCOPED_TRACE("'" + line + "'");
            const char* p = line.data();
            const char* end = p + line.size();
            const char* fastRest = nullptr;
            const char* slowRest = nullptr;
            const ObjKeyword fast = ClassifyObjStatement(p, end, &fastRest);
            const ObjKeyword slow = ClassifyObjStatementSlow(p, end, &slowRest);
            ASSERT_EQ(fast, slow);
            if (fast != ObjKeyword::kOther) {
                ASSERT_EQ(fastRest, slowRest);
            }
        }
    }
}

} // namespace
