/*
 * Hands out one function-local registry, created on the first call.
 */
#include "WindowRegistry.h"

TAppWindows& AppWindows() {
    static TAppWindows windows;
    return windows;
}
