// Resources embedded at build time: bitmaps, icons, fonts, cursors and raw data.
#pragma once

#include "platform/win/types.h"
