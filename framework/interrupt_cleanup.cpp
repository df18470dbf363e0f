#include "framework/interrupt_cleanup.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// More than the saves one run has under way at once (the output, the report, the
// picture), with room for several runs in one process.
constexpr int kSlots = 32;
constexpr std::size_t kMaxPath = 4096;

enum SlotState : int {
    kFree,
    // Being filled, then named for a file being created, by the thread that claimed it,
    // which alone moves it on and takes no interruption meanwhile.
    kFilling,
    kPending,
    kHeld,
    // Being removed by the handler, which alone may then touch it.
    kRemoving,
};

struct Slot {
    std::atomic<int> state { kFree };
    char path[kMaxPath];
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler may take no lock");

Slot g_slots[kSlots];

// A free slot filled with `path` and left in `state`; -1 when there is none.
int Claim(const std::string& path, int state) noexcept
{
    static std::once_flag installed;
    try {
        std::call_once(installed, AfxInstallInterruptHandlers);
    } catch (...) {
        return -1;
    }
    if (path.size() >= kMaxPath)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(state, std::memory_order_release);
        return i;
    }
    return -1;
}

} // namespace

int AfxHoldBeforeCreating(const std::string& path) noexcept
{
    AfxBlockInterrupts();
    const int ticket = Claim(path, kPending);
    if (ticket < 0)
        AfxUnblockInterrupts();
    return ticket;
}

void AfxHeldCreated(int ticket) noexcept
{
    if (ticket < 0 || ticket >= kSlots)
        return;
    g_slots[ticket].state.store(kHeld, std::memory_order_release);
    AfxUnblockInterrupts();
}

void AfxReleaseFromInterrupt(int ticket) noexcept
{
    if (ticket < 0 || ticket >= kSlots)
        return;
    int expected = kPending;
    if (g_slots[ticket].state.compare_exchange_strong(expected, kFree)) {
        AfxUnblockInterrupts();
        return;
    }
    // Fails only while the handler removes it: the process is ending then.
    expected = kHeld;
    g_slots[ticket].state.compare_exchange_strong(expected, kFree);
}

void AfxRemoveHeldFiles() noexcept
{
    for (Slot& slot : g_slots) {
        // A file another thread is creating: wait for whether it was, which takes one
        // system call. Bounded all the same, for a file system that never answers.
        for (long spin = 0; spin < (1L << 30); ++spin) {
            const int state = slot.state.load(std::memory_order_acquire);
            if (state != kFilling && state != kPending)
                break;
        }
        int expected = kHeld;
        if (!slot.state.compare_exchange_strong(expected, kRemoving))
            continue;
        AfxRemoveHeldFile(slot.path);
        slot.state.store(kFree, std::memory_order_release);
    }
}
