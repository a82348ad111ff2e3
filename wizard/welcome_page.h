// The Welcome page's steps that other code and tests reach without its file dialogs.
#pragma once

#include "files/test_header.h"
#include "wizard/multipart_settings.h"

// Makes a loaded configuration the current one: kind, standard set, details and settings.
void welcome_take_over_configuration(const TestHeaderRecord& header, const MultiPartSettings& multi_part);

// The wizard step whose test window shows a loaded test of this kind; 0 when none does.
int welcome_step_for_loaded_test(int kind);
