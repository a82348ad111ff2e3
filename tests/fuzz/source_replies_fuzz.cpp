// Feeds arbitrary text to the parsers of the short replies read in place (*ESR?, SEQUENCE?,
// :OUTP?, *opc?, relay?, the read-backs and dav?): they never read past the text, and what they
// accept is a value the device could have meant.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/text_utils.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "comms/settling.h"
#include "comms/source_output.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A reply line as the link hands it over: its text up to the first NUL.
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const char* text = reply.c_str();

    // Every short reply is read by the whole number it begins with, or refused with it.
    const std::optional<int> leading = reply_leading_whole_number(text);
    if (const std::optional<int> status = reply_event_status(text))
        require(*status >= 0 && *status <= 255 && status == leading);
    for (const std::optional<bool> yes : {reply_sequence_playing(text), reply_output_on(text),
                                          reply_operation_complete(text)}) {
        require(yes.has_value() == leading.has_value());
        if (yes) require(*yes == (*leading != 0));
    }
    if (const std::optional<double> number = reply_number(text)) require(std::isfinite(*number));
    if (leading) require(reply_number(text).has_value());
    if (dav_reply_reports_data(text)) require(leading && *leading > 0);
    if (const std::optional<int> whole = reply_whole_number(text)) {
        // A whole number read back from its own text is the same number.
        require(plain_number(std::to_string(*whole)) == static_cast<double>(*whole));
    }
    for (int model : {MODEL_TQA_SINGLE_PHASE, MODEL_TQA_THREE_PHASE, MODEL_TQA100, MODEL_PACIFIC_UPC}) {
        const int closed = relays_closed(text, model);
        require(closed >= -1 && closed <= 3);
    }
    return 0;
}
