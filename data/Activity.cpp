/*
 * One atomic pointer holds the activity text; setting stores it, reading loads it.
 */
#include "Activity.h"

#include <atomic>

namespace {
std::atomic<const char*> g_activity{"启动"};
}

void SetCurrentActivity(const char* activity) {
    g_activity.store(activity);
}

const char* CurrentActivity() {
    return g_activity.load();
}
