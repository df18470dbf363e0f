#include "framework/save_file.h"

#include "framework/interrupt_cleanup.h"
#include "framework/save_target.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <utility>

namespace {

thread_local int tRefusal = 0;

// Notes why the save was refused, in the system's words, and refuses it.
bool Refused()
{
    tRefusal = AfxLastSystemError();
    return false;
}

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

// Names for the file beside the target are drawn at random and taken only when free
// (created exclusively): a run that is killed leaves its file behind under its name, so
// any fixed list of names would in time be used up. Random so that another run's
// leftovers are almost never met, and a name met is simply passed by.
class CBesideNames {
public:
    CBesideNames()
    {
        // No system source of randomness is needed: the time, this process's place in
        // memory and a count of the names drawn so far make runs draw apart, and a name
        // that is taken all the same is passed by.
        static std::atomic<uint64_t> drawn { 0 };
        const auto now
            = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        const auto ticks
            = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        m_state = now ^ (ticks << 17) ^ reinterpret_cast<uintptr_t>(&drawn)
            ^ (drawn.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
    }

    // Six characters of [0-9a-z]: 31 bits of chance per name.
    std::string Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::string token(6, '0');
        for (char& c : token) {
            c = "0123456789abcdefghijklmnopqrstuvwxyz"[z % 36];
            z /= 36;
        }
        return token;
    }

private:
    uint64_t m_state;
};

// Where the target's own name starts.
std::size_t NameStart(const std::string& path)
{
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? 0 : slash + 1;
}

// A file name held for removal on interruption while its file is being created (see
// AfxHoldBeforeCreating), let go unless the creation went through.
class CPendingHold {
public:
    explicit CPendingHold(const std::string& path)
        : m_ticket(AfxHoldBeforeCreating(path))
    {
    }
    ~CPendingHold() { AfxReleaseFromInterrupt(m_ticket); }
    CPendingHold(const CPendingHold&) = delete;
    CPendingHold& operator=(const CPendingHold&) = delete;

    // The file was created: the ticket that lets it go.
    int Created() noexcept
    {
        AfxHeldCreated(m_ticket);
        return std::exchange(m_ticket, -1);
    }

private:
    int m_ticket;
};

// A new file next to `target`, so that the final rename stays on one file system:
// "TARGET.veltrano-XXXXXX.tmp", or "veltrano-XXXXXX.tmp" in the target's folder where the
// target's name leaves no room for the rest within the 255 characters file systems allow
// a name.
bool OpenBeside(const std::string& target, CFile& file, std::string& besidePath, int& ticket)
{
    constexpr std::size_t kMaxName = 255;
    constexpr std::size_t kAdded = std::size(".veltrano-XXXXXX.tmp") - 1;
    const std::size_t nameStart = NameStart(target);
    const std::string stem = target.size() - nameStart + kAdded <= kMaxName
        ? target + ".veltrano-"
        : target.substr(0, nameStart) + "veltrano-";
    CBesideNames names;
    // Only a file system that calls every name taken could use these up; 36^6 names are
    // far more than any folder holds.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        besidePath = stem + names.Next() + ".tmp";
        CFileException::Cause cause = CFileException::generic;
        // Held before it is created, so that an interruption in the moment between the
        // creation and the hold still removes it; let go if it was not created, since a
        // file of that name is then another's.
        CPendingHold pending(besidePath);
        if (file.Open(besidePath, CFile::modeCreateNew, &cause)) {
            ticket = pending.Created();
            return true;
        }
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

void CSaveFile::Discard() noexcept
{
    if (m_bInPlace) {
        m_file.Abort();
        m_bInPlace = false;
    }
    if (m_besidePath.empty())
        return;
    m_file.AbortAndRemove(m_besidePath);
    AfxReleaseFromInterrupt(m_interruptTicket);
    m_interruptTicket = -1;
    m_besidePath.clear();
}

bool CSaveFile::Open(const std::string& path)
{
    Discard();
    m_bSealed = false;
    tRefusal = 0;
    const SaveTarget target = AfxFindSaveTarget(path);
    switch (target.kind) {
    case SaveTarget::kInPlace:
        if (!m_file.Open(target.path, CFile::modeWriteInPlace))
            return Refused();
        m_bInPlace = true;
        break;
    case SaveTarget::kHandedOver:
        if (!AfxOpenHandedOver(target, m_file))
            return Refused();
        m_bInPlace = true;
        break;
    case SaveTarget::kPlainFile:
        if (!TargetWritable(target.path)
            || !OpenBeside(target.path, m_file, m_besidePath, m_interruptTicket))
            return Refused();
        // Set while the new file is still empty, so that content the old permissions
        // kept private is never readable under the default ones.
        AfxKeepFileAttributes(target.path, m_besidePath);
        break;
    case SaveTarget::kMissing:
        if (!OpenBeside(target.path, m_file, m_besidePath, m_interruptTicket))
            return Refused();
        break;
    case SaveTarget::kUnusable:
        return Refused();
    }
    m_replaced = target.path;
    m_file.SetFilePath(AfxFullPath(path));
    return true;
}

void CSaveFile::Seal()
{
    assert(!m_bSealed && m_file.IsOpen());
    m_file.Flush();
    m_bSealed = true;
}

bool CSaveFile::Commit()
{
    if (!m_bSealed)
        Seal();
    m_bSealed = false;
    m_file.Close();
    if (m_bInPlace) {
        m_bInPlace = false;
        return true;
    }
    if (!AfxReplaceFile(m_besidePath, m_replaced))
        return Refused();
    // Let go only once it is in place: an interruption before that removes it.
    AfxReleaseFromInterrupt(m_interruptTicket);
    m_interruptTicket = -1;
    m_besidePath.clear();
    return true;
}

std::string AfxMissingSaveFolder(const std::string& path)
{
    // A file where a folder of the path should be makes the target unusable.
    const SaveTarget target = AfxFindSaveTarget(path);
    if (target.kind != SaveTarget::kMissing && target.kind != SaveTarget::kUnusable)
        return {};
    const std::size_t nameStart = NameStart(target.path);
    if (AfxFolderExists(target.path.substr(0, nameStart)))
        return {};
    const std::string reason = AfxSystemErrorText(AfxLastSystemError());
    return reason.empty() ? AfxSystemErrorText(ENOENT) : reason;
}

std::string AfxSaveRefusal()
{
    return AfxSystemErrorText(tRefusal);
}

SaveProblem AfxSaveRefusalProblem()
{
    return AfxSaveProblemOf(tRefusal);
}
