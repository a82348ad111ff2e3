// Thousands of malformed and mixed measuring commands, with the clock moving, leave the
// analyser answering as before.
#include <gtest/gtest.h>

#include <random>

#include "sim/device.h"
#include "sim/lab.h"

namespace {

TEST(AnalyserRobustness, RandomCommandMixesNeverStopIt) {
    const char* words[] = {"START", "STOP", "NEWLOCK", "FLUCTU", "FLICKER", "IEC610", "IEC61000", "RANGE",
                           "WIRING", "SCOPE#", "fsd", "multil", "dav", "suspend", "APPLIC", "*RST",
                           "frequency", "amplitude", "output", "config", "resolu", "*esr"};
    const char* fields[] = {"PHASE1", "PHASE3", "PHASE9", "CURRCF", "CURRENT", "TBINS", "VOLTAG", "NORMAL", "33",
                            "-1", "0", "1e308", "nan", "", "CLASSD", "MEASUR", "SPECIF", "CH1", "CH2", "MANUAL",
                            "9", "IEC610", "FLICKE", "HARMON", "binary", "off", "on", "3PH3WA", "60", "ch1a", "500"};
    std::mt19937 random(12);
    for (const char* eut : {"rectifier power=300", "six-pulse power=18000", "switching", "inrush on=0.5", "off"}) {
        sim::Lab lab(sim::Scenario::parse(std::string("device LMQ5531\ndevice TQA30\neut ") + eut + "\n"));
        auto now = sim::Clock::now();
        for (int i = 0; i < 1000; ++i) {
            std::string text = words[random() % std::size(words)];
            for (int f = static_cast<int>(random() % 5); f > 0; --f) text += std::string(",") + fields[random() % std::size(fields)];
            if (random() % 2) text += "?";
            if (random() % 8 == 0) now += std::chrono::milliseconds(random() % 2000);
            for (std::size_t d = 0; d < lab.size(); ++d) lab.device(d).handle(sim::parse_command(text), now);
        }
        auto id = lab.device(0).handle(sim::parse_command("*IDN?"), now);
        ASSERT_TRUE(id.has_value()) << eut;
        EXPECT_EQ(*id, "ORVANTA,LMQ5531,5531-20611,2_170");
    }
}

}  // namespace
