// Intake rate of a three-phase harmonics run through the wizard test window (take-in, results
// file, read-back, running statistics, limits and the data list's rows), and the memory the
// whole process grows by per hour of records. Goals: at least 100 times the analyser's rate (5
// windows a second), and under 10 MB of growth for an hour of a three-phase test, with either view
// on screen.
// Two deliveries are measured. "One repaint per window" sends each window and then lets the
// window repaint before the next: the cost of a window when the source is slow. "Streamed" posts
// the windows from a thread of their own as the measurement thread does, while the window thread
// runs the ordinary message loop: the window paints only when the queue runs dry, as it does under
// a source faster than the intake.
//   harm_intake [--png DIR]   DIR gets the window as it looks after each phase, to check the look
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <cmath>

#include "app/settings.h"
#include "app/startup.h"
#include "benchmarks/private_home.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_settings.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "sim/eut/eut.h"
#include "sim/lab/rig.h"
#include "sim/measure/window.h"
#include "testrun/harm_measure.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindows = 6000;               // twenty minutes of a run
constexpr int kTableWindows = 300;          // then with the data list on screen
constexpr int kStreamWindows = 3000;        // streamed, graph view
constexpr int kStreamTableWindows = 1000;   // streamed, data list on screen
constexpr int kTableGrowthWindows = 6000;    // the data list's growth, after its caches have filled
constexpr int kMostInFlight = 8;            // posted and not yet taken in
constexpr double kAnalyserWindowsPerSecond = 5;
constexpr double kRateGoalFactor = 100;
constexpr double kHourGoalMb = 10;
constexpr double kWindowsPerHour = kAnalyserWindowsPerSecond * 3600;

double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0;
}

void deliver_posted() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Three-phase windows as the measurement thread posts them: the spectrum the bench's rig gives
// for a rectifier load, measured window by window, with the small window-to-window scatter of a
// real supply and load on every value, sent in the analyser's text form ("%+.4E": five
// significant digits) and read back by the program's own reply parser. The records then hold
// what a real run stores; values that vary too little or too regularly would flatter the
// memory figure.
class WindowSource {
public:
    WindowSource() : random_(20261214) {
        sim::eut::Description eut;
        eut.kind = sim::eut::Kind::rectifier;
        eut.watts = 850.0;
        sim::lab::Rig rig(eut, [](int p) { return sim::lab::Mains{}.phase(p); });
        for (int p = 0; p < 3; ++p) {
            // A few windows in: the rectifier's capacitor has charged.
            const auto w = sim::measure::measure_window(rig.window(p, 1.0, false));
            base_[p] = sim::measure::harmonics_block(w, sim::measure::FullScale{});
        }
    }

    HarmWindowPost* next(int w) {
        auto* post = new HarmWindowPost;
        post->run = g_harm_measure.run;  // made once the run has started
        post->phases = 3;
        std::normal_distribution<double> unit(0.0, 1.0);
        const double frequency = 50.0 + 0.01 * unit(random_);
        const double supply = 1.0 + 0.0005 * unit(random_);
        for (int p = 0; p < 3; ++p) {
            HarmonicSample& r = post->records[p];
            r.time_ms = 86'400'000ULL + 200ULL * w;
            std::string reply;
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                const double base = base_[p][static_cast<std::size_t>(v)];
                double value = base;
                if (v == HV_FREQUENCY) value = frequency;
                else if (v == HV_VOLTAGE_RMS || v == HV_VOLTAGE_CREST) value = base * supply * (1.0 + 0.0002 * unit(random_));
                else if (v == HV_POWER_FACTOR) value = base * (1.0 + 0.001 * unit(random_));
                // Currents, power and the orders: about 1 % scatter, and the analyser's noise floor.
                else value = base * (1.0 + 0.01 * unit(random_)) + (v >= HARM_FIRST_ORDER_VALUE ? 2e-4 * std::fabs(unit(random_)) : 0.0);
                char field[32];
                std::snprintf(field, sizeof field, "%s%+.4E", v ? "," : "", value);
                reply += field;
            }
            reply += "\n";
            parse_values_strict(reply.c_str(), reply.size() + 1, r.values, HARM_VALUE_COUNT);
        }
        return post;
    }

private:
    std::mt19937_64 random_;
    std::vector<double> base_[3];
};

// Counts the paints: Qt's paint events are the windows' WM_PAINT, one per window (pane, control)
// painted; an update request is one repaint of a top-level window's screen.
class PaintCounter : public QObject {
public:
    long paints = 0;
    long repaints = 0;
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        else if (e->type() == QEvent::UpdateRequest) ++repaints;
        return QObject::eventFilter(receiver, e);
    }
};

