// Process entry of Caldrix.
#include "platform/winapi.h"

int main(int argc, char** argv) {
    platform::init(argc, argv);
    return 0;
}
