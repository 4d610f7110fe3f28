/*
 * Splits a text into numbered lines, either in place over a caller's buffer, which must outlive
 * the reader, or through one fixed buffer refilled from a stream. Next hands out short LF or CR LF
 * lines inline and leaves everything else to NextSlow. NextSlow refills through Compact and Fill,
 * cuts over-long lines through Deliver or SkipLongLine, and carries a CR that ends one fill over
 * to the next. All of these share the cached positions of the next LF, CR and NUL, and each
 * re-runs a search only once the unread text has passed it. BinaryKind judges the first bytes that
 * Head keeps.
 */
#include "sweep/text_lines.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace quarvo::sweep {

namespace {

// How many of the text's first bytes Head keeps; the stream buffer is never smaller, so the first
// Fill can supply them all.
constexpr std::size_t kHeadBytes = 64;

// memchr over [from, to), giving `to` when `c` is absent, so "not found" reads the same as the end
// of the searched text.
const char* Find(const char* from, const char* to, char c) {
    const void* at = std::memchr(from, c, static_cast<std::size_t>(to - from));
    return at != nullptr ? static_cast<const char*>(at) : to;
}

} // namespace

// Reads in place: every Text view points into `text`. m_atEnd is set from the start, so Fill never
// reads, and a last line without an end is delivered whole.
LineReader::LineReader(std::string_view text, LineLimits limits)
    : m_limits(limits), m_size(text.size()), m_pos(text.data()), m_end(text.data() + text.size()),
      m_atEnd(true) {
    m_nextLf = m_nextCr = m_nul = m_pos;
    m_head = std::string(text.substr(0, kHeadBytes));
    m_headKnown = true;
    m_nextLf = Find(m_pos, m_end, '\n');
    m_nextCr = Find(m_pos, m_end, '\r');
    m_nul = Find(m_pos, m_end, '\0');
}

// One buffer for the reader's whole life: the kept start of a line plus one chunk (at least 1
// byte), and never under 64 bytes. With the default limits that is 64 KiB + 256 KiB = 327,680
// bytes. Everything starts empty, so the first Next goes to NextSlow, which fills.
LineReader::LineReader(std::istream& stream, std::optional<std::uint64_t> size, LineLimits limits)
    : m_limits(limits), m_stream(&stream), m_size(size),
      m_bufferSize(
          std::max(limits.LineBytes + std::max<std::size_t>(limits.ChunkBytes, 1), kHeadBytes)),
      m_buffer(std::make_unique_for_overwrite<char[]>(m_bufferSize)) {
    m_pos = m_end = m_nextLf = m_nextCr = m_nul = m_buffer.get();
}

// For a stream nothing is known before the first Fill; calling this before any Next reads that
// first chunk, and Next then goes on from it.
std::string_view LineReader::Head() {
    if (!m_headKnown && m_pos == m_end)
        Fill();
    return m_head;
}

// Reads into the room behind m_end, up to the buffer's end. A short read means the stream is done,
// and m_failed then tells an error from a plain end. m_pos is not moved, so callers Compact first
// when they need the room.
bool LineReader::Fill() {
    if (m_atEnd || m_stream == nullptr)
        return false;
    char* begin = m_buffer.get();
    char* end = begin + (m_end - begin);
    const std::size_t room = m_bufferSize - static_cast<std::size_t>(end - begin);
    m_stream->read(end, static_cast<std::streamsize>(room));
    const auto got = static_cast<std::size_t>(m_stream->gcount());
    if (got < room) {
        m_atEnd = true;
        m_failed = m_stream->bad();
    }
    // The searches that ran to the old end go on into what was read.
    const bool lfAtEnd = m_nextLf == m_end, crAtEnd = m_nextCr == m_end, nulAtEnd = m_nul == m_end;
    // m_end moves only after the flags above are taken, as they compare each search with the old
    // end.
    m_end = end + got;
    if (lfAtEnd)
        m_nextLf = Find(end, m_end, '\n');
    if (crAtEnd)
        m_nextCr = Find(end, m_end, '\r');
    if (nulAtEnd)
        m_nul = Find(end, m_end, '\0');
    // The head is taken from the buffer's start on the first read, which is the start of the text.
    if (!m_headKnown) {
        m_head.assign(begin, std::min<std::size_t>(got, kHeadBytes));
        m_headKnown = true;
    }
    return got > 0;
}

