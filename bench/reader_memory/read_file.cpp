// Reads one sweep file as the batch command does and reports what came of it and the process's
// peak resident memory (run.sh). Usage: read_file PATH
#include "sweep/touchstone.h"

#include <sys/resource.h>

#include <iostream>
#include <new>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: read_file PATH\n";
        return 2;
    }
    int status = 0;
    try {
        const quarvo::sweep::TouchstoneData data = quarvo::sweep::ReadTouchstone(argv[1]);
        std::cout << "read " << data.Frequency.size() << " frequencies";
    } catch (const quarvo::sweep::ReadError& error) {
        const std::string message = error.what();
        std::cout << "refused: " << message.substr(0, 110) << (message.size() > 110 ? "..." : "");
    } catch (const std::bad_alloc&) {
        std::cout << "out of memory (std::bad_alloc)";
        status = 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "\tpeak " << usage.ru_maxrss / 1024 << " MB\n";
    return status;
}
