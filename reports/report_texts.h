// Texts the reports take from the devices.
#pragma once

#include <string>

#include "comms/connection_record.h"

// Identification item `item` of a device; empty when the device has no stored identification.
std::string conn_item(int item, const ConnectionRecord& link);