// The window frees each post it takes in. The windows are made ahead and kept, each posted as
// a fresh copy: the freed posts are reused for the next, never for what the intake keeps, so the
// process's growth is the intake's alone.
HarmWindowPost* fresh(const HarmWindowPost& made) { return new HarmWindowPost(made); }

struct StreamFigures {
    double rate = 0;
    long paints = 0;
    long repaints = 0;
    double seconds = 0;  // until the queue drained; the paints include the one after it
};

// Posts posts[first, first + count) from a thread of its own, as the measurement thread posts a
// window (the test window frees the holder), at most kMostInFlight ahead of the intake; the
// window thread runs GetMessage/Translate/Dispatch until every window is taken in.
StreamFigures stream(const std::vector<HarmWindowPost>& posts, int first, int count, PaintCounter& counter) {
    std::mutex lock;
    std::condition_variable taken_changed;
    int taken = 0;
    const long paints_before = counter.paints;
    const long repaints_before = counter.repaints;
    const auto start = Clock::now();
    std::thread producer([&] {
        for (int w = 0; w < count; ++w) {
            {
                std::unique_lock<std::mutex> hold(lock);
                taken_changed.wait(hold, [&] { return w - taken < kMostInFlight; });
            }
            PostMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_SAMPLES_3PH, reinterpret_cast<LPARAM>(fresh(posts[first + w])));
        }
    });
    // The last window posted, the quit waits behind whatever the take-in posted in turn (the
    // read-back and table refreshes), as it comes only when nothing else is waiting.
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (msg.hwnd == ui_wizard_test_window() && msg.message == WM_COMMAND && msg.wParam == CMD_SAMPLES_3PH) {
            std::lock_guard<std::mutex> hold(lock);
            if (++taken == count) PostQuitMessage(0);
            taken_changed.notify_one();
        }
    }
    producer.join();
    StreamFigures f;
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The queue drained: the screen catches up with one paint.
    deliver_posted();
    f.rate = count / f.seconds;
    f.paints = counter.paints - paints_before;
    f.repaints = counter.repaints - repaints_before;
    return f;
}

