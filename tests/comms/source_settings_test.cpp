// The source settings record's stored layout, the dialog's opening values and the Setup checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comms/comms_ui.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "wizard/test_kinds.h"

namespace {

TEST(SourceSettingsLayout, RoundTripsThroughFortyLittleEndianBytes) {
    SourceSettings s;
    s.using_source = 1;
    s.frequency_hz = 50.0;
    s.voltage_v = 230.0 * 1.1;
    s.settling_ms = -1.0;
    s.output_on_after_test = 1;
    SourceSettingsImage image = source_settings_encode(s);
    static_assert(sizeof(image) == 40);
    // 50.0 is 0x4049000000000000, lowest byte first, at offset 8; padding stays zero.
    const std::uint8_t frequency[8] = {0, 0, 0, 0, 0, 0, 0x49, 0x40};
    EXPECT_EQ(std::memcmp(&image[8], frequency, 8), 0);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 33, 34, 35, 36, 37, 38, 39}) EXPECT_EQ(image[i], 0) << i;
    EXPECT_EQ(image[0], 1);
    EXPECT_EQ(image[32], 1);

    SourceSettings back = source_settings_decode(image);
    EXPECT_EQ(back.using_source, 1);
    EXPECT_EQ(back.frequency_hz, 50.0);
    EXPECT_EQ(back.voltage_v, 230.0 * 1.1);
    EXPECT_EQ(back.settling_ms, -1.0);
    EXPECT_EQ(back.output_on_after_test, 1);
}

TEST(SourceSettingsFill, DefaultsByStandardSetAndTest) {
    SourceSettings never_set;
    never_set.settling_ms = -1.0;
    auto jis_flicker = source_settings_fill_values(never_set, 1, KIND_FLICKER_2013);
    EXPECT_EQ(jis_flicker.frequency_hz, 60.0);
    EXPECT_EQ(jis_flicker.voltage_v, 100.0);
    EXPECT_EQ(jis_flicker.settling_s, 10.0);
    EXPECT_FALSE(jis_flicker.output_on_after_test);
    auto iec_harmonics = source_settings_fill_values(never_set, 2, KIND_HARM_2014);
    EXPECT_EQ(iec_harmonics.frequency_hz, 50.0);
    EXPECT_EQ(iec_harmonics.voltage_v, 230.0);
    EXPECT_EQ(iec_harmonics.settling_s, 10.0);
    never_set.settling_ms = 20000.0;
    EXPECT_EQ(source_settings_fill_values(never_set, 2, KIND_HARM_2014).settling_s, 20.0);
    EXPECT_EQ(source_settings_fill_values(never_set, 2, KIND_FLICKER_2013).settling_s, 10.0);
}

struct ValidateCase {
    const char* name;
    int model;
    int test_kind;
    const char* frequency;
    const char* voltage;
    const char* settling_s;
    bool direct;
    bool transformer;
    bool answer_ok;            // the answer to an OK/Cancel question
    bool passes;
    const char* box;           // "title|text" of the first box, or ""
    bool transformer_flag;     // g_source_transformer afterwards
    int voltage_range;         // when it passes
};

const ValidateCase kValidate[] = {
    {"FrequencyTooLow", MODEL_TQA_SINGLE_PHASE, KIND_HARM_2014, "0.5", "230", "10", false, false, true, false,
     "Error setting up source|Frequency must be between 1 and 100.0Hz", false, 0},
    {"VoltageAboveLimit", MODEL_TQA_SINGLE_PHASE, KIND_HARM_2014, "50", "300.01", "10", false, false, true, false,
     "Error setting up source|Voltage must be between 1 and 300.0V", false, 0},
    {"Tqa100HighVoltageWithoutTransformer", MODEL_TQA100, KIND_HARM_2014, "50", "300", "10", false, false, true,
     false, "Error setting up source|Voltage must be between 1 and 270.0V", false, 0},
    {"Tqa100NoOutputChosen", MODEL_TQA100, KIND_HARM_2014, "50", "230", "10", false, false, true, false,
     "Error setting up source|Please select a transformer option", false, 0},
    {"Tqa100JustBelowThreshold", MODEL_TQA100, KIND_HARM_2014, "50", "269.9", "10", true, false, true, true, "",
     false, 8},
    {"Tqa100AtThreshold", MODEL_TQA100, KIND_HARM_2014, "50", "270", "10", true, false, true, true,
     "Transformer Setup|When using an L-N voltage at or above 270.0V the TQA100 will be put into Transformer Mode, "
     "please ensure you are using the correct output on the source",
     true, 8},
    {"SettlingOverAMinute", MODEL_TQA_SINGLE_PHASE, KIND_HARM_2014, "50", "230", "61", false, false, true, false,
     "Error setting up source|Settling time must be 1 minute or less", false, 0},
    {"LongSettlingOnFlickerUnchecked", MODEL_TQA_SINGLE_PHASE, KIND_FLICKER_2013, "50", "150", "61", false, false,
     true, true, "", false, 7},
    {"ShortSettlingCancelled", MODEL_TQA_SINGLE_PHASE, KIND_HARM_2014, "50", "150.01", "9", false, false, false,
     false, "Error setting up source|Section 6.2.3.3 states that", false, 0},
    {"ShortSettlingAcceptedOtherClause", MODEL_TQA_SINGLE_PHASE, 80, "50", "230", "9", false, false, true, true,
     "Error setting up source|Section 6.3.3.3 states that", false, 8},
};

void PrintTo(const ValidateCase& c, std::ostream* os) {
    *os << c.name;
}

class Validate : public ::testing::TestWithParam<ValidateCase> {
protected:
    void SetUp() override {
        CommsUi ui = comms_ui();
        ui.message_box = [this](HWND, const std::string& text, const std::string& title, UINT) {
            boxes.push_back(title + "|" + text);
            return IDOK;
        };
        ui.ok_cancel_box = [this](HWND, const std::string& text, const std::string& title) {
            boxes.push_back(title + "|" + text);
            return GetParam().answer_ok;
        };
        saved = set_comms_ui(ui);
        g_source_settings = SourceSettings{};
        g_source_transformer = false;
        g_source_voltage_range = 0;
    }
    void TearDown() override {
        set_comms_ui(saved);
        g_source_settings = SourceSettings{};
        g_source_transformer = false;
    }
    std::vector<std::string> boxes;
    CommsUi saved;
};

TEST_P(Validate, RefusesOrStores) {
    const ValidateCase& c = GetParam();
    SourceSettingsForm form{c.frequency, c.voltage, c.settling_s, true, c.direct, c.transformer};
    EXPECT_EQ(source_settings_validate(nullptr, form, c.model, c.test_kind), c.passes);
    if (*c.box) {
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].substr(0, std::strlen(c.box)), c.box);
    } else {
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(g_source_transformer, c.transformer_flag);
    if (c.passes) {
        EXPECT_EQ(g_source_settings.using_source, 1);
        EXPECT_EQ(g_source_settings.voltage_v, std::stod(c.voltage));
        EXPECT_EQ(g_source_settings.settling_ms, std::stod(c.settling_s) * 1000.0);
        EXPECT_EQ(g_source_settings.output_on_after_test, 1);
        EXPECT_EQ(g_source_voltage_range, c.voltage_range);
    } else {
        EXPECT_EQ(g_source_settings.using_source, 0);
        EXPECT_EQ(g_source_voltage_range, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Validate, ::testing::ValuesIn(kValidate),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
