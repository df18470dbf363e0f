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
    // Being filled by the thread that claimed it.
    kFilling,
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

} // namespace

int AfxHoldForInterrupt(const std::string& path) noexcept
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
        g_slots[i].state.store(kHeld, std::memory_order_release);
        return i;
    }
    return -1;
}

void AfxReleaseFromInterrupt(int ticket) noexcept
{
    if (ticket < 0 || ticket >= kSlots)
        return;
    // Fails only while the handler removes it: the process is ending then.
    int expected = kHeld;
    g_slots[ticket].state.compare_exchange_strong(expected, kFree);
}

void AfxRemoveHeldFiles() noexcept
{
    for (Slot& slot : g_slots) {
        int expected = kHeld;
        if (!slot.state.compare_exchange_strong(expected, kRemoving))
            continue;
        AfxRemoveHeldFile(slot.path);
        slot.state.store(kFree, std::memory_order_release);
    }
}
