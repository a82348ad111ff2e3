// Opening links and documents with the desktop's handler.
#pragma once

#include "platform/win/types.h"
