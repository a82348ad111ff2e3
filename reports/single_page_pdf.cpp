// The one-page PDF frame of the simulation reports.
#include "reports/single_page_pdf.h"

#include <algorithm>

#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/pdf_report.h"
#include "reports/dips_report_texts.h"
#include "reports/report_texts.h"
#include "wizard/test_kinds.h"

// Starts a page in the shared immunity frame and copies the analyser's identification into
// members, which analyser_text() later joins into two lines. page_begin must therefore run first:
// before it the members are empty and only the fixed words would appear. A later change of the
// analyser link shows only after another page_begin.
void SinglePagePdf::page_begin(int total, bool sequence_band) {
    ImmunityPdf::page_begin(total, test_kind_title(g_standard_set, g_test_kind), ImmunityPdfTitle::block,
                            sequence_band);
    analyser_model_ = pdf_latin1(conn_item(1, g_analyser_link));
    analyser_option_ = pdf_latin1(conn_item(7, g_analyser_link));
    analyser_serial_ = pdf_latin1(conn_item(2, g_analyser_link));
    analyser_firmware_ = pdf_latin1(conn_item(3, g_analyser_link));
    // Like the others, the calibration date stays empty when the analyser was never identified.
    analyser_calibration_.clear();
    if (g_analyser_link.id_reply[0] != '\0') {
        const std::string cal = fixed_text(g_analyser_link.cal_text);
        // A leading \x01 marks laboratory text, so "\x01North_Lab" becomes "North Lab". Anything
        // else, an empty text included, goes through the date code formatter.
        if (!cal.empty() && cal[0] == '\x01') {
            analyser_calibration_ = cal.substr(1);
            std::replace(analyser_calibration_.begin(), analyser_calibration_.end(), '_', ' ');
        } else {
            char out[256] = {};
            format_date_code(cal.c_str(), out);
            analyser_calibration_ = out;
        }
        analyser_calibration_ = pdf_latin1(device_text_line(analyser_calibration_));
    }
}

std::string SinglePagePdf::analyser_text() const {
    return report_text("Orvanta ", analyser_model_, " ", analyser_option_, "     SN: ", analyser_serial_,
                       "     Firmware: v", analyser_firmware_, "\nLast calibration date: ", analyser_calibration_);
}
