// Texts the reports take from the devices.
#include "reports/report_texts.h"

#include <exception>

#include "comms/comms.h"

std::string conn_item(int item, const ConnectionRecord& link) {
    char out[512] = {};
    try {
        conn_info(out, item, &link);
    } catch (const std::exception&) {
        out[0] = '\0';
    }
    return out;
}
