// The harmonics table list's rows, made when shown.
#include "testrun/harm_table_rows.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Rows between two kept states of the running columns: a row is made after at most this many
// records more are read.
constexpr std::size_t kCheckpointRows = 256;
// Rows kept made: several screens of the list.
constexpr std::size_t kMadeRows = 256;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

void HarmTableRows::clear() {
    size_ = 0;
    runs_.clear();
    texts_.clear();
    irefs_.clear();
    stores_.clear();
    checkpoints_.clear();
    made_.clear();
    records_.clear();
    // Let go of the memory as well: a day-long test's list was large.
    runs_.shrink_to_fit();
    texts_.shrink_to_fit();
    irefs_.shrink_to_fit();
    records_.shrink_to_fit();
}

// Starts an empty run at the next free item. Runs are thus kept in order of first_item, which the
// binary search in run_of needs. The caller fills in the rest and advances size_; the reference
// holds only until the next run is added.
HarmTableRows::Run& HarmTableRows::new_run(Kind kind) {
    Run run;
    run.kind = kind;
    run.first_item = size_;
    runs_.push_back(run);
    return runs_.back();
}

// Consecutive text rows share one run, so a run's texts lie side by side in texts_ and make finds
// one by its offset from run.first.
void HarmTableRows::append_text(std::string row) {
    if (runs_.empty() || runs_.back().kind != Kind::text) new_run(Kind::text).first = texts_.size();
    texts_.push_back(std::move(row));
    ++runs_.back().count;
    ++size_;
}

// True when the row carries on the run in record, number and phase alike. With first_phase 0,
// three phases and four rows so far, the next must be phase (0 + 4) % 3 = 1. Runs from
// append_file_rows keep one reference current per phase, not per row, so own_iref rules them out.
bool HarmTableRows::extends(const Run& run, Kind kind, std::size_t record, int number, int phase, int phases) const {
    return run.kind == kind && run.own_iref && run.first + run.count == record &&
           run.first_number + static_cast<int>(run.count) == number && run.phases == phases &&
           (run.first_phase + static_cast<int>(run.count)) % run.phases == phase;
}

// `before` is the state of the running columns ahead of this row. It is kept at a run's start and
// at every item number divisible by kCheckpointRows, so make can resume there.
void HarmTableRows::append_file_row(std::size_t record, int number, int phase, int phases, double iref,
                                    const HarmRowRunning& before) {
    phases = std::max(phases, 1);
    if (runs_.empty() || !extends(runs_.back(), Kind::file, record, number, phase, phases)) {
        Run& run = new_run(Kind::file);
        run.first = record;
        run.first_number = number;
        run.first_phase = phase;
        run.phases = phases;
        run.own_iref = true;
        run.iref_at = irefs_.size();
        checkpoints_[size_] = before;
    } else if (size_ % kCheckpointRows == 0) {
        checkpoints_[size_] = before;
    }
    irefs_.push_back(iref);
    ++runs_.back().count;
    ++size_;
}

// Adds the whole block as one run without reading a record. Only the blank starting state is kept
// here; make adds later ones as it walks past them. `iref` must hold a value for each phase, and
// at least one.
void HarmTableRows::append_file_rows(std::size_t count, int phases, const double* iref) {
    if (count == 0) return;
    Run& run = new_run(Kind::file);
    run.count = count;
    run.first_number = 1;
    run.phases = std::max(phases, 1);
    std::copy(iref, iref + run.phases, run.iref);
    checkpoints_[size_] = HarmRowRunning{};
    size_ += count;
}

void HarmTableRows::append_store_rows(const HarmRecordStore& records, int phases, int first_number, const double* iref) {
    if (records.empty()) return;
    Run& run = new_run(Kind::store);
    run.count = records.size();
    // Taken before the push below, so it is the index the store is about to get.
    run.store = static_cast<int>(stores_.size());
    run.first_number = first_number;
    run.phases = std::max(phases, 1);
    std::copy(iref, iref + run.phases, run.iref);
    stores_.push_back(records);
    checkpoints_[size_] = HarmRowRunning{};
    size_ += records.size();
}

