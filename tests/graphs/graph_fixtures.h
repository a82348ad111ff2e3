// Recorded harmonics tests for the graph tests: a passing, a failing and an over-ranged Class A
// test, and helpers that paint into a memory bitmap and keep it as a PNG to look at.
#pragma once

#include <gtest/gtest.h>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "testrun/harm_run.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_verdicts.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "platform/win/dc_internal.h"
#include "platform/winapi.h"
#include "testrun/harm_test_record.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace graph_test {

// The colours the graphs draw with, as the tests find them on the pixels.
constexpr COLORREF k_red = RGB(255, 0, 0);
constexpr COLORREF k_green = RGB(0, 225, 0);
constexpr COLORREF k_blue = RGB(100, 100, 255);
constexpr COLORREF k_verdict = RGB(250, 0, 0);
constexpr COLORREF k_warning = RGB(255, 200, 50);
constexpr COLORREF k_fail = RGB(255, 100, 100);
constexpr COLORREF k_pass = RGB(100, 255, 100);
constexpr COLORREF k_purple = RGB(112, 48, 160);

enum class Outcome { Pass, Fail, OverRange };

inline constexpr int k_single_phase_kind = 1;
inline constexpr int k_three_phase_kind = 8;

// Class A limits in amperes, orders 1..40 (0 for the fundamental).
inline double class_a_limit(int n) {
    static const double odd[] = {0, 0, 0, 2.30, 0, 1.14, 0, 0.77, 0, 0.40, 0, 0.33, 0, 0.21};
    static const double even[] = {0, 0, 1.08, 0, 0.43, 0, 0.30};
    if (n == 1) return 0.0;
    if (n % 2 == 1) return n <= 13 ? odd[n] : 0.15 * 15.0 / n;
    return n <= 6 ? even[n] : 0.23 * 8.0 / n;
}

// Share of the limit that order n reaches in a record of the test.
inline double share(Outcome outcome, int n, int record, int records) {
    const double wobble = 0.05 * std::sin(record * 0.37 + n);
    double base = 0.25 + 0.4 * ((n * 7) % 10) / 10.0 + wobble;
    if (outcome != Outcome::Pass) {
        if (n == 5) base = 1.18 + wobble;                                   // average fails
        if (n == 3 && record == records * 3 / 4) base = 2.3;                // one peak above 200 %
        if (n == 21) base = 1.35 + wobble;                                  // average within POHC
    }
    return base;
}

