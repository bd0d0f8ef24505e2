// SPDX-License-Identifier: GPL-3.0-or-later
// A module library that exports the open and close names the program binds, except those the
// build leaves out (OMIT_<name>). Every export counts its calls; the opens hand out no object.
#include <cstdint>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_calls = 0;
}

FAKE_EXPORT int FakeCallCount() {
    return g_calls;
}

#define FAKE_PAIR(model)                      \
    FAKE_EXPORT void* model##Open(uint32_t) { \
        ++g_calls;                            \
        return nullptr;                       \
    }                                         \
    FAKE_EXPORT void model##Close(void*) {    \
        ++g_calls;                            \
    }

#if !defined(OMIT_RynFPGAOpen)
FAKE_EXPORT void* RynFPGAOpen(uint32_t) {
    ++g_calls;
    return nullptr;
}
#endif
#if !defined(OMIT_RynFPGAClose)
FAKE_EXPORT void RynFPGAClose(void*) {
    ++g_calls;
}
#endif
#if !defined(OMIT_Ryn412Open)
FAKE_EXPORT void* Ryn412Open(uint32_t) {
    ++g_calls;
    return nullptr;
}
#endif
FAKE_EXPORT void Ryn412Close(void*) {
    ++g_calls;
}
FAKE_PAIR(Ryn427)
FAKE_EXPORT void* Ryn436Open(uint32_t) {
    ++g_calls;
    return nullptr;
}
#if !defined(OMIT_Ryn436Close)
FAKE_EXPORT void Ryn436Close(void*) {
    ++g_calls;
}
#endif
FAKE_PAIR(Ryn448)
FAKE_PAIR(Ryn455)
FAKE_PAIR(Ryn463)
FAKE_PAIR(Ryn479)
