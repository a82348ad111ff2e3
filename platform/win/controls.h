// The system control classes: their styles, messages and notifications.
#pragma once

#include "platform/win/types.h"