// Moves the unread text to the buffer's start, to make room behind it.
void LineReader::Compact() {
    // Text in memory is read in place, so nothing moves.
    if (m_stream == nullptr)
        return;
    char* begin = m_buffer.get();
    const std::ptrdiff_t shift = m_pos - begin;
    if (shift == 0)
        return;
    // Taking the larger of each search and m_pos keeps a pointer behind the unread text from
    // landing before the buffer's start; at the call sites that happens only when m_pos equals
    // m_end.
    std::memmove(begin, m_pos, static_cast<std::size_t>(m_end - m_pos));
    // A search passed by starts again from the unread text.
    for (const char** search : {&m_nextLf, &m_nextCr, &m_nul})
        *search = std::max(*search, m_pos) - shift;
    m_pos -= shift;
    m_end -= shift;
}

// Counts the line and checks the cached NUL against its end. A line of more than LineBytes is
// marked Cut and keeps its first LineBytes and last TailBytes bytes, which overlap when the line
// is shorter than their sum.
std::string_view LineReader::Deliver(const char* start, const char* end, Line& line) {
    const auto length = static_cast<std::size_t>(end - start);
    line.Number = ++m_number;
    line.HasNul = m_nul < end;
    if (length <= m_limits.LineBytes) {
        line.Text = std::string_view(start, length);
        return line.Text;
    }
    line.Cut = true;
    line.Text = std::string_view(start, m_limits.LineBytes);
    line.Tail = std::string_view(end - std::min(length, m_limits.TailBytes),
                                 std::min(length, m_limits.TailBytes));
    return line.Text;
}

bool LineReader::NextSlow(Line& line) {
    // Cleared first, so Tail and Cut never carry over from the line before.
    line = {};
    for (;;) {
        if (m_pos == m_end) {
            Compact();
            if (!Fill())
                return false;
        }
        // A CR was the last byte of the previous fill; an LF at the start of this one is the
        // second half of that CR LF, not an empty line.
        if (m_skipLf) {
            m_skipLf = false;
            if (*m_pos == '\n') {
                ++m_pos;
                continue;
            }
        }
        // Searches passed by are started again from here.
        if (m_nextLf < m_pos)
            m_nextLf = Find(m_pos, m_end, '\n');
        if (m_nextCr < m_pos)
            m_nextCr = Find(m_pos, m_end, '\r');
        if (m_nul < m_pos)
            m_nul = Find(m_pos, m_end, '\0');
        // Whichever end comes first ends the line: in "a\r\nb" the CR wins, and the LF after it is
        // stepped over below.
        const char* eol = std::min(m_nextLf, m_nextCr);
        if (eol < m_end) {
            Deliver(m_pos, eol, line);
            m_pos = eol + 1;
            if (*eol == '\r') {
                if (m_pos < m_end) {
                    if (*m_pos == '\n')
                        ++m_pos;
                } else {
                    m_skipLf = true;
                }
            }
            return true;
        }
        // Reached only when the unread text has no line end. A text that ends in LF never gets
        // here with bytes left, so it yields no empty last line.
        if (m_atEnd) {
            // The last line has no line end.
            Deliver(m_pos, m_end, line);
            m_pos = m_end;
            return true;
        }
        // More than LineBytes are unread and there is still no end: the buffer can't hold the
        // whole line, so it is read through.
        if (static_cast<std::size_t>(m_end - m_pos) > m_limits.LineBytes) {
            SkipLongLine(line);
            return true;
        }
        // Moving the partial line to the start leaves room for Fill behind it, and the searches go
        // on from the old end.
        Compact();
        Fill();
    }
}

