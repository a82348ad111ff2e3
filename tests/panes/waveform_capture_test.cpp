// Scope trace replies as the capture takes them: whole traces kept, short, garbled or
// out-of-range ones refused without reading past the reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/connection_record.h"
#include "panes/waveform_capture.h"

namespace {

std::string trace_reply(int fields, const std::string& sample = "") {
    std::string out = "37,9";
    for (int i = 2; i < fields; ++i) out += "," + (sample.empty() ? std::to_string(i * 100 - 12000) : sample);
    return out;
}

TEST(ScopeTrace, AWholeTraceIsKeptWithTheRangeInItsLowFiveBits) {
    const std::string reply = trace_reply(SCOPE_TRACE_FIELDS) + "\n";
    ScopeChannelRecord record;
    record.samples[SCOPE_SAMPLES] = 77;
    ASSERT_EQ(scope_parse_trace(reply.data(), reply.size(), record), SCOPE_TRACE_FIELDS);
    EXPECT_EQ(record.range, 5);
    EXPECT_EQ(record.reply_field_2, 9);
    EXPECT_EQ(record.samples[0], 200 - 12000);
    EXPECT_EQ(record.samples[SCOPE_SAMPLES - 1], 251 * 100 - 12000);
    EXPECT_EQ(record.samples[SCOPE_SAMPLES], 0) << "the padding reads as the sample after the last";
}

TEST(ScopeTrace, ExtraFieldsAreIgnored) {
    const std::string reply = trace_reply(SCOPE_TRACE_FIELDS + 5);
    ScopeChannelRecord record;
    EXPECT_EQ(scope_parse_trace(reply.data(), reply.size(), record), SCOPE_TRACE_FIELDS);
    EXPECT_EQ(record.samples[SCOPE_SAMPLES - 1], 251 * 100 - 12000);
}

// Each refused reply leaves the record as it was.
TEST(ScopeTrace, ShortGarbledOrOutOfRangeRepliesAreRefused) {
    struct Case {
        const char* why;
        std::string reply;
    } const cases[] = {
        {"one field short", trace_reply(SCOPE_TRACE_FIELDS - 1)},
        {"empty", ""},
        {"a sample beyond the full scale", trace_reply(SCOPE_TRACE_FIELDS, "40000")},
        {"a sample with letters", trace_reply(SCOPE_TRACE_FIELDS, "12a")},
        {"an empty field", trace_reply(10) + ",," + trace_reply(SCOPE_TRACE_FIELDS).substr(5)},
        {"a range that overflows", "99999999999,0" + trace_reply(SCOPE_TRACE_FIELDS).substr(4)},
        {"a packed number", std::string("\x81\x02\x03\x04\x05")},
        {"a reply cut inside a field", trace_reply(SCOPE_TRACE_FIELDS).substr(0, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScopeChannelRecord record;
        record.range = 3;
        record.samples[0] = 1234;
        // Exactly the reply's bytes, no terminator: the parser must stop at the end.
        const std::vector<char> bytes(c.reply.begin(), c.reply.end());
        EXPECT_EQ(scope_parse_trace(bytes.data(), bytes.size(), record), -1);
        EXPECT_EQ(record.range, 3);
        EXPECT_EQ(record.samples[0], 1234);
    }
}

TEST(ScopeTrace, OnlyRangesOfTheTablesAreKnown) {
    const ConnectionRecord saved = g_analyser_link;
    g_analyser_link.model = MODEL_LMQ55;  // voltage from 300 mV, current from 30 mA
    g_analyser_link.option_word = 0;
    EXPECT_TRUE(scope_range_known(SCOPE_CHANNEL_V1, 8));   // 3 kV
    EXPECT_FALSE(scope_range_known(SCOPE_CHANNEL_V1, 9));
    EXPECT_TRUE(scope_range_known(SCOPE_CHANNEL_I1, 9));   // 1 kA
    EXPECT_FALSE(scope_range_known(SCOPE_CHANNEL_I1, 10));
    g_analyser_link.option_word = 2;                        // current from 3 mA
    EXPECT_TRUE(scope_range_known(SCOPE_CHANNEL_I1, 11));
    EXPECT_FALSE(scope_range_known(SCOPE_CHANNEL_I1, 12));
    g_analyser_link = saved;
}

// A missing multilog value (0) asks for no delay, never for a negative zero.
TEST(ScopeTriggerDelay, ASixthOfTheMultilogValueBeforeTheTrigger) {
    struct Case {
        double multilog;
        const char* command;
    } const cases[] = {
        {0.3, "config,107,-5.000000E-02;\n"},
        {0.0, "config,107,0.000000E+00;\n"},
        {-0.6, "config,107,1.000000E-01;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multilog);
        EXPECT_EQ(scope_trigger_delay_command(c.multilog), c.command);
    }
}

} // namespace
