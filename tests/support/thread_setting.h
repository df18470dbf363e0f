// VELTRANO_THREADS set for the length of a scope, and unset after it.
#pragma once

#include <cstdlib>

class CThreadSetting {
public:
    // `value` null: unset, as many threads as the machine gives.
    explicit CThreadSetting(const char* value) { Set(value); }
    ~CThreadSetting() { Set(nullptr); }
    CThreadSetting(const CThreadSetting&) = delete;
    CThreadSetting& operator=(const CThreadSetting&) = delete;

    static void Set(const char* value)
    {
#if defined(_WIN32)
        _putenv_s("VELTRANO_THREADS", value == nullptr ? "" : value);
#else
        if (value == nullptr)
            unsetenv("VELTRANO_THREADS");
        else
            setenv("VELTRANO_THREADS", value, 1);
#endif
    }
};
