#include "framework/save_file.h"

namespace {

// False when the target exists but could not be overwritten in place. Probing without
// truncating keeps its contents.
bool TargetWritable(const std::string& path)
{
    CFile probe;
    CFileException::Cause cause = CFileException::generic;
    if (probe.Open(path, CFile::modeWriteExisting, &cause)) {
        probe.Abort();
        return true;
    }
    return cause == CFileException::fileNotFound;
}

// A new file next to `target`, so that the final rename stays on one file system.
bool OpenBeside(const std::string& target, CFile& file, std::string& besidePath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        besidePath = target + ".veltrano-" + std::to_string(attempt) + ".tmp";
        CFileException::Cause cause = CFileException::generic;
        if (file.Open(besidePath, CFile::modeCreateNew, &cause))
            return true;
        if (cause != CFileException::alreadyExists)
            break;
    }
    besidePath.clear();
    return false;
}

} // namespace

CSaveFile::~CSaveFile()
{
    Discard();
}

// The close comes first because Windows refuses to delete a file that is still open.
void CSaveFile::Discard() noexcept
{
    if (m_besidePath.empty())
        return;
    m_file.Abort();
    AfxRemoveFile(m_besidePath);
    m_besidePath.clear();
}

bool CSaveFile::Open(const std::string& path)
{
    Discard();
    m_target = path;
    if (!TargetWritable(path) || !OpenBeside(path, m_file, m_besidePath))
        return false;
    m_file.SetFilePath(AfxFullPath(path));
    return true;
}

bool CSaveFile::Commit()
{
    m_file.Flush();
    m_file.Close();
    if (!AfxReplaceFile(m_besidePath, m_target))
        return false;
    m_besidePath.clear();
    return true;
}
