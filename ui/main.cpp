#include <cstdio>

int main() {
    std::puts("Quarvo: the crystal arithmetic is built; the windows are not built yet.");
    return 0;
}
