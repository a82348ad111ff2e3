// The flicker PDF report.
#include "export/export_outcome.h"
#include "export/report_generators.h"

void flicker_export_pdf(ExportJob*, TestDate, ExportOptions, HWND, int) {
    export_outcome_fail("the flicker PDF report is not built yet");
}
