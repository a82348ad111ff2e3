// Styles, messages and notifications of the common controls: list views, IP address controls,
// tooltips and links, with the shared WM_NOTIFY records.
#pragma once

#include "platform/win/types.h"
#include "platform/win/user.h"
