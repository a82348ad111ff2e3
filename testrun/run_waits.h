// Bounded waits on the user-interface thread that keep the windows answering meanwhile.
#pragma once

#include "platform/winapi.h"

// Delivers messages until ms have passed.
void wait_answering(DWORD ms);
// Waits for the thread to end, delivering messages, at most bound_ms; true when it ended.
bool wait_thread_answering(HANDLE thread, DWORD bound_ms);
