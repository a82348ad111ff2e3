// Private-profile (INI) functions.
#pragma once

#include "platform/win/types.h"
