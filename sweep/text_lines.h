// The lines of a text, from memory or read from a stream in chunks: ends LF, CR LF or a lone CR,
// numbered from 1. However long a line, only its start and its end are kept, so reading takes
// a bounded amount of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarvo::sweep {

struct LineLimits {
    std::size_t ChunkBytes = 256 * 1024; // read from a stream at a time
    std::size_t LineBytes = 64 * 1024;   // the start of a line that is kept
    std::size_t TailBytes = 4 * 1024;    // the end of a longer line that is kept as well
};

class LineReader {
public:
    struct Line {
        long long Number = 0;
        // The line without its end, or its first LineLimits::LineBytes bytes when it is longer
        // (Cut); then Tail holds its last LineLimits::TailBytes bytes.
        std::string_view Text;
        std::string_view Tail;
        bool Cut = false;
        bool HasNul = false; // the line holds a NUL byte, which no text file does
    };

    explicit LineReader(std::string_view text, LineLimits limits = {});
    // The stream is read from its position to its end; `size`, when known, is how much it holds.
    LineReader(std::istream& stream, std::optional<std::uint64_t> size, LineLimits limits = {});

    // The next line, valid until the next call; false at the end of the text.
    bool Next(Line& line) {
        // Inline the common case, a short line ending in LF or CR LF in the text at hand, as
        // this runs for every line.
        if (m_pos != m_end && !m_skipLf && m_nul >= m_pos) {
            if (m_nextLf < m_pos)
                m_nextLf = FindAhead(m_pos, '\n');
            if (m_nextCr < m_pos)
                m_nextCr = FindAhead(m_pos, '\r');
            const char* eol = m_nextLf;
            if (eol < m_end && eol < m_nextCr + 2 &&
                static_cast<std::size_t>(eol - m_pos) <= m_limits.LineBytes) {
                const char* end = eol > m_pos && eol[-1] == '\r' ? eol - 1 : eol;
                if (end == eol || end == m_nextCr) {
                    line = {++m_number,
                            std::string_view(m_pos, static_cast<std::size_t>(end - m_pos)),
                            {},
                            false,
                            m_nul < end};
                    m_pos = eol + 1;
                    return true;
                }
            }
        }
        return NextSlow(line);
    }

    // The text's first bytes (up to 64), for telling what kind of file it is.
    std::string_view Head();
    const LineLimits& Limits() const { return m_limits; }
    // How many bytes the text holds, when known beforehand.
    std::optional<std::uint64_t> Size() const { return m_size; }
    // After Next returned false: whether the stream failed rather than ended.
    bool Failed() const { return m_failed; }

private:
    const char* FindAhead(const char* from, char c) const {
        const void* at = std::memchr(from, c, static_cast<std::size_t>(m_end - from));
        return at != nullptr ? static_cast<const char*>(at) : m_end;
    }
    bool NextSlow(Line& line);
    bool Fill(); // reads more behind m_end; false at the end of the stream
    void Compact();
    void SkipLongLine(Line& line);
    void NoteNul(const char* from, const char* to);
    std::string_view Deliver(const char* start, const char* end, Line& line);

    LineLimits m_limits;
    std::istream* m_stream = nullptr;
    std::optional<std::uint64_t> m_size;
    std::size_t m_bufferSize = 0;
    std::unique_ptr<char[]> m_buffer; // for a stream: a line's start and a chunk read
    const char* m_pos = nullptr;      // the unread text is [m_pos, m_end)
    const char* m_end = nullptr;
    const char* m_nextLf = nullptr; // the next '\n' and '\r' at or after m_pos, or m_end
    const char* m_nextCr = nullptr;
    const char* m_nul = nullptr; // the first NUL byte at or after m_pos, or m_end
    bool m_atEnd = false;        // the stream has no more
    bool m_failed = false;
    bool m_skipLf = false; // the last line ended in a CR, so a LF next is its end's second half
    long long m_number = 0;
    std::string m_head;
    bool m_headKnown = false;
    std::string m_tail; // the end of a long line read through in pieces
};

// What a text's first bytes show it to be when it is not plain ASCII or UTF-8 text, such as
// "gzip-compressed data" or "UTF-16 text"; empty when they look like text.
std::string BinaryKind(std::string_view head);

} // namespace quarvo::sweep
