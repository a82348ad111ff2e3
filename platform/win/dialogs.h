// Dialog boxes from templates, dialog item helpers, common file and folder dialogs, menus.
#pragma once

#include "platform/win/types.h"
