// The layer's process-wide state is made once and never destroyed: threads the program left
// running (workers, timer callbacks, removal threads) may still use it while the process ends,
// after static destruction has begun.
#pragma once

#include <utility>

namespace platform {

// The one object of type T (each user names a type of its own), made on first use.
template <class T>
T& forever() {
    static T* object = new T;
    return *object;
}

} // namespace platform
