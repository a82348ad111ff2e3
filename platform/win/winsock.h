// TCP and UDP sockets in the Windows Sockets style.
#pragma once

#include "platform/win/types.h"
