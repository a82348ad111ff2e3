// Device contexts, pens, brushes, fonts, bitmaps and drawing calls.
#pragma once

#include "platform/win/types.h"
