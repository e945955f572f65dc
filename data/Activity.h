#pragma once

// What the program is doing now, for a crash report: a fixed text such as "停止按键". Safe to read
// from a fatal signal.
void SetCurrentActivity(const char* activity);
const char* CurrentActivity();