// A line longer than the buffer holds: its start stays at the buffer's start, the rest is read
// through, keeping only its last bytes.
void LineReader::SkipLongLine(Line& line) {
    // The line's start moves to the buffer's start, and its first LineBytes stay there through
    // every later Fill.
    Compact();
    char* begin = m_buffer.get();
    const std::size_t keep = m_limits.LineBytes;
    line.Number = ++m_number;
    line.Cut = true;
    line.HasNul = m_nul < m_end;
    // Keeps the last TailBytes of everything seen so far: a piece of at least that size replaces
    // it, and a smaller piece is appended with the front trimmed.
    const auto remember = [this](const char* from, const char* to) {
        const auto size = static_cast<std::size_t>(to - from);
        if (size >= m_limits.TailBytes) {
            m_tail.assign(to - m_limits.TailBytes, m_limits.TailBytes);
        } else {
            m_tail.append(from, size);
            if (m_tail.size() > m_limits.TailBytes)
                m_tail.erase(0, m_tail.size() - m_limits.TailBytes);
        }
    };
    m_tail.clear();
    remember(begin, m_end);
    // From here on the buffer holds the kept start, then one chunk of the rest at a time.
    for (;;) {
        // Each chunk is read behind the kept start and overwrites the chunk before. Setting the
        // searches to m_end makes Fill search only the new bytes.
        m_end = m_pos = m_nextLf = m_nextCr = m_nul = begin + keep;
        // The stream ends inside the line, so the line ends there, like a last line without its
        // end.
        if (!Fill())
            break;
        const char* eol = std::min(m_nextLf, m_nextCr);
        line.HasNul = line.HasNul || m_nul < eol;
        remember(m_pos, eol);
        if (eol < m_end) {
            m_pos = eol + 1;
            if (*eol == '\r') {
                if (m_pos < m_end) {
                    if (*m_pos == '\n')
                        ++m_pos;
                } else {
                    m_skipLf = true;
                }
            }
            // The searches start again from the rest of this chunk.
            m_nextLf = m_nextCr = m_nul = begin;
            break;
        }
    }
    line.Text = std::string_view(begin, keep);
    // Tail views m_tail, which the reader owns and rewrites for the next long line.
    line.Tail = m_tail;
}

std::string BinaryKind(std::string_view head) {
    struct Signature {
        std::string_view Start;
        const char* Kind;
    };
    using namespace std::string_view_literals;
    // The first prefix that matches wins, so the UTF-32 entries stand before the UTF-16 ones whose
    // start they share.
    static constexpr Signature kSignatures[] = {
        {"\x00\x00\xFE\xFF"sv, "UTF-32 text"},
        {"\xFF\xFE\x00\x00"sv, "UTF-32 text"},
        {"\xFF\xFE"sv, "UTF-16 text"},
        {"\xFE\xFF"sv, "UTF-16 text"},
        {"\x1F\x8B"sv, "gzip-compressed data"},
        {"PK\x03\x04"sv, "a zip archive"},
        {"PK\x05\x06"sv, "a zip archive"},
        {"BZh"sv, "bzip2-compressed data"},
        {"\xFD"
         "7zXZ\x00"sv,
         "xz-compressed data"},
        {"\x28\xB5\x2F\xFD"sv, "zstd-compressed data"},
        {"\x04\x22\x4D\x18"sv, "lz4-compressed data"},
        {"\x1F\x9D"sv, "compress'd (.Z) data"},
        {"7z\xBC\xAF\x27\x1C"sv, "a 7-Zip archive"},
        {"Rar!\x1A\x07"sv, "a RAR archive"},
        {"%PDF"sv, "a PDF document"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "a Microsoft Office document"},
        {"\x89PNG"sv, "a PNG image"},
        {"\xFF\xD8\xFF"sv, "a JPEG image"},
        {"\x7F"
         "ELF"sv,
         "a program"},
    };
    for (const Signature& signature : kSignatures)
        if (head.substr(0, signature.Start.size()) == signature.Start)
            return signature.Kind;
    // UTF-16 without a byte order mark: ASCII characters with a NUL byte beside each.
    std::size_t even = 0, odd = 0, controls = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c == 0)
            ++(i % 2 == 0 ? even : odd);
        else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') ||
                 c == 0x7F)
            ++controls;
    }
    // Example: the head "#\0 \0" has 2 pairs and its 2 NUL bytes both at odd positions, so it
    // reads as UTF-16 text. NULs placed any other way make it binary data.
    const std::size_t pairs = head.size() / 2;
    if (pairs >= 2 && (even == pairs || odd == pairs) && even + odd == pairs)
        return "UTF-16 text";
    if (even + odd > 0)
        return "binary data";
    // Tab, LF, CR, VT and FF are not counted, and a single other control byte still passes as
    // text. An empty head returns empty.
    if (controls >= 2)
        return "binary data";
    return {};
}

} // namespace quarvo::sweep
