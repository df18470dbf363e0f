// Helpers shared by the test binaries: data paths, scratch files and byte comparison.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Path of a file under tests/data.
std::string DataPath(const std::string& name);

// A fresh, empty directory that is removed with everything in it at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Succeeds when the two byte strings are equal; otherwise names the first differing
// byte with a little context of each side.
::testing::AssertionResult BytesEqual(const std::string& expected, const std::string& actual);
