// The report generators the export worker calls, one per export kind. Each handles and shows its
// own failures and records them with export_outcome_fail.
#pragma once

#include "export/export_job.h"

void harm_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, std::uint8_t option_byte,
                       HWND dialog, int phase);
void flicker_export_excel(ExportJob* job, int integer, ExportSeriesPair series, TestDate date, ExportOptions options,
                          std::uint8_t option_byte, HWND dialog, int phase);
void dips_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, HWND dialog);
void dcdips_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, HWND dialog);
void ih_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, HWND dialog);
void flicker_sim_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, HWND dialog);
void inrush_eval_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, HWND dialog);
void dcripple_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, HWND dialog);
void vfluct_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, HWND dialog);
void fvar_export_excel(ExportJob* job, int integer, TestDate date, ExportOptions options, HWND dialog);

void harm_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog, int phase);
void flicker_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog, int phase);
void dips_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog);
void ih_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog);
void fvar_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog);
void vfluct_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog);
void dcdips_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog);
void dcripple_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog);
void flicker_sim_export_pdf(ExportJob* job, TestDate date, ExportOptions options, HWND dialog);
