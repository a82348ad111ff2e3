// The outcome of the running export, written by the report on the worker thread.
#include "export/export_outcome.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_failure;

} // namespace

void export_outcome_reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failure.clear();
}

void export_outcome_fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_failure.empty()) g_failure = why.empty() ? "unknown failure" : why;
}

std::string export_outcome_failure() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_failure;
}
