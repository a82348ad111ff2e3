// Playing the embedded WAVE sounds.
#pragma once

#include "platform/win/types.h"
