// Older ".vavozo" layouts: told by the magic on their first line, an older head, and the
// harmonics and flicker bodies that earlier releases wrote.
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "app/record_codec.h"
#include "comms/source_page.h"
#include "files/demo_test_file.h"
#include "files/file_services.h"
#include "files/flicker_file.h"
#include "files/harmonics_file.h"
#include "files/test_file_open.h"
#include "files/vavozo_file.h"
#include "testrun/harm_run.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"

using namespace record_codec;

std::string g_sim_test_path;
constinit HarmTestRecord g_sim_source_test;
int g_sim_source_phase_count = 0;
FlickerPhaseData g_sim_flicker_phase[FLICKER_PHASES];
FlickerBinsStore g_sim_flicker_bins[FLICKER_PHASES];
ExportSeriesPair g_sim_flicker_series[FLICKER_PHASES];

namespace {

enum class Head { full, medium, short_form, short_standard_cleared };
enum class Links { current, probe, split_8420, split_2276, older_8432 };
enum class HarmLayout { a, b, c, d, e, f, g, h, i, j };
enum class FlickerLayout { a, b, c, d, e, f, g };

struct LegacyMagic {
    long long magic;
    Head head;
    bool kind_raised;
    HarmLayout harmonics;
    FlickerLayout flicker;
};

constexpr LegacyMagic kMagics[] = {
    {79344126, Head::full, false, HarmLayout::a, FlickerLayout::a},
    {4619885056, Head::short_standard_cleared, true, HarmLayout::j, FlickerLayout::g},
    {1361076199, Head::full, true, HarmLayout::h, FlickerLayout::f},
    {4619885057, Head::full, true, HarmLayout::i, FlickerLayout::f},
    {1361141689, Head::full, true, HarmLayout::g, FlickerLayout::f},
    {51466790, Head::full, true, HarmLayout::i, FlickerLayout::f},
    {5829718661818, Head::short_form, true, HarmLayout::f, FlickerLayout::e},
    {251730622, Head::medium, true, HarmLayout::e, FlickerLayout::d},
    {3768756533, Head::medium, true, HarmLayout::d, FlickerLayout::c},
    {4020240407, Head::medium, false, HarmLayout::d, FlickerLayout::b},
    {260677809, Head::full, false, HarmLayout::c, FlickerLayout::a},
    {266398625, Head::full, false, HarmLayout::b, FlickerLayout::a},
};

// The kind a file of this layout names, in today's numbering: the older layouts number the kinds
// from 3 on two lower. A number past every kind is left as it is (no kind either way), not overflowed.
int kind_in_todays_numbering(const LegacyMagic& entry, int stored) {
    return entry.kind_raised && stored > 2 && stored <= std::numeric_limits<int>::max() - 2 ? stored + 2 : stored;
}


// What each harmonics layout holds, by its differences from layout A.
struct HarmLayoutRow {
    HarmLayout layout;
    Links links;
    bool source_data;
    bool items_9_10;
    HarmBlockForm block;
    bool trailer;
    bool vnom_cleared;
};

constexpr HarmLayoutRow kHarmLayouts[] = {
    {HarmLayout::a, Links::current, true, true, {true, false, false, false}, true, false},
    {HarmLayout::b, Links::current, true, false, {true, false, false, false}, true, false},
    {HarmLayout::c, Links::current, true, false, {false, false, false, false}, true, false},
    {HarmLayout::d, Links::probe, true, false, {false, false, false, false}, true, false},
    {HarmLayout::e, Links::split_8420, false, false, {false, false, false, false}, true, false},
    {HarmLayout::f, Links::split_2276, false, false, {false, false, false, false}, true, false},
    {HarmLayout::g, Links::older_8432, false, false, {false, true, false, false}, true, false},
    {HarmLayout::h, Links::older_8432, false, false, {false, true, true, false}, true, false},
    {HarmLayout::i, Links::older_8432, false, false, {false, true, true, false}, false, true},
    {HarmLayout::j, Links::older_8432, false, false, {false, true, true, true}, false, true},
};

struct FlickerLayoutRow {
    FlickerLayout layout;
    Links links;
    bool source_data;
    enum { kind_phases, three_or_one, one } phases;
    bool eval_items;
};

constexpr FlickerLayoutRow kFlickerLayouts[] = {
    {FlickerLayout::a, Links::current, true, FlickerLayoutRow::kind_phases, true},
    {FlickerLayout::b, Links::current, true, FlickerLayoutRow::kind_phases, false},
    {FlickerLayout::c, Links::probe, true, FlickerLayoutRow::three_or_one, false},
    {FlickerLayout::d, Links::split_8420, false, FlickerLayoutRow::three_or_one, false},
    {FlickerLayout::e, Links::split_2276, false, FlickerLayoutRow::three_or_one, false},
    {FlickerLayout::f, Links::older_8432, false, FlickerLayoutRow::three_or_one, false},
    {FlickerLayout::g, Links::older_8432, false, FlickerLayoutRow::one, false},
};

constexpr std::size_t kOlderLinkSize = 8432;
constexpr std::size_t kOlderIdSize = 40;
constexpr std::size_t kFullHeadOlderBytes = 1264;
constexpr std::uint64_t kOlderConfigMagics[] = {TEST_HEADER_MAGIC, 0xDEAD9007ull, 0x0F89A0B1ull};
constexpr double kOlderSettlingMs = 10000.0;

// What the older link data leaves for the live records.
struct OlderLinks {
    StoredLinks links;
    bool has_source = false;
    bool has_interface = false;
    std::int32_t interface = 0;
};

void text_from(const unsigned char* at, std::size_t width, char* out, std::size_t out_size) {
    const char* stored = reinterpret_cast<const char*>(at);
    const std::size_t length = strnlen(stored, std::min(width, out_size - 1));
    copy_file_text(out, out_size, std::string_view(stored, length));
}

bool read_current_links(BoundedReader& in, OlderLinks& links) {
    std::uint8_t image[kConnectionRecordSize];
    ConnectionRecord scratch;
    if (!in.block(image, sizeof image)) return false;
    connection_record_decode(image, scratch);
    links.links.analyser_model = scratch.model;
    std::memcpy(links.links.analyser_id, scratch.id_reply, kIdReplySize);
    std::memcpy(links.links.analyser_cal, scratch.cal_text, kCalTextSize);
    links.links.analyser_option = scratch.option_word;
    SourceSettingsImage settings{};
    if (!in.block(settings.data(), settings.size())) return false;
    links.links.source_settings = source_settings_decode(settings);
    if (!in.block(image, sizeof image)) return false;
    connection_record_decode(image, scratch);
    std::memcpy(links.links.source_id, scratch.id_reply, kIdReplySize);
    links.has_source = true;
    return true;
}

void take_8432_analyser(const unsigned char* image, StoredLinks& links) {
    links.analyser_model = read_i32_le(image + 4);
    text_from(image + 12, kOlderIdSize, links.analyser_id, kIdReplySize);
    text_from(image + 52, kCalTextSize, links.analyser_cal, kCalTextSize);
    links.analyser_option = read_i32_le(image + 180);
}

bool read_links(BoundedReader& in, std::FILE* file, Links form, OlderLinks& links) {
    std::vector<unsigned char> image;
    switch (form) {
    case Links::current: return read_current_links(in, links);
    case Links::probe: {
        const long at = std::ftell(file);
        const std::uint64_t remaining = in.remaining();
        image.resize(kOlderLinkSize);
        if (!in.block(image.data(), image.size())) return false;
        if (image[52] == 0) {
            // An empty calibration text where the older form keeps it: the current form.
            std::fseek(file, at, SEEK_SET);
            in = BoundedReader(file);
            if (in.remaining() != remaining) return false;
            return read_current_links(in, links);
        }
        take_8432_analyser(image.data(), links.links);
        SourceSettingsImage settings{};
        if (!in.block(settings.data(), settings.size()) || !in.block(image.data(), image.size())) return false;
        links.links.source_settings = source_settings_decode(settings);
        text_from(image.data() + 12, kOlderIdSize, links.links.source_id, kIdReplySize);
        links.has_source = true;
        return true;
    }
    case Links::split_8420:
    case Links::split_2276: {
        unsigned char words[8];
        if (!in.block(words, sizeof words)) return false;
        links.has_interface = true;
        links.interface = read_i32_le(words);
        links.links.analyser_model = read_i32_le(words + 4);
        image.resize(form == Links::split_8420 ? 8420 : 2276);
        if (!in.block(image.data(), image.size())) return false;
        text_from(image.data(), kOlderIdSize, links.links.analyser_id, kIdReplySize);
        text_from(image.data() + 40, kCalTextSize, links.links.analyser_cal, kCalTextSize);
        links.links.analyser_option = read_i32_le(image.data() + 168);
        return true;
    }
    case Links::older_8432:
        image.resize(kOlderLinkSize);
        if (!in.block(image.data(), image.size())) return false;
        take_8432_analyser(image.data(), links.links);
        return true;
    }
    return false;
}

void apply_links(const OlderLinks& older, bool clear_using_source) {
    const StoredLinks& links = older.links;
    if (older.has_interface) g_analyser_link.interface = static_cast<LinkInterface>(older.interface);
    g_analyser_link.model = static_cast<InstrumentModel>(links.analyser_model);
    std::memcpy(g_analyser_link.id_reply, links.analyser_id, kIdReplySize);
    std::memcpy(g_analyser_link.cal_text, links.analyser_cal, kCalTextSize);
    g_analyser_link.option_word = links.analyser_option;
    if (older.has_source) {
        g_source_settings = links.source_settings;
        std::memcpy(g_source_link.id_reply, links.source_id, kIdReplySize);
    } else if (clear_using_source) {
        g_source_settings.using_source = 0;
    }
}

struct OlderHead {
    TestHeaderRecord header;
    bool has_multi_part = false;
    MultiPartSettings multi_part{};
};

bool read_head_fields(BoundedReader& in, std::FILE* file, Head form, OlderHead& head) {
    unsigned char image[TEST_HEADER_SIZE] = {};
    const std::size_t bytes = form == Head::full ? TEST_HEADER_SIZE : form == Head::medium ? 1240 : 1232;
    const long head_at = std::ftell(file);
    const std::uint64_t remaining = in.remaining();
    if (!in.block(image, bytes)) return false;
    const std::uint64_t own_magic = read_u64_le(image);
    test_header_from_bytes(image, head.header);
    if (form == Head::full && own_magic != TEST_HEADER_MAGIC) {
        // The form with one shunt scale and one value for all phases.
        std::memset(image, 0, sizeof image);
        std::fseek(file, head_at, SEEK_SET);
        in = BoundedReader(file);
        if (in.remaining() != remaining || !in.block(image, kFullHeadOlderBytes)) return false;
        test_header_from_bytes(image, head.header);
        const double scale = read_f64_le(image + 1248);
        const double value = read_f64_le(image + 1256);
        for (int p = 0; p < 3; ++p) head.header.shunt_scales[p] = scale, head.header.shunt_values[p] = value;
    }
    if (form == Head::full) {
        for (std::uint64_t magic : kOlderConfigMagics)
            if (own_magic == magic) head.has_multi_part = true;
        if (head.has_multi_part) {
            unsigned char block[MULTIPART_SETTINGS_SIZE];
            if (!in.block(block, sizeof block)) return false;
            multipart_settings_from_bytes(block, head.multi_part);
        }
        return true;
    }
    head.header.current_meas_kind = CURRENT_MEAS_INTERNAL;
    for (int p = 0; p < 3; ++p) head.header.shunt_scales[p] = 1.0, head.header.shunt_values[p] = 0.0;
    if (form != Head::medium) head.header.settling_ms = kOlderSettlingMs;
    if (form == Head::short_standard_cleared) head.header.standard_set = 0;
    return true;
}

// A head whose counts are past what a test can hold is damaged.
bool read_head(BoundedReader& in, std::FILE* file, Head form, OlderHead& head) {
    return read_head_fields(in, file, form, head) &&
           test_settings_counts_fit(head.header.harmonics, head.header.flicker);
}

const HarmLayoutRow& harm_row(HarmLayout layout) {
    for (const HarmLayoutRow& row : kHarmLayouts)
        if (row.layout == layout) return row;
    return kHarmLayouts[0];
}

const FlickerLayoutRow& flicker_row(FlickerLayout layout) {
    for (const FlickerLayoutRow& row : kFlickerLayouts)
        if (row.layout == layout) return row;
    return kFlickerLayouts[0];
}

struct OlderHarmonics {
    OlderLinks links;
    HarmonicsBody body;
};

// The links, items 9 and 10 where the layout has them, and the test count.
bool read_older_harmonics_start(BoundedReader& in, std::FILE* file, const HarmLayoutRow& row, OlderHarmonics& read,
                                long long& test_count) {
    if (!read_links(in, file, row.links, read.links)) return false;
    if (row.items_9_10) {
        unsigned char words[8];
        if (!in.block(words, sizeof words)) return false;
        read.body.source_voltage_range = read_i32_le(words);
        read.body.source_frequency_mode = read_i32_le(words + 4);
    }
    constexpr std::uint64_t kMinTestBytes = 4 * OLDER_SAMPLE_SIZE + 2 * ORDER_TABLE_SIZE + TEST_DATE_SIZE +
                                            HARM_ORDERS * EXCURSION_SIZE;
    return read_int_line(in, test_count) && in.fits(test_count, kMinTestBytes);
}

// The trailer, found by its place at the end of the file.
bool read_trailer(BoundedReader& in, std::vector<unsigned char>& waveform) {
    if (in.remaining() < WAVEFORM_BLOCK_SIZE) return false;
    waveform.assign(WAVEFORM_BLOCK_SIZE, 0);
    return in.from_end(WAVEFORM_BLOCK_SIZE) && in.block(waveform.data(), WAVEFORM_BLOCK_SIZE);
}

bool read_older_harmonics(BoundedReader& in, std::FILE* file, const HarmLayoutRow& row, int kind,
                          OlderHarmonics& read) {
    long long test_count = 0;
    if (!read_older_harmonics_start(in, file, row, read, test_count)) return false;
    const int phase_count = harm_phase_count(kind);
    for (long long n = 0; n < test_count; ++n) {
        read.body.tests.emplace_back();
        if (!harm_test_block_read(in, phase_count, read.body.tests.back(), row.block)) return false;
    }
    return !row.trailer || read_trailer(in, read.body.waveform);
}

void apply_older_harmonics(OlderHarmonics& read, const HarmLayoutRow& row) {
    apply_links(read.links, !row.source_data);
    const std::int32_t range = row.items_9_10 ? read.body.source_voltage_range : g_source_voltage_range;
    const std::int32_t mode = row.items_9_10 ? read.body.source_frequency_mode : g_source_frequency_mode;
    // The body's own apply also sets the links; keep what the older form gave.
    read.body.links.analyser_model = read.links.links.analyser_model;
    std::memcpy(read.body.links.analyser_id, read.links.links.analyser_id, kIdReplySize);
    std::memcpy(read.body.links.analyser_cal, read.links.links.analyser_cal, kCalTextSize);
    read.body.links.analyser_option = read.links.links.analyser_option;
    read.body.links.source_settings = g_source_settings;
    std::memcpy(read.body.links.source_id, g_source_link.id_reply, kIdReplySize);
    const std::vector<unsigned char> waveform(g_waveform_analysis_block, g_waveform_analysis_block + WAVEFORM_BLOCK_SIZE);
    if (!row.trailer) read.body.waveform = waveform;
    harmonics_body_apply(read.body);
    g_source_voltage_range = range;
    g_source_frequency_mode = mode;
    if (row.layout != HarmLayout::a && row.layout != HarmLayout::b) {
        g_source_voltage_range = 8;
        g_source_frequency_mode = 0;
    }
    g_harm_dut_override = false;
    g_source_transformer = true;
}

int flicker_phases(const FlickerLayoutRow& row, int kind) {
    switch (row.phases) {
    case FlickerLayoutRow::kind_phases: return flicker_phase_count(kind);
    case FlickerLayoutRow::three_or_one: return kind_is_three_phase(kind) ? 3 : 1;
    case FlickerLayoutRow::one: return 1;
    }
    return 1;
}

struct OlderFlicker {
    OlderLinks links;
    FlickerBody body;
};

const LegacyMagic* legacy_magic(long long magic) {
    for (const LegacyMagic& m : kMagics)
        if (m.magic == magic) return &m;
    return nullptr;
}

// The file remembered in demo mode, opened and read to the end of its head: its body is then
// read by the layout that its magic names, as opening it outside demo mode would.
class RememberedFile {
public:
    RememberedFile() {
        if (g_sim_test_path.empty()) return;
        file_ = std::fopen(g_sim_test_path.c_str(), "rb");
        if (!file_) return;
        in_.emplace(file_);
        std::string line;
        long long magic = 0;
        if (!in_->line(line) || !parse_int64(line, magic) || !(entry_ = legacy_magic(magic))) return;
        if (!read_head(*in_, file_, entry_->head, head_)) return;
        kind_ = kind_in_todays_numbering(*entry_, head_.header.test_kind);
        ok_ = true;
    }
    ~RememberedFile() {
        if (file_) std::fclose(file_);
    }
    RememberedFile(const RememberedFile&) = delete;
    RememberedFile& operator=(const RememberedFile&) = delete;

