// Row styles of the flicker workbook that the Print Screen page shares.
#pragma once

#include "platform/winapi.h"

// One merged title row: light blue, bold 10-point text centred both ways, medium borders.
void excel_flicker_section_title(IDispatch* sheet, int first_column, int row, int last_column, const char* title);
