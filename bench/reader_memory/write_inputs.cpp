// The inputs the sweep reader's memory is measured on (run.sh): each kind filled to about BYTES,
// or to the most frequencies the reader takes.
// Usage: write_inputs KIND BYTES PATH
#include "sweep/touchstone.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Writes `head`, then `unit(i)` for i = 1, 2, ... until the file holds about `bytes`, or
// `count` units.
template <class Unit>
bool Fill(const char* path, std::string_view head, std::uint64_t bytes, Unit unit,
          std::uint64_t count = UINT64_MAX) {
    std::ofstream out(path, std::ios::binary);
    std::string block = std::string(head);
    std::uint64_t written = 0;
    for (std::uint64_t i = 1; written + block.size() < bytes && i <= count; ++i) {
        unit(i, block);
        if (block.size() >= (1 << 20)) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            written += block.size();
            block.clear();
        }
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return static_cast<bool>(out);
}

void Number(std::uint64_t value, std::string& text) {
    char buffer[24];
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t bytes = 0;
    if (argc != 4 ||
        std::from_chars(argv[2], argv[2] + std::string_view(argv[2]).size(), bytes).ec !=
            std::errc()) {
        std::cerr << "usage: write_inputs KIND BYTES PATH\n";
        return 2;
    }
    const std::string_view kind = argv[1];
    const char* path = argv[3];
    std::uint64_t state = 88172645463325252ull; // xorshift, so every run writes the same bytes
    const auto random = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    bool ok = false;
    if (kind == "blank-lines") {
        ok = Fill(path, "", bytes, [](std::uint64_t, std::string& text) { text += '\n'; });
    } else if (kind == "comment-line") {
        ok = Fill(path, "# MHz S RI R 50\n!", bytes,
                  [](std::uint64_t, std::string& text) { text += " comment"; });
    } else if (kind == "port-impedance-line") {
        ok = Fill(path, "# GHz S RI R 50\n1 0.5 0\n! Port Impedance", bytes,
                  [](std::uint64_t, std::string& text) { text += " 50 0"; });
    } else if (kind == "data-line") {
        ok = Fill(path, "# MHz S RI R 50\n1", bytes,
                  [](std::uint64_t, std::string& text) { text += " 0"; });
    } else if (kind == "one-port") {
        // The shortest valid records: whole hertz, zero values.
        ok = Fill(path, "# Hz S RI R 50\n", bytes, [](std::uint64_t i, std::string& text) {
            Number(i, text);
            text += " 0 0\n";
        });
    } else if (kind == "one-port-most") {
        // As many frequencies as the reader takes, in the same form.
        ok = Fill(
            path, "# Hz S RI R 50\n", UINT64_MAX,
            [](std::uint64_t i, std::string& text) {
                Number(i, text);
                text += " 0 0\n";
            },
            quarvo::sweep::kMaxFrequencies);
    } else if (kind == "two-port-most") {
        ok = Fill(
            path, "# Hz S RI R 50\n", UINT64_MAX,
            [](std::uint64_t i, std::string& text) {
                Number(i, text);
                text += " 0 0 0 0 0 0 0 0\n";
            },
            quarvo::sweep::kMaxFrequencies);
    } else if (kind == "two-port") {
        ok = Fill(path, "# Hz S RI R 50\n", bytes, [](std::uint64_t i, std::string& text) {
            Number(i, text);
            text += " 0 0 0 0 0 0 0 0\n";
        });
    } else if (kind == "two-port-split") {
        ok = Fill(path, "# Hz S RI R 50\n", bytes, [](std::uint64_t i, std::string& text) {
            Number(i, text);
            text += " 0 0 0 0\r0 0 0 0\r";
        });
    } else if (kind == "garbage") {
        ok = Fill(path, "", bytes, [&random](std::uint64_t, std::string& text) {
            const std::uint64_t r = random();
            text.append(reinterpret_cast<const char*>(&r), sizeof r);
        });
    } else if (kind == "garbage-text") {
        // Printable bytes, blanks and line ends, no NUL: it has to be parsed to be refused.
        ok = Fill(path, "# MHz S RI R 50\n", bytes, [&random](std::uint64_t, std::string& text) {
            const std::uint64_t r = random();
            for (int k = 0; k < 8; ++k) {
                const unsigned byte = (r >> (8 * k)) & 0xFF;
                text += byte < 24 ? '\n' : byte < 64 ? ' ' : static_cast<char>(33 + byte % 94);
            }
        });
    } else {
        std::cerr << "unknown kind " << kind << "\n";
        return 2;
    }
    return ok ? 0 : 1;
}