    bool ok() const { return ok_; }
    BoundedReader& in() { return *in_; }
    std::FILE* file() { return file_; }
    const LegacyMagic& entry() const { return *entry_; }
    int kind() const { return kind_; }

private:
    std::FILE* file_ = nullptr;
    std::optional<BoundedReader> in_;
    const LegacyMagic* entry_ = nullptr;
    OlderHead head_;
    int kind_ = 0;
    bool ok_ = false;
};


int refuse_damaged(HWND owner) {
    MessageBoxA(owner, kTestFileDamagedText, "Error loading file", MB_OK | MB_ICONERROR);
    return 0;
}

void take_over_head(const OlderHead& head) {
    test_header_apply_to_live(head.header);
    if (head.has_multi_part) g_multi_part_settings = head.multi_part;
}

} // namespace

int testfile_load_legacy(HWND owner, const char* path, long long magic, std::FILE* file) {
    const LegacyMagic* entry = legacy_magic(magic);
    if (!entry) {
        std::fclose(file);
        MessageBoxA(owner, "That is not a valid test file", "Error", MB_OK | MB_ICONERROR);
        return -1;
    }
    if (g_simulation_mode) {
        std::fclose(file);
        g_sim_test_path = path;
        return 1;
    }
    BoundedReader in(file);
    OlderHead head;
    if (!read_head(in, file, entry->head, head)) {
        std::fclose(file);
        return refuse_damaged(owner);
    }
    TestHeaderRecord& header = head.header;
    header.test_kind = kind_in_todays_numbering(*entry, header.test_kind);
    const int kind = header.test_kind;
    if (kind_is_harmonics(kind)) {
        const HarmLayoutRow& row = harm_row(entry->harmonics);
        if (row.vnom_cleared) header.harmonics.VNom = 0;
        OlderHarmonics read;
        const bool ok = read_older_harmonics(in, file, row, kind, read);
        std::fclose(file);
        if (!ok) return refuse_damaged(owner);
        take_over_head(head);
        g_current_test = &g_harm_loaded_test;
        apply_older_harmonics(read, row);
        const int kinds_without_jis[] = {5, 9, 37, 38, 88, 89};
        for (int k : kinds_without_jis)
            if (k == g_test_kind && g_standard_set == 1) g_standard_set = 0;
        testfile_refresh_after_harmonics();
        return 1;
    }
    if (kind_is_flicker(kind)) {
        const FlickerLayoutRow& row = flicker_row(entry->flicker);
        OlderFlicker read;
        const bool ok = read_links(in, file, row.links, read.links) &&
                        flicker_items_read(in, flicker_phases(row, kind), FlickerBodyVersion::v1_0, row.eval_items,
                                           read.body);
        std::fclose(file);
        if (!ok) return refuse_damaged(owner);
        take_over_head(head);
        read.body.links = read.links.links;
        if (!read.links.has_source) {
            read.body.links.source_settings = g_source_settings;
            std::memcpy(read.body.links.source_id, g_source_link.id_reply, kIdReplySize);
        }
        const bool cancelled = g_flicker_cancelled;
        flicker_body_apply(read.body);
        apply_links(read.links, row.links == Links::split_8420 || row.links == Links::split_2276);
        g_flicker_cancelled = cancelled;
        g_standard_set = 2;
        testfile_refresh_after_flicker();
        return 1;
    }
    // Neither family: the head's settings are taken over and nothing more is read.
    std::fclose(file);
    test_header_apply_to_live(header);
    return 0;
}

