// Counting closed relays in a relay? reply, and how many a test expects.
#include <gtest/gtest.h>

#include "comms/connection_record.h"
#include "comms/source_output.h"
#include "comms/source_setup.h"
#include "wizard/test_kinds.h"

namespace {

TEST(RelayReply, ClosedRelaysCountedAsTheSourceAllows) {
    struct Case {
        const char* reply;
        int model;
        int closed;
    } const cases[] = {
        {"1,1,1", MODEL_TQA_THREE_PHASE, 3}, {"1,0,1", MODEL_TQA_THREE_PHASE, 2}, {"1,0,0\n", MODEL_TQA100, 1},
        {"0,0,0", MODEL_THREE_PHASE_STORED, 0}, {"1,1,1", MODEL_TQA_SINGLE_PHASE, -1}, {"1", MODEL_TQA_SINGLE_PHASE, 1},
        {"0\n", MODEL_TQA_SINGLE_PHASE, 0}, {"1", MODEL_TQA_THREE_PHASE, 1}, {"1,1", MODEL_TQA_THREE_PHASE, -1},
        {"1,1,1,1", MODEL_TQA_THREE_PHASE, -1}, {"", MODEL_TQA_SINGLE_PHASE, -1}, {"1,x,1", MODEL_TQA_THREE_PHASE, -1},
        {"2", MODEL_TQA_SINGLE_PHASE, -1}, {"#&%GARBAGE%&#", MODEL_TQA_SINGLE_PHASE, -1}, {"1,,1", MODEL_TQA100, -1},
        // What the sources give: a relay per output, blanks around a field, a two-phase wiring.
        {" 1, 1, 1 ", MODEL_TQA_THREE_PHASE, 3}, {"1,1,0", MODEL_TQA_THREE_PHASE, 2}, {"+1", MODEL_TQA_SINGLE_PHASE, 1},
        {"0,0,0\r\n", MODEL_TQA100, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(relays_closed(c.reply, c.model), c.closed) << c.reply << " " << c.model;
}

TEST(RelayReply, RelaysExpectedByTestKind) {
    EXPECT_EQ(relays_expected_on(KIND_HARM_2014_3PH), 3);
    EXPECT_EQ(relays_expected_on(KIND_FLICKER_2013_2PH), 2);
    EXPECT_EQ(relays_expected_on(KIND_HARM_2014), 1);
}

TEST(ReadBack, MatchesAtTheSentPrecision) {
    EXPECT_TRUE(read_back_matches(253.0, 230.0 * 1.1));
    EXPECT_TRUE(read_back_matches(110.0, 100.0 * 1.1));
    EXPECT_TRUE(read_back_matches(50.0, 50.0));
    EXPECT_FALSE(read_back_matches(49.99, 50.0));
    EXPECT_FALSE(read_back_matches(50.001, 50.0));
}

}  // namespace
