// Windows, window classes, messages, the message loop, accelerators, message boxes, system metrics and monitors.
#pragma once

#include "platform/win/types.h"
