// Where the reports keep their temporary graph pictures.
#pragma once

#include <string>

#include "app/dates.h"

// The user's pictures folder + "/ZOR/Caldrix/" + stem "_@dd-mm-yyyy_#hh-mm_ph" + (phase + 1) + ".bmp";
// the folder part is empty when the pictures folder cannot be read.
std::string report_graph_bitmap_path(const char* stem, const TestDate& date, int phase);