// Finds the first run starting after the item and steps back one. With runs starting at 0, 5 and
// 12, item 7 stops at 12 and gives the run at 5. The first run starts at 0, so there is one to
// step back to.
const HarmTableRows::Run* HarmTableRows::run_of(std::size_t item) const {
    if (item >= size_) return nullptr;
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), item,
                                        [](std::size_t i, const Run& r) { return i < r.first_item; });
    return &*(after - 1);
}

// `first` counts from the run's start. Either all `count` records are read or the result is false;
// records_ is overwritten by each call.
bool HarmTableRows::read_records(const Run& run, std::size_t first, std::size_t count) {
    records_.resize(count);
    if (run.kind == Kind::store) {
        stores_[static_cast<std::size_t>(run.store)].copy(run.first + first, count, records_.data());
        return true;
    }
    // The results file is read afresh: the run writes it meanwhile, and a row is made only when shown.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(results_path_, "rb"));
    if (!file) return false;
    const long at = static_cast<long>((run.first + first) * HARMONIC_SAMPLE_SIZE);
    if (std::fseek(file.get(), at, SEEK_SET) != 0) return false;
    std::vector<unsigned char> bytes(count * HARMONIC_SAMPLE_SIZE);
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    for (std::size_t k = 0; k < count; ++k) harmonic_sample_from_bytes(bytes.data() + k * HARMONIC_SAMPLE_SIZE, records_[k]);
    return true;
}

// Makes rows first to last, both included, run by run; last must be below size_. When the new rows
// would exceed kMadeRows, all made rows are dropped first: 200 held and 80 wanted leaves just the
// 80.
void HarmTableRows::make(std::size_t first, std::size_t last) {
    if (made_.size() + (last - first + 1) > kMadeRows) made_.clear();
    std::size_t item = first;
    while (item <= last) {
        const Run& run = *run_of(item);
        const std::size_t run_last = std::min(last, run.first_item + run.count - 1);
        if (run.kind == Kind::text) {
            for (; item <= run_last; ++item) made_[item] = texts_[run.first + (item - run.first_item)];
            continue;
        }
        // From the nearest kept running columns at or before the first row wanted (a run starts with one).
        auto kept = checkpoints_.upper_bound(item);
        --kept;
        // For item 700 in a run starting at 10, a state kept at 512 means reading from 512; with
        // none kept since the start, reading begins at 10.
        const std::size_t from = std::max(kept->first, run.first_item);
        HarmRowRunning running = kept->second;
        const std::size_t count = run_last - from + 1;
        if (!read_records(run, from - run.first_item, count)) {
            // Rows that could not be read are entered as empty text, so they count as made until
            // made_ is next emptied.
            for (; item <= run_last; ++item) made_[item].clear();
            continue;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = from + k;
            const std::size_t offset = at - run.first_item;
            const int phase = static_cast<int>((static_cast<std::size_t>(run.first_phase) + offset) % static_cast<std::size_t>(run.phases));
            const double iref = run.own_iref ? irefs_[run.iref_at + offset] : run.iref[phase];
            const int number = run.first_number + static_cast<int>(offset);
            // Rows ahead of the first one wanted are walked only to bring the running columns up
            // to it.
            if (at >= item) made_[at] = harm_data_row(number, records_[k], phase, iref, running);
            else harm_data_row_fold(records_[k], phase, iref, running);
            // The state after row 255 is what row 256 starts from, so it is stored under 256. None
            // is stored at the run's end, since the next run does not continue these columns.
            if ((at + 1) % kCheckpointRows == 0 && at + 1 < run.first_item + run.count) checkpoints_.emplace(at + 1, running);
        }
        item = run_last + 1;
    }
}

// Makes a range in one pass, so that row then finds its rows ready instead of reading for each.
// Leading rows already made are skipped.
void HarmTableRows::prepare(std::size_t first, std::size_t last) {
    if (first > last || first >= size_) return;
    last = std::min(last, size_ - 1);
    std::size_t missing = first;
    while (missing <= last && made_.count(missing)) ++missing;
    if (missing <= last) make(missing, last);
}

// The reference holds until made_ is next emptied, which making another row can do. An item past
// the end gives none_.
const std::string& HarmTableRows::row(std::size_t item) {
    if (item >= size_) return none_;
    auto it = made_.find(item);
    if (it == made_.end()) {
        make(item, item);
        it = made_.find(item);
    }
    return it == made_.end() ? none_ : it->second;
}
