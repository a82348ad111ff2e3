// The harmonics pane list's rows, made when shown.
#include "panes/harm_pane_rows.h"

#include <algorithm>
#include <utility>

#include "app/window_utils.h"
#include "panes/harm_pane.h"

namespace {

// Rows kept made: a few screens of the list.
constexpr std::size_t kMadeRows = 256;
// What the list's rows were always written into.
constexpr std::size_t kRowBufferSize = 2048;

} // namespace

void HarmPaneRows::clear() {
    size_ = 0;
    runs_.clear();
    texts_.clear();
    // Made texts are keyed by item number, so they must go with the runs: the same numbers will
    // stand for other rows next.
    stored_.clear();
    made_.clear();
    // Let go of the memory as well: a long run's list was large.
    runs_.shrink_to_fit();
    texts_.shrink_to_fit();
}

// Opens a run of count 0 at the list's end. The caller must raise count and size_ together, as the
// next run takes its first_item from size_. The reference holds only until another run is pushed.
HarmPaneRows::Run& HarmPaneRows::new_run(Kind kind, std::size_t first, int first_number) {
    Run run;
    run.kind = kind;
    run.first_item = size_;
    run.first = first;
    run.first_number = first_number;
    runs_.push_back(run);
    return runs_.back();
}

void HarmPaneRows::append_text(std::string row) {
    if (runs_.empty() || runs_.back().kind != Kind::text) new_run(Kind::text, texts_.size(), 0);
    texts_.push_back(std::move(row));
    ++runs_.back().count;
    ++size_;
}

void HarmPaneRows::append_run_record(std::size_t record, int number) {
    // A record joins the last run only if both its index and its number follow on. After records
    // 0..4 numbered 1..5, record 5 numbered 6 just raises the count; numbered 1, it opens a new
    // run.
    const bool extends = !runs_.empty() && runs_.back().kind == Kind::run &&
                         runs_.back().first + runs_.back().count == record &&
                         runs_.back().first_number + static_cast<int>(runs_.back().count) == number;
    if (!extends) new_run(Kind::run, record, number);
    ++runs_.back().count;
    ++size_;
}

void HarmPaneRows::append_records(HarmRecordStore records) {
    if (records.empty()) return;
    Run& run = new_run(Kind::stored, stored_.size(), 1);
    run.count = records.size();
    size_ += records.size();
    if (stored_.empty()) {
        stored_ = std::move(records);
        return;
    }
    for (std::size_t i = 0; i < records.size(); ++i) stored_.push_back(records[i]);
}

std::string HarmPaneRows::make(std::size_t item) const {
    // Finds the first run starting after the item; the one before it holds the item. With runs
    // starting at 0 and 40, item 39 falls in the first and item 40 in the second. The item must be
    // below size_, or there may be no such run.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), item,
                                        [](std::size_t i, const Run& r) { return i < r.first_item; });
    const Run& run = *(after - 1);
    const std::size_t at = run.first + (item - run.first_item);
    if (run.kind == Kind::text) return texts_[at];
    const int number = run.first_number + static_cast<int>(item - run.first_item);
    HarmonicSample record;
    if (run.kind == Kind::stored) {
        record = stored_[at];
    } else {
        if (at >= run_records_->size()) return {};
        record = (*run_records_)[at];
    }
    char text[kRowBufferSize];
    harm_pane_data_row(record, number, text, sizeof text);
    return text;
}

void HarmPaneRows::prepare(std::size_t first, std::size_t last) {
    if (first > last || first >= size_) return;
    last = std::min(last, size_ - 1);
    // Drops the whole cache when the range might not fit, counting rows already made as if new. A
    // range longer than the limit is still made in full.
    if (made_.size() + (last - first + 1) > kMadeRows) made_.clear();
    for (std::size_t item = first; item <= last; ++item)
        if (!made_.count(item)) made_.emplace(item, make(item));
}

const std::string& HarmPaneRows::row(std::size_t item) {
    if (item >= size_) return none_;
    auto it = made_.find(item);
    if (it == made_.end()) {
        if (made_.size() >= kMadeRows) made_.clear();
        it = made_.emplace(item, make(item)).first;
    }
    // The reference lasts until made_ is next emptied, which a later row() or prepare() may do.
    return it->second;
}

HarmPaneRows& harm_pane_rows() {
    static HarmPaneRows rows(&g_harm_pane.records);
    return rows;
}

void harm_pane_list_clear(HWND list) {
    harm_pane_rows().clear();
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
}

void harm_pane_list_shown(HWND list, bool only_added) {
    SendMessageA(list, LVM_SETITEMCOUNT, harm_pane_rows().size(),
                 LVSICF_NOSCROLL | (only_added ? LVSICF_NOINVALIDATEALL : 0));
}

LRESULT harm_pane_list_notify(LPARAM notification) { return owner_data_rows_notify(harm_pane_rows(), notification); }