int legacy_test_file_check(std::FILE* file) {
    BoundedReader in(file);
    std::string line;
    in.line(line);
    long long magic = 0;
    parse_int64(line, magic);
    const LegacyMagic* entry = legacy_magic(magic);
    if (!entry) return -1;
    OlderHead head;
    if (!read_head(in, file, entry->head, head)) return 0;
    const int kind = kind_in_todays_numbering(*entry, head.header.test_kind);
    if (kind_is_harmonics(kind)) {
        OlderHarmonics read;
        return read_older_harmonics(in, file, harm_row(entry->harmonics), kind, read) ? 1 : 0;
    }
    if (kind_is_flicker(kind)) {
        const FlickerLayoutRow& row = flicker_row(entry->flicker);
        OlderFlicker read;
        return read_links(in, file, row.links, read.links) &&
                       flicker_items_read(in, flicker_phases(row, kind), FlickerBodyVersion::v1_0, row.eval_items,
                                          read.body)
                   ? 1
                   : 0;
    }
    return 0;
}

bool demo_without_analyser() { return g_simulation_mode && !g_analyser_link.connected; }

bool demo_harmonics_read(int n, bool keep_test, DemoHarmonicsRead& out) {
    out = DemoHarmonicsRead{};
    RememberedFile remembered;
    if (!remembered.ok() || !kind_is_harmonics(remembered.kind())) return false;
    const HarmLayoutRow& row = harm_row(remembered.entry().harmonics);
    BoundedReader& in = remembered.in();
    OlderHarmonics start;
    long long test_count = 0;
    if (!read_older_harmonics_start(in, remembered.file(), row, start, test_count)) return false;
    const int phase_count = harm_phase_count(remembered.kind());
    out.phase_count = phase_count;
    for (long long i = 1; i <= test_count; ++i) {
        StoredHarmTest scratch;
        if (!harm_test_block_read(in, phase_count, scratch, row.block)) return false;
        if (keep_test && (i == n || i == test_count)) {
            out.test = std::move(scratch.test);
            out.has_test = true;
        }
        if (i == n) return true;
    }
    // A number outside the file's tests: the trailer too, where the layout has one.
    return !row.trailer || read_trailer(in, out.waveform);
}

