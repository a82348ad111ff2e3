// The Win32-style API subset the program calls, declared and implemented by our platform layer.
#pragma once

#include "platform/win/types.h"
#include "platform/kernel.h"
#include "platform/win/files.h"
#include "platform/win/profile.h"
#include "platform/win/user.h"
#include "platform/win/gdi.h"
#include "platform/win/controls.h"
#include "platform/win/dialogs.h"
#include "platform/win/resources.h"
#include "platform/win/sound.h"
#include "platform/win/shell.h"
#include "platform/win/comm.h"
#include "platform/win/winsock.h"
#include "platform/win/ole.h"
#include "platform/dynlib.h"
#include "platform/platform.h"
