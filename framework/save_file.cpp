#include "framework/save_file.h"

#include "framework/save_target.h"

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
    if (m_bInPlace) {
        m_file.Abort();
        m_bInPlace = false;
    }
    if (m_besidePath.empty())
        return;
    m_file.Abort();
    AfxRemoveFile(m_besidePath);
    m_besidePath.clear();
}

bool CSaveFile::Open(const std::string& path)
{
    Discard();
    const SaveTarget target = AfxFindSaveTarget(path);
    switch (target.kind) {
    case SaveTarget::inPlace:
        if (!m_file.Open(target.path, CFile::modeWriteInPlace))
            return false;
        m_bInPlace = true;
        break;
    case SaveTarget::plainFile:
        if (!TargetWritable(target.path) || !OpenBeside(target.path, m_file, m_besidePath))
            return false;
        // Set while the new file is still empty, so that content the old permissions
        // kept private is never readable under the default ones.
        AfxKeepFileAttributes(target.path, m_besidePath);
        break;
    case SaveTarget::missing:
        if (!OpenBeside(target.path, m_file, m_besidePath))
            return false;
        break;
    case SaveTarget::unusable:
        return false;
    }
    m_replaced = target.path;
    m_file.SetFilePath(AfxFullPath(path));
    return true;
}

bool CSaveFile::Commit()
{
    m_file.Flush();
    m_file.Close();
    if (m_bInPlace) {
        m_bInPlace = false;
        return true;
    }
    if (!AfxReplaceFile(m_besidePath, m_replaced))
        return false;
    m_besidePath.clear();
    return true;
}
