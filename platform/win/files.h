// Files, folders, the temporary folder and the shell folders.
#pragma once

#include "platform/win/types.h"
