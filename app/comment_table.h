// Comments attached to measurement records of a harmonics test, by record number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

class CommentTable {
public:
    static constexpr int TEXT_SIZE = 128;    // 127 characters and the terminator
    static constexpr int GROWTH = 100;       // rows added each time the storage is full
    static constexpr std::int32_t NO_MIN_ID = 2147483647;

    CommentTable() { init(); }
    ~CommentTable() { free(); }
    CommentTable(const CommentTable&) = delete;
    CommentTable& operator=(const CommentTable&) = delete;

    void init();
    // True when a row has this id; its text goes to out (128 characters) when out is given.
    bool lookup(std::int32_t id, char* out) const;
    // Replaces the row's text or appends a row; the text is cut at 127 characters. Always true.
    bool set(std::int32_t id, const char* text);
    void clear();
    // The text form: count, max id, min id, capacity, then an id line and a text line per row.
    void save(std::FILE* file) const;
    void load(std::FILE* file);
    void free();

    std::int32_t count() const { return count_; }
    std::int32_t max_id() const { return max_id_; }
    std::int32_t min_id() const { return min_id_; }
    std::int32_t capacity() const { return capacity_; }
    bool has_storage() const { return rows_ != nullptr; }

private:
    struct Row {
        char text[TEXT_SIZE];
        std::int32_t id;
    };

    void allocate(std::int32_t capacity);

    std::int32_t count_ = 0;
    std::int32_t max_id_ = 0;
    std::int32_t min_id_ = NO_MIN_ID;
    std::int32_t capacity_ = 0;
    std::unique_ptr<Row[]> rows_;
};

// The wizard test window's comments and the main window's harmonics pane's comments.
extern CommentTable g_test_comments;
extern CommentTable g_harmonics_comments;
