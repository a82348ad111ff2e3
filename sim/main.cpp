// caldrix-bench: the device bench as a process, for the demo run and for tests that want a child.
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "sim/bench.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--com-dir DIR] [--scenario FILE] [--device NAME ...] [--fault \"KIND ...\"]\n"
                 "          [--eut \"KIND [key=value ...]\"] [--supply \"source|mains [key=value ...]\"] [--log FILE|-] [--no-discovery]\n"
                 "          [--network-discovery] [--time-scale FACTOR]\n"
                 "Devices: LMQ5511 LMQ5521 LMQ5531 LMQ5511-F2 TQA02 TQA03 TQA06 TQA18 TQA30 TQA67 TQA100 PACIFIC\n"
                 "EUTs: resistive rectifier lighting six-pulse over-limit switching inrush off\n",
                 program);
    return 2;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    sim::BenchOptions options;
    // The demo lab sits where a user expects it: 127.0.0.2 upwards.
    options.first_address = "127.0.0.2";
    options.discovery = true;
    // Killed outright, the bench still leaves no COM link behind.
    options.reap_links_if_killed = true;
    std::string scenario_path;
    // --device and --fault become scenario lines after the file's own.
    std::string option_lines;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--com-dir" && has_value) options.com_dir = argv[++i];
        else if (arg == "--scenario" && has_value) scenario_path = argv[++i];
        else if (arg == "--log" && has_value) options.log_path = argv[++i];
        else if (arg == "--no-discovery") options.discovery = false;
        else if (arg == "--network-discovery") options.discovery_on_network = true;
        else if (arg == "--time-scale" && has_value) {
            char* end = nullptr;
            double factor = std::strtod(argv[++i], &end);
            if (!end || *end || !(factor > 0.0) || factor > 1e6) return usage(argv[0]);
            options.time_scale = factor;
        }
        else if (arg == "--fault" && has_value) option_lines += "fault " + std::string(argv[++i]) + "\n";
        else if (arg == "--eut" && has_value) option_lines += "eut " + std::string(argv[++i]) + "\n";
        else if (arg == "--supply" && has_value) option_lines += "supply " + std::string(argv[++i]) + "\n";
        else if (arg == "--device" && has_value) {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                option_lines += "device " + std::string(argv[++i]) + "\n";
        } else return usage(argv[0]);
    }
    try {
        std::string text = scenario_path.empty() ? std::string() : read_file(scenario_path);
        if (!text.empty() && text.back() != '\n') text += '\n';
        sim::Scenario scenario = sim::Scenario::parse(text + option_lines);
        if (scenario.devices.empty()) scenario.devices = sim::Scenario::default_lab().devices;

        // Blocked before the bench starts its threads, so every thread inherits the mask and the
        // stop signal waits for sigwait below: a signal taken by a handler just before the wait,
        // or on another thread, would leave the bench waiting for ever.
        sigset_t stop_signals;
        sigemptyset(&stop_signals);
        sigaddset(&stop_signals, SIGINT);
        sigaddset(&stop_signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
        sim::Bench bench(scenario, options);
        bench.start();
        for (std::size_t i = 0; i < bench.device_count(); ++i) {
            std::string address = bench.tcp_address(i);
            std::string com = bench.com_name(i);
            std::printf("%-10s  %s  %s\n", bench.device_state(i).id_reply.c_str(),
                        address.empty() ? "-" : (address + ":" + std::to_string(bench.tcp_port())).c_str(),
                        com.empty() ? "-" : (bench.com_dir() + "/" + com).c_str());
        }
        std::printf("COM folder: %s (set CALDRIX_COM_DIR to it)\n", bench.com_dir().c_str());
        std::fflush(stdout);
        int received = 0;
        sigwait(&stop_signals, &received);
        bench.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "caldrix-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
