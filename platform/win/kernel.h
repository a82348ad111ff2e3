// Threads, synchronisation, timer queues, clocks, sleeps and debugger output.
#pragma once

#include "platform/win/types.h"
