// The one-page PDF frame of the simulation reports: the immunity reports' frame, titled by the
// test kind, with the analyser's identification for the measurement equipment row.
#pragma once

#include <string>

#include "reports/immunity_pdf.h"

class SinglePagePdf : public ImmunityPdf {
public:
    using ImmunityPdf::ImmunityPdf;

    // A new page titled by the test kind; the source's and the analyser's identification is read.
    void page_begin(int total, bool sequence_band);
    // The analyser's model, option, serial and firmware, then its calibration date.
    std::string analyser_text() const;

private:
    std::string analyser_model_, analyser_option_, analyser_serial_, analyser_firmware_, analyser_calibration_;
};
