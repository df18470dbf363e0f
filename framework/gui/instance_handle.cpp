#include "framework/gui/instance_handle.h"

namespace {

const HINSTANCE* g_instance = nullptr;

} // namespace

HINSTANCE AfxGetInstanceHandle()
{
    return g_instance != nullptr ? *g_instance : ::GetModuleHandleA(nullptr);
}

void AfxSetInstanceHandle(const HINSTANCE* instance)
{
    g_instance = instance;
}
