// Entry of caldrix-bench, the device bench.
int main() {
    return 0;
}
