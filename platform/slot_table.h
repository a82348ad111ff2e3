// Handle values made of a table tag, a slot and the slot's generation. A slot is used again only
// under a new generation, so a closed handle never reaches the object that later takes its slot:
// a stale or doubled close fails instead of closing someone else's object.
//
// Tables are made once and never destroyed (see forever.h), so threads still running while the
// process ends never meet a destroyed table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Which table a handle belongs to: a handle of one kind is refused by every other table.
enum class HandleTag : std::uintptr_t { kernel = 1, gdi = 2, timer = 3, timer_queue = 4 };

template <class T>
class SlotTable {
public:
    explicit SlotTable(HandleTag tag) : tag_(static_cast<std::uintptr_t>(tag)) {}
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;

    // Enters the object and returns its handle: a multiple of four, never null, never all ones.
    void* add(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> hold(lock_);
        std::size_t index = 0;
        // A freed slot waits behind others before it is taken again.
        if (free_.size() > kFreeKept) {
            index = free_.front();
            free_.pop_front();
        } else {
            index = slots_.size();
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        return value_of(index, slot.generation);
    }

    // The object of a live handle of this table, or null.
    std::shared_ptr<T> find(const void* handle) const {
        std::lock_guard<std::mutex> hold(lock_);
        const Slot* slot = slot_of(handle);
        return slot ? slot->object : nullptr;
    }

    // Takes the handle out of the table; null when it is not a live handle of this table.
    std::shared_ptr<T> take(const void* handle) {
        std::lock_guard<std::mutex> hold(lock_);
        Slot* slot = const_cast<Slot*>(slot_of(handle));
        if (!slot) return nullptr;
        return release(*slot, index_of(handle));
    }

    // Takes every object for which keep_out(object) holds out of the table.
    template <class Pred>
    std::vector<std::shared_ptr<T>> take_if(Pred keep_out) {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::shared_ptr<T>> taken;
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].object && keep_out(*slots_[i].object)) taken.push_back(release(slots_[i], i));
        return taken;
    }

private:
    struct Slot {
        std::shared_ptr<T> object;
        std::uintptr_t generation = 0;
    };

    static constexpr std::size_t kFreeKept = 64;
    static constexpr unsigned kTagShift = 2;   // bits 2-4
    static constexpr unsigned kGenShift = 5;   // bits 5-15
    static constexpr std::uintptr_t kGenMask = 0x7FF;
    static constexpr unsigned kSlotShift = 16; // slot number plus one

    void* value_of(std::size_t index, std::uintptr_t generation) const {
        const std::uintptr_t value = ((static_cast<std::uintptr_t>(index) + 1) << kSlotShift) |
                                     ((generation & kGenMask) << kGenShift) | (tag_ << kTagShift);
        return reinterpret_cast<void*>(value);
    }

    static std::size_t index_of(const void* handle) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(handle) >> kSlotShift) - 1);
    }

    const Slot* slot_of(const void* handle) const {
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        if ((value & 3) != 0 || ((value >> kTagShift) & 7) != tag_ || (value >> kSlotShift) == 0) return nullptr;
        const std::size_t index = index_of(handle);
        if (index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[index];
        if (!slot.object || ((value >> kGenShift) & kGenMask) != (slot.generation & kGenMask)) return nullptr;
        return &slot;
    }

    std::shared_ptr<T> release(Slot& slot, std::size_t index) {
        auto object = std::move(slot.object);
        slot.object.reset();
        ++slot.generation;
        free_.push_back(index);
        return object;
    }

    const std::uintptr_t tag_;
    mutable std::mutex lock_;
    std::vector<Slot> slots_;
    std::deque<std::size_t> free_;
};

} // namespace platform
