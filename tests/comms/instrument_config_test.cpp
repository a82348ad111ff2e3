// The analyser configuration block's layout and its suspended read and write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/instrument_config.h"
#include "sim/bench.h"

namespace {

TEST(ConfigBlockLayout, FieldsLieInsideTheBlockWithoutOverlap) {
    std::size_t count = 0;
    const ConfigField* fields = config_block_fields(&count);
    ASSERT_GT(count, 80u);
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_GE(fields[i].offset, end) << fields[i].name;
        end = fields[i].offset + (fields[i].kind == ConfigFieldKind::text ? kConfigTextSize : 4);
    }
    EXPECT_EQ(end, kConfigBlockSize - 952);  // the reserved tail
    EXPECT_EQ(config_block_field("voltage_input")->offset, kRangeRecordOffset);
    EXPECT_EQ(config_block_field("data_log")->offset, kRangeRecordOffset + 3 * kRangeRecordSize);
}

TEST(ConfigBlockLayout, FieldCodecs) {
    ConfigBlock block{};
    const std::size_t wiring = config_block_field("wiring")->offset;
    config_block_set_int(block, wiring, -1);
    EXPECT_EQ(block[wiring], 0xFF);
    EXPECT_EQ(config_block_int(block, wiring), -1);
    const std::size_t window = config_block_field("window")->offset;
    config_block_set_text(block, window, "123456789012345");
    EXPECT_EQ(config_block_text(block, window), "12345678901");
    EXPECT_EQ(block[window + 11], 0);
}

class ConfigExchange : public ::testing::Test {
protected:
    void SetUp() override {
        CommsUi ui = comms_ui();
        ui.message_box = [this](HWND, const std::string& text, const std::string& title, UINT icon) {
            boxes.push_back(title + "|" + text);
            icons.push_back(icon);
            return IDOK;
        };
        saved = set_comms_ui(ui);
        g_lan_timeout_ms = 500;
    }
    void TearDown() override {
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        g_analyser_link = ConnectionRecord{};
        set_comms_ui(saved);
        g_lan_timeout_ms = 5000;
    }
    void wire_to_bench() {
        bench = std::make_unique<sim::Bench>(sim::Scenario::with_devices({"LMQ5531"}));
        bench->start();
        g_analyser_link.interface = LINK_LAN;
        std::strcpy(g_analyser_link.ip_address, bench->tcp_address(0).c_str());
    }
    std::vector<std::string> received() const {
        for (int i = 0; i < 200 && bench->commands(0).size() < 2; ++i) Sleep(10);
        return bench->commands(0);
    }
    std::unique_ptr<sim::Bench> bench;
    std::vector<std::string> boxes;
    std::vector<UINT> icons;
    CommsUi saved;
};

TEST_F(ConfigExchange, ReadSuspendsAndClearsTheBlock) {
    wire_to_bench();
    ConfigBlock filled{};
    filled.fill(7);
    config_block_store(filled);
    EXPECT_EQ(instrument_read_config(nullptr, false), 0);
    ConfigBlock now{};
    config_block_fetch(now);
    EXPECT_EQ(now, ConfigBlock{});
    EXPECT_EQ(received(), (std::vector<std::string>{"SUSPEN,ON", "SUSPEN,OFF"}));
    EXPECT_EQ(g_analyser_link.is_open, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigExchange, ReadKeepsAHeldLinkOpen) {
    wire_to_bench();
    ASSERT_EQ(comms_open_close(LINK_OPEN, &g_analyser_link), 0);
    EXPECT_EQ(instrument_read_config(nullptr, true), 0);
    EXPECT_EQ(g_analyser_link.is_open, 1);
    // "SUSPEN,OFF" has no reply, so the bench may still be taking it in.
    bool resumed = false;
    for (int waited = 0; waited < 3000 && !resumed; waited += 5) {
        resumed = !bench->device_state(0).suspended;
        if (!resumed) Sleep(5);
    }
    EXPECT_TRUE(resumed);
}

TEST_F(ConfigExchange, WriteWithoutAnalyserSaysSo) {
    g_analyser_link.interface = LINK_LAN;
    std::strcpy(g_analyser_link.ip_address, "127.0.0.1");  // nothing listens at the device port
    ConfigBlock filled{};
    filled.fill(3);
    config_block_store(filled);
    EXPECT_EQ(instrument_write_config(nullptr), -1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Write LMQ|Communications with the instrument have failed"});
    EXPECT_EQ(icons, std::vector<UINT>{MB_ICONWARNING});
    ConfigBlock now{};
    config_block_fetch(now);
    EXPECT_EQ(now, filled);
}

}  // namespace