// Fills a test of `records` windows of every phase of the kind, with its summaries and results.
inline void fill_test(HarmTestRecord& t, Outcome outcome, int kind, int records) {
    t = HarmTestRecord{};
    const int phases = harm_phase_count(kind);
    t.start_time = 86'400'000ull * 400;
    for (int i = 0; i < records; ++i) {
        for (int p = 0; p < phases; ++p) {
            HarmonicSample s;
            s.time_ms = t.start_time + 200ull * static_cast<unsigned>(i) + 5;
            s.test_number = 1;
            s.values[HV_FREQUENCY] = 50.0;
            s.values[HV_VOLTAGE_RMS] = 230.0 + 0.2 * std::sin(i * 0.1);
            s.values[HV_CURRENT_RMS] = 6.5 + 0.1 * p;
            s.values[HV_ACTIVE_POWER] = 1450.0;
            s.values[HV_POWER_FACTOR] = 0.97;
            s.values[HV_VOLTAGE_CREST] = 1.41;
            s.values[HV_CURRENT_CREST] = 1.9;
            s.values[harm_order_value(1)] = 6.2;
            for (int n = 2; n <= HARM_ORDERS; ++n)
                s.values[harm_order_value(n)] = class_a_limit(n) * share(outcome, n, i, records) * (1.0 - 0.05 * p);
            if (outcome == Outcome::OverRange && i == records - 1) {
                s.values[HV_VOLTAGE_RMS] = -1.0;
                s.values[HV_CURRENT_RMS] = -1.0;
            }
            t.records.push_back(s);
        }
    }
    t.record_count = records;
    for (int p = 0; p < phases; ++p) {
        for (int n = 1; n <= HARM_ORDERS; ++n) t.limit[p].values[harm_order_value(n)] = class_a_limit(n);
        for (int i = 0; i < records; ++i) {
            const HarmonicSample& s = t.records[static_cast<std::size_t>(i * phases + p)];
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                t.sum[p].values[v] += s.values[v];
                if (s.values[v] > t.maximum[p].values[v]) t.maximum[p].values[v] = s.values[v];
            }
        }
        t.sum_count[p] = records;
        int verdict = 0x01;
        for (int n = 1; n <= HARM_ORDERS; ++n) {
            const int v = harm_order_value(n);
            double* e = t.results[p][n - 1];
            const double limit = class_a_limit(n);
            e[HR_MAXIMUM] = t.maximum[p].values[v];
            e[HR_AVERAGE] = t.sum[p].values[v] / records;
            e[HR_LIMIT] = limit;
            int status = limit != 0.0 ? 0x01 : 0;
            if (limit != 0.0 && e[HR_MAXIMUM] > 1.5 * limit) status |= 0x02;
            if (limit != 0.0 && e[HR_AVERAGE] > limit) status |= (n == 21 ? 0x10 : 0x04);
            e[HR_STATUS] = status;
            verdict |= status;
            double* src = t.source_results[p][n - 1];
            src[HR_LIMIT] = n == 1 ? 0.0 : 230.0 * (n % 2 ? 0.009 : 0.003);
            src[HR_MAXIMUM] = src[HR_LIMIT] * (outcome == Outcome::Fail && n == 3 ? 1.3 : 0.4);
            src[HR_AVERAGE] = src[HR_MAXIMUM] * 0.9;
            src[HR_STATUS] = n == 1 ? 0 : (src[HR_MAXIMUM] > src[HR_LIMIT] ? 3 : 1);
        }
        g_harm_phase_verdicts[p] = verdict;
        g_harm_source_verdicts[p] = outcome == Outcome::Fail ? 3 : 1;
    }
}

// Shows a recorded test: kind, Class A settings and the default display state.
inline void show_test(HarmTestRecord& t, int kind) {
    g_test_kind = kind;
    g_harmonics_settings = HarmonicsSettings{};
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.Mode = 1;
    g_harmonics_settings.Timed = SETTING_TICKED;
    g_harmonics_settings.Duration = 1.0f;
    g_harmonics_settings.VerifySource = SETTING_TICKED;
    g_current_test = &t;
    g_shown_phase = 0;
    g_harm_graph_y_auto = true;
    g_harm_graph_x_auto = true;
    g_harm_series_shown[HS_CURRENT] = g_harm_series_shown[HS_AVERAGE] = g_harm_series_shown[HS_PEAK] = true;
    g_harm_series_shown[HS_MINIMUM] = false;
}

inline std::filesystem::path png_folder() {
    const char* dir = std::getenv("CALDRIX_TEST_PNG_DIR");
    std::filesystem::path path = dir ? dir : (std::filesystem::temp_directory_path() / "caldrix-graphs");
    std::filesystem::create_directories(path);
    return path;
}

