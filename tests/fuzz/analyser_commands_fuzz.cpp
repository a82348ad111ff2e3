// Feeds arbitrary bytes to the bench's analyser and source as a program would send them: no
// input may crash the bench. A byte of input above 0xF0 moves the clock on a window, once per
// input: every window the clock passes is measured on every phase (a spectrum and the
// flickermeter, tens of milliseconds each under the sanitizers), and inputs full of such bytes
// spent their time measuring, not parsing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/device.h"
#include "sim/lab.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const sim::Scenario scenario =
        sim::Scenario::parse("device LMQ5531\ndevice TQA30\neut rectifier power=300\n");
    sim::Lab lab(scenario);
    sim::CommandSplitter splitter;
    auto now = sim::Clock::now();
    std::string chunk;
    auto run = [&] {
        for (const auto& piece : splitter.feed(chunk))
            if (!piece.resync)
                for (std::size_t d = 0; d < lab.size(); ++d) lab.device(d).handle(sim::parse_command(piece.text), now);
        chunk.clear();
    };
    // Enough to start, lock and serve a measurement and move to its next window; more only repeats
    // the arithmetic.
    constexpr int max_windows = 1;
    int windows = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] > 0xF0) {
            run();
            if (windows < max_windows) {
                ++windows;
                now += std::chrono::milliseconds(200);
            }
        } else {
            chunk += static_cast<char>(data[i]);
        }
    }
    run();
    return 0;
}
