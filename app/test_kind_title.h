// The title of a test kind in a standard set's editions, as reports and test windows head it.
#pragma once

// style takes the values of g_standard_set (0 BS EN, 1 JIS, 2 IEC). Never null: a kind or
// style without a title gives the empty text. The text lives for the whole process.
const char* test_kind_title(int style, int kind);
