// The comment table: a growable list of (id, text) rows and its text form inside test files.
#include "app/comment_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/record_codec.h"

CommentTable g_harmonics_comments;
CommentTable g_test_comments;

namespace {

constexpr int k_line_size = 1023; // a line of at most 1022 characters

// A table file asking for more rows than this is treated as damaged rather than allocated.
constexpr std::int32_t k_max_rows = 100'000;

// Leading blanks skipped, optional sign, digits; no digits gives 0.
std::int32_t leading_int(const char* line) {
    const long long v = std::strtoll(line, nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

std::int32_t read_comment_number(std::FILE* file) {
    char line[k_line_size];
    if (!std::fgets(line, sizeof line, file)) return 0;
    return leading_int(line);
}

void copy_text(char* out, const char* text) {
    record_codec::copy_fixed_text(out, CommentTable::TEXT_SIZE, text);
}

} // namespace

void CommentTable::init() {
    count_ = 0;
    max_id_ = 0;
    min_id_ = NO_MIN_ID;
    capacity_ = GROWTH;
    allocate(capacity_);
}

// Rows past the count are never read, so new storage is left as it comes: the two tables made
// with the program then touch none of it until a comment is set.
void CommentTable::allocate(std::int32_t capacity) {
    auto rows = std::make_unique_for_overwrite<Row[]>(static_cast<std::size_t>(capacity));
    if (rows_) std::copy(rows_.get(), rows_.get() + count_, rows.get());
    rows_ = std::move(rows);
}

bool CommentTable::lookup(std::int32_t id, char* out) const {
    if (count_ == 0 || id < min_id_ || id > max_id_) return false;
    for (std::int32_t i = 0; i < count_; ++i) {
        if (rows_[i].id != id) continue;
        if (out) std::memcpy(out, rows_[i].text, TEXT_SIZE);
        return true;
    }
    return false;
}

bool CommentTable::set(std::int32_t id, const char* text) {
    if (!rows_) {
        if (capacity_ <= 0) capacity_ = GROWTH;
        allocate(capacity_);
    }
    if (count_ >= capacity_) {
        capacity_ += GROWTH;
        allocate(capacity_);
    }
    for (std::int32_t i = 0; i < count_; ++i) {
        if (rows_[i].id == id) {
            copy_text(rows_[i].text, text);
            return true;
        }
    }
    Row& row = rows_[count_++];
    row.id = id;
    copy_text(row.text, text);
    if (id > max_id_) max_id_ = id;
    if (id <= min_id_) min_id_ = id;
    return true;
}

void CommentTable::clear() {
    rows_.reset();
    count_ = 0;
    capacity_ = 0;
    min_id_ = NO_MIN_ID;
    max_id_ = 0;
}

namespace {

// A comment is one text line of the file: its line breaks travel as two control bytes that the
// comment dialog cannot produce, so the line after it is still the next id.
constexpr char k_stored_cr = '\x1e';
constexpr char k_stored_lf = '\x1f';

void put_comment_line(const char* text, std::FILE* file) {
    for (const char* c = text; *c; ++c)
        std::fputc(*c == '\r' ? k_stored_cr : *c == '\n' ? k_stored_lf : *c, file);
    std::fputc('\n', file);
}

void restore_line_breaks(char* text) {
    for (char* c = text; *c; ++c) {
        if (*c == k_stored_cr) *c = '\r';
        else if (*c == k_stored_lf) *c = '\n';
    }
}

} // namespace

void CommentTable::save(std::FILE* file) const {
    std::fprintf(file, "%d\n%d\n%d\n%d\n", count_, max_id_, min_id_, capacity_);
    if (capacity_ < count_) return;
    for (std::int32_t i = 0; i < count_; ++i) {
        std::fprintf(file, "%d\n", rows_[i].id);
        put_comment_line(rows_[i].text, file);
    }
}

void CommentTable::load(std::FILE* file) {
    clear();
    const std::int32_t stored_count = read_comment_number(file);
    max_id_ = read_comment_number(file);
    min_id_ = read_comment_number(file);
    capacity_ = read_comment_number(file);
    if (capacity_ < stored_count) return;
    if (capacity_ > k_max_rows) {
        capacity_ = 0;
        return;
    }
    for (std::int32_t i = 0; i < stored_count; ++i) {
        const std::int32_t id = read_comment_number(file);
        char line[k_line_size] = "";
        if (!std::fgets(line, sizeof line, file)) line[0] = '\0';
        if (char* lf = std::strchr(line, '\n')) *lf = '\0';
        restore_line_breaks(line);
        set(id, line);
    }
}

void CommentTable::free() {
    rows_.reset();
}