void demo_harmonics_take(DemoHarmonicsRead& read) {
    if (read.has_test) {
        g_sim_source_test = std::move(read.test);
        g_sim_source_phase_count = read.phase_count;
    }
    if (read.waveform.size() == WAVEFORM_BLOCK_SIZE)
        std::memcpy(g_waveform_analysis_block, read.waveform.data(), WAVEFORM_BLOCK_SIZE);
}

void testfile_read_harmonics_test(int n) {
    DemoHarmonicsRead read;
    if (demo_harmonics_read(n, true, read)) demo_harmonics_take(read);
}

void testfile_read_harmonics_test_waveform() {
    DemoHarmonicsRead read;
    if (!demo_harmonics_read(0, false, read)) return;
    if (read.waveform.size() == WAVEFORM_BLOCK_SIZE)
        std::memcpy(g_waveform_file_block, read.waveform.data(), WAVEFORM_BLOCK_SIZE);
}

void testfile_read_flicker_test() {
    RememberedFile remembered;
    if (!remembered.ok() || !kind_is_flicker(remembered.kind())) return;
    const FlickerLayoutRow& row = flicker_row(remembered.entry().flicker);
    OlderLinks links;
    FlickerBody body;
    // The inrush items that follow are not the demo's to read.
    if (!read_links(remembered.in(), remembered.file(), row.links, links) ||
        !flicker_phase_items_read(remembered.in(), flicker_phases(row, remembered.kind()), FlickerBodyVersion::v1_0,
                                  body))
        return;
    // The stored invalid mark is left unread: the test the window holds keeps its own.
    for (int p = 0; p < FLICKER_PHASES; ++p) {
        if (p >= body.phase_count) {
            // Phases the test does not have read as empty.
            g_sim_flicker_phase[p] = FlickerPhaseData{};
            g_sim_flicker_phase[p].period_count = 0;
            g_sim_flicker_bins[p] = FlickerBinsStore{};
            g_sim_flicker_series[p] = ExportSeriesPair{};
            continue;
        }
        FlickerPhaseBody& phase = body.phases[p];
        g_sim_flicker_phase[p] = std::move(phase.data);
        g_sim_flicker_bins[p] = FlickerBinsStore{};
        g_sim_flicker_bins[p].reserved = phase.bins_held;
        g_sim_flicker_bins[p].archived_count = phase.bins_archived;
        g_sim_flicker_bins[p].archive = std::move(phase.bins);
        g_sim_flicker_series[p] = std::move(phase.series);
    }
}
