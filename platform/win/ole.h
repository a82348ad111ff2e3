// COM initialisation and the automation types (VARIANT, BSTR, SAFEARRAY, IDispatch).
#pragma once

#include "platform/automation/ole.h"
