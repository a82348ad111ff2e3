// The lines of text every window and picture draws while one of these is alive, as a reader of
// the screen or the printed page would read them; the pictures of a report are drawn on its own
// thread, so the lines are kept under a lock.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace texts_drawn {

class Listener {
public:
    Listener() {
        platform::set_text_drawn_listener([this](const std::string& text) {
            std::lock_guard<std::mutex> hold(lock_);
            texts_.push_back(text);
        });
    }
    ~Listener() { platform::set_text_drawn_listener(nullptr); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::vector<std::string> texts() const {
        std::lock_guard<std::mutex> hold(lock_);
        return texts_;
    }
    // The lines drawn that begin with `prefix`, in the order drawn.
    std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& t : texts())
            if (t.rfind(prefix, 0) == 0) found.push_back(t);
        return found;
    }
    bool drew(const std::string& text) const {
        const std::vector<std::string> all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        texts_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> texts_;
};

} // namespace texts_drawn