// A memory bitmap of the given size, pre-filled with a colour, handed to a painter.
class Picture {
public:
    Picture(int width, int height, COLORREF fill = RGB(240, 240, 240)) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Picture() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    HDC dc() const { return dc_; }
    RECT rect() const { return RECT{0, 0, width_, height_}; }
    QImage image() const { return platform::detail::bitmap_to_qimage(bitmap_); }
    COLORREF at(int x, int y) const {
        const QRgb p = image().pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
    // Counts the pixels of one colour inside a rectangle.
    int count(COLORREF colour, RECT r) const {
        const QImage img = image();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const QRgb p = img.pixel(x, y);
                if (RGB(qRed(p), qGreen(p), qBlue(p)) == colour) ++n;
            }
        return n;
    }
    int count(COLORREF colour) const { return count(colour, rect()); }
    std::string save(const std::string& name) const {
        const std::string path = (png_folder() / (name + ".png")).string();
        image().save(QString::fromStdString(path));
        return path;
    }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Font table once for the whole test program.
inline void ensure_fonts() {
    if (!g_fonts[0]) ui_create_fonts(nullptr);
}

inline const char* outcome_name(Outcome o) {
    return o == Outcome::Pass ? "pass" : o == Outcome::Fail ? "fail" : "overrange";
}

} // namespace graph_test

namespace graph_test {

// The pane's range controls, made the way the test window makes them, so the graphs find
// them by id: a host window with the Max and harmonic-range edits and the two scroll bars.
class PaneControls {
public:
    PaneControls() {
        host_ = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
        add(0, "Button", "Amp Range", BS_GROUPBOX, 17700);
        add(1, "Button", "Auto", BS_AUTOCHECKBOX, 17701);
        add(2, "Static", "Max: ", 0, 17702);
        add(3, "Edit", "", ES_AUTOHSCROLL, 17703);
        add(4, "Button", "Harmonic Range", BS_GROUPBOX, 17704);
        add(5, "Button", "Auto", BS_AUTOCHECKBOX, 17705);
        add(6, "Static", "Min: ", 0, 17706);
        add(7, "Edit", "", ES_AUTOHSCROLL, 17707);
        add(8, "Static", "Max: ", 0, 17708);
        add(9, "Edit", "", ES_AUTOHSCROLL, 17709);
        add(10, "Button", "Redraw", BS_PUSHBUTTON, 17710);
        add(11, "Button", "<", BS_PUSHBUTTON, 17711);
        add(12, "Button", ">", BS_PUSHBUTTON, 17712);
        add(13, "ScrollBar", "", SBS_HORZ, 17713);
        add(14, "ScrollBar", "", SBS_HORZ, 17714);
        add(15, "Button", "", BS_PUSHBUTTON, 17715);
        harm_graph_reset();
    }
    ~PaneControls() {
        DestroyWindow(host_);
        for (WindowRecord& r : g_test_harm_group_controls) r = WindowRecord{};
    }
    PaneControls(const PaneControls&) = delete;
    PaneControls& operator=(const PaneControls&) = delete;

    // Puts the record scroll bar on the data point.
    static void set_data_point(int records, int position) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_POS;
        info.nMin = 0;
        info.nMax = records - 1;
        info.nPos = position;
        SetScrollInfo(control(17713), SB_CTL, &info, FALSE);
    }
    static HWND control(int id) {
        for (WindowRecord& r : g_test_harm_group_controls)
            if (r.id == id) return r.hwnd;
        return nullptr;
    }

private:
    void add(int index, const char* cls, const char* text, DWORD style, int id) {
        HWND w = CreateWindowExA(0, cls, text, WS_CHILD | style, 0, 0, 60, 20, host_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        WindowRecord& r = g_test_harm_group_controls[index];
        r = WindowRecord{};
        r.hwnd = w;
        r.id = id;
        r.class_name = cls;
    }
    HWND host_ = nullptr;
};

} // namespace graph_test

namespace graph_test {

// Fills and shows a recorded test in a mode, ranged and scaled, its last record as the data point.
inline void show_recorded(HarmTestRecord& t, Outcome outcome, int mode, int records, int kind = k_single_phase_kind) {
    fill_test(t, outcome, kind, records);
    show_test(t, kind);
    g_harm_graph_mode = mode;
    harm_graph_set_x_range();
    harm_graph_scale_y();
    PaneControls::set_data_point(records, records - 1);
}

} // namespace graph_test