void render(const char* folder, const char* name) {
    if (!folder) return;
    deliver_posted();
    const std::string path = std::string(folder) + "/" + name;
    if (!platform::render_window_png(GetAncestor(ui_wizard_test_window(), GA_ROOT), path))
        std::printf("could not render %s\n", path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const char* png_folder = argc == 3 && std::string(argv[1]) == "--png" ? argv[2] : nullptr;
    if (!std::freopen("/dev/null", "w", stderr)) return 1;
    const std::string home = private_program_home("intake");
    platform::init(argc, argv);
    set_comms_ui(comms_window_ui());
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
    g_hinstance = GetModuleHandleA(nullptr);
    register_window_classes(g_hinstance);
    if (!init_instance(g_hinstance, SW_SHOWNORMAL)) return 1;
    std::snprintf(g_harm_results_path, sizeof g_harm_results_path, "%s/HarmonicResults.DAT", home.c_str());

    g_test_kind = KIND_HARM_2014_3PH;
    g_harmonics_settings.Class = 1;
    g_harmonics_settings.Mode = 1;
    g_harmonics_settings.Timed = 1;
    g_harmonics_settings.Repeatability = 1;
    g_source_settings.settling_ms = 0;
    wizard_begin_test(false);
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    deliver_posted();
    // The windows are made ahead: the intake rate is the program's, not the source's.
    WindowSource source;
    std::vector<HarmWindowPost> posts;
    const int all_windows = kWindows + kTableWindows + kStreamWindows + kStreamTableWindows + kTableGrowthWindows;
    posts.reserve(all_windows);
    for (int w = 0; w < all_windows; ++w) {
        HarmWindowPost* made = source.next(w);
        posts.push_back(*made);
        delete made;
    }
    PaintCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    const double before = status_mb("VmRSS");

    const long paints_start = counter.paints;
    const auto start = Clock::now();
    for (int w = 0; w < kWindows; ++w) {
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_SAMPLES_3PH, reinterpret_cast<LPARAM>(fresh(posts[w])));
        deliver_posted();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long paints_graph = counter.paints - paints_start;
    const double after = status_mb("VmRSS");
    const std::size_t records_bytes = g_harm_live_test.records.memory_bytes();
    const std::size_t records_held = g_harm_live_test.records.size();

    // Streamed, graph view.
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_GRAPH, 0);
    deliver_posted();
    const std::size_t stream_records_before = g_harm_live_test.records.size();
    const StreamFigures streamed_graph = stream(posts, kWindows, kStreamWindows, counter);
    const std::size_t stream_graph_records = g_harm_live_test.records.size() - stream_records_before;
    render(png_folder, "intake_graph.png");

    // The same with the data list shown: every window's rows are painted before the next.
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_VIEW_TABLE, 0);
    deliver_posted();
    const long paints_table_start = counter.paints;
    const auto table_start = Clock::now();
    // The windows are used in their order, so the records' times keep rising from run to run.
    const int table_first = kWindows + kStreamWindows;
    for (int w = table_first; w < table_first + kTableWindows; ++w) {
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_SAMPLES_3PH, reinterpret_cast<LPARAM>(fresh(posts[w])));
        deliver_posted();
    }
    const double table_rate =
        kTableWindows / std::chrono::duration<double>(Clock::now() - table_start).count();
    const long paints_table = counter.paints - paints_table_start;

    // Streamed, data list on screen.
    const std::size_t stream_table_records_before = g_harm_live_test.records.size();
    const StreamFigures streamed_table =
        stream(posts, table_first + kTableWindows, kStreamTableWindows, counter);
    const std::size_t stream_table_records = g_harm_live_test.records.size() - stream_table_records_before;
    render(png_folder, "intake_table.png");

    // Growth with the data list on screen, measured as the graph view's is. The windows above have
    // filled the list's and the rows' bounded caches, so what grows here grows with the rows.
    const int growth_first = table_first + kTableWindows + kStreamTableWindows;
    const double table_before = status_mb("VmRSS");
    for (int w = growth_first; w < growth_first + kTableGrowthWindows; ++w) {
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, CMD_SAMPLES_3PH, reinterpret_cast<LPARAM>(fresh(posts[w])));
        deliver_posted();
    }
    const double table_after = status_mb("VmRSS");

    const double rate = kWindows / seconds;
    const double goal_rate = kRateGoalFactor * kAnalyserWindowsPerSecond;
    // The records' figure is what the test's list holds on the heap after the windows of the
    // graph-view run (its blocks, their bookkeeping and the open block), scaled to an hour; the
    // resident growth is the process's, over the same windows, and includes everything else the
    // intake keeps (the data list's rows among it).
    const double records_mb = static_cast<double>(records_bytes) / (1024.0 * 1024.0) * (kWindowsPerHour / kWindows);
    const double unpacked_mb =
        static_cast<double>(records_held * HARMONIC_SAMPLE_SIZE) / (1024.0 * 1024.0) * (kWindowsPerHour / kWindows);
    const double resident_mb = (after - before) * (kWindowsPerHour / kWindows);
    std::printf("windows taken in                   %d (three phases, %d records)\n", kWindows,
                3 * kWindows);
    const auto verdict = [&](double r) { return r >= goal_rate ? "met" : "NOT MET"; };
    std::printf("one repaint per window (sent, then painted before the next):\n");
    std::printf("  intake rate, graph view          %8.0f windows/s  (%ld paints; goal at least %.0f: %s)\n", rate,
                paints_graph, goal_rate, verdict(rate));
    std::printf("  intake rate, data list painted   %8.0f windows/s  (%ld paints; goal at least %.0f: %s)\n",
                table_rate, paints_table, goal_rate, verdict(table_rate));
    std::printf("streamed (posted from a thread, at most %d in flight, ordinary message loop):\n", kMostInFlight);
    const auto print_stream = [&](const char* view, const StreamFigures& f, int windows, std::size_t records) {
        std::printf("  intake rate, %-19s %8.0f windows/s  (goal at least %.0f: %s)\n", view, f.rate, goal_rate,
                    verdict(f.rate));
        std::printf("    %d windows, %zu records kept, %ld paints (%.0f/s), %ld screen repaints (%.0f/s)\n", windows,
                    records, f.paints, f.paints / f.seconds, f.repaints, f.repaints / f.seconds);
    };
    print_stream("graph view", streamed_graph, kStreamWindows, stream_graph_records);
    print_stream("data list", streamed_table, kStreamTableWindows, stream_table_records);
    std::printf("process growth per hour            %8.1f MB  (goal under %.0f MB; ratio %.2f: %s)\n", resident_mb,
                kHourGoalMb, resident_mb / kHourGoalMb, resident_mb < kHourGoalMb ? "met" : "NOT MET");
    std::printf("  of it the test's records         %8.1f MB  (the same records unpacked: %.1f MB)\n", records_mb,
                unpacked_mb);
    const double table_resident_mb = (table_after - table_before) * (kWindowsPerHour / kTableGrowthWindows);
    std::printf("process growth per hour, data list %8.1f MB  (goal under %.0f MB; ratio %.2f: %s)\n", table_resident_mb,
                kHourGoalMb, table_resident_mb / kHourGoalMb, table_resident_mb < kHourGoalMb ? "met" : "NOT MET");
    g_harm_measure.running = false;
    harm_measure_thread_join();
    std::filesystem::remove_all(home);
    std::fflush(stdout);
    _exit(0);
}
